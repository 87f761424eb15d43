// Cancellation: the justification and 24-hour rules, then a note issued on the demo machine and
// cancelled through the screen and the routine beside it: refused justification, 23 hours without a
// question, 24 hours and 10 minutes with one (No sends nothing; Yes, answered 155 out of time), and a
// second cancellation refused by SEFAZ. Each checks TabNotaCan, the sale, the stored event (schema and
// signature) and the event PDF (text and the key's bar code).

#include "ApoioOperacoesNota.h"

#include "app/uTipos.h"
#include "hostdb/ConsultaSQL.h"
#include "operations/uCancelaNFe.h"
#include "operations/uCancelaNFeDados.h"
#include "platform/Mensagens.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace opertest;
using namespace verificacao;

namespace
{

// Trims the CampoTexto reading so that trailing blanks a column may hold do not break the
// comparisons with plain strings.
QString texto(const QVariant &v)
{
    return CampoTexto(v).trimmed();
}

// One boundary case for JustificativaCancelamentoValida: a justification made of `tamanho` 'x'
// characters and whether it must pass. `nome` becomes the suffix of the generated test's name.
struct CasoJustificativa {
    const char *nome;
    int tamanho;
    bool valida;
};

class Justificativa : public ::testing::TestWithParam<CasoJustificativa>
{
};

TEST_P(Justificativa, From15To255Characters)
{
    const QString j(GetParam().tamanho, QLatin1Char('x'));
    EXPECT_EQ(JustificativaCancelamentoValida(j), GetParam().valida);
}

// The cases sit on both sides of each limit: empty and 14 fail, 15 and 255 pass, 256 fails. The
// lambda turns each nome into the test name, giving for example
// Cancelamento/Justificativa.From15To255Characters/c15.
INSTANTIATE_TEST_SUITE_P(Cancelamento, Justificativa,
                         ::testing::Values(CasoJustificativa{"vazia", 0, false}, CasoJustificativa{"c14", 14, false},
                                           CasoJustificativa{"c15", 15, true}, CasoJustificativa{"c255", 255, true},
                                           CasoJustificativa{"c256", 256, false}),
                         [](const auto &caso) { return std::string(caso.param.nome); });

// The counter text stays empty for zero or one character and reads "N caracteres" from two
// characters on.
TEST(Cancelamento, CounterAppearsFromTwoCharacters)
{
    EXPECT_EQ(TextoContadorJustificativa(QString()), QString());
    EXPECT_EQ(TextoContadorJustificativa(QStringLiteral("a")), QString());
    EXPECT_EQ(TextoContadorJustificativa(QStringLiteral("ab")), QStringLiteral("2 caracteres"));
}

// A clock case for ForaDoPrazoCancelamento: the reference is the issue time, now is the reference
// plus `segundos`, and `fora` says whether the cancellation is out of time.
struct CasoPrazo {
    const char *nome;
    qint64 segundos; // now minus the reference
    bool fora;
};

class Prazo : public ::testing::TestWithParam<CasoPrazo>
{
};

TEST_P(Prazo, WholeHoursInEitherDirection)
{
    // A fixed reference keeps the cases independent of today's date. The boundary is 24 whole
    // hours: 23:59:59 is in time and 24:00:00 is out. Negative offsets model a clock set behind
    // the issue time, and they are judged by the same distance: -23 h is in time, -24 h 10 min is
    // out.
    const QDateTime referencia(QDate(2024, 3, 10), QTime(9, 0));
    EXPECT_EQ(ForaDoPrazoCancelamento(referencia, referencia.addSecs(GetParam().segundos)), GetParam().fora);
}

INSTANTIATE_TEST_SUITE_P(Cancelamento, Prazo,
                         ::testing::Values(CasoPrazo{"h23", 23 * 3600, false},
                                           CasoPrazo{"h23m59", 23 * 3600 + 59 * 60 + 59, false},
                                           CasoPrazo{"h24", 24 * 3600, true},
                                           CasoPrazo{"h24m10", 24 * 3600 + 600, true},
                                           CasoPrazo{"relogio_atrasado_h23", -23 * 3600, false},
                                           CasoPrazo{"relogio_atrasado_h24m10", -(24 * 3600 + 600), true}),
                         [](const auto &caso) { return std::string(caso.param.nome); });

// With pedido left at zero, the last summary line falls back to lkEst3a (77). Once pedido is 5,
// that line shows 5. The issue time is printed as day/month/year and hours:minutes:seconds, as in
// 10/03/2024 09:05:07.
TEST(Cancelamento, SummaryShowsTheOrderKeyWhenItsNumberIsZero)
{
    TNotaCancelamento n;
    n.numNota = 12;
    n.dataHoraEmissao = QDateTime(QDate(2024, 3, 10), QTime(9, 5, 7));
    n.nome = QStringLiteral("JOÃO DA SILVA");
    // Any 44-character string does for the key here, because the summary only echoes it.
    n.chave = QString(44, QLatin1Char('3'));
    n.lkEst3a = 77;
    EXPECT_EQ(ResumoNotaCancelamento(n),
              QStringList({QStringLiteral("Número da NF-e: 12"), QStringLiteral("Emitida em: 10/03/2024 09:05:07"),
                           QStringLiteral("Emitida para: JOÃO DA SILVA"), QStringLiteral("Chave de acesso: ") + n.chave,
                           QStringLiteral("Número do pedido: 77")}));
    n.pedido = 5;
    EXPECT_EQ(ResumoNotaCancelamento(n).last(), QStringLiteral("Número do pedido: 5"));
}

class CancelamentoE2E : public OperacoesE2E
{
protected:
    void SetUp() override
    {
        OperacoesE2E::SetUp();
        // Returns before issuing when the base set-up failed fatally, so emiteNota never runs on a
        // machine that did not start.
        if (HasFatalFailure())
            return;
        // Every test in the fixture starts with order 1 issued and authorised, and its row number
        // and key kept in nota.
        nota = emiteNota(1);
    }

