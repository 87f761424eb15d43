// The service check and the engine set-up against the SEFAZ simulator: a service in operation, halted
// (108/109), slow, or unavailable (HTTP 503, with the offer of the SVC-AN contingency), no internet, an
// expired certificate, the certificate chosen in the store's dialog and its password asked once.
#include "VerificaServicoApoio.h"

#include "app/uConfiguracoesSistema.h"
#include "app/uOperador.h"
#include "app/uSeletorCertificado.h"
#include "app/uTipos.h"
#include "engine/security/RepositorioCertificados.h"
#include "engine/security/TDFeSSL.h"
#include "engine/sefaz/TMotorNFe.h"
#include "issuing/uMotorNFe.h"
#include "issuing/uTiposEmissao.h"
#include "platform/Relogio.h"
#include "platform/TIniFile.h"

#include "tests/engine/security/PkiTeste.h"

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace servicotest;

namespace
{

// Closing warning after a failed check; LetsTheUserRetryOrGiveUp expects it exactly when the
// result is false.
const QString kNaoConsultou = QStringLiteral(
    "Não foi possível consultar o status do serviço da NF-e. Para transmitir ou cancelar Notas Fiscais Eletrônicas, "
    "é necessário que o serviço esteja em operação e que esteja instalado neste computador um certificado digital "
    "válido para emissão de NF-e.");
// Plain retry question; each entry in a case's perguntas list stands for one more Yes/No box.
const QString kTentarNovamente =
    QStringLiteral("Ocorreu um erro na consulta do status do serviço. Deseja tentar novamente?");
// Offered instead of the plain retry only in the HTTP 503 cases below.
const QString kContingencia = QStringLiteral(
    "Ocorreu um erro na consulta do status do serviço. Deseja entrar em modo contingência (SVC) e tentar novamente?");
// Key inside the emulated HKCU file where SecureProtocols is written and CertificateRevocation is
// read back.
const QString kChaveInternet = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");

// Fixture for every check test; it adds only a helper that puts more certificates in the user's
// store.
class VerificaServico_ : public MaquinaIniciada
{
protected:
    // Imports another PKCS#12 file of the test PKI into the user's store; its serial number.
    QString importa(const char *arquivo)
    {
        // Opens the current user's My store. The tests treat an empty serial from Importar as a
        // failed import.
        RepositorioCertificados store(
            RepositorioCertificados::Pasta(TSSLStoreLocation::slCurrentUser, QStringLiteral("My")));
        return store.Importar(testsupport::readFile(pki::Arquivo(arquivo)), pki::Senha());
    }
};

// Happy path: one status call, no message shown, the configured certificate and the expected log
// sequence, then a second check.
TEST_F(VerificaServico_, AServiceInOperationLetsTheOperationGoOn)
{
    // The user keeps revocation checks on; the program does not touch them.
    TIniFile hkcu(arquivoHKCU());
    // Seeds the emulated registry before the check, so the later read shows the value survived.
    ASSERT_TRUE(hkcu.WriteString(kChaveInternet, QStringLiteral("CertificateRevocation"), QStringLiteral("1")));

    EXPECT_TRUE(VerificaServico()) << textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(textos().isEmpty()) << textos().join(QLatin1Char('\n')).toStdString();
    // Exactly one NFeStatusServico4 line recorded by the simulator.
    EXPECT_EQ(chamadas->status(), 1);
    EXPECT_EQ(Sessao.Certificado.NumeroSerie, QString::fromLatin1(pki::kSerieEmpresa));
    EXPECT_TRUE(Sessao.Certificado.Validade > Agora());
    EXPECT_FALSE(EmissaoAtual.DadosEtapa1.Contingencia);
    // The log must show the registry update, the engine set-up, the certificate, the query and
    // return -1 in this sequence.
    EXPECT_TRUE(iniciotest::NaOrdem(
        log(), {QStringLiteral(" - \"SecureProtocols\" alterado para 2720\n"),
                QStringLiteral(" - Iniciando procedure ConfiguraMotorNFe\n"),
                QStringLiteral(" - Certificado digital selecionado: 008A1B2C3D4E5F6071 - Validade: "),
                QStringLiteral(" - Consultando o status do serviço...\n"),
                QStringLiteral(" - Retorno da consulta de status do servico: Serviço em Operação"),
                QStringLiteral(" - Retorno: -1\n")}));

    // The secure-protocol mask lives in the emulated registry of the user only.
    EXPECT_EQ(hkcu.ReadString(kChaveInternet, QStringLiteral("SecureProtocols"), QString()), QStringLiteral("2720"));
    EXPECT_EQ(hkcu.ReadString(kChaveInternet, QStringLiteral("CertificateRevocation"), QString()), QStringLiteral("1"));

    // The next check finds the value in place, and forgets and chooses the certificate again.
    Sessao.Certificado.NumeroSerie = QStringLiteral("FFFF");
    // A bogus serial in the session does not survive the check.
    EXPECT_TRUE(VerificaServico());
    EXPECT_TRUE(log().contains(QStringLiteral(" - \"SecureProtocols\" já está configurado em 2720\n")));
    // The serial is the configured one again, not FFFF.
    EXPECT_EQ(Sessao.Certificado.NumeroSerie, QString::fromLatin1(pki::kSerieEmpresa));
    // The count accumulates across the test, so the second check brings it to 2.
    EXPECT_EQ(chamadas->status(), 2);
}

// --- A service that does not answer in operation --------------------------------------------------------

struct CasoFalha {
    // Case label, used by PrintTo and by the test-name generator.
    const char *nome;
    // Fault injected into the state's simulator.
    sefazsim::TFalhasSim falhas;
    int vezes;            // calls the fault lasts (0: all)
    QList<int> respostas; // answers to the questions, in order (then the default: No)
    // Expected return of VerificaServico.
    bool resultado;
    QStringList perguntas; // the questions asked, in order
    // Expected NFeStatusServico4 calls recorded by the simulator.
    int chamadasStatus;
};
// Makes gtest print a case by its name instead of its raw bytes.
void PrintTo(const CasoFalha &c, std::ostream *os)
{
    *os << c.nome;
}

// Parameterised over CasoFalha; each case still gets a fresh machine from the fixture.
class ServicoComFalha : public VerificaServico_, public ::testing::WithParamInterface<CasoFalha>
{
};

TEST_P(ServicoComFalha, LetsTheUserRetryOrGiveUp)
{
    const CasoFalha &c = GetParam();
    // vezes bounds how many calls fail; with 1 and one Yes, the retry reaches a healthy service.
    maquina->sim().DefinirFalhas(c.falhas, c.vezes);
    // Answers are queued before the check, because its questions are modal and are answered from
    // this queue.
    for (const int r : c.respostas)
        respostas().enfileira(r);
    EXPECT_EQ(VerificaServico(), c.resultado);

    QStringList perguntas;
    // Only Yes/No boxes count as questions; the closing warning is not one of them.
    for (const auto &m : respostas().registros()) {
        if ((m.estilo & MB_TYPEMASK) == MB_YESNO) {
            perguntas << m.texto;
            // MB_DEFMASK isolates the default-button bits; MB_DEFBUTTON2 makes No the default.
            EXPECT_EQ(m.estilo & MB_DEFMASK, MB_DEFBUTTON2) << m.texto.toStdString() << ": No is preselected";
            if (m.texto == kTentarNovamente) {
                EXPECT_EQ(m.titulo, QStringLiteral("ERRO"));
            }
        }
    }
    EXPECT_EQ(perguntas, c.perguntas);
    // The closing warning appears exactly when the check fails.
    EXPECT_EQ(textos().contains(kNaoConsultou), !c.resultado);
    EXPECT_EQ(chamadas->status(), c.chamadasStatus) << chamadas->copia().join(QLatin1Char('\n')).toStdString();
    // The logged return is -1 on success and 0 on failure.
    EXPECT_TRUE(log().contains(c.resultado ? QStringLiteral(" - Retorno: -1\n") : QStringLiteral(" - Retorno: 0\n")));
    // No case here ends in contingency, including the 503 case where it is declined.
    EXPECT_FALSE(EmissaoAtual.DadosEtapa1.Contingencia);
}

// Builds a fault from a cStat, an HTTP code and a response delay; the cases pass 0 for any part
// they do not fault.
sefazsim::TFalhasSim falha(int status, int http = 0, int atrasoMs = 0)
{
    sefazsim::TFalhasSim f;
    f.status = status;
    f.http = http;
    f.atrasoMs = atrasoMs;
    return f;
}

// Trace of Paralisado109TentaDuasVezesEDesiste: the fault never ends, and two Yes answers give
// three queries and three questions. The third question falls to No, so the check returns false
// after 3 status calls. In Indisponivel503RecusaContingencia, No to contingency leads to the
// retry, which is also declined: 1 call.
INSTANTIATE_TEST_SUITE_P(
    Casos, ServicoComFalha,
    ::testing::Values(
        CasoFalha{"Paralisado108TentaDeNovo", falha(108), 1, {IDYES}, true, {kTentarNovamente}, 2},
        CasoFalha{"Paralisado109Desiste", falha(109), 0, {}, false, {kTentarNovamente}, 1},
        CasoFalha{"Paralisado109TentaDuasVezesEDesiste",
                  falha(109),
                  0,
                  {IDYES, IDYES},
                  false,
                  {kTentarNovamente, kTentarNovamente, kTentarNovamente},
                  3},
        // The engine waits 5 s for an answer; the simulator answers after 7 s the first time.
        CasoFalha{"TempoEsgotadoTentaDeNovo", falha(0, 0, 7000), 1, {IDYES}, true, {kTentarNovamente}, 2},
        // Declining the contingency still offers a plain retry.
        CasoFalha{
            "Indisponivel503RecusaContingencia", falha(0, 503), 0, {IDNO}, false, {kContingencia, kTentarNovamente}, 1},
        CasoFalha{"Erro500NaoOfereceContingencia", falha(0, 500), 0, {}, false, {kTentarNovamente}, 1}),
    [](const ::testing::TestParamInfo<CasoFalha> &caso) { return std::string(caso.param.nome); });

// --- HTTP 503 and the SVC-AN contingency ------------------------------------------------------------------

TEST_F(VerificaServico_, AnUnavailableServiceOffersTheSvcAndTheEngineThenAddressesSvcAn)
{
    // A second simulator plays SVC-AN; the state's own service answers HTTP 503 to every call.
    auto chamadasSVC = std::make_shared<ChamadasSim>();
    sefazsim::TConfigSim cfg;
    // Gives the second simulator its own schemas folder under the demo root.
    cfg.pastaSchemas = maquina->demo().raiz() + QStringLiteral("/svc-schemas");
    // Its calls go to a separate recorder, so each server's traffic is checked apart.
    cfg.Log = [chamadasSVC](const QString &linha) { chamadasSVC->registra(linha); };
    sefazsim::SimuladorSefaz svc(cfg);
    QString erro;
    ASSERT_TRUE(svc.Iniciar(&erro)) << erro.toStdString();
    sefazsim::TConfigServidor cs;
    cs.certificado = pki::Arquivo("server.crt");
    cs.chave = pki::Arquivo("server.key");
    cs.ca = pki::Arquivo("ca.crt");
    sefazsim::ServidorSefaz servidorSVC(svc, cs);
    ASSERT_TRUE(servidorSVC.Iniciar(&erro)) << erro.toStdString();

    // The service table beside the program: the SVC-AN sections point at the second simulator.
    QStringList linhas = QString::fromUtf8(sefazsim::TabelaServicos(maquina->urlSimulador())).split(QLatin1Char('\n'));
    bool emSVCAN = false;
    for (QString &l : linhas) {
        // Each section header sets the flag; only lines under a [NFe_SVC-AN_ header get the main
        // URL replaced by the second server's.
        if (l.startsWith(QLatin1Char('[')))
            emSVCAN = l.startsWith(QLatin1String("[NFe_SVC-AN_"));
        else if (emSVCAN)
            l.replace(maquina->urlSimulador(), servidorSVC.UrlBase());
    }
    ASSERT_TRUE(testsupport::writeFile(maquina->demo().home() + QStringLiteral("/MotorNFeServicos.ini"),
                                       linhas.join(QLatin1Char('\n')).toUtf8()));
    // With the count left out, the main simulator answers 503 to every call, as the test's comment
    // states.
    maquina->sim().DefinirFalhas(falha(0, 503));

    // The single Yes accepts the contingency.
    respostas().enfileira(IDYES);
    EXPECT_TRUE(VerificaServico()) << textos().join(QLatin1Char('\n')).toStdString();
    // Stopped after the check; the assertions below only read recorded calls and logs.
    servidorSVC.Parar();

    EXPECT_EQ(textos(), QStringList{kContingencia});
    // Exactly one call reaches each server: the failed one here and the successful one on SVC-AN.
    EXPECT_EQ(chamadas->copia(), QStringList{QStringLiteral("NFeStatusServico4: HTTP 503 (falha simulada)")});
    EXPECT_EQ(chamadasSVC->copia(), QStringList{QStringLiteral("NFeStatusServico4: cStat=107")});
    EXPECT_TRUE(EmissaoAtual.DadosEtapa1.Contingencia) << "step 1 starts with its contingency box ticked";
    EXPECT_TRUE(iniciotest::NaOrdem(log(), {QStringLiteral(" - Ocorreu um erro na consulta do status do serviço: "),
                                            QStringLiteral("Service Unavailable (503)"),
                                            QStringLiteral(" - Usuário tentou novamente em modo contingência (SVC)\n"),
                                            QStringLiteral(" - Retorno: -1\n")}));
}

// --- Connectivity and certificate ---------------------------------------------------------------------------

TEST_F(VerificaServico_, WithoutInternetTheUserDecides)
{
    // Base configuration with the connectivity port changed to 9; the check then asks the
    // no-internet question before any status call.
    configuracao(configuracaoBase().replace(QRegularExpression(QStringLiteral("PortaConectividade=\\d+")),
                                            QStringLiteral("PortaConectividade=9")));
    // No answer is queued, so the question gets the responder's default and the check fails with
    // zero status calls.
    EXPECT_FALSE(VerificaServico());
    EXPECT_EQ(textos(),
              QStringList{QStringLiteral("Este computador parece não estar conectado na internet. Deseja continuar?")});
    EXPECT_EQ(chamadas->status(), 0);

    // Clears the first run's records before queueing Yes, so the second check goes on and makes
    // its single query.
    respostas().limpa();
    respostas().enfileira(IDYES);
    EXPECT_TRUE(VerificaServico());
    EXPECT_EQ(chamadas->status(), 1);
}

TEST_F(VerificaServico_, AnExpiredCertificateIsReportedAndStopsBeforeAnyQuery)
{
    // The expired certificate joins the company one in the store; its serial becomes the
    // configured one.
    const QString serie = importa("expirada.pfx");
    ASSERT_FALSE(serie.isEmpty());
    // configuracaoBase(false) has no NumeroSerie line, so the expired serial is inserted right
    // after the section header.
    configuracao(configuracaoBase(false).replace(QStringLiteral("[Certificado]\n"),
                                                 QStringLiteral("[Certificado]\nNumeroSerie=%1\n").arg(serie)));
    EXPECT_FALSE(VerificaServico());
    EXPECT_EQ(textos(), QStringList{QStringLiteral("ATENÇÃO! O certificado digital selecionado está vencido!")});
    EXPECT_EQ(respostas().registros().first().tipo, 1);
    EXPECT_EQ(chamadas->status(), 0);
    EXPECT_TRUE(Sessao.Certificado.NumeroSerie.isEmpty()) << "an expired certificate is forgotten";
    EXPECT_TRUE(iniciotest::NaOrdem(
        log(), {QStringLiteral(" - Certificado digital selecionado: ") + serie + QStringLiteral(" - Validade: "),
                QStringLiteral(" - CERTIFICADO VENCIDO!\n"), QStringLiteral(" - Retorno: 0\n")}));
    // The log never reaches the query, so the expiry stops the check before the service is
    // contacted.
    EXPECT_FALSE(log().contains(QStringLiteral("Consultando o status do serviço")));
}

TEST_F(VerificaServico_, TheStoresCertificatesAreChosenInTheDialog)
{
    // A second certificate gives the dialog two rows to choose from.
    const QString vencida = importa("expirada.pfx");
    configuracao(configuracaoBase(false));
    // Assisted execution is turned back on for this test, and the callback below expects the
    // selector dialog to become active.
    DefineExecucaoAssistida(true);
    int linhas = -1;
    QStringList cnpjs;
    QString titulo;
    // The dialog is modal: the choice is made from the event loop it runs.
    QTimer relogio;
    // Polls every 20 ms until the selector is the active modal widget, then stops itself, records
    // the grid, selects the company row and clicks OK.
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        auto *dialogo = qobject_cast<TfrmSelecionaCertificado *>(QApplication::activeModalWidget());
        if (!dialogo)
            return;
        relogio.stop();
        titulo = dialogo->windowTitle();
        QTableWidget *grade = dialogo->Grade();
        linhas = grade->rowCount();
        for (int l = 0; l < linhas; ++l) {
            // Column 1 is read as the CNPJ and column 4 as the serial that picks the row.
            cnpjs << grade->item(l, 1)->text();
            if (grade->item(l, 4)->text() == QLatin1String(pki::kSerieEmpresa))
                grade->selectRow(l);
        }
        QTest::mouseClick(dialogo->btOK(), Qt::LeftButton);
    });
    relogio.start(20);
    EXPECT_TRUE(VerificaServico()) << textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(titulo, QStringLiteral("Selecione um Certificado"));
    // Both certificates are listed, each under the same CNPJ.
    EXPECT_EQ(linhas, 2);
    EXPECT_EQ(cnpjs, (QStringList{QString::fromLatin1(pki::kCNPJ), QString::fromLatin1(pki::kCNPJ)}));
    EXPECT_EQ(Sessao.Certificado.NumeroSerie, QString::fromLatin1(pki::kSerieEmpresa));
    // The expired certificate was listed but not chosen.
    EXPECT_NE(vencida, Sessao.Certificado.NumeroSerie);
}

