#pragma once
// The program's clock. Everything that stamps a time (run log, document dates, month folders) asks
// here, so tests can fix the instant.

#include <QDateTime>

#include <functional>

// Current local date and time (or the instant the installed test clock gives).
QDateTime Agora();

// Whole hours (towards zero) from `de` to `ate`, both read as wall times: the host tables keep the
// emitter's wall time without a zone, so a stored time and the emitter's clock compare this way on a
// computer set to any zone.
qint64 HorasDeParede(const QDateTime &de, const QDateTime &ate);

// Replaces the clock; an empty function restores the system clock.
void DefineRelogio(std::function<QDateTime()> relogio);
