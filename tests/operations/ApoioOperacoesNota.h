#pragma once
// What the operation tests share: tests/e2e's machine with the program started in this process and
// one note issued (order 1, or more on request), the host rows of the note, and the outside checks of
// what the operations leave: zbarimg for the event PDF (xmllint and xmlsec1 through VerificacaoTeste).

#include "tests/e2e/AmbienteE2E.h"
#include "tests/engine/security/VerificacaoTeste.h"

#include <QSqlRecord>
#include <QString>
#include <QTemporaryDir>

class QWidget;

namespace opertest
{

// A note the simulator authorised.
struct NotaEmitida {
    int pedido = 0;
    int controle = 0; // TabNotaEM.Controle
    QString chave;
};

class OperacoesE2E : public e2e::EmissaoE2E
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Issues the order and returns its note (a failed issue fails the test).
    NotaEmitida emiteNota(int pedido);
    // The boxes so far as "caption | text", and forgets them.
    QStringList caixasELimpa();
    RespondedorRoteirizado &respostas() { return inicio->respondedor(); }

    QList<QSqlRecord> linhas(const QString &sql) const { return maquina->linhas(sql); }
    // Events the simulator registered for the key.
    int eventosNoSimulador(const QString &chave) const;
    // Voided ranges the simulator keeps.
    int inutilizacoesNoSimulador() const;
    // Moves the program's clock this many seconds away from now.
    void adiantaRelogio(qint64 segundos);

private:
    // The single-instance lock of this test's runs lives in a folder of its own.
    QTemporaryDir m_runtime;
    iniciotest::VariaveisAmbiente m_env;
};

// The bar codes zbarimg reads on the first page of a PDF, as "TYPE:data" lines.
QStringList CodigosDeBarras(const QString &pdf);

// Saves a screen into <build>/docs/<nome>.png (copied by hand into docs/ for the README).
::testing::AssertionResult SalvaImagem(QWidget &janela, const QString &nome);

} // namespace opertest
