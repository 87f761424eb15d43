/*
 * Pins down the run log's file format, session separation, line bound, line counting and
 * save-failure handling. The fixture points RAVENDO_HOME at a temporary folder, closes any log an
 * earlier case left open, and sets the clock to a constant through DefineRelogio, so every stamp
 * is predictable. TearDown restores the clock, status hook and environment. Cases seed the file
 * with escreveLinhas or writeFile and compare its bytes after RegistraLog calls.
 */
#include "platform/RunLog.h"
#include "platform/Mensagens.h"
#include "platform/Relogio.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

const QByteArray kCabecalho = QByteArrayLiteral("=== Inicializando aplicação ===");

class RunLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pasta.isValid());
        // The log file follows RAVENDO_HOME, so it lands at arquivoLog() inside the temporary
        // folder.
        qputenv("RAVENDO_HOME", m_pasta.path().toUtf8());
        // Closes any log left open, so each case starts a fresh session.
        runlog::Fecha();
        DefineRelogio([] { return QDateTime(QDate(2021, 3, 15), QTime(10, 42, 7)); });
    }
    void TearDown() override
    {
        runlog::Fecha();
        DefineRelogio({});
        DefineStatusLog(nullptr);
        qunsetenv("RAVENDO_HOME");
    }
    QString arquivoLog() const { return m_pasta.path() + QStringLiteral("/Ravendo.log"); }
    QByteArray conteudo() const { return testsupport::readFile(arquivoLog()); }
    // Replaces the log with n six-byte lines, to put the file at or beyond runlog::kLimiteLinhas.
    void escreveLinhas(qsizetype n)
    {
        QByteArray dados;
        dados.reserve(n * 6);
        for (qsizetype i = 0; i < n; ++i)
            dados += "linha\n";
        ASSERT_TRUE(testsupport::writeFile(arquivoLog(), dados));
    }

    QTemporaryDir m_pasta;
};

TEST_F(RunLogTest, NewFileGetsSeparatorHeaderAndStampedLines)
{
    // No runlog::Abre here: the first line opens the log itself. A new file gets an empty line,
    // the header, then lines stamped dd/MM/yyyy HH:mm:ss.
    RegistraLog(QStringLiteral("Consulta: select 1"));
    DefineRelogio([] { return QDateTime(QDate(2021, 3, 15), QTime(10, 42, 8)); });
    RegistraLog(QStringLiteral("Versão do aplicativo: 4.0.0"));
    EXPECT_EQ(runlog::Arquivo(), arquivoLog());
    EXPECT_EQ(conteudo(), "\n" + kCabecalho +
                              "\n15/03/2021 10:42:07 - Consulta: select 1\n"
                              "15/03/2021 10:42:08 - Versão do aplicativo: 4.0.0\n");
}

TEST_F(RunLogTest, ExactMidnightOmitsTheTime)
{
    DefineRelogio([] { return QDateTime(QDate(2021, 3, 15), QTime(0, 0)); });
    // At exactly 00:00:00 the stamp is the date alone.
    RegistraLog(QStringLiteral("meia-noite"));
    EXPECT_TRUE(conteudo().endsWith("\n15/03/2021 - meia-noite\n"));
}

TEST_F(RunLogTest, SecondRunIsSeparatedByAnEmptyLine)
{
    RegistraLog(QStringLiteral("primeira"));
    runlog::Fecha();
    runlog::Abre();
    // Three breaks: the empty line, the header and the first line.
    EXPECT_EQ(conteudo().count('\n'), 3) << "nothing is written before the next line";
    RegistraLog(QStringLiteral("segunda"));
    EXPECT_EQ(conteudo(), "\n" + kCabecalho + "\n15/03/2021 10:42:07 - primeira\n\n" + kCabecalho +
                              "\n15/03/2021 10:42:07 - segunda\n");
}

TEST_F(RunLogTest, FileAtTheBoundIsKeptAndOneOverIsEmptied)
{
    // Exactly kLimiteLinhas lines is still within the bound, so the old lines stay and the save
    // adds three: the separator, the header and the line.
    escreveLinhas(runlog::kLimiteLinhas);
    runlog::Abre();
    RegistraLog(QStringLiteral("mantido"));
    EXPECT_EQ(runlog::ContaLinhas(arquivoLog()), runlog::kLimiteLinhas + 3);
    EXPECT_TRUE(conteudo().startsWith("linha\nlinha\n"));

    escreveLinhas(runlog::kLimiteLinhas + 1);
    runlog::Fecha();
    runlog::Abre();
    EXPECT_EQ(runlog::ContaLinhas(arquivoLog()), runlog::kLimiteLinhas + 1) << "emptied only when saving";
    RegistraLog(QStringLiteral("novo"));
    // The next save empties the oversized file and starts it with the header, with no leading
    // empty line.
    EXPECT_EQ(conteudo(), kCabecalho + "\n15/03/2021 10:42:07 - novo\n");
}

