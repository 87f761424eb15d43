#pragma once
// Whether someone sits at the screens. Unattended runs (a scripted message responder, see
// app/uRespondedorRoteiro.h) answer message boxes from a script but cannot fill a window: every screen
// that needs a person then counts as cancelled at once instead of waiting forever.

#include <QString>

// True unless the program declared the run unattended.
bool ExecucaoAssistida();
void DefineExecucaoAssistida(bool assistida);

// For a screen about to be shown modally: true when it may be shown; otherwise logs that the screen
// counts as cancelled and returns false.
bool PodeExibirTela(const QString &tela);
