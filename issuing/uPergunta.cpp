/*
 * Keeps one process-wide answerer in a function-local static and forwards InputQuery to it,
 * copying the answer back into valor only when it returns true.
 */
#include "issuing/uPergunta.h"

namespace
{
PerguntaTexto &perguntaAtual()
{
    static PerguntaTexto p;
    return p;
}
} // namespace

void DefinePerguntaTexto(PerguntaTexto pergunta)
{
    perguntaAtual() = std::move(pergunta);
}

bool InputQuery(const QString &titulo, const QString &pergunta, QString &valor)
{
    if (!perguntaAtual())
        return false;
    QString resposta = valor;
    if (!perguntaAtual()(titulo, pergunta, resposta))
        return false;
    valor = resposta;
    return true;
}
