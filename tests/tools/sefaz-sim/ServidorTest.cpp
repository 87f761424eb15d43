// The simulator behind its TLS server, in-process and as the built program: the client certificate
// is demanded, the CNPJ comes from it, the wire faults happen on the wire, the control endpoint works,
// and the program prints its port, writes its service table and keeps its state across a restart.

#include "ApoioSim.h"

#include "PkiTeste.h"
#include "tests/support/TestSupport.h"

#include "tools/sefaz-sim/ServidorSefaz.h"

#include <QProcess>
#include <QTemporaryDir>

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>

using namespace apoiosim;
using namespace sefazsim;

namespace
{

// Content type of every SOAP 1.2 request sent here; the first test also expects the server to
// answer with exactly this string.
const std::string kTipo = "application/soap+xml; charset=utf-8";

// Full path of a file of the test PKI, as the std::string that httplib's constructors take.
std::string P(const char *nome)
{
    return pki::Arquivo(nome).toStdString();
}

// A client of the simulator with a certificate of the test PKI (base name), or none when empty.
std::unique_ptr<httplib::SSLClient> Cliente(int porta, const char *certificado = "empresa")
{
    // With a base name the client presents <name>.crt and <name>.key. The server's certificate is
    // always checked against ca.crt. The 5 s connect and 10 s read limits make a stalled server
    // fail the test instead of hanging it.
    std::unique_ptr<httplib::SSLClient> c;
    // A null or empty name builds a client with no certificate at all, which the server must
    // refuse during the TLS handshake.
    if (certificado && *certificado)
        c = std::make_unique<httplib::SSLClient>("127.0.0.1", porta, P(certificado) + ".crt", P(certificado) + ".key");
    else
        c = std::make_unique<httplib::SSLClient>("127.0.0.1", porta);
    c->set_ca_cert_path(P("ca.crt").c_str());
    c->enable_server_certificate_verification(true);
    c->set_connection_timeout(std::chrono::seconds(5));
    c->set_read_timeout(std::chrono::seconds(10));
    return c;
}

// Posts the service's envelope to the service's path. The result is false when no HTTP answer came
// at all (refused handshake, closed connection, time-out), and the transport tests below check for
// exactly that.
httplib::Result Postar(httplib::SSLClient &c, TServicoSim s, const QByteArray &msg)
{
    return c.Post(Caminho(s).toStdString().c_str(), Envelope(s, msg).toStdString(), kTipo.c_str());
}

// Each test gets a fresh simulator, with no stored notes, and its own running TLS server, so note
// numbers may repeat between tests.
class Servidor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim = NovoSimulador();
        ASSERT_TRUE(sim);
        TConfigServidor cs;
        cs.certificado = pki::Arquivo("server.crt");
        cs.chave = pki::Arquivo("server.key");
        cs.ca = pki::Arquivo("ca.crt");
        // The server is built over *sim, with the server certificate, its key and the CA file it
        // uses to demand and verify client certificates.
        servidor = std::make_unique<ServidorSefaz>(*sim, cs);
        QString erro;
        // An ASSERT inside SetUp ends the test before its body runs when the server cannot start,
        // and the start error is shown.
        ASSERT_TRUE(servidor->Iniciar(&erro)) << erro.toStdString();
    }

    // Declared before servidor, so it is destroyed after the server built over it, because members
    // are destroyed in reverse order.
    std::unique_ptr<SimuladorSefaz> sim;
    std::unique_ptr<ServidorSefaz> servidor;
};

TEST_F(Servidor, ClientCertificateIsDemandedAndMustComeFromTheCA)
{
    auto com = Cliente(servidor->Porta());
    const auto ok = Postar(*com, TServicoSim::Status, ConsStatServ());
    ASSERT_TRUE(ok) << httplib::to_string(ok.error());
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->get_header_value("Content-Type"), kTipo);
    EXPECT_EQ(Retorno(QByteArray::fromStdString(ok->body)).Stat(), QStringLiteral("107"));

    // Both clients below must fail at the transport level: no HTTP status at all, not an error
    // answer.
    auto sem = Cliente(servidor->Porta(), "");
    EXPECT_FALSE(Postar(*sem, TServicoSim::Status, ConsStatServ())) << "a client without a certificate got through";
    auto outraCA = Cliente(servidor->Porta(), "outra");
    EXPECT_FALSE(Postar(*outraCA, TServicoSim::Status, ConsStatServ()))
        << "a certificate from an unknown CA got through";
}