TEST_F(VerificaServico_, CancellingTheDialogQueriesNothing)
{
    configuracao(configuracaoBase(false));
    // A selector returning an empty serial stands for a cancelled dialog.
    TDFeSSL::RegistrarSeletorCertificado([](const TListaCertificados &) { return QString(); });
    EXPECT_FALSE(VerificaServico());
    EXPECT_TRUE(textos().isEmpty()) << "no query was tried, so no warning";
    EXPECT_EQ(chamadas->status(), 0);
    // The failure is still logged as return 0.
    EXPECT_TRUE(log().contains(QStringLiteral(" - Retorno: 0\n")));
}

TEST_F(VerificaServico_, ThePasswordIsAskedUntilRightAndOnceARun)
{
    configuracao(configuracaoBase(true, false));
    // First a wrong password, then the PKI's own; a third question would get false.
    QList<QByteArray> respostasSenha{QByteArrayLiteral("errada"), pki::Senha()};
    int perguntas = 0;
    // The hook counts the questions and checks that each one is for the company serial.
    DefinePerguntaSenhaCertificado([&](const QString &serie, QByteArray &senha) {
        EXPECT_EQ(serie, QString::fromLatin1(pki::kSerieEmpresa));
        ++perguntas;
        if (respostasSenha.isEmpty())
            return false;
        senha = respostasSenha.takeFirst();
        return true;
    });
    EXPECT_TRUE(VerificaServico()) << textos().join(QLatin1Char('\n')).toStdString();
    // Two questions: the wrong answer shows the incorrect-password message, then the right one
    // lets the check succeed.
    EXPECT_EQ(perguntas, 2);
    EXPECT_EQ(textos(), QStringList{QStringLiteral("A senha informada para o certificado digital está incorreta.")});
    EXPECT_FALSE(log().contains(QStringLiteral("senha-teste"))) << "the password never reaches the log";

    EXPECT_TRUE(VerificaServico());
    EXPECT_EQ(perguntas, 2) << "kept in memory for the run";
}

