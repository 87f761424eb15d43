#pragma once
// The input box of the running program: InputQuery (issuing/uPergunta.h) answered by a Qt dialog owned
// by the active window.

// Installs the dialog as the answerer of InputQuery.
void InstalaPerguntaTextoQt();