TEST_F(Servidor, CnpjComesFromTheClientCertificate)
{
    // "EMPRESA SAN" has its CNPJ (99888777000100) only in the subject alternative name.
    auto san = Cliente(servidor->Porta(), "san");
    // The SAN certificate's CNPJ 99888777000100 differs from the note's emitter kCNPJ, so the note
    // is rejected with 213. Right after, the same number 2001 is authorised (100) with the
    // emitter's certificate, which shows that the rejection stored nothing.
    const auto r = Postar(*san, TServicoSim::Autorizacao, EnviNFe({Nota(2001)}, true));
    ASSERT_TRUE(r);
    EXPECT_EQ(Retorno(QByteArray::fromStdString(r->body)).CampoEm("protNFe", 0, "cStat"), QStringLiteral("213"));
    auto empresa = Cliente(servidor->Porta());
    const auto ok = Postar(*empresa, TServicoSim::Autorizacao, EnviNFe({Nota(2001)}, true));
    ASSERT_TRUE(ok);
    EXPECT_EQ(Retorno(QByteArray::fromStdString(ok->body)).CampoEm("protNFe", 0, "cStat"), QStringLiteral("100"));
}

TEST_F(Servidor, DroppedAnswerClosesTheConnectionAfterAuthorising)
{
    auto c = Cliente(servidor->Porta());
    // vezes=1 limits the drop to the next call. The control endpoint takes a plain-text body, not
    // SOAP.
    const auto ctl = c->Post("/controle", "descartar=1&vezes=1", "text/plain");
    ASSERT_TRUE(ctl);
    EXPECT_EQ(ctl->status, 200);
    const QByteArray nota = Nota(2010);
    // The authorisation runs, but the connection closes without an answer, so the result is false.
    EXPECT_FALSE(Postar(*c, TServicoSim::Autorizacao, EnviNFe({nota}, true))) << "an answer arrived";
    // A second client consults the key and gets 100: the note was authorised although its answer
    // was lost.
    auto novo = Cliente(servidor->Porta());
    const auto consulta = Postar(*novo, TServicoSim::ConsultaProtocolo, ConsSitNFe(Chave(nota)));
    ASSERT_TRUE(consulta);
    EXPECT_EQ(Retorno(QByteArray::fromStdString(consulta->body)).Stat(), QStringLiteral("100"));
}

TEST_F(Servidor, DelayOutlastsTheClientsTimeOut)
{
    auto c = Cliente(servidor->Porta());
    // A 1500 ms delay meets a 300 ms read time-out. The call must fail, and well before the delay
    // ends (under 1400 ms), so the client gave up rather than waited.
    ASSERT_TRUE(c->Post("/controle", "atraso=1500&vezes=1", "text/plain"));
    c->set_read_timeout(std::chrono::milliseconds(300));
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_FALSE(Postar(*c, TServicoSim::Status, ConsStatServ()));
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(1400));
    // Within the delay a patient client gets the answer.
    auto paciente = Cliente(servidor->Porta());
    // The 1500 ms fault was spent by the call above. This 400 ms delay is within the default 10 s
    // read limit, and the 380 ms lower bound leaves 20 ms of timer slack.
    ASSERT_TRUE(paciente->Post("/controle", "atraso=400&vezes=1", "text/plain"));
    const auto t0 = std::chrono::steady_clock::now();
    const auto r = Postar(*paciente, TServicoSim::Status, ConsStatServ());
    ASSERT_TRUE(r);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(380));
    EXPECT_EQ(Retorno(QByteArray::fromStdString(r->body)).Stat(), QStringLiteral("107"));
}

TEST_F(Servidor, HttpStatusMalformedAndControlErrors)
{
    auto c = Cliente(servidor->Porta());
    // Each fault here carries vezes=1, so it hits only the next service call.
    ASSERT_TRUE(c->Post("/controle", "http=503&vezes=1", "text/plain"));
    auto r = Postar(*c, TServicoSim::Status, ConsStatServ());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 503);
    ASSERT_TRUE(c->Post("/controle", "malformado=1&vezes=1", "text/plain"));
    r = Postar(*c, TServicoSim::Status, ConsStatServ());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    // A malformed answer still arrives as HTTP 200; only its body cannot be read as a ret*
    // element.
    EXPECT_FALSE(Retorno(QByteArray::fromStdString(r->body)).Valido());
    // 418 is not among the HTTP codes the control accepts (503 and 500 are), so the body is
    // refused with 400.
    const auto ruim = c->Post("/controle", "http=418", "text/plain");
    ASSERT_TRUE(ruim);
    EXPECT_EQ(ruim->status, 400);
    const auto leitura = c->Get("/controle");
    ASSERT_TRUE(leitura);
    // GET returns the faults in force. Both counted faults are spent and the refused body set
    // nothing, so every field reads 0.
    EXPECT_EQ(leitura->body, "atraso=0 descartar=0 http=0 malformado=0 status=0 foraprazo=0 vezes=0\n");
}

