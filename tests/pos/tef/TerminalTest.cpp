// The terminal's surroundings: which library file is accepted, the log's rotation, the waiting window
// and its worker, the acquirer dialog, and a library that crashes inside a transaction.
#include "AmbienteTEF.h"

#include "platform/Relogio.h"
#include "platform/TIniFile.h"
#include "pos/tef/LogTEF.h"
#include "pos/tef/uAviso.h"
#include "pos/tef/uSelAdquirente.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>

#include <stdexcept>

using namespace teftest;

namespace
{

// True when the path appears in this process's memory map, which proves the library was mapped.
// Relies on Linux's /proc.
bool carregadaNoProcesso(const QString &arquivo)
{
    return testsupport::readFile(QStringLiteral("/proc/self/maps")).contains(QFile::encodeName(arquivo));
}

// prepara spoils the terminal folder in one way before the sale; naoEncontrada picks which box
// text is expected; motivoNoLog is the reason TEF.log must hold.
struct CasoBiblioteca {
    const char *nome;
    std::function<void(const QString &pasta, const QString &biblioteca, const QString &home)> prepara;
    bool naoEncontrada;
    const char *motivoNoLog;
};

void PrintTo(const CasoBiblioteca &c, std::ostream *os)
{
    *os << c.nome;
}

class BibliotecaRecusada : public AmbienteTEF, public ::testing::WithParamInterface<CasoBiblioteca>
{
};

// The spoiled library must be refused before any call reaches it. The simulator records nothing,
// it never appears in the memory map, exactly one box is raised, and the sale yields six empty
// lines.
TEST_P(BibliotecaRecusada, IsNeverLoadedAndTheSaleGetsSixEmptyLines)
{
    const CasoBiblioteca &caso = GetParam();
    caso.prepara(pasta, biblioteca, home());
    escreveCenario(QStringLiteral("exec OK\nresultado 71 00\nresultado 69 REF\n"));

    EXPECT_EQ(pos::VendaTEF(pedido(), nullptr), QStringList(6));

    EXPECT_TRUE(chamadas().isEmpty());
    EXPECT_FALSE(carregadaNoProcesso(biblioteca));
    ASSERT_EQ(respondedor.registros().size(), 1);
    const auto &caixa = respondedor.registros().first();
    if (caso.naoEncontrada) {
        EXPECT_EQ(caixa.texto,
                  QStringLiteral("O arquivo ") + biblioteca +
                      QStringLiteral(" não foi encontrado. Para resolver este erro, instale novamente o software."));
    } else {
        EXPECT_EQ(caixa.texto, QStringLiteral("Erro ao carregar o arquivo ") + biblioteca);
        EXPECT_EQ(caixa.titulo, QStringLiteral("ERRO"));
        EXPECT_TRUE(logTEF().contains(QString::fromUtf8(caso.motivoNoLog))) << logTEF().toStdString();
    }
}

// SetUp leaves the folder and the library at mode 0755. Each case breaks a single condition, so
// the log reason can be tied to it.
INSTANTIATE_TEST_SUITE_P(
    Casos, BibliotecaRecusada,
    ::testing::Values(CasoBiblioteca{"ausente",
                                     [](const QString &, const QString &b, const QString &) { QFile::remove(b); }, true,
                                     ""},
                      CasoBiblioteca{"gravavelPeloGrupo",
                                     [](const QString &, const QString &b, const QString &) {
                                         ::chmod(QFile::encodeName(b).constData(), 0775);
                                     },
                                     false, "o arquivo pode ser alterado por outros usuários"},
                      CasoBiblioteca{"pastaGravavelPorTodos",
                                     [](const QString &p, const QString &, const QString &) {
                                         ::chmod(QFile::encodeName(p).constData(), 0777);
                                     },
                                     false, "a pasta do arquivo pode ser alterada por outros usuários"},
                      CasoBiblioteca{"linkSimbolico",
                                     [](const QString &, const QString &b, const QString &h) {
                                         // The real library moves to another folder and the
                                         // expected path becomes a link to it. The target is still
                                         // loadable, so only the link itself is refused.
                                         const QString alvo = h + QStringLiteral("/outra/PGWebLib.so");
                                         QDir().mkpath(h + QStringLiteral("/outra"));
                                         QFile::rename(b, alvo);
                                         QFile::link(alvo, b);
                                     },
                                     false, "não é um arquivo comum"},
                      CasoBiblioteca{"naoEBiblioteca",
                                     [](const QString &, const QString &b, const QString &) {
                                         // Replaced by plain text with the mode put back to 0755.
                                         // Every file check passes and the refusal comes from the
                                         // load itself.
                                         QFile::remove(b);
                                         testsupport::writeFile(b, "não é uma biblioteca");
                                         ::chmod(QFile::encodeName(b).constData(), 0755);
                                     },
                                     false, "dlopen retornou"}),
    [](const auto &linha) { return std::string(linha.param.nome); });

// The log is rotated when it already holds kLimiteLinhas lines and another one comes.
TEST(LogTEF, AFileOfOneHundredThousandLinesIsKeptAsideBeforeTheNextLine)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString arquivo = pasta.path() + QStringLiteral("/TEF.log");
    // Fixes the clock, so the stamps on the lines, the banner and the rotated file's name are
    // known in advance.
    DefineRelogio([] { return QDateTime(QDate(2026, 12, 12), QTime(8, 36, 0)); });

