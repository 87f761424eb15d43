// Voiding ranges of numbers on the demo machine: 10 to 10 through the screen, 1 to 999 of another
// series (the question answered OK), 1 to 1000 refused before sending, a wrong series answered Cancel
// (no number message after it), a 14-character justification refused by the engine, and a number
// already used answered 241. Each checks TabNotaIN, the stored processed voiding (schema and
// signature) and what the simulator kept.

#include "ApoioOperacoesNota.h"

#include "hostdb/ConsultaSQL.h"
#include "issuing/uMotorNFe.h"
#include "operations/uInutilizaNumeracao.h"
#include "operations/uInutilizaNumeracaoDados.h"
#include "platform/Mensagens.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace opertest;
using namespace verificacao;

namespace
{

// The justification for every valid request, 37 characters long; the screen test expects the
// counter to show exactly that size after typing it.
const QString kJustificativa = QStringLiteral("Numeracao pulada por falha no sistema");
// The whole box a granted voiding shows, title and text joined by " | "; tests compare complete
// lists, so any extra box makes them fail.
const QString kSucesso = QStringLiteral("Mensagem | Faixa de numeração inutilizada com sucesso.\r\rAtenção, lembre-se "
                                        "que a numeração inutilizada não poderá mais ser usada para emissão de NFe.");

// Copies the values as given without checking them, so a range of 1000 numbers or a final number
// below the initial one reaches VerificaPedidoInutilizacao and InutilizaNumeracao unchanged.
TPedidoInutilizacao pedido(int serie, int inicial, int final, const QString &justificativa = kJustificativa)
{
    TPedidoInutilizacao p;
    p.serie = serie;
    p.numeroInicial = inicial;
    p.numeroFinal = final;
    p.justificativa = justificativa;
    return p;
}

class InutilizacaoE2E : public OperacoesE2E
{
protected:
    // Ordered by Controle so that index 0 is the earliest recorded voiding; each test expects
    // either no row or exactly one.
    QList<QSqlRecord> registros() const { return linhas(QStringLiteral("SELECT * FROM TabNotaIN ORDER BY Controle")); }

