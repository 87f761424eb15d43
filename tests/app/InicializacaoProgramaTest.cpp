// The built Ravendo program on a demo data folder: exit codes, boxes, the single instance and the
// external-call parameters.
#include "InicializacaoTestSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <csignal>

using namespace iniciotest;

namespace
{

// Each ExecutaRavendo call runs the built program as a child process on the demo folder. The
// ExecucaoPrograma it returns holds the exit code, the output and one map per box shown, with the
// keys texto, titulo, tipo and resposta.
class Programa : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_demo.pronto()) << m_demo.erro().toStdString(); }

    // GUID folders left in this run's temporary folder.
    QStringList pastasTemporarias() const
    {
        // Each run makes its session folder under this path. An empty list means every run removed
        // its own folder on the way out.
        return QDir(m_demo.tmp() + QStringLiteral("/Quintara/Ravendo.exe"))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    AmbienteDemo m_demo;
};

TEST_F(Programa, UnattendedInteractiveStartEndsCleanlyAtTheLogin)
{
    // With no parameters the start is interactive. The unattended run counts the login as
    // cancelled, so the program ends with code 0 and no box.
    const ExecucaoPrograma r = ExecutaRavendo({});
    EXPECT_EQ(r.codigo, 0) << r.saida.toStdString();
    EXPECT_TRUE(r.mensagens.isEmpty());
    // The start-up writes one file per embedded schema: 28 files.
    EXPECT_EQ(QDir(m_demo.schemas()).entryList(QDir::Files).size(), 28);
    // Each fragment must be found after the one before it. The last fragment shows the temporary
    // folder was removed at the end of the run.
    EXPECT_TRUE(NaOrdem(m_demo.textoLog(),
                        {QStringLiteral("=== Inicializando aplicação ===\n"), QStringLiteral(" - IniciaSessionBD\n"),
                         QStringLiteral(" - Execução sem operador: a tela \"Nota Fiscal Eletrônica - Login\" "
                                        "não é exibida e conta como cancelada.\n"),
                         QStringLiteral(" - Apagou pasta ")}));
    EXPECT_TRUE(pastasTemporarias().isEmpty()) << pastasTemporarias().join(QLatin1Char(' ')).toStdString();
}

TEST_F(Programa, AFatalConditionShowsItsBoxAndExitsWithOne)
{
    // An empty registry file has no uninstall key, which is the "not installed" fatal condition:
    // one box of type 1 and exit code 1.
    testsupport::writeFile(m_demo.registro(), "");
    const ExecucaoPrograma r = ExecutaRavendo({});
    EXPECT_EQ(r.codigo, 1);
    ASSERT_EQ(r.mensagens.size(), 1);
    EXPECT_EQ(
        r.mensagens.first().value(QStringLiteral("texto")).toString(),
        QStringLiteral(
            "Não será possível executar este módulo porque o software Orvo não está instalado neste computador."));
    EXPECT_EQ(r.mensagens.first().value(QStringLiteral("titulo")).toString(), QStringLiteral("ERRO !"));
    EXPECT_EQ(r.mensagens.first().value(QStringLiteral("tipo")).toInt(), 1);
}

// One row of the external-call table: the parameters passed, the exit code expected and the text
// of the only box expected.
struct CasoParametros {
    const char *nome;
    QStringList parametros;
    int codigo;
    QString mensagem; // the only box expected, empty for none
};

// gtest prints a case by its name instead of dumping the QStringList and QString fields.
void PrintTo(const CasoParametros &c, std::ostream *os)
{
    *os << c.nome;
}

class ParametrosExternos : public Programa, public ::testing::WithParamInterface<CasoParametros>
{
};

// Every case, valid or not, must log the parameters it was called with.
TEST_P(ParametrosExternos, SelectExternalCallMode)
{
    const ExecucaoPrograma r = ExecutaRavendo(GetParam().parametros);
    EXPECT_EQ(r.codigo, GetParam().codigo) << r.saida.toStdString();
    if (GetParam().mensagem.isEmpty()) {
        EXPECT_TRUE(r.mensagens.isEmpty());
    } else {
        ASSERT_EQ(r.mensagens.size(), 1);
        EXPECT_EQ(r.mensagens.first().value(QStringLiteral("texto")).toString(), GetParam().mensagem);
    }
    const QStringList &p = GetParam().parametros;
    // QStringList::value returns an empty text for a missing index. So for the single-parameter
    // case the expected line ends in "123 e " followed by the line break.
    EXPECT_TRUE(m_demo.textoLog().contains(QStringLiteral(" - O programa foi chamado externamente com os parâmetros ") +
                                           p.value(0) + QStringLiteral(" e ") + p.value(1) + QLatin1Char('\n')));
}