    // One line short of the limit: the line is appended.
    QByteArray linhas;
    for (int i = 0; i < TLogTEF::kLimiteLinhas - 1; ++i)
        linhas += "[12/12/2026 08:00:00] - linha " + QByteArray::number(i) + '\n';
    ASSERT_TRUE(testsupport::writeFile(arquivo, linhas));
    // kLimiteLinhas − 1 lines plus this one reach the limit exactly, and no rotation happens yet.
    TLogTEF(arquivo).Registra(QStringLiteral("cabe"));
    EXPECT_EQ(runlog::ContaLinhas(arquivo), TLogTEF::kLimiteLinhas);
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), QStringList{QStringLiteral("TEF.log")});

    // At the limit: kept under the time-stamped name, started again with the banner.
    TLogTEF log(arquivo);
    // The file is full, so this first line moves it aside under the time-stamped name and restarts
    // it with the banner. The second line is simply appended.
    log.Registra(QStringLiteral("primeira do novo"));
    log.Registra(QStringLiteral("segunda do novo"));
    // Restores the real clock before anything below can fail.
    DefineRelogio({});
    const QString guardado = pasta.path() + QStringLiteral("/TEF12122026083600.log");
    EXPECT_EQ(TLogTEF::NomeRotacao(arquivo, QDateTime(QDate(2026, 12, 12), QTime(8, 36, 0))), guardado);
    EXPECT_EQ(runlog::ContaLinhas(guardado), TLogTEF::kLimiteLinhas);
    // The kept file ends with the line that still fit, so nothing was lost in the move.
    EXPECT_TRUE(testsupport::readFile(guardado).endsWith("[12/12/2026 08:36:00] - cabe\n"));
    const QString novo = QString::fromUtf8(testsupport::readFile(arquivo));
    EXPECT_EQ(novo, QString(49, QLatin1Char('=')) +
                        QStringLiteral("\n   ***LOG REINICIADO EM 12/12/2026-08:36:00***\n") +
                        QString(49, QLatin1Char('=')) +
                        QStringLiteral("\n[12/12/2026 08:36:00] - primeira do novo\n"
                                       "[12/12/2026 08:36:00] - segunda do novo\n"));
}