    // The screen for the note, shown (not modal) and loaded.
    std::unique_ptr<TfrmCancelaNota> abreTela()
    {
        // The screen takes its note from this global, so the global is set before the screen is
        // built. TearDown sets it back to -1.
        ControleNotaEscolhida = nota.controle;
        auto form = std::make_unique<TfrmCancelaNota>();
        form->show();
        return form;
    }

    // Reloads the note from the host tables on each call, so a second cancellation sees the state
    // the first one left.
    std::optional<TNotaCancelamento> carrega() { return CarregaNotaCancelamento(nota.controle); }

    // TabNotaCan, the sale, the stored event and its PDF after an accepted cancellation.
    void verificaCancelada(const TResultadoCancelamento &r, int cStat, const QString &justificativa)
    {
        EXPECT_EQ(r.fim, TResultadoCancelamento::Cancelada);
        EXPECT_EQ(r.cStat, cStat);
        EXPECT_TRUE(r.registrada);
        // A failed ASSERT here returns from this helper only. The test still goes on and still
        // reports the failure.
        ASSERT_EQ(r.protocolo.size(), 15);

        const QList<QSqlRecord> can =
            linhas(QStringLiteral("SELECT * FROM TabNotaCan WHERE LkNotaEm=%1").arg(nota.controle));
        // Exactly one TabNotaCan row per note, and its NFeRecibo must hold the protocol the result
        // returned.
        ASSERT_EQ(can.size(), 1);
        EXPECT_EQ(CampoInteiro(can[0].value(QStringLiteral("NFeStatus"))), 101);
        EXPECT_EQ(texto(can[0].value(QStringLiteral("NFeRecibo"))), r.protocolo);
        EXPECT_TRUE(CampoDataHora(can[0].value(QStringLiteral("DataHora"))).isValid());

        // Cancelling marks the sale Cancelada and must empty all eight note columns listed here.
        // The failing column name is printed.
        const QSqlRecord v = venda(nota.pedido);
        EXPECT_TRUE(CampoLogico(v.value(QStringLiteral("Cancelada"))));
        for (const char *coluna :
             {"Nota", "Serie", "DataNota", "TipoDoc", "NFE_CHAVE_PROD", "NFE_CHAVE_TEST", "NFE_CHAVE", "NFE_AMBIENTE"})
            EXPECT_TRUE(v.value(QLatin1String(coluna)).isNull()) << coluna;

        // The stored event: the processed cancellation, valid and signed by the emitter.
        const QString xml = CampoTexto(can[0].value(QStringLiteral("NfeXML")));
        QByteArray saida;
        // xmllint checks the stored XML against the cancellation event schema, and xmlsec1 checks
        // the signature over infEvento. The tool output is printed when a check fails.
        EXPECT_TRUE(XmllintValida(xml, SchemaEventos("leiauteEventoCancNFe_v1.00.xsd"), &saida)) << saida.toStdString();
        EXPECT_TRUE(XmlSecAceita(xml, "infEvento", &saida)) << saida.toStdString();
        EXPECT_TRUE(xml.contains(QStringLiteral("<xJust>") + justificativa + QStringLiteral("</xJust>")));
        EXPECT_TRUE(xml.contains(QStringLiteral("<cStat>%1</cStat>").arg(cStat)));

        // The event PDF, named after the event identifier.
        const QString id = QStringLiteral("110111") + nota.chave + QStringLiteral("01");
        // The file name is the event identifier, which is a fixed prefix, the note's key and the
        // sequence 01, followed by -procEventoNFe.pdf.
        ASSERT_TRUE(r.arquivoPDF.endsWith(QLatin1Char('/') + id + QStringLiteral("-procEventoNFe.pdf")))
            << r.arquivoPDF.toStdString();
        ASSERT_TRUE(QFile::exists(r.arquivoPDF));
        const QString pdf = e2e::TextoPDF(r.arquivoPDF);
        EXPECT_TRUE(pdf.contains(QStringLiteral("CANCELAMENTO DE NF-E"))) << pdf.toStdString();
        EXPECT_TRUE(pdf.contains(e2e::ChaveFormatada(nota.chave)));
        EXPECT_TRUE(pdf.contains(r.protocolo));
        EXPECT_TRUE(pdf.contains(justificativa.left(40)));
        // zbarimg must read a CODE-128 bar code carrying the key on the first page. On failure
        // every code read is printed.
        EXPECT_TRUE(CodigosDeBarras(r.arquivoPDF).contains(QStringLiteral("CODE-128:") + nota.chave))
            << CodigosDeBarras(r.arquivoPDF).join(QLatin1Char(' ')).toStdString();
    }