// --- the built program ------------------------------------------------------------------------------

class Programa
{
public:
    // The program gets the test PKI's server certificate, key and CA, then the test's own
    // arguments. start does not wait for the program, so callers learn the port through Porta().
    explicit Programa(QStringList extras)
    {
        QStringList args = {QStringLiteral("--certificado"), pki::Arquivo("server.crt"), QStringLiteral("--chave"),
                            pki::Arquivo("server.key"),      QStringLiteral("--ca"),     pki::Arquivo("ca.crt")};
        args += extras;
        m_proc.start(QStringLiteral(RAVENDO_BINARY_DIR "/bin/sefaz-sim"), args);
    }
    ~Programa()
    {
        // Kills a program that is still running when the test ends early, so no server outlives
        // its test.
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.kill();
            m_proc.waitForFinished(5000);
        }
    }
    // The port from the first line ("PORTA <n>"), or 0 when it does not come within 10 s.
    int Porta()
    {
        // Waits in 200 ms slices until a whole line can be read, 10 s have passed or the process
        // has exited.
        const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_proc.canReadLine() && std::chrono::steady_clock::now() < fim &&
               m_proc.state() != QProcess::NotRunning)
            m_proc.waitForReadyRead(200);
        const QByteArray linha = m_proc.readLine().trimmed();
        // mid(6) skips "PORTA " (six characters), so "PORTA 4443" gives 4443; any other first line
        // gives 0.
        return linha.startsWith("PORTA ") ? linha.mid(6).toInt() : 0;
    }
    // Sends SIGTERM and returns the exit code (-1 when it does not end within 10 s).
    int Terminar()
    {
        m_proc.terminate();
        if (!m_proc.waitForFinished(10000))
            return -1;
        // A crash is reported as -1, so it can never pass for a clean exit code of 0.
        return m_proc.exitStatus() == QProcess::NormalExit ? m_proc.exitCode() : -1;
    }
    QProcess &proc() { return m_proc; }

private:
    QProcess m_proc;
};

