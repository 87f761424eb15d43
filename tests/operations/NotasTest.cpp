// The notes browser (period filter, a cancelled note with its cancellation PDF, a note with two
// correction letters, the 24-hour rule), the note search in its six modes (a client name holding
// quotes and "%" matched as typed) and the DANFE reprint (PDF checked with pdftotext, printing with
// and without a configured printer). Screenshots of the screens go to <build>/docs.

#include "ApoioOperacoes.h"

#include "app/uInicial.h"
#include "app/uOperador.h"
#include "app/uTipos.h"
#include "engine/sefaz/TMotorNFe.h"
#include "hostdb/ConsultaSQL.h"
#include "issuing/uMotorNFe.h"
#include "operations/uGanchosGerenciamento.h"
#include "operations/uGerenciaEventos.h"
#include "operations/uGerenciaEventosDados.h"
#include "operations/uImprimeDanfe.h"
#include "operations/uInstalaGerenciamento.h"
#include "operations/uPesquisaNota.h"
#include "operations/ufrmGerenciamento.h"
#include "platform/Formatos.h"
#include "printouts/TMotorNFeDANFeRL.h"

#include <QBuffer>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace opstest;

namespace
{

// A screen as docs/ shows it (<build>/docs/<name>.png).
::testing::AssertionResult salvaImagem(QWidget &janela, const QString &nome)
{
    // mkpath creates the docs folder and any missing parents, and does nothing if it already
    // exists, so the first screenshot of a run needs no setup.
    QDir().mkpath(QStringLiteral(RAVENDO_BINARY_DIR "/docs"));
    const QImage imagem = janela.grab().toImage();
    // grab() renders the widget as it is now. A null image and a failed save both become an
    // AssertionFailure that carries the file name, so EXPECT_TRUE(salvaImagem(...)) reports which
    // screenshot was lost without stopping the test.
    if (imagem.isNull() || !imagem.save(QStringLiteral(RAVENDO_BINARY_DIR "/docs/") + nome + QStringLiteral(".png")))
        return ::testing::AssertionFailure() << "a imagem " << nome.toStdString() << " não foi gravada";
    return ::testing::AssertionSuccess();
}

// Writes a date-time as the text literal the SQL inserts use, from the QDateTime's own wall time
// with no zone conversion, e.g. 1 June 2024 10:30 becomes "2024-06-01 10:30:00".
QString banco(const QDateTime &dh)
{
    return dh.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

class Notas : public Operacoes
{
protected:
    QString xmlNota(int controle) const
    {
        return texto(QStringLiteral("SELECT NFeXml FROM TabNotaEM WHERE Controle=%1").arg(controle));
    }
    // The numbers in the browser's grid, top to bottom.
    static QStringList numeros(const TfrmGerenciaEventos &form)
    {
        QStringList r;
        for (const QSqlRecord &n : form.Notas())
            r << CampoTexto(n.value(QStringLiteral("NumNota")));
        return r;
    }
    // Linear scan of the browser's rows. It returns the first row whose NumNota equals numero, or
    // -1 when no row has it. SelecionaNota receives this row index, not the note number.
    static int linhaDoNumero(const TfrmGerenciaEventos &form, int numero)
    {
        for (int i = 0; i < form.Notas().size(); ++i)
            if (CampoInteiro(form.Notas()[i].value(QStringLiteral("NumNota"))) == numero)
                return i;
        return -1;
    }
};

// The cancellation printout as the event printouts make it (the XMLs the browser hands over).
QString pdfDoEvento(const QString &xmlEvento, const QString &xmlNota, const QString &pasta)
{
    // The motor and the printout live only for this call. The printout is bound to the motor
    // before any XML is loaded, and preview is off so the PDF is written without a window.
    TMotorNFe motor;
    TMotorNFeDANFeRL danfe;
    danfe.SetMotorNFe(&motor);
    danfe.MostraPreview = false;
    // An event XML that does not parse yields an empty path. The hook then leaves pdfCancelamento
    // empty, and the test's ASSERT_FALSE reports it.
    if (!motor.EventoNFe.LerXMLFromString(xmlEvento))
        return QString();
    // The note XML is read from a read-only QBuffer over its UTF-8 bytes. The buffer points into
    // `bytes`, so `bytes` must stay alive until LoadFromStream returns.
    QByteArray bytes = xmlNota.toUtf8();
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    motor.NotasFiscais.LoadFromStream(&b, false);
    // The trailing '/' is appended to the temporary folder path before it is handed to SetPathPDF.
    danfe.SetPathPDF(pasta + QLatin1Char('/'));
    motor.ImprimirEventoPDF();
    return danfe.ArquivoPDF().trimmed();
}

} // namespace

TEST_F(Notas, BrowserShowsPeriodCancellationAndLetters)
{
    // In the emitter's late evening, the screen's "today" and its 24 hours are the emitter's, whatever
    // the computer's zone.
    relogioNaNoiteDoEmitente();
    // Note 1 with two accepted letters (and a refused one that is not listed); note 2 cancelled.
    const TResultadoEmissao a = emite(1);
    const TResultadoEmissao b = emite(3);
    ASSERT_TRUE(a.Processada() && b.Processada());
    // All three letters get the same emitter "now", so they fall inside today's period.
    const QString agora = banco(AgoraDoEmitente());
    // seq 1 and 2 become two accepted letters (status 135), each with its own correction text and
    // XML.
    for (int seq = 1; seq <= 2; ++seq) {
        const QString correcao = QStringLiteral("Correção %1: endereço de entrega na Rua Augusta, 1500").arg(seq);
        QString xml = cartaNoSimulador(a.chave, seq, correcao);
        // Apostrophes are doubled because the XML is spliced into a quoted SQL literal. A single '
        // would end the literal early and break the insert.
        xml.replace(QLatin1Char('\''), QLatin1String("''"));
        maquina->executa(QStringLiteral("INSERT INTO TabNotaCCe(LkNotaEm, NumSeqEvento, DataHora, Correcao, NfeXML, "
                                        "NfeStatus) VALUES (%1, %2, '%3', '%4', '%5', 135)")
                             .arg(a.controleNotaEM)
                             .arg(seq)
                             .arg(agora, correcao, xml));
    }
    // A third letter with status 573 and no XML. The browser must leave it out: Cartas() is
    // expected to hold 2 rows, not 3.
    maquina->executa(QStringLiteral("INSERT INTO TabNotaCCe(LkNotaEm, NumSeqEvento, DataHora, Correcao, NfeStatus) "
                                    "VALUES (%1, 3, '%2', 'recusada', 573)")
                         .arg(a.controleNotaEM)
                         .arg(agora));
    QString cancelamento = cancelaNoSimulador(b.chave);
    // The unescaped copy is kept, because the browser's XMLCAN field is compared with the XML as
    // the simulator returned it, before the quotes were doubled.
    const QString xmlCancelamento = cancelamento;
    cancelamento.replace(QLatin1Char('\''), QLatin1String("''"));
    // A fixed cancellation time, so the panel text can be checked exactly as "01/06/2024
    // 10:30:00".
    maquina->executa(QStringLiteral("INSERT INTO TabNotaCan(LkNotaEm, DataHora, NfeXML, NFeStatus) "
                                    "VALUES (%1, '2024-06-01 10:30:00', '%2', 101)")
                         .arg(b.controleNotaEM)
                         .arg(cancelamento));
    // An older note, and notes of yesterday at the edges of the 24 hours.
    insereNota(3, 50, QStringLiteral("2024-01-10 10:00:00"));
    // 24 h 30 min before now counts as 24 whole hours, so cancelling is still allowed. Its
    // controle is kept to compare with what the CancelaNFe action receives.
    const int quaseDia = insereNota(3, 51, banco(AgoraDoEmitente().addSecs(-(24 * 3600 + 30 * 60))));
    // 25 h before now is 25 whole hours, past the limit, so cancelling is refused.
    insereNota(3, 52, banco(AgoraDoEmitente().addSecs(-25 * 3600)));

    // The menu action and the management hooks only record their calls, so nothing is really
    // cancelled or printed. They capture these locals by reference, and the locals are declared
    // before the form, so they outlive it.
    QList<int> canceladas;
    QList<std::pair<int, bool>> cartasImpressas;
    QString pdfCancelamento;
    QTemporaryDir pasta;
    TAcoesMenu acoes;
    acoes.CancelaNFe = [&](int nota) { canceladas << nota; };
    DefineAcoesMenu(acoes);
    TGanchosGerenciamento g;
    g.ImprimeCCe = [&](int nota, bool pdf) { cartasImpressas << std::make_pair(nota, pdf); };
    g.ImprimeEventoPDF = [&](const QString &evento, const QString &nota) {
        pdfCancelamento = pdfDoEvento(evento, nota, pasta.path());
    };
    DefineGanchosGerenciamento(g);

    TfrmGerenciaEventos form;
    form.Prepara(NotasEmitidasPeriodo());
    form.show();
    // Five notes: the two issued above and the three inserted with numbers 50, 51 and 52.
    ASSERT_EQ(form.Notas().size(), 5);
    EXPECT_EQ(form.edDataFinal()->date(), AgoraDoEmitente().date());
    // The period opens at the date of the oldest note inserted (2024-01-10) and closes on the
    // emitter's today.
    EXPECT_EQ(form.edDataInicial()->date(), QDate(2024, 1, 10));
    EXPECT_EQ(form.Painel(0)->text(), QStringLiteral("Quantidade de notas emitidas no período: 5"));

    // The cancelled note.
    form.SelecionaNota(linhaDoNumero(form, 2));
    EXPECT_TRUE(form.lbCancelada()->isVisible());
    EXPECT_TRUE(form.btImprimirCancelamento()->isVisible());
    EXPECT_FALSE(form.btCancelarNFe()->isEnabled());
    EXPECT_FALSE(form.btEnviarCCe()->isEnabled());
    EXPECT_EQ(form.Painel(1)->text(), QStringLiteral("NFe CANCELADA EM 01/06/2024 10:30:00"));
    EXPECT_FALSE(form.btImprimirCCe()->isEnabled());
    EXPECT_TRUE(salvaImagem(form, QStringLiteral("operacoes-efetuadas-cancelada")));
    respostas().limpa();
    // The answers queue is empty here, so the confirmation takes its default No and the event hook
    // is never called.
    form.btImprimirCancelamento()->click(); // No is the default answer
    EXPECT_TRUE(pdfCancelamento.isEmpty());
    // With IDYES queued, the browser hands the cancellation and note XMLs to ImprimeEventoPDF,
    // which writes the PDF into the temporary folder.
    respostas().enfileira(IDYES);
    form.btImprimirCancelamento()->click();
    ASSERT_FALSE(pdfCancelamento.isEmpty());
    const QString textoPdf = e2e::TextoPDF(pdfCancelamento);
    EXPECT_TRUE(textoPdf.contains(e2e::ChaveFormatada(b.chave))) << textoPdf.toStdString();
    EXPECT_TRUE(textoPdf.contains(QStringLiteral("Pedido cancelado pelo cliente"))) << textoPdf.toStdString();
    EXPECT_EQ(xmlCancelamento, CampoTexto(form.Notas()[linhaDoNumero(form, 2)].value(QStringLiteral("XMLCAN"))));
    respostas().limpa();
    // The button is disabled, so click() does nothing and no question or box is recorded.
    form.btCancelarNFe()->click(); // disabled: nothing asked
    EXPECT_TRUE(respostas().registros().isEmpty());

    // The note with two letters.
    form.SelecionaNota(linhaDoNumero(form, 1));
    EXPECT_FALSE(form.lbCancelada()->isVisible());
    EXPECT_TRUE(form.Painel(1)->text().isEmpty());
    ASSERT_EQ(form.Cartas().size(), 2);
    // The second row of the letters grid shows sequence 2 in its second column.
    EXPECT_EQ(form.dbgCCe()->model()->data(form.dbgCCe()->model()->index(1, 1)).toString(), QStringLiteral("2"));
    // Selecting the note fills the memo with the first letter's text. Changing the grid's current
    // row to index 1 then switches it to the second letter.
    EXPECT_EQ(form.mmCorrecao()->toPlainText(), QStringLiteral("Correção 1: endereço de entrega na Rua Augusta, 1500"));
    form.dbgCCe()->setCurrentIndex(form.dbgCCe()->model()->index(1, 0));
    EXPECT_TRUE(form.mmCorrecao()->toPlainText().startsWith(QStringLiteral("Correção 2")));
    EXPECT_TRUE(form.btImprimirCCe()->isEnabled() && form.btPDFCCe()->isEnabled());
    EXPECT_TRUE(salvaImagem(form, QStringLiteral("operacoes-efetuadas")));
    respostas().limpa();
    // The PDF button calls ImprimeCCe with true and the print button with false, both with the
    // note's TabNotaEM controle, in click order.
    form.btPDFCCe()->click();
    form.btImprimirCCe()->click();
    EXPECT_EQ(cartasImpressas, (QList<std::pair<int, bool>>{{a.controleNotaEM, true}, {a.controleNotaEM, false}}));
    // The first question asked is the one for the PDF button.
    EXPECT_EQ(
        respostas().textos().value(0),
        QStringLiteral("Deseja imprimir em PDF a Carta de Correção Eletrônica para a Nota Fiscal Eletrônica nº 1 ?"));

    // The 24 hours count whole hours.
    respostas().limpa();
    // Note 52 is 25 hours old. Its refusal box is the second recorded box, checked by title.
    // value(1) yields an empty record if fewer boxes exist, so the comparison fails instead of
    // crashing.
    form.SelecionaNota(linhaDoNumero(form, 52));
    form.btCancelarNFe()->click();
    EXPECT_EQ(respostas().registros().value(1).titulo, QStringLiteral("NFe não pode ser cancelada"));
    EXPECT_TRUE(canceladas.isEmpty());
    // Note 51 passes the rule. The action receives its controle, and the browser also stores it in
    // ControleNotaEscolhida.
    form.SelecionaNota(linhaDoNumero(form, 51));
    form.btCancelarNFe()->click();
    EXPECT_EQ(canceladas, QList<int>{quaseDia});
    EXPECT_EQ(ControleNotaEscolhida, quaseDia);

    // Period from today to today: today's notes only, by series and number.
    form.edDataInicial()->setDate(AgoraDoEmitente().date());
    form.edDataFinal()->setDate(AgoraDoEmitente().date());
    form.btAplicar()->click();
    EXPECT_EQ(numeros(form), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
    EXPECT_EQ(form.Painel(0)->text(), QStringLiteral("Quantidade de notas emitidas no período: 2"));
    EXPECT_TRUE(form.btAplicar()->isEnabled());
    // An inverted period is refused and changes nothing.
    respostas().limpa();
    // An initial date of tomorrow against a final date of today is refused with a box, and the
    // list keeps its previous two rows.
    form.edDataInicial()->setDate(AgoraDoEmitente().date().addDays(1));
    form.btAplicar()->click();
    EXPECT_EQ(respostas().textos(),
              QStringList{QStringLiteral("A data inicial não pode ser maior do que a data final.")});
    EXPECT_EQ(form.Notas().size(), 2);
    // The dates read as the operator writes them.
    EXPECT_EQ(form.edDataInicial()->displayFormat(), QStringLiteral("dd/MM/yyyy"));
    // Widening the period back to 1 January 2024 brings the note dated 2024-01-10 back, for five
    // rows again.
    form.edDataInicial()->setDate(QDate(2024, 1, 1));
    form.btAplicar()->click();
    EXPECT_EQ(form.Notas().size(), 5);

    // Closing empties the list and resets ControleNotaEscolhida to -1.
    form.close();
    EXPECT_TRUE(form.Notas().isEmpty());
    EXPECT_EQ(ControleNotaEscolhida, -1);
}

TEST(PrazoCancelamento, CountsWholeHoursInEitherDirection)
{
    const QDateTime agora(QDate(2024, 3, 10), QTime(12, 0));
    // 24 h 59 min is 24 whole hours and is allowed, while 25 h is refused. The same holds when the
    // issue time lies after now, and a null issue time is always refused.
    EXPECT_TRUE(DentroPrazoCancelamento(agora.addSecs(-(24 * 3600 + 59 * 60)), agora));
    EXPECT_FALSE(DentroPrazoCancelamento(agora.addSecs(-25 * 3600), agora));
    EXPECT_TRUE(DentroPrazoCancelamento(agora.addSecs(24 * 3600 + 1800), agora));
    EXPECT_FALSE(DentroPrazoCancelamento(agora.addSecs(25 * 3600), agora));
    EXPECT_FALSE(DentroPrazoCancelamento(QDateTime(), agora));
    // Wall times, whatever zone each carries: the stored issue time has none, the clock is the state's.
    const QTimeZone brasilia(-3 * 3600), toquio(9 * 3600);
    EXPECT_TRUE(DentroPrazoCancelamento(QDateTime(QDate(2024, 3, 9), QTime(10, 0), toquio),
                                        QDateTime(QDate(2024, 3, 10), QTime(9, 30), brasilia)));
    EXPECT_FALSE(DentroPrazoCancelamento(QDateTime(QDate(2024, 3, 9), QTime(10, 0), brasilia),
                                         QDateTime(QDate(2024, 3, 10), QTime(11, 0), toquio)));
}

// --- Note search -------------------------------------------------------------------------------------

struct CasoPesquisaNota {
    // Used both by PrintTo and as the generated test name, so it must hold only letters, digits
    // and underscores.
    const char *nome;
    TModoPesquisaNota modo;
    QString texto;
    QStringList numeros; // the notes found ("Nº da NFe" of TabEst3a), in order; empty: none
    QString mensagem;    // the box shown (none when empty)
};
// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const CasoPesquisaNota &c, std::ostream *os)
{
    *os << c.nome;
}

class PesquisaNota : public Notas, public ::testing::WithParamInterface<CasoPesquisaNota>
{
protected:
    void SetUp() override
    {
        // The base fixture is prepared first. After a fatal failure there, nothing is inserted.
        Notas::SetUp();
        if (HasFatalFailure())
            return;
        // Notes 31 (order 1, client 1), 32 (order 2, client 2), 33 (order 3, client 3, a name with quotes
        // and "%"), an attempt of order 4 that is not a note, and note 35 of order 5 cancelled.
        ASSERT_TRUE(maquina->demo().sql(
            {QStringLiteral("UPDATE TabCli SET Nome='Carioca \"D''Ávila\" 100% S.A.' WHERE Controle=3"),
             QStringLiteral("UPDATE TabEst3a SET Nota=Pedido+30")}));
        insereNota(1, 31, QStringLiteral("2024-01-10 09:00:00"), 0, ChaveDeTeste(31));
        insereNota(2, 32, QStringLiteral("2024-01-10 23:59:59"), 0, ChaveDeTeste(32));
        insereNota(3, 33, QStringLiteral("2024-01-11 00:00:00"), 0, ChaveDeTeste(33));
        // Order 4 is inserted with −1 in the argument where the other calls pass 0. Both the
        // search by order 4 and the search by number 34 find nothing.
        insereNota(4, 34, QStringLiteral("2024-01-10 10:00:00"), -1, ChaveDeTeste(34));
        const int cancelada = insereNota(5, 35, QStringLiteral("2024-01-12 10:00:00"), 0, ChaveDeTeste(35));
        maquina->executa(QStringLiteral("INSERT INTO TabNotaCan(LkNotaEm, DataHora, NFeStatus) "
                                        "VALUES (%1, '2024-01-12 11:00:00', 101)")
                             .arg(cancelada));
        // Clears the answers queue, so each case compares only the boxes shown by its own search.
        respostas().limpa();
    }
};

TEST_P(PesquisaNota, FindsByEachMode)
{
    const CasoPesquisaNota &c = GetParam();
    TfrmPesquisaNota form;
    form.show();
    // The mode's enum value doubles as the combo index, which the mode-memory test also relies on.
    form.cbPesquisarPorChange(int(c.modo));
    EXPECT_EQ(form.lbPrompt()->text(), PromptPesquisaNota(c.modo));
    QLineEdit *entrada = form.Entrada(c.modo);
    EXPECT_TRUE(entrada->isVisible());
    entrada->setText(c.texto);
    form.btPesquisarClick();
    QStringList numeros;
    for (const QSqlRecord &n : form.Notas())
        numeros << CampoTexto(n.value(QStringLiteral("Nota")));
    EXPECT_EQ(numeros, c.numeros);
    // Select is enabled exactly when the search found at least one note.
    EXPECT_EQ(form.btSelecionar()->isEnabled(), !c.numeros.isEmpty());
    EXPECT_EQ(respostas().textos(), c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
    // For a 43-digit key the log has no "Pesquisa de NF-e:" entry, so the key is refused before
    // that entry is written.
    if (c.modo == TModoPesquisaNota::Chave && c.texto.size() == 43) {
        EXPECT_FALSE(log().contains(QStringLiteral("Pesquisa de NF-e:")));
    }
}

// The shared start of the "not found" message. Each mode appends its own ending.
const QString kNenhuma = QStringLiteral("Não foi encontrada nenhuma Nota Fiscal Eletrônica emitida");

INSTANTIATE_TEST_SUITE_P(
    Modos, PesquisaNota,
    ::testing::Values(
        CasoPesquisaNota{"order", TModoPesquisaNota::Pedido, QStringLiteral("2"), {QStringLiteral("32")}, {}},
        CasoPesquisaNota{"order_without_note",
                         TModoPesquisaNota::Pedido,
                         QStringLiteral("4"),
                         {},
                         kNenhuma + QStringLiteral(" com este número de pedido.")},
        CasoPesquisaNota{"order_not_a_number",
                         TModoPesquisaNota::Pedido,
                         QString(),
                         {},
                         QStringLiteral("Você deve informar um número de pedido válido.")},
        CasoPesquisaNota{"date_whole_day",
                         TModoPesquisaNota::Data,
                         QStringLiteral("10/01/2024"),
                         {QStringLiteral("31"), QStringLiteral("32")},
                         {}},
        CasoPesquisaNota{"date_invalid",
                         TModoPesquisaNota::Data,
                         QStringLiteral("31/02/2024"),
                         {},
                         QStringLiteral("Você deve informar uma data válida para a pesquisa.")},
        CasoPesquisaNota{
            "client_code", TModoPesquisaNota::CodigoCliente, QStringLiteral("3"), {QStringLiteral("33")}, {}},
        CasoPesquisaNota{"client_code_not_an_integer",
                         TModoPesquisaNota::CodigoCliente,
                         QStringLiteral("3 OR 1=1"),
                         {},
                         QStringLiteral("Você deve informar um código de cliente válido.")},
        CasoPesquisaNota{"client_name_with_quotes_and_percent",
                         TModoPesquisaNota::NomeCliente,
                         QStringLiteral("Carioca \"D'Ávila\" 100% S.A."),
                         {QStringLiteral("33")},
                         {}},
        CasoPesquisaNota{"client_name_percent_does_not_widen",
                         TModoPesquisaNota::NomeCliente,
                         QStringLiteral("%"),
                         {},
                         kNenhuma + QStringLiteral(" para este cliente.")},
        CasoPesquisaNota{"client_name_no_wildcard_added",
                         TModoPesquisaNota::NomeCliente,
                         QStringLiteral("Maria"),
                         {},
                         kNenhuma + QStringLiteral(" para este cliente.")},
        CasoPesquisaNota{"client_name_empty",
                         TModoPesquisaNota::NomeCliente,
                         QStringLiteral("  "),
                         {},
                         QStringLiteral("Informe um nome para pesquisa.")},
        CasoPesquisaNota{"number", TModoPesquisaNota::NumeroNota, QStringLiteral("33"), {QStringLiteral("33")}, {}},
        CasoPesquisaNota{"number_of_an_attempt",
                         TModoPesquisaNota::NumeroNota,
                         QStringLiteral("34"),
                         {},
                         kNenhuma + QStringLiteral(" com este número.")},
        CasoPesquisaNota{"key", TModoPesquisaNota::Chave, ChaveDeTeste(31), {QStringLiteral("31")}, {}},
        CasoPesquisaNota{"key_43_digits",
                         TModoPesquisaNota::Chave,
                         ChaveDeTeste(31).left(43),
                         {},
                         QStringLiteral("Informe uma chave de acesso válida para pesquisa, contendo 44 números.")}),
    [](const auto &caso) { return std::string(caso.param.nome); });

// Note 35 is cancelled after it is inserted, while note 31 is an ordinary note.
TEST_F(Notas, SearchSelectionKeepsCancelledNotesOutAndRemembersTheMode)
{
    ASSERT_TRUE(maquina->demo().sql({QStringLiteral("UPDATE TabEst3a SET Nota=Pedido+30")}));
    insereNota(1, 31, QStringLiteral("2024-01-10 09:00:00"), 0, ChaveDeTeste(31));
    const int cancelada = insereNota(5, 35, QStringLiteral("2024-01-12 10:00:00"));
    maquina->executa(QStringLiteral("INSERT INTO TabNotaCan(LkNotaEm, DataHora, NFeStatus) "
                                    "VALUES (%1, '2024-01-12 11:00:00', 101)")
                         .arg(cancelada));
    TfrmPesquisaNota form;
    form.show();
    form.cbPesquisarPorChange(int(TModoPesquisaNota::NumeroNota));
    form.Entrada(TModoPesquisaNota::NumeroNota)->setText(QStringLiteral("35"));
    form.btPesquisarClick();
    ASSERT_EQ(form.Notas().size(), 1);
    // Selecting the cancelled note shows a box and keeps the form open with nothing chosen (-1).
    form.btSelecionarClick();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Escolhido(), -1);
    EXPECT_EQ(textos().last(), QStringLiteral("Esta NF-e foi cancelada!"));

    form.Entrada(TModoPesquisaNota::NumeroNota)->setText(QStringLiteral("31"));
    form.btPesquisarClick();
    EXPECT_TRUE(salvaImagem(form, QStringLiteral("pesquisa-nota")));
    // A valid selection hides the form. Escolhido is the TabNotaEM Controle, not the note number
    // 31.
    form.btSelecionarClick();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Escolhido(), inteiro(QStringLiteral("SELECT Controle FROM TabNotaEM WHERE NumNota=31")));

    // The mode chosen is the one the next search starts with.
    TfrmPesquisaNota outra;
    outra.show();
    EXPECT_EQ(outra.cbPesquisarPor()->currentIndex(), int(TModoPesquisaNota::NumeroNota));
    EXPECT_EQ(ModoPesquisaNotaArmazenado(), int(TModoPesquisaNota::NumeroNota));
}

// --- DANFE reprint -----------------------------------------------------------------------------------

TEST_F(Notas, DanfeReprintWritesThePdfAndPrintsOnTheChosenPrinter)
{
    const TResultadoEmissao a = emite(1);
    ASSERT_TRUE(a.Processada());
    // Removing the PDF left by the issue means the reprint must write it anew.
    QFile::remove(a.arquivoPDF);
    respostas().limpa();

    // The reprint form loads the note named by ControleNotaEscolhida when it is shown.
    ControleNotaEscolhida = a.controleNotaEM;
    TfrmImprimeDanfe form;
    form.show();
    ASSERT_FALSE(form.Nota().isEmpty());
    // Column 3 holds the access key and column 1 the client's name.
    EXPECT_EQ(form.dbgNota()->model()->data(form.dbgNota()->model()->index(0, 3)).toString(), a.chave);
    EXPECT_EQ(form.dbgNota()->model()->data(form.dbgNota()->model()->index(0, 1)).toString(),
              QStringLiteral("Maria Aparecida dos Santos"));
    EXPECT_TRUE(salvaImagem(form, QStringLiteral("impressao-danfe")));

    // false writes the PDF. Its name ends in the key plus "-nfe.pdf", and a box reports the saved
    // path.
    const QString pdf = form.GerarDANFE(false);
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_TRUE(pdf.endsWith(a.chave + QStringLiteral("-nfe.pdf")));
    EXPECT_EQ(textos(),
              QStringList{QStringLiteral("O arquivo \"") + pdf + QStringLiteral("\" foi salvo com sucesso!")});
    const QString texto = e2e::TextoPDF(pdf);
    EXPECT_TRUE(texto.contains(e2e::ChaveFormatada(a.chave))) << texto.toStdString();
    EXPECT_TRUE(form.btSalvarPDF()->isEnabled());

    // Printing: without a configured printer the dialog chooses; Cancel prints nothing.
    QStringList impressoes;
    // The substitute replaces the print job and records the printer name and the number of notes.
    TMotorNFeDANFeRL::DefineImpressaoSubstituta([&](QPrinter &p, const QList<const TNFe *> &notas) {
        impressoes << p.printerName() + QLatin1Char(' ') + QString::number(notas.size());
    });
    // An empty optional stands for the dialog being cancelled. With no configured printer,
    // GerarDANFE(true) asks the hook, prints nothing and shows no box.
    std::optional<QString> escolha;
    TGanchosGerenciamento g;
    g.EscolheImpressora = [&] { return escolha; };
    DefineGanchosGerenciamento(g);
    Configuracoes.Impressora.clear();
    respostas().limpa();
    form.GerarDANFE(true);
    EXPECT_TRUE(impressoes.isEmpty());
    EXPECT_TRUE(textos().isEmpty());
    // The printer chosen in the dialog, then the configured one, reach the print job (this machine has
    // no print queue, so the job names the missing printer).
    escolha = QStringLiteral("Escritorio");
    form.GerarDANFE(true);
    Configuracoes.Impressora = QStringLiteral("Balcao");
    // The chosen printer is used first. After escolha is reset, "Balcao" can only come from the
    // configuration, and each missing printer yields one error box.
    escolha.reset();
    form.GerarDANFE(true);
    // The global printing substitute and printer setting are restored, so later tests do not
    // inherit them.
    TMotorNFeDANFeRL::DefineImpressaoSubstituta({});
    Configuracoes.Impressora.clear();
    EXPECT_EQ(textos(), (QStringList{QStringLiteral("Erro ao gerar o DANFe: Impressora \"Escritorio\" não encontrada - "
                                                    "Classe EMotorNFeException"),
                                     QStringLiteral("Erro ao gerar o DANFe: Impressora \"Balcao\" não encontrada - "
                                                    "Classe EMotorNFeException")}));
    EXPECT_TRUE(form.btImprimir()->isEnabled());

    // A note that does not exist: nothing to print.
    ControleNotaEscolhida = 999;
    TfrmImprimeDanfe vazia;
    vazia.show();
    EXPECT_FALSE(vazia.btSalvarPDF()->isEnabled());
    EXPECT_TRUE(vazia.GerarDANFE(false).isEmpty());
}

TEST_F(Notas, ManagementScreenshot)
{
    TfrmGerenciamento form;
    form.show();
    EXPECT_TRUE(salvaImagem(form, QStringLiteral("gerenciamento")));
}

TEST_F(Notas, MenuButtonsLeadToTheseScreensAndKeepTheOtherActions)
{
    TAcoesMenu acoes;
    int emissoes = 0;
    acoes.EmitirNFe = [&](QWidget *) {
        ++emissoes;
        return false;
    };
    TGanchosGerenciamento ganchos;
    // Installing the screens fills in the search, reprint and management actions. The EmitirNFe
    // set above stays the test's own lambda, which is why the counter reaches 1.
    InstalaTelasGerenciamento(acoes, ganchos);
    DefineAcoesMenu(acoes);
    DefineGanchosGerenciamento(ganchos);
    ASSERT_TRUE(AcoesMenu().EmitirNFe && AcoesMenu().PesquisaNota && AcoesMenu().ImprimeDANFe &&
                AcoesMenu().Gerenciamento);
    AcoesMenu().EmitirNFe(nullptr);
    EXPECT_EQ(emissoes, 1);

    // With nobody at the screens the search and the management screen count as cancelled.
    DefineExecucaoAssistida(false);
    EXPECT_EQ(AcoesMenu().PesquisaNota(), -1);
    AcoesMenu().Gerenciamento();
    AcoesMenu().ImprimeDANFe(7);
    DefineExecucaoAssistida(true);
    EXPECT_EQ(ControleNotaEscolhida, 7);
    for (const char *tela : {"Pesquisa de NF-e emitida", "Gerenciamento", "Impressão do DANFe"})
        EXPECT_TRUE(log().contains(QStringLiteral("a tela \"") + QString::fromUtf8(tela))) << tela;
    EXPECT_TRUE(textos().isEmpty());
}