    NotaEmitida nota;
};

TEST_F(CancelamentoE2E, FourteenCharactersAreRefusedOnTheScreenBeforeAnythingIsSent)
{
    auto form = abreTela();
    EXPECT_EQ(form->lbResumo(0)->text(), QStringLiteral("Número da NF-e: 1"));
    EXPECT_EQ(form->lbResumo(3)->text(), QStringLiteral("Chave de acesso: ") + nota.chave);
    EXPECT_EQ(form->lbResumo(4)->text(), QStringLiteral("Número do pedido: 1"));
    // The text is typed key by key, as an operator would type it, so the counter shows 14 before
    // the click. The click must show a single box, keep the screen open and send nothing to the
    // simulator.
    QTest::keyClicks(form->mmJustificativa(), QStringLiteral("Erro de digita"));
    EXPECT_EQ(form->lbContador()->text(), QStringLiteral("14 caracteres"));
    QTest::mouseClick(form->btCancelarNFe(), Qt::LeftButton);

    EXPECT_EQ(caixasELimpa(),
              QStringList(QStringLiteral("Cancelamento de NF-e | A justificativa deve ter no mínimo 15 caracteres e no "
                                         "máximo 255 caracteres.")));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Resultado().fim, TResultadoCancelamento::JustificativaInvalida);
    EXPECT_EQ(eventosNoSimulador(nota.chave), 0);
    EXPECT_TRUE(linhas(QStringLiteral("SELECT * FROM TabNotaCan")).isEmpty());
}

