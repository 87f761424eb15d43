#pragma once
// Questions that ask the user for a text (an input box with OK and Cancel, pre-filled). The screens
// install the dialog; tests and unattended runs install a scripted answerer. With none installed every
// question counts as cancelled.

#include <QString>

#include <functional>

// (caption, prompt, value in and out) -> true for OK, false for Cancel.
using PerguntaTexto = std::function<bool(const QString &titulo, const QString &pergunta, QString &valor)>;

// Installs the answerer; an empty function removes it.
void DefinePerguntaTexto(PerguntaTexto pergunta);

// Asks; `valor` holds the pre-filled text and receives the answer. False when cancelled (valor kept).
bool InputQuery(const QString &titulo, const QString &pergunta, QString &valor);