TEST_F(RunLogTest, LastLineWithoutBreakIsClosedBeforeAppending)
{
    ASSERT_TRUE(testsupport::writeFile(arquivoLog(), "antiga sem quebra"));
    RegistraLog(QStringLiteral("nova"));
    // The unterminated old line gets its break first, then the usual empty separator line.
    EXPECT_EQ(conteudo(), "antiga sem quebra\n\n" + kCabecalho + "\n15/03/2021 10:42:07 - nova\n");
}

TEST_F(RunLogTest, CountsLinesAsALineListReadsThem)
{
    ASSERT_TRUE(testsupport::writeFile(arquivoLog(), "a\r\nb\rc\n\nd"));
    // Five lines: CRLF and a lone CR each end a line, the empty line counts, and a last line
    // without a break counts. A missing file counts 0.
    EXPECT_EQ(runlog::ContaLinhas(arquivoLog()), 5);
    EXPECT_EQ(runlog::ContaLinhas(m_pasta.path() + QStringLiteral("/nao-existe.log")), 0);
}

TEST_F(RunLogTest, SaveFailureGoesToTheHookNotToABoxAndKeepsTheLineForTheNextSave)
{
    RespondedorRoteirizado respondedor;
    RespondedorInstalado instalado(&respondedor);
    QStringList falhas;
    DefineFalhaGravacaoLog([&falhas](const QString &erro) {
        // Told after the failed save, with the line still pending.
        falhas << erro + QStringLiteral(" | ") + QString::number(runlog::Pendentes().size());
    });
    // A folder named Ravendo.log makes every save fail.
    ASSERT_TRUE(QDir(m_pasta.path()).mkdir(QStringLiteral("Ravendo.log")));
    RegistraLog(QStringLiteral("perdida?"));
    RegistraLog(QStringLiteral("de novo"));
    DefineFalhaGravacaoLog({});
    ASSERT_EQ(falhas.size(), 2) << "every failing line is reported";
    EXPECT_TRUE(falhas[0].contains(m_pasta.path() + QStringLiteral("/Ravendo.log"))) << falhas[0].toStdString();
    // Pending after the first failure: the empty line, the header and the line make 3; the second
    // line makes 4.
    EXPECT_TRUE(falhas[0].endsWith(QStringLiteral(" | 3"))) << falhas[0].toStdString();
    EXPECT_TRUE(falhas[1].endsWith(QStringLiteral(" | 4"))) << falhas[1].toStdString();
    EXPECT_TRUE(respondedor.registros().isEmpty()) << "the run log shows no box itself";
    EXPECT_EQ(runlog::Pendentes().size(), 4);

    ASSERT_TRUE(QDir(m_pasta.path()).rmdir(QStringLiteral("Ravendo.log")));
    RegistraLog(QStringLiteral("salva"));
    // With the folder gone, the next save writes every pending line, with the header once, and
    // empties the queue.
    EXPECT_EQ(conteudo(), "\n" + kCabecalho +
                              "\n15/03/2021 10:42:07 - perdida?\n15/03/2021 10:42:07 - de novo\n"
                              "15/03/2021 10:42:07 - salva\n");
    EXPECT_TRUE(runlog::Pendentes().isEmpty());
}

TEST_F(RunLogTest, StatusFlagFeedsTheProgressWindow)
{
    struct Status : StatusLog {
        QStringList textos;
        void exibeStatus(const QString &t) override { textos << t; }
    } status;
    DefineStatusLog(&status);
    RegistraLog(QStringLiteral("silencioso"));
    // Only lines flagged true reach exibeStatus; ProgressoLog does so too and still writes its
    // line to the file.
    RegistraLog(QStringLiteral("Enviando dados da NFe..."), true);
    ProgressoLog(QStringLiteral("pelo motor"), true);
    EXPECT_EQ(status.textos, (QStringList{QStringLiteral("Enviando dados da NFe..."), QStringLiteral("pelo motor")}));
    EXPECT_TRUE(conteudo().endsWith("10:42:07 - pelo motor\n"));
}

TEST_F(RunLogTest, EveryLineLandsOnALogAtTheSizeBound)
{
    // What a line costs there is a figure of bench_runlog; here, that every line lands.
    escreveLinhas(runlog::kLimiteLinhas - 1000);
    runlog::Abre();
    for (int i = 0; i < 1000; ++i)
        RegistraLog(QStringLiteral("Consulta: select * from TabEst3a where Controle=%1").arg(i));
    // kLimiteLinhas - 1000 old lines, plus the empty line and header, plus 1000 new lines gives
    // kLimiteLinhas + 2, so no line was dropped and the file was not emptied.
    EXPECT_EQ(runlog::ContaLinhas(arquivoLog()), runlog::kLimiteLinhas + 2);
}

} // namespace
