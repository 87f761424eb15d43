#pragma once
// The program's clock. Everything that stamps a time (run log, document dates, month folders) asks
// here, so tests can fix the instant.

#include <QDateTime>

#include <functional>

// Current local date and time (or the instant the installed test clock gives).
QDateTime Agora();

// Replaces the clock; an empty function restores the system clock.
void DefineRelogio(std::function<QDateTime()> relogio);
