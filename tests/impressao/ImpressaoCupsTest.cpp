// Printing on real CUPS queues: a private cupsd with cups-pdf queues (scripts/cups-fixture.sh, CTest
// fixture "cups") takes the DANFE, event and voiding jobs; what arrives is read back from the queue's
// PDF output, its page log (copies, sides) and lpstat. The printer lists of the configuration screen and
// of the print dialog come from the same server.
#include "ApoioDANFE.h"
#include "EventoApoio.h"

#include "app/uConfiguracoes.h"
#include "app/uFuncoes.h"
#include "engine/core/TMotorDFe.h"
#include "engine/core/TNotasFiscais.h"
#include "platform/RunLog.h"
#include "printouts/FormatosDANFE.h"
#include "printouts/TMotorNFeDANFeRL.h"
#include "tests/support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace
{

// Converts a UTF-8 literal to QString, so accented titles and messages compare equal to the text
// read from PDFs and exceptions.
QString texto(const char *t)
{
    return QString::fromUtf8(t);
}

// Root of the fixture's private CUPS: out/ holds the cups-pdf files and log/page_log the page log.
// It is empty outside the fixture, which SetUp rejects before anything else runs.
QString pastaCups()
{
    return qEnvironmentVariable("RAVENDO_TESTE_CUPS");
}

// lpstat on the fixture's server.
QString lpstat(const QStringList &args)
{
    // Passing -h with CUPS_SERVER sends the query to the fixture's server rather than the system
    // one. The call waits at most 20000 ms, and whatever was captured is returned, so a failed
    // call yields an empty job list.
    QByteArray saida;
    testsupport::runProgram(QStringLiteral("lpstat"),
                            QStringList{QStringLiteral("-h"), qEnvironmentVariable("CUPS_SERVER")} + args, &saida,
                            20000);
    return QString::fromUtf8(saida);
}

// Jobs of every queue (queue -> ids), completed or not.
QList<std::pair<QString, int>> trabalhos(const QString &quais)
{
    QList<std::pair<QString, int>> lista;
    // Lines of lpstat -o start with QUEUE-ID and then whitespace. The greedy \S+ backtracks to the
    // last hyphen followed by digits, so "PDF_Segunda-12 ..." gives queue "PDF_Segunda" and id 12.
    // MultilineOption lets ^ match at every line.
    static const QRegularExpression linha(QStringLiteral("^(\\S+)-(\\d+)\\s"), QRegularExpression::MultilineOption);
    // The value of `quais` goes to -W: "all" also lists pending and held jobs, while "completed"
    // lists only finished ones.
    auto it = linha.globalMatch(lpstat({QStringLiteral("-W"), quais, QStringLiteral("-o")}));
    while (it.hasNext()) {
        const auto m = it.next();
        lista.append({m.captured(1), m.captured(2).toInt()});
    }
    return lista;
}

// Highest job id on the server over all queues, or 0 when none exist. Job ids are server-wide, so
// a job sent after this call has an id above the value returned.
int ultimoTrabalho()
{
    int ultimo = 0;
    for (const auto &t : trabalhos(QStringLiteral("all")))
        ultimo = std::max(ultimo, t.second);
    return ultimo;
}

// A job as the queue printed it: its queue, the cups-pdf output and its page-log line.
struct Impresso {
    // Queue the job went to.
    QString fila;
    int id = 0;
    // Path of the cups-pdf output; it stays empty when no file was found.
    QString pdf;
    // Stays empty when the page log has no line for this job.
    QString registro; // "job=ID printer=Q pages=... copies=N sides=S title=T"
};

// Waits (bounded) until `quantos` jobs newer than `depoisDe` have completed, and reads them in order.
QList<Impresso> esperaImpressos(int depoisDe, int quantos)
{
    // Rebuilt on each pass, so a job is never counted twice.
    QList<Impresso> prontos;
    // At most 60 s. On timeout the jobs found so far are returned, and the caller's size assertion
    // reports the shortfall. More than `quantos` can also come back.
    const QDeadlineTimer prazo(60000);
    while (!prazo.hasExpired()) {
        prontos.clear();
        for (const auto &t : trabalhos(QStringLiteral("completed")))
            if (t.second > depoisDe)
                prontos.append({t.first, t.second, QString(), QString()});
        if (prontos.size() >= quantos)
            break;
        // Polls every 200 ms.
        QThread::msleep(200);
    }
    // Ids rise in submission order, so after this sort the tests can index the jobs by position.
    std::sort(prontos.begin(), prontos.end(), [](const Impresso &a, const Impresso &b) { return a.id < b.id; });
    // The page log is read once, after the wait, when the completed jobs have already logged.
    const QStringList log = QString::fromUtf8(testsupport::readFile(pastaCups() + QStringLiteral("/log/page_log")))
                                .split(QLatin1Char('\n'));
    for (Impresso &i : prontos) {
        const QStringList pdfs = QDir(pastaCups() + QStringLiteral("/out"))
                                     .entryList({QStringLiteral("job_%1-*.pdf").arg(i.id)}, QDir::Files);
        if (!pdfs.isEmpty())
            i.pdf = pastaCups() + QStringLiteral("/out/") + pdfs.first();
        for (const QString &l : log)
            if (l.startsWith(QStringLiteral("job=%1 ").arg(i.id)))
                i.registro = l;
    }
    return prontos;
}

// An engine that owns a document set, as TMotorNFe does.
struct MotorTeste : TMotorDFe {
    // Built with this engine as owner, so Imprimir on the set can reach the DANFE report that
    // SetMotorNFe attached to the engine.
    TNotasFiscais NotasFiscais{this};
};

class FilaCups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Checked first: without the fixture every later step would talk to the wrong server.
        ASSERT_FALSE(pastaCups().isEmpty())
            << "precisa do CUPS dos testes: rode por scripts/cups-fixture.sh run PASTA -- (o CTest o faz)";
        ASSERT_TRUE(m_dir.isValid());
        // Closes any log an earlier test left open, so this test writes to its own scratch folder.
        runlog::Fecha();
        runlog::Abre(m_dir.path() + QStringLiteral("/Ravendo.log"));
        // Taken last, after all setup, as the baseline every later job is counted from.
        m_antes = ultimoTrabalho();
    }
    // Closes the log before m_dir and its file are removed.
    void TearDown() override { runlog::Fecha(); }

    QTemporaryDir m_dir;
    int m_antes = 0;
};