// Two numeric parameters get past validation and reach the internet box, which the responder
// declines: exit code 0. A non-numeric first parameter or a lone parameter stops with "Parâmetro
// inválido!" and exit code 1.
INSTANTIATE_TEST_SUITE_P(
    Casos, ParametrosExternos,
    ::testing::Values(
        CasoParametros{"PedidoEUsuario",
                       {QStringLiteral("123"), QStringLiteral("7")},
                       0,
                       QStringLiteral("Este computador parece não estar conectado na internet. Deseja continuar?")},
        CasoParametros{"PedidoNaoNumerico",
                       {QStringLiteral("abc"), QStringLiteral("7")},
                       1,
                       QStringLiteral("Parâmetro inválido!")},
        CasoParametros{"SoUmParametro", {QStringLiteral("123")}, 1, QStringLiteral("Parâmetro inválido!")}),
    [](const ::testing::TestParamInfo<CasoParametros> &caso) { return std::string(caso.param.nome); });

TEST_F(Programa, ExternalCallWithValidSettingsReachesTheServiceCheck)
{
    // The demo emitter is valid: no configure-first boxes. The service check finds no connection (the
    // connectivity host is a closed port) and the script declines to go on.
    const ExecucaoPrograma r = ExecutaRavendo({QStringLiteral("123"), QStringLiteral("7")});
    // The run still ends with code 0 after the box is declined, so declining counts as a normal
    // end.
    EXPECT_EQ(r.codigo, 0);
    ASSERT_EQ(r.mensagens.size(), 1);
    EXPECT_EQ(r.mensagens.first().value(QStringLiteral("texto")).toString(),
              QStringLiteral("Este computador parece não estar conectado na internet. Deseja continuar?"));
    EXPECT_EQ(r.mensagens.first().value(QStringLiteral("resposta")).toInt(), 7);
}

TEST_F(Programa, ASecondInstanceIsRefusedAndWritesNoLog)
{
    // This test process is the first instance.
    ASSERT_FALSE(ProgramaJaAberto(kTituloAplicacao));
    // The destructor releases the lock this process took, even when an ASSERT leaves the test
    // early. Without it the tests after this one would see an instance already open.
    struct Libera {
        ~Libera() { LiberaInstancia(); }
    } libera;

    // The interactive refusal shows one box of type 0 and exits with code 1.
    const ExecucaoPrograma interativo = ExecutaRavendo({});
    EXPECT_EQ(interativo.codigo, 1);
    ASSERT_EQ(interativo.mensagens.size(), 1);
    EXPECT_EQ(interativo.mensagens.first().value(QStringLiteral("texto")).toString(),
              QStringLiteral("Este módulo já está sendo executado. Tecle ALT + TAB para acessá-lo."));
    EXPECT_EQ(interativo.mensagens.first().value(QStringLiteral("tipo")).toInt(), 0);

    // Called by the host suite, the refusal shows nothing.
    const ExecucaoPrograma externo = ExecutaRavendo({QStringLiteral("123"), QStringLiteral("7")});
    EXPECT_EQ(externo.codigo, 1);
    EXPECT_TRUE(externo.mensagens.isEmpty());

    // The refusal comes before the log file and the session folder are made: neither exists after
    // the two refused runs.
    EXPECT_FALSE(QFileInfo::exists(m_demo.arquivoLog()));
    EXPECT_TRUE(pastasTemporarias().isEmpty());
}