// --- Engine set-up and the month folder ------------------------------------------------------------------------

TEST_F(VerificaServico_, ConfiguraMotorNFeSetsTheEngineForThisEmitter)
{
    TMotorNFe motor;
    // Called with false; the engine ends up without a serial, as checked below.
    ASSERT_TRUE(ConfiguraMotorNFe(motor, false));
    const TConfiguracoesNFe &c = motor.Configuracoes();
    EXPECT_EQ(c.WebServices.UF(), QStringLiteral("SP"));
    EXPECT_EQ(c.WebServices.SSLType(), TSSLType::LT_TLSv1_2);
    EXPECT_EQ(c.WebServices.Ambiente, taHomologacao);
    EXPECT_EQ(c.Geral.VersaoDF, ve400);
    EXPECT_EQ(c.Geral.SSLLib(), TSSLLib::libWinCrypt);
    EXPECT_EQ(c.Geral.FormaEmissao, teNormal);
    EXPECT_EQ(c.Arquivos.PathSalvar(), Sessao.PastaXMLs);
    EXPECT_EQ(c.Arquivos.PathSchemas(), Sessao.PastaSchemas);
    EXPECT_EQ(c.Arquivos.PathNFe(), Sessao.PastaNFeLocal);
    // Events go to the month folder, which also becomes the session's PastaNFe and is created on
    // disk.
    EXPECT_EQ(c.Arquivos.PathEvento(), maquina->pastaMes());
    EXPECT_EQ(Sessao.PastaNFe, maquina->pastaMes());
    EXPECT_TRUE(QFileInfo(maquina->pastaMes()).isDir());
    // Taken from the ArquivoSenha line of the run configuration.
    EXPECT_EQ(motor.SSL().ArquivoSenha, pki::Arquivo("senha.txt"));
    EXPECT_TRUE(motor.SSL().NumeroSerie().isEmpty()) << "no certificate asked for";

    // The remembered certificate is used without a choice.
    Sessao.Certificado.NumeroSerie = QString::fromLatin1(pki::kSerieEmpresa);
    // Any call to the selector fails the test, so the session's serial must be used directly.
    TDFeSSL::RegistrarSeletorCertificado([](const TListaCertificados &) -> QString {
        ADD_FAILURE() << "the dialog must not open";
        return {};
    });
    TMotorNFe outro;
    // With true, the remembered serial reaches the engine's SSL settings.
    ASSERT_TRUE(ConfiguraMotorNFe(outro, true));
    EXPECT_EQ(outro.SSL().NumeroSerie(), QString::fromLatin1(pki::kSerieEmpresa));
}