TEST_F(FilaCups, DanfeChegaNaFilaEscolhidaComAsCopiasESemDuplex)
{
    MotorTeste motor;
    TMotorNFeDANFeRL danfe;
    danfe.SetMotorNFe(&motor);
    motor.NotasFiscais.LoadFromString(apoio::XmlNota());
    danfe.MostraPreview = false;
    // Not the server default, so arriving on this queue shows the setting was honoured.
    danfe.Impressora = QStringLiteral("PDF_Segunda");
    danfe.SetNumCopias(2);
    motor.NotasFiscais.Imprimir(); // through the engine, as the program does

    const QList<Impresso> impressos = esperaImpressos(m_antes, 1);
    ASSERT_EQ(impressos.size(), 1);
    const Impresso &i = impressos.first();
    EXPECT_EQ(i.fila, QStringLiteral("PDF_Segunda"));
    ASSERT_FALSE(i.pdf.isEmpty())
        << lpstat({QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o")}).toStdString();
    // The queue's default is two-sided: the job turned it off.
    EXPECT_THAT(i.registro.toStdString(), ::testing::HasSubstr("copies=2 sides=one-sided"));
    ASSERT_EQ(apoio::PaginasPDF(i.pdf), 2) << "two copies of a one-page DANFE";
    // The key formatted as the DANFE prints it, checked on both copies.
    const QString chave = danfe::FormatarChaveAcesso(motor.NotasFiscais[0].NumID());
    for (int pagina = 1; pagina <= 2; ++pagina)
        EXPECT_TRUE(apoio::TextoPDF(i.pdf, pagina).contains(chave)) << "page " << pagina;
}

TEST_F(FilaCups, EventosEInutilizacaoNaFilaPadrao)
{
    // No printer is set, so the jobs must go to the server default "PDF".
    evento::Cena c;
    c.CarregarNota();
    c.CarregarEvento(evento::EventoProcessado(teCancelamento));
    c.CarregarEvento(evento::EventoProcessado(teCCe));
    ASSERT_TRUE(c.motor.InutNFe.LerXMLFromString(evento::InutilizacaoProcessada()));
    c.danfe.MostraPreview = false;
    c.motor.ImprimirEvento();
    c.motor.ImprimirInutilizacao();

    // The test expects ImprimirEvento to send one job per loaded event, in loading order, ahead of
    // the voiding job, so sorted ids give cancellation, CCe, voiding.
    const QList<Impresso> impressos = esperaImpressos(m_antes, 3);
    ASSERT_EQ(impressos.size(), 3);
    const QString chave = danfe::FormatarChaveAcesso(evento::ChaveNota());
    const char *titulos[3] = {"CANCELAMENTO DE NF-E", "CARTA DE CORREÇÃO ELETRÔNICA", "INUTILIZAÇÃO DE NUMERAÇÃO"};
    for (int n = 0; n < 3; ++n) {
        const Impresso &i = impressos.at(n);
        EXPECT_EQ(i.fila, QStringLiteral("PDF"));
        ASSERT_FALSE(i.pdf.isEmpty());
        EXPECT_THAT(i.registro.toStdString(), ::testing::HasSubstr("sides=one-sided"));
        const QString t = apoio::TextoPDF(i.pdf);
        EXPECT_TRUE(t.contains(texto(titulos[n]))) << titulos[n];
        // Both events belong to the note and carry its key. The voiding carries a numbering range
        // instead.
        if (n < 2)
            EXPECT_TRUE(t.contains(chave));
        else
            EXPECT_TRUE(t.contains(QStringLiteral("10 a 20")));
    }
}

struct CasoFalha {
    const char *nome;
    const char *impressora;
    const char *mensagem;
};
// Lets gtest print the case by its name.
void PrintTo(const CasoFalha &c, std::ostream *os)
{
    *os << c.nome;
}

// Inherits FilaCups, so the fixture check and the job baseline apply to each case.
class FalhaDeImpressora : public FilaCups, public ::testing::WithParamInterface<CasoFalha>
{
};

// Nothing reaches a queue: neither the DANFE nor an event.
TEST_P(FalhaDeImpressora, NadaEEnviado)
{
    MotorTeste motor;
    TMotorNFeDANFeRL danfe;
    danfe.SetMotorNFe(&motor);
    motor.NotasFiscais.LoadFromString(apoio::XmlNota());
    danfe.MostraPreview = false;
    danfe.Impressora = QString::fromUtf8(GetParam().impressora);
    // The DANFE path must fail with exactly the parameter's message.
    EXPECT_EQ(evento::MensagemDe([&] { motor.NotasFiscais.Imprimir(); }), texto(GetParam().mensagem));

    evento::Cena c;
    c.CarregarNota();
    c.CarregarEvento(evento::EventoProcessado(teCancelamento));
    c.danfe.MostraPreview = false;
    // The event path gets the same printer and must fail with the same text.
    c.danfe.Impressora = danfe.Impressora;
    EXPECT_EQ(evento::MensagemDe([&] { c.motor.ImprimirEvento(); }), texto(GetParam().mensagem));

    // Any job above the baseline on any queue, completed or not, fails the test. This covers a
    // stopped queue that could hold a job without printing it.
    EXPECT_EQ(ultimoTrabalho(), m_antes)
        << lpstat({QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o")}).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Filas, FalhaDeImpressora,
                         ::testing::Values(CasoFalha{"inexistente", "Nao_Existe",
                                                     "Impressora \"Nao_Existe\" não encontrada"},
                                           CasoFalha{"parada", "PDF_Parada",
                                                     "Impressora \"PDF_Parada\" parada: o documento não foi impresso"}),
                         [](const ::testing::TestParamInfo<CasoFalha> &i) { return std::string(i.param.nome); });

TEST_F(FilaCups, AsListasDeImpressorasMostramAsFilasDoServidor)
{
    const QStringList filas{QStringLiteral("PDF"), QStringLiteral("PDF_Parada"), QStringLiteral("PDF_Segunda")};
    // Order is not checked against the server; only the set of queues is.
    EXPECT_THAT(ListaImpressoras(), ::testing::UnorderedElementsAreArray(filas));

    TfrmConfiguracoes form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto *combo = form.findChild<QComboBox *>(QStringLiteral("comboImpressora"));
    ASSERT_TRUE(combo);
    QStringList naTela;
    for (int i = 0; i < combo->count(); ++i)
        naTela << combo->itemText(i);
    // The screen's combo must list the same names in the same order as ListaImpressoras.
    EXPECT_EQ(naTela, ListaImpressoras());
    form.close();

    QPrinter printer;
    QPrintDialog dialogo(&printer);
    dialogo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogo));
    QStringList noDialogo;
    // The dialog's printer combo has no known object name, so the items of every combo are
    // collected.
    for (QComboBox *c : dialogo.findChildren<QComboBox *>())
        for (int i = 0; i < c->count(); ++i)
            noDialogo << c->itemText(i);
    for (const QString &f : filas)
        EXPECT_TRUE(noDialogo.contains(f)) << f.toStdString();
    // A default-constructed QPrinter takes the server's default queue.
    EXPECT_EQ(printer.printerName(), QStringLiteral("PDF")) << "the server's default";
    // Rejected, so the dialog prints nothing.
    dialogo.reject();
}

// Two programs print at once (motornfe, each with its own note): both jobs arrive whole.
TEST_F(FilaCups, DoisProcessosAoMesmoTempo)
{
    QStringList chaves;
    QList<QProcess *> processos;
    // The numbers 301 and 302 give the two notes different keys, so each PDF can be matched to its
    // process.
    for (int numero : {301, 302}) {
        const QString arquivo = m_dir.path() + QStringLiteral("/nota%1.xml").arg(numero);
        const QString xml = apoio::XmlNota([numero](TNFe &n) { n.Ide.nNF = numero; });
        ASSERT_TRUE(testsupport::writeFile(arquivo, xml.toUtf8()));
        MotorTeste m;
        // The note is parsed here only to learn the key it will print with.
        m.NotasFiscais.LoadFromString(xml);
        chaves << danfe::FormatarChaveAcesso(m.NotasFiscais[0].NumID());
        auto *p = new QProcess;
        // Merges stderr into stdout, so a failing exit shows all the output.
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QStringLiteral(RAVENDO_BINARY_DIR "/bin/motornfe"),
                 {QStringLiteral("danfe"), arquivo, QStringLiteral("--impressora"), QStringLiteral("PDF")});
        processos << p;
    }
    // Both processes are started before this loop, so their jobs reach the server concurrently.
    for (QProcess *p : processos) {
        EXPECT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().constData();
        delete p;
    }
    const QList<Impresso> impressos = esperaImpressos(m_antes, 2);
    ASSERT_EQ(impressos.size(), 2);
    QStringList achadas;
    for (const Impresso &i : impressos) {
        ASSERT_FALSE(i.pdf.isEmpty());
        const QString t = apoio::TextoPDF(i.pdf);
        for (const QString &k : chaves)
            if (t.contains(k))
                achadas << k;
    }
    // A PDF with both keys, or a key found twice, adds extra entries and fails this match.
    EXPECT_THAT(achadas, ::testing::UnorderedElementsAreArray(chaves));
}

} // namespace