TEST(ProgramaSim, PrintsPortWritesTableAndKeepsStateAcrossRestart)
{
    QTemporaryDir pasta;
    const QString tabela = pasta.filePath(QStringLiteral("MotorNFeServicos.ini"));
    const QString estado = pasta.filePath(QStringLiteral("estado.json"));
    const QByteArray nota = Nota(3001);
    QString nProt;
    {
        // --servicos-saida names where the service table is written, and --estado names the state
        // file that is kept across the restart.
        Programa p({QStringLiteral("--servicos-saida"), tabela, QStringLiteral("--estado"), estado});
        const int porta = p.Porta();
        // On failure, the program's stderr shows why it printed no port.
        ASSERT_GT(porta, 0) << p.proc().readAllStandardError().constData();
        const QString ini = QString::fromUtf8(testsupport::readFile(tabela));
        EXPECT_TRUE(ini.contains(
            QStringLiteral("[NFe_SP_H]\nNfeStatusServico_4.00=https://127.0.0.1:%1/ws/NFeStatusServico4").arg(porta)));
        auto c = Cliente(porta);
        // Asynchronous batch: 103 with a receipt. The first poll answers 105 and the second
        // answers 104 with the protocol.
        const auto r = Postar(*c, TServicoSim::Autorizacao, EnviNFe({nota}, false));
        ASSERT_TRUE(r);
        const Retorno recebido(QByteArray::fromStdString(r->body));
        ASSERT_EQ(recebido.Stat(), QStringLiteral("103"));
        const QString nRec = recebido.Campo("nRec");
        EXPECT_EQ(
            Retorno(QByteArray::fromStdString(Postar(*c, TServicoSim::RetAutorizacao, ConsReciNFe(nRec))->body)).Stat(),
            QStringLiteral("105"));
        const Retorno processado(
            QByteArray::fromStdString(Postar(*c, TServicoSim::RetAutorizacao, ConsReciNFe(nRec))->body));
        EXPECT_EQ(processado.Stat(), QStringLiteral("104"));
        nProt = processado.CampoEm("protNFe", 0, "nProt");
        // The program must exit with 0 on SIGTERM; its stderr log then holds one line for the call
        // and one for the note.
        EXPECT_EQ(p.Terminar(), 0);
        const QByteArray log = p.proc().readAllStandardError();
        EXPECT_TRUE(log.contains("NFeAutorizacao4: cStat=103")) << log.constData();
        EXPECT_TRUE(log.contains(QStringLiteral("NF-e %1: cStat=100").arg(Chave(nota)).toUtf8())) << log.constData();
    }
    // The second run reads the same state file, gets no table option, and --status 0 forces no
    // status.
    Programa p({QStringLiteral("--estado"), estado, QStringLiteral("--status"), QStringLiteral("0")});
    const int porta = p.Porta();
    ASSERT_GT(porta, 0);
    auto c = Cliente(porta);
    // Consulting the note authorised in the first run gives 100 and the same nProt, so the note
    // and its protocol survived the restart.
    const auto r = Postar(*c, TServicoSim::ConsultaProtocolo, ConsSitNFe(Chave(nota)));
    ASSERT_TRUE(r);
    const Retorno consulta(QByteArray::fromStdString(r->body));
    EXPECT_EQ(consulta.Stat(), QStringLiteral("100"));
    EXPECT_EQ(consulta.CampoEm("protNFe", 0, "nProt"), nProt);
    EXPECT_EQ(p.Terminar(), 0);
}

TEST(ProgramaSim, FaultFlagsAndDenialRulesFromTheCommandLine)
{
    // --status 108 forces 108 on the answers, and --denegar maps the notes' recipient CNPJ to
    // cStat 301.
    Programa p({QStringLiteral("--status"), QStringLiteral("108"), QStringLiteral("--denegar"),
                QStringLiteral("44555666000181=301")});
    const int porta = p.Porta();
    ASSERT_GT(porta, 0);
    auto c = Cliente(porta);
    EXPECT_EQ(Retorno(QByteArray::fromStdString(Postar(*c, TServicoSim::Status, ConsStatServ())->body)).Stat(),
              QStringLiteral("108"));
    // status=0 lifts the forced status, so the authorisation reaches the denial rule.
    ASSERT_TRUE(c->Post("/controle", "status=0", "text/plain"));
    const auto r = Postar(*c, TServicoSim::Autorizacao, EnviNFe({Nota(3101)}, true));
    ASSERT_TRUE(r);
    EXPECT_EQ(Retorno(QByteArray::fromStdString(r->body)).CampoEm("protNFe", 0, "cStat"), QStringLiteral("301"));
}

TEST(ProgramaSim, BadArgumentsAndFilesEndWithAnError)
{
    QByteArray saida;
    // Without arguments the program exits with 2, the same code as for the refused --http value
    // below.
    EXPECT_EQ(testsupport::runProgram(QStringLiteral(RAVENDO_BINARY_DIR "/bin/sefaz-sim"), {}, &saida, 10000), 2);
    EXPECT_TRUE(saida.contains("obrigatórios"));
    // 404 is refused as an --http value, again with exit code 2.
    Programa http({QStringLiteral("--http"), QStringLiteral("404")});
    EXPECT_TRUE(http.proc().waitForFinished(10000));
    EXPECT_EQ(http.proc().exitCode(), 2);
    QProcess semArquivo;
    semArquivo.start(QStringLiteral(RAVENDO_BINARY_DIR "/bin/sefaz-sim"),
                     {QStringLiteral("--certificado"), QStringLiteral("/nao/existe.crt"), QStringLiteral("--chave"),
                      pki::Arquivo("server.key"), QStringLiteral("--ca"), pki::Arquivo("ca.crt")});
    // A missing certificate file gets past the argument checks but stops the TLS start: exit code
    // 1 and a message mentioning TLS.
    ASSERT_TRUE(semArquivo.waitForFinished(10000));
    EXPECT_EQ(semArquivo.exitCode(), 1);
    EXPECT_TRUE(semArquivo.readAllStandardError().contains("TLS"));
}

} // namespace