// The worker's calls to the window all arrive, and an exception thrown by the worker still ends
// Execute. In that case the result is an empty code and the message lands in erro.
TEST(Aviso, TheWorkerTalksToTheWindowAndAnExceptionStillClosesIt)
{
    RespondedorRoteirizado respondedor;
    RespondedorInstalado instalado(&respondedor);
    // Picks the second acquirer as soon as the selection dialog appears. The expected "REDE" shows
    // the padded entry comes back trimmed.
    QPointer<QTimer> vigia = QuandoModal(
        [](QWidget *janela) {
            auto *lista = janela->findChild<QComboBox *>(QStringLiteral("cbAdquirente"));
            lista->setCurrentIndex(1);
            janela->findChild<QPushButton *>(QStringLiteral("btContinuar"))->click();
        },
        QStringLiteral("frmSelAdquirente"));
    QString erro;
    QString escolhido;
    const QString codigo = TfrmAviso::Execute(
        [&](INotificaoIntf *alvo) -> QString {
            alvo->Notifica(QStringLiteral("Solicite que o cliente insira o cartão"));
            escolhido = alvo->SelecionaAdquirente({QStringLiteral("CIELO"), QStringLiteral(" REDE ")});
            alvo->Exibe(QStringLiteral("TIPO DE DADOS DESCONHECIDO : 99"));
            throw std::runtime_error("falha no meio da transação");
        },
        nullptr, &erro);
    // The watch deletes itself with deleteLater once it has fired, and the QPointer is then null.
    // Deleting that null does nothing.
    delete vigia.data();
    EXPECT_TRUE(codigo.isEmpty());
    EXPECT_EQ(erro, QStringLiteral("falha no meio da transação"));
    EXPECT_EQ(escolhido, QStringLiteral("REDE"));
    // Only Exibe produced a box; Notifica's text did not reach the responder.
    EXPECT_EQ(respondedor.textos(), QStringList{QStringLiteral("TIPO DE DADOS DESCONHECIDO : 99")});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A worker that returns normally gets its string back, even with no error pointer passed.
    EXPECT_EQ(TfrmAviso::Execute([](INotificaoIntf *) { return QStringLiteral("REF-1"); }, nullptr),
              QStringLiteral("REF-1"));
}

// The dialog has no close button, and both Continue and reject are refused with a box while
// nothing is chosen. Once an item is current, reject closes it as Rejected.
TEST(SelAdquirente, ContinueOrCloseWithoutAChoiceIsRefused)
{
    RespondedorRoteirizado respondedor;
    RespondedorInstalado instalado(&respondedor);
    TfrmSelAdquirente dialogo({QStringLiteral("CIELO"), QStringLiteral("REDE")});
    EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("Pagamento com cartão - TEF"));
    EXPECT_FALSE(dialogo.windowFlags() & Qt::WindowCloseButtonHint);
    dialogo.show();
    dialogo.btContinuar()->click();
    dialogo.reject();
    EXPECT_TRUE(dialogo.isVisible());
    ASSERT_EQ(respondedor.registros().size(), 2);
    for (const auto &r : respondedor.registros()) {
        EXPECT_EQ(r.titulo, QStringLiteral("TEF"));
        EXPECT_EQ(r.texto, QStringLiteral("Selecione a empresa adquirente."));
        EXPECT_EQ(r.tipo, 2);
    }
    dialogo.cbAdquirente()->setCurrentIndex(0);
    dialogo.reject();
    EXPECT_FALSE(dialogo.isVisible());
    EXPECT_EQ(dialogo.result(), QDialog::Rejected);
}

// Runs one sale in a child process (the test below, with the terminal folder from the environment).
TEST(TerminalFilho, VendaNaPastaDoAmbiente)
{
    // Only the child started by LibraryCrash sets this variable. It inherits the terminal folder,
    // scenario and record paths that SetUp put into the parent's environment.
    if (qEnvironmentVariableIsEmpty("PGWEB_TESTE_FILHO"))
        GTEST_SKIP() << "runs only inside the crash test";
    tef::DefineEscalaEsperas(0);
    pos::PedidoTEF p;
    p.valor = 10;
    p.cnpjEmitente = QStringLiteral("11222333000181");
    p.pontoCaptura = QStringLiteral("1");
    pos::VendaTEF(p, nullptr);
}

class LibraryCrash : public AmbienteTEF
{
protected:
    // Runs TerminalFilho.VendaNaPastaDoAmbiente in a child process on this test's folder.
    QProcess::ExitStatus vendaEmOutroProcesso()
    {
        // systemEnvironment reads the variables qputenv set in SetUp, so the child works on this
        // test's folder and simulator files. Merged channels keep stderr in saidaFilho for the
        // failure message. EXPECT rather than ASSERT still returns an exit status after a timeout.
        QProcess filho;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("PGWEB_TESTE_FILHO"), QStringLiteral("1"));
        filho.setProcessEnvironment(ambiente);
        filho.setProcessChannelMode(QProcess::MergedChannels);
        filho.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=TerminalFilho.VendaNaPastaDoAmbiente")});
        EXPECT_TRUE(filho.waitForFinished(60000));
        saidaFilho = filho.readAll();
        return filho.exitStatus();
    }

    // A scenario whose first execution reports a transaction left open on the host, with its
    // fields in results 32517 to 32521.
    static QString pendente(const char *requisicao, const char *referencia)
    {
        return QStringLiteral("exec FROMHOSTPENDTRN\n"
                              "resultado 32519 %1\n"
                              "resultado 32521 %2\n"
                              "resultado 32520 LOC-CAIU\n"
                              "resultado 32518 1\n"
                              "resultado 32517 CIELO\n")
            .arg(QLatin1String(requisicao), QLatin1String(referencia));
    }

    QByteArray saidaFilho;
};

