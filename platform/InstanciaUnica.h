#pragma once
// One running copy per user: an exclusive lock on a file named after the program's title, held for
// the whole run. The kernel drops the lock when the process ends, however it ends.

#include <QString>

// Lock file for a title: $XDG_RUNTIME_DIR/<title>.lock, else /tmp/<title>.<uid>.lock.
QString ArquivoTravaInstancia(const QString &titulo);
// True when another process holds the title's lock. Otherwise this process takes it and keeps it
// until LiberaInstancia or the end of the process.
bool ProgramaJaAberto(const QString &titulo);
// Gives the lock back (tests).
void LiberaInstancia();