TEST_F(VerificaServico_, ConfiguraMotorNFeStopsOnAnInvalidConfiguration)
{
    // A one-digit phone makes the emitter data invalid before it is validated.
    DadosEmitente.Telefone = QStringLiteral("1");
    ValidaEmitente(false);
    TMotorNFe motor;
    EXPECT_FALSE(ConfiguraMotorNFe(motor, true));
    // No configuration screen is installed here: the notice, then the refusal.
    EXPECT_EQ(textos(),
              (QStringList{QStringLiteral("Para que este software se comunique com o servidor do governo, será "
                                          "necessário configurar corretamente os dados da empresa emitente. A seguir "
                                          "será exibida a tela para fazer esta configuração."),
                           QStringLiteral("Não é possível que este software se comunique com o servidor do governo "
                                          "neste momento, pois as configurações do emitente não foram feitas ou estão "
                                          "incorretas.")}));
    // Refused before the set-up logs its start.
    EXPECT_FALSE(log().contains(QStringLiteral("Iniciando procedure ConfiguraMotorNFe")));
}

TEST_F(VerificaServico_, DefinePastaXMLFollowsTheMonth)
{
    // The emitter's month (São Paulo), whatever the machine's zone.
    DefineRelogio([] { return QDateTime(QDate(2024, 5, 10), QTime(9, 0), FusoDoEmitente()); });
    // Cleared so the first call has to build the folder.
    Sessao.PastaNFe.clear();
    DefinePastaXML();
    // Expected path: the data folder, then NFe/, then the CNPJ, then /2024-05/.
    const QString maio =
        Sessao.PastaDeDados + QStringLiteral("NFe/") + QString::fromLatin1(pki::kCNPJ) + QStringLiteral("/2024-05/");
    EXPECT_EQ(Sessao.PastaNFe, maio);
    EXPECT_TRUE(QFileInfo(maio).isDir());
    DefinePastaXML();
    // A second call in the same month does not log the folder again.
    EXPECT_EQ(log().count(QStringLiteral("armazenados os arquivos XMLs de notas emitidas e canceladas: ") + maio), 1);

    // Five minutes into June moves the folder to 2024-06.
    DefineRelogio([] { return QDateTime(QDate(2024, 6, 1), QTime(0, 5), FusoDoEmitente()); });
    DefinePastaXML();
    EXPECT_TRUE(Sessao.PastaNFe.endsWith(QStringLiteral("/2024-06/")));

    // Not with an invalid configuration.
    Sessao.ConfigsValidas = false;
    DefineRelogio([] { return QDateTime(QDate(2024, 7, 1), QTime(0, 5), FusoDoEmitente()); });
    // With ConfigsValidas false, the folder stays at June despite the July clock.
    DefinePastaXML();
    EXPECT_TRUE(Sessao.PastaNFe.endsWith(QStringLiteral("/2024-06/")));
    // Clears the injected clock.
    DefineRelogio({});
}

} // namespace