TEST_F(CancelamentoE2E, NoteOf23HoursIsCancelledWithoutAQuestionWith255Characters)
{
    // The clock runs 23 hours ahead of the issue time, which is inside the limit, so no question
    // is asked and no answer needs to be queued.
    adiantaRelogio(23 * 3600);
    auto form = abreTela();
    // Pasted text beyond 255 characters is cut off by the memo.
    const QString longo = QStringLiteral("Cancelamento pedido pelo cliente, que desistiu da compra. ").repeated(6);
    // Each repeat is 58 characters, so six give 348. The memo keeps the first 255, which the
    // assert checks before anything is sent.
    form->mmJustificativa()->setPlainText(longo);
    const QString justificativa = form->mmJustificativa()->toPlainText();
    ASSERT_EQ(justificativa.size(), 255);
    EXPECT_EQ(form->lbContador()->text(), QStringLiteral("255 caracteres"));
    // Writes the filled screen to the build's docs folder. A failed save fails only this check,
    // not the cancellation that follows.
    EXPECT_TRUE(SalvaImagem(*form, QStringLiteral("cancelamento")));

    QTest::mouseClick(form->btCancelarNFe(), Qt::LeftButton);
    EXPECT_EQ(caixasELimpa(), QStringList(QStringLiteral("Cancelamento de NF-e | A NF-e ") + nota.chave +
                                          QStringLiteral(" foi cancelada com sucesso.")));
    EXPECT_FALSE(form->isVisible()) << "the screen closes after a cancellation";
    // A successful cancellation also empties the memo.
    EXPECT_EQ(form->mmJustificativa()->toPlainText(), QString());
    verificaCancelada(form->Resultado(), 135, justificativa);
    EXPECT_EQ(eventosNoSimulador(nota.chave), 1);
    EXPECT_TRUE(log().contains(QStringLiteral("NF-e CANCELADA COM SUCESSO (cStat=135)")));

    // A second cancellation is refused by SEFAZ (duplicate event) and writes nothing.
    const TResultadoCancelamento outra = CancelaNotaFiscal(*carrega(), QStringLiteral("Segunda tentativa de cancelar"));
    EXPECT_EQ(outra.fim, TResultadoCancelamento::NaoCancelada);
    EXPECT_EQ(outra.cStat, 573);
    const QStringList c = caixasELimpa();
    ASSERT_EQ(c.size(), 1);
    // This message uses \r line breaks and spells NFe without the hyphen. startsWith lets any text
    // after the status vary.
    EXPECT_TRUE(c[0].startsWith(QStringLiteral("Cancelamento de NFe | A NFe ") + nota.chave +
                                QStringLiteral(" NÃO foi cancelada.\rRetorno do servidor do governo: Rejeição: "
                                               "Duplicidade de Evento\rStatus retornado: 573")))
        << c[0].toStdString();
    // There is still one TabNotaCan row, because the refused attempt writes nothing.
    EXPECT_EQ(linhas(QStringLiteral("SELECT * FROM TabNotaCan")).size(), 1);
}

TEST_F(CancelamentoE2E, NoteOf24HoursAnd10MinutesAsksFirstAndOutOfTimeIsRecordedLike135)
{
    // 24 h 10 min ahead puts the note past the limit, so CancelaNotaFiscal asks a Yes/No question
    // before it sends anything.
    adiantaRelogio(24 * 3600 + 600);
    const QString justificativa = QStringLiteral("Erro de digitac"); // 15 characters
    const QString pergunta = QStringLiteral(
        "Cancelar NF-e | Esta NF-e foi emitida a mais de 24 horas. O cancelamento pode ser feito após 24 horas, porém "
        "o emitente fica sujeito à penalidades previstas na lei.\r\n\r\nDeseja prosseguir com o cancelamento desta "
        "NF-e?");

    // No (also the default button): nothing is sent, nothing written.
    respostas().enfileira(IDNO);
    // The queued IDNO answers the question, so the result is Desistiu and the question is the only
    // box recorded.
    TResultadoCancelamento r = CancelaNotaFiscal(*carrega(), justificativa);
    EXPECT_EQ(r.fim, TResultadoCancelamento::Desistiu);
    EXPECT_EQ(caixasELimpa(), QStringList(pergunta));
    EXPECT_EQ(eventosNoSimulador(nota.chave), 0);
    EXPECT_TRUE(linhas(QStringLiteral("SELECT * FROM TabNotaCan")).isEmpty());

    // Yes: SEFAZ registers it out of time (155), which counts as cancelled.
    sefazsim::TFalhasSim foraPrazo;
    // Makes the simulator answer the next cancellation out of time. The run then gets cStat 155,
    // and verificaCancelada still expects a Cancelada result, one row and a valid event.
    foraPrazo.foraPrazo = true;
    maquina->sim().DefinirFalhas(foraPrazo);
    respostas().enfileira(IDYES);
    r = CancelaNotaFiscal(*carrega(), justificativa);
    EXPECT_EQ(caixasELimpa(), QStringList({pergunta, QStringLiteral("Cancelamento de NF-e | A NF-e ") + nota.chave +
                                                         QStringLiteral(" foi cancelada com sucesso.")}));
    verificaCancelada(r, 155, justificativa);
    EXPECT_TRUE(e2e::TextoPDF(r.arquivoPDF).contains(QStringLiteral("155 - Cancelamento homologado fora de prazo")));
}

} // namespace