TEST_F(Programa, AKilledFirstInstanceDoesNotBlockTheNext)
{
    // A first instance that stops on a Qt message box (the host suite is "not installed" for it) and
    // holds the instance lock there until it is killed.
    QProcess primeiro;
    // With no responder and with no registry file, the child stops on a real message box while it
    // holds the instance lock.
    primeiro.setProcessEnvironment(
        AmbienteFilho({{QStringLiteral("RAVENDO_RESPONDEDOR"), QString()},
                       {QStringLiteral("RAVENDO_REGISTRY"), m_demo.raiz() + QStringLiteral("/nenhum.ini")}}));
    primeiro.start(ProgramaRavendo(), {});
    ASSERT_TRUE(primeiro.waitForStarted(10000));
    // Polls every 20 ms, for up to 20 s, until the child has logged its version line, which it
    // writes only after it has taken the lock. The loop stops early if the child exits.
    QElapsedTimer relogio;
    relogio.start();
    while (!m_demo.textoLog().contains(QStringLiteral("Versão do aplicativo")) && relogio.elapsed() < 20000 &&
           primeiro.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_EQ(primeiro.state(), QProcess::Running) << primeiro.readAllStandardError().toStdString();
    ASSERT_TRUE(m_demo.textoLog().contains(QStringLiteral("Versão do aplicativo")));

    // While the first child is alive, a second run is refused with the "already running" box.
    const ExecucaoPrograma recusado = ExecutaRavendo({});
    EXPECT_EQ(recusado.codigo, 1);
    ASSERT_EQ(recusado.mensagens.size(), 1);
    EXPECT_TRUE(recusado.mensagens.first()
                    .value(QStringLiteral("texto"))
                    .toString()
                    .startsWith(QStringLiteral("Este módulo já está")));

    ::kill(pid_t(primeiro.processId()), SIGKILL);
    // SIGKILL lets the first child run no clean-up at all. The next run still starts normally with
    // code 0, so a lock left by a dead process does not block it.
    ASSERT_TRUE(primeiro.waitForFinished(10000));

    const ExecucaoPrograma depois = ExecutaRavendo({});
    EXPECT_EQ(depois.codigo, 0) << depois.saida.toStdString();
    EXPECT_TRUE(depois.mensagens.isEmpty());
}

TEST_F(Programa, AScriptAnswersTheBoxesInTurn)
{
    // With an invalid emitter the external call shows the configure-first warning; the settings screen
    // cannot be filled in an unattended run, so it counts as cancelled: the refusal follows and the run ends.
    TIniFile ini(m_demo.dados() + QStringLiteral("/ORVO.INI"));
    // A phone value of "123" makes the emitter settings invalid. That leads the external call to
    // the configure-first warning.
    ASSERT_TRUE(ini.WriteString(QStringLiteral("Geral"), QStringLiteral("Telefone"), QStringLiteral("123")));
    const QString roteiro = m_demo.raiz() + QStringLiteral("/respostas.txt");
    // The script file is read one answer per line, starting with a "#" comment line. The run
    // records two boxes, the warning and then the refusal, so it ends after those two.
    testsupport::writeFile(roteiro, "# respostas\nOK\n\nok\n");
    const ExecucaoPrograma r =
        ExecutaRavendo({QStringLiteral("5"), QStringLiteral("1")},
                       AmbienteFilho({{QStringLiteral("RAVENDO_RESPONDEDOR"), QStringLiteral("roteiro:") + roteiro}}));
    EXPECT_EQ(r.codigo, 0) << r.saida.toStdString();
    ASSERT_EQ(r.mensagens.size(), 2);
    EXPECT_EQ(r.mensagens.at(0).value(QStringLiteral("titulo")).toString(), QStringLiteral("Inicialização"));
    EXPECT_EQ(r.mensagens.at(0).value(QStringLiteral("tipo")).toInt(), 0);
    EXPECT_EQ(r.mensagens.at(1).value(QStringLiteral("texto")).toString(),
              QStringLiteral(
                  "Não é possível emitir NF-e neste momento, pois as configurações do emitente não foram feitas ou "
                  "estão incorretas."));

    // An answer the responder does not know makes the program exit with code 2 and name the line
    // of the script on its output.
    testsupport::writeFile(roteiro, "TALVEZ\n");
    const ExecucaoPrograma ruim = ExecutaRavendo(
        {}, AmbienteFilho({{QStringLiteral("RAVENDO_RESPONDEDOR"), QStringLiteral("roteiro:") + roteiro}}));
    EXPECT_EQ(ruim.codigo, 2);
    EXPECT_TRUE(ruim.saida.contains(QStringLiteral("Resposta desconhecida na linha 1"))) << ruim.saida.toStdString();
}

} // namespace
