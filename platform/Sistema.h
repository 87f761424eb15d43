#pragma once
// Small facts about the system the program runs on.

#include <QString>

// The logged-on user's name (at most 250 characters); empty when it cannot be read.
QString UsuarioWindows();
// The program's version, "major.minor.release".
QString VersaoAplicativo();
// The system's version: the emulated registry's "CurrentVersion.CurrentBuild" of
// SOFTWARE\Microsoft\Windows NT\CurrentVersion when present, else kernel name and release.
QString VersaoWindows();
// Loads an optional library when the file exists; nothing of it is called. True when loaded.
bool CarregaBibliotecaOpcional(const QString &arquivo);
