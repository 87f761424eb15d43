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
// Loads an optional library when the file exists and only trusted users can change it (see
// ArquivoConfiavel); nothing of it is called. True when loaded.
bool CarregaBibliotecaOpcional(const QString &arquivo);
// A file whose code may run inside this process: a regular file (not a symbolic link) owned by root or
// by this user, which neither the file's nor its folder's group or other users may write. False with
// the reason in *motivo otherwise.
bool ArquivoConfiavel(const QString &arquivo, QString *motivo = nullptr);
// The folder of the running executable itself (ends with "/"), whatever $RAVENDO_HOME or the current
// folder say; empty when it cannot be read.
QString PastaRealExecutavel();
// The optional FIX4GBug.so, looked for only beside the executable (never in the current folder, which
// anyone who can write there would turn into code run next to the certificate). True when loaded.
bool CarregaFIX4GBug();