TEST_F(LibraryCrash, KillsOnlyThatSaleAndTheNextOneResolvesTheHostsPendingTransaction)
{
    // The menu is answered, then the simulator aborts inside the second PW_iExecTransac, which
    // takes the child process down with it.
    escreveCenario(QStringLiteral("exec MOREDATA\n"
                                  "pedido 1 54 CIELO=1\n"
                                  "exec NOTHING\n"
                                  "aborta PW_iExecTransac 2\n"));
    EXPECT_EQ(vendaEmOutroProcesso(), QProcess::CrashExit) << saidaFilho.toStdString();
    // It died inside the second ExecTransac, with the log written up to that call.
    const QList<Chamada> antes = chamadas();
    ASSERT_FALSE(antes.isEmpty());
    EXPECT_EQ(antes.last().value(0), QStringLiteral("PW_iExecTransac"));
    // The log was flushed right up to the fatal call.
    EXPECT_TRUE(logTEF().trimmed().endsWith(QStringLiteral("Invocando método \"ExecTransac\"")));

    // The next sale: the host reports the transaction left open, which is confirmed with its own
    // fields; the sale itself is not made and says so with empty lines.
    QFile::remove(registro);
    escreveCenario(pendente("REQ0042", "REF-CAIU"));
    EXPECT_EQ(pos::VendaTEF(pedido(), nullptr), QStringList(6));
    EXPECT_EQ(chamadasDe(QStringLiteral("PW_iConfirmation")),
              (QList<QStringList>{{QStringLiteral("289"), QStringLiteral("REQ0042"), QStringLiteral("LOC-CAIU"),
                                   QStringLiteral("REF-CAIU"), QStringLiteral("1"), QStringLiteral("CIELO")}}));
    EXPECT_TRUE(logTEF().contains(QStringLiteral("Transação pendente encontrada no servidor: requisição REQ0042")));
}

TEST_F(LibraryCrash, AnApprovalWhoseRunEndedBeforeTheSaleWasRecordedIsUndoneWhenTheHostReportsIt)
{
    // The run ends after the approval, with the sale neither recorded nor refused.
    escreveCenario(QStringLiteral("exec OK\n"
                                  "resultado 71 00\n"
                                  "resultado 69 REF-ABERTA\n"
                                  "resultado 50 REQ0077\n"
                                  "resultado 68 LOC-CAIU\n"
                                  "resultado 54 1\n"
                                  "resultado 53 CIELO\n"));
    // The child approved and then exited normally without confirming; the ASSERT makes sure the
    // later confirmation can only come from the host's report.
    ASSERT_EQ(vendaEmOutroProcesso(), QProcess::NormalExit) << saidaFilho.toStdString();
    ASSERT_TRUE(chamadasDe(QStringLiteral("PW_iConfirmation")).isEmpty());

    QFile::remove(registro);
    escreveCenario(pendente("REQ0077", "REF-ABERTA"));
    EXPECT_EQ(pos::VendaTEF(pedido(), nullptr), QStringList(6));
    // The fields match those of the first run's results 50, 68, 54 and 53, confirmed with
    // PWCNF_REV_FISC_AUT.
    EXPECT_EQ(
        chamadasDe(QStringLiteral("PW_iConfirmation")),
        (QList<QStringList>{{QString::number(PWCNF_REV_FISC_AUT), QStringLiteral("REQ0077"), QStringLiteral("LOC-CAIU"),
                             QStringLiteral("REF-ABERTA"), QStringLiteral("1"), QStringLiteral("CIELO")}}));
    EXPECT_TRUE(logExecucao().contains(QStringLiteral("REF-ABERTA")));
    // No TransacaoAberta section remains in TEF.ini once the host's report has been handled.
    EXPECT_FALSE(TIniFile(pasta + QStringLiteral("/TEF.ini")).SectionExists(QStringLiteral("TransacaoAberta")));
}

} // namespace