    // Checks one TabNotaIN row against its request and result: the year from the emitter's clock,
    // model 55, the series stored as text, the range, status 102, the receipt equal to the
    // 15-character protocol, and the stored XML against the schema and the infInut signature.
    void verificaRegistro(const QSqlRecord &l, int serie, int inicial, int final, const TResultadoInutilizacao &r)
    {
        EXPECT_EQ(CampoInteiro(l.value(QStringLiteral("Ano"))), AgoraDoEmitente().date().year());
        EXPECT_EQ(CampoInteiro(l.value(QStringLiteral("Modelo"))), 55);
        EXPECT_EQ(CampoTexto(l.value(QStringLiteral("Serie"))), QString::number(serie));
        EXPECT_EQ(CampoInteiro(l.value(QStringLiteral("NumIni"))), inicial);
        EXPECT_EQ(CampoInteiro(l.value(QStringLiteral("NumFim"))), final);
        EXPECT_EQ(CampoInteiro(l.value(QStringLiteral("NFeStatus"))), 102);
        EXPECT_EQ(CampoTexto(l.value(QStringLiteral("NFeRecibo"))), r.protocolo);
        EXPECT_EQ(r.protocolo.size(), 15);
        EXPECT_TRUE(CampoDataHora(l.value(QStringLiteral("DataHora"))).isValid());
        const QString xml = CampoTexto(l.value(QStringLiteral("NfeXML")));
        QByteArray saida;
        EXPECT_TRUE(XmllintValida(xml, Schema("procInutNFe_v4.00.xsd"), &saida)) << saida.toStdString();
        EXPECT_TRUE(XmlSecAceita(xml, "infInut", &saida)) << saida.toStdString();
        // The two elements must sit next to each other with no whitespace between them, exactly as
        // written here.
        EXPECT_TRUE(xml.contains(QStringLiteral("<nNFIni>%1</nNFIni><nNFFin>%2</nNFFin>").arg(inicial).arg(final)));
    }
};

TEST_F(InutilizacaoE2E, SingleNumberThroughTheScreen)
{
    TfrmInutilizacao form;
    form.show();
    // The demo machine runs in homologation, and the label quotes the environment name.
    EXPECT_EQ(form.lbAmbiente()->text(), QStringLiteral("Ambiente atual: 'Homologação'"));
    // Series 7 is set first so the "<<" button has a value to change; the machine's configured
    // series is 1.
    form.seSerie()->setValue(7);
    QTest::mouseClick(form.btSerieConfigurada(), Qt::LeftButton);
    EXPECT_EQ(form.seSerie()->value(), 1) << "\"<<\" takes the configured series";
    form.seNumInicial()->setValue(10);
    form.seNumFinal()->setValue(10);
    QTest::keyClicks(form.mmJustificativa(), kJustificativa);
    EXPECT_EQ(form.lbContador()->text(), QString::number(kJustificativa.size()));
    EXPECT_TRUE(SalvaImagem(form, QStringLiteral("inutilizacao-tela")));
    QTest::mouseClick(form.btInutilizar(), Qt::LeftButton);

    // caixasELimpa returns the recorded boxes and clears them. Only the success box appears
    // because series 1 is the configured one, so no series question is asked.
    EXPECT_EQ(caixasELimpa(), QStringList(kSucesso));
    EXPECT_FALSE(form.isVisible());
    const QList<QSqlRecord> l = registros();
    ASSERT_EQ(l.size(), 1);
    // form.Resultado carries the protocol that the stored receipt must match.
    verificaRegistro(l[0], 1, 10, 10, form.Resultado());
    EXPECT_EQ(inutilizacoesNoSimulador(), 1);
}

TEST_F(InutilizacaoE2E, AtMost999NumbersPerRequest)
{
    // 1 to 1000 covers 1000 numbers, one above the limit, and it is refused before anything is
    // sent.
    EXPECT_EQ(VerificaPedidoInutilizacao(pedido(1, 1, 1000)), TCampoInutilizacao::Nenhum);
    EXPECT_EQ(caixasELimpa(), QStringList(QStringLiteral(
                                  "ATENÇÃO ! | Não é possível cancelar mais que 999 numerações de uma só vez.")));

    // 1 to 999 of series 2: the series question answered OK (its default), then granted.
    const TPedidoInutilizacao p = pedido(2, 1, 999);
    // 1 to 999 inclusive is exactly 999 numbers, the largest range accepted; nullopt means the
    // request passes.
    EXPECT_EQ(VerificaPedidoInutilizacao(p), std::nullopt);
    // No answer is queued, so the series question takes its default, OK.
    const TResultadoInutilizacao r = InutilizaNumeracao(p);
    EXPECT_EQ(caixasELimpa(), QStringList({QStringLiteral("Atenção! | A série atualmente configurada no sistema não é "
                                                          "\"2\", deseja continuar assim mesmo?"),
                                           kSucesso}));
    EXPECT_TRUE(r.inutilizada);
    const QList<QSqlRecord> l = registros();
    ASSERT_EQ(l.size(), 1);
    verificaRegistro(l[0], 2, 1, 999, r);
    EXPECT_EQ(inutilizacoesNoSimulador(), 1);
}

TEST_F(InutilizacaoE2E, WrongSeriesAnsweredCancelStopsBeforeTheNumbers)
{
    TfrmInutilizacao form;
    form.show();
    form.seSerie()->setValue(3);
    form.seNumInicial()->setValue(20);
    form.seNumFinal()->setValue(5); // would be refused, but the series comes first
    form.mmJustificativa()->setPlainText(kJustificativa);
    // The queued IDCANCEL answers only the series question; the next click finds the queue empty
    // again.
    respostas().enfileira(IDCANCEL);
    QTest::mouseClick(form.btInutilizar(), Qt::LeftButton);
    EXPECT_EQ(caixasELimpa(), QStringList(QStringLiteral("Atenção! | A série atualmente configurada no sistema não é "
                                                         "\"3\", deseja continuar assim mesmo?")));
    EXPECT_TRUE(form.isVisible());
    // After Cancel the form stays open and focus goes back to the series field.
    EXPECT_EQ(form.focusWidget(), form.seSerie());
    EXPECT_EQ(inutilizacoesNoSimulador(), 0);

    // OK goes on to the numbers.
    QTest::mouseClick(form.btInutilizar(), Qt::LeftButton);
    // Box 0 is the series question, answered OK by default this time; box 1 is the range refusal.
    EXPECT_EQ(caixasELimpa().value(1),
              QStringLiteral("Mensagem | O numero final não pode ser menor que o numero inicial."));
    EXPECT_EQ(form.focusWidget(), form.seNumInicial());
    EXPECT_TRUE(registros().isEmpty());
}

TEST_F(InutilizacaoE2E, ShortJustificationIsRefusedByTheEngineAndUsedNumberBySefaz)
{
    // "Numeros pulado" has 14 characters. The engine rejects it before any request, so the
    // simulator records no voiding.
    TResultadoInutilizacao r = InutilizaNumeracao(pedido(1, 30, 31, QStringLiteral("Numeros pulado")));
    EXPECT_FALSE(r.inutilizada);
    QStringList c = caixasELimpa();
    ASSERT_EQ(c.size(), 1);
    EXPECT_TRUE(c[0].startsWith(QStringLiteral("ERRO ! | Nao foi possível inutilizar a faixa de numeração. Mensagem "
                                               "de erro: \r\rA Justificativa para Inutilização")))
        << c[0].toStdString();
    EXPECT_EQ(inutilizacoesNoSimulador(), 0);

    // Issuing number 1 of series 1 makes the range 1 to 2 include a number already used.
    const NotaEmitida nota = emiteNota(1); // number 1 of series 1
    r = InutilizaNumeracao(pedido(1, 1, 2));
    EXPECT_FALSE(r.inutilizada);
    // The rejection code comes back in the result, and its text ends the only box shown.
    EXPECT_EQ(r.cStat, 241);
    c = caixasELimpa();
    ASSERT_EQ(c.size(), 1);
    EXPECT_TRUE(c[0].endsWith(QStringLiteral("Rejeição: Um número da faixa já foi utilizado"))) << c[0].toStdString();
    EXPECT_TRUE(registros().isEmpty());
    EXPECT_EQ(inutilizacoesNoSimulador(), 0);
    EXPECT_GT(nota.controle, 0);
}

} // namespace
