#pragma once
// A demo machine with the program started in this process (tests/e2e's EmissaoE2E) for the
// after-issue operations: notes issued against the simulator or written straight into TabNotaEM, a
// cancellation sent to the simulator, the text-question answers and the screens' hooks reset after
// each test.

#include "tests/e2e/AmbienteE2E.h"

#include <QStringList>

#include <functional>

namespace opstest
{

// A well-formed key of a note of the test emitter that nobody issued.
QString ChaveDeTeste(int numero);

class Operacoes : public e2e::EmissaoE2E
{
protected:
    void SetUp() override;
    void TearDown() override;

    RespondedorRoteirizado &respostas() { return inicio->respondedor(); }
    // Answers the next text questions in turn (an absent answer cancels); the questions are recorded.
    void respondeTextos(QStringList respostas);
    QStringList perguntasTexto() const { return m_perguntas; }

    // Sets the program's clock to the late evening in the emitter's state (now, when it is already
    // after 21:00 there; else 23:30 of the day before, running on): the emitter's date is then behind
    // the date of a computer set to UTC or to Tokyo.
    void relogioNaNoiteDoEmitente();

    // A TabNotaEM row of an authorised note of an order; its Controle.
    int insereNota(int pedido, int numero, const QString &dataHora, int status = 0, const QString &chave = QString(),
                   const QString &xml = QString());
    // Sends a cancellation of the note to the simulator; the processed event (procEventoNFe) text.
    QString cancelaNoSimulador(const QString &chave);
    // Sends a correction letter of the note to the simulator; the processed event text.
    QString cartaNoSimulador(const QString &chave, int sequencia, const QString &correcao);

    int inteiro(const QString &sql) const { return maquina->valor(sql).toInt(); }
    QString texto(const QString &sql) const { return maquina->valor(sql).toString(); }

private:
    QString evento(const QString &chave, int tipo, int sequencia, const QString &texto);
    QStringList m_respostas;
    QStringList m_perguntas;
};

} // namespace opstest
