// The request object against HTTPS servers on 127.0.0.1: mutual TLS, the header set, server
// certificate checks and their leniencies, time-out, connection failures, redirects and proxies.

#include "ServidorTeste.h"

#include "engine/transport/TMotorWinHTTPReqResp.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace
{

// Reads the empresa PEM certificate and key into a TCertContext. If either file fails to open, the
// result is a default TCertContext. The local X509 and key objects are freed once De has returned.
TCertContext certificadoCliente()
{
    TCertContext c;
    QFile fc(arquivoPKI(QStringLiteral("empresa.crt")));
    QFile fk(arquivoPKI(QStringLiteral("empresa.key")));
    if (!fc.open(QIODevice::ReadOnly) || !fk.open(QIODevice::ReadOnly))
        return c;
    const QByteArray crt = fc.readAll();
    const QByteArray key = fk.readAll();
    BIO *b = BIO_new_mem_buf(crt.constData(), int(crt.size()));
    X509 *x = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
    BIO_free(b);
    b = BIO_new_mem_buf(key.constData(), int(key.size()));
    EVP_PKEY *k = PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr);
    BIO_free(b);
    c = TCertContext::De(x, k);
    X509_free(x);
    EVP_PKEY_free(k);
    return c;
}

// A request object that trusts the test CA and presents the test client certificate.
std::unique_ptr<TMotorWinHTTPReqResp> novaRequisicao(const QString &url)
{
    auto r = std::make_unique<TMotorWinHTTPReqResp>();
    // Trusts only the test CA. The test servers' certificates then pass or fail on their own
    // faults.
    r->OpcoesTLS.ArquivosCA = {arquivoPKI(QStringLiteral("ca.crt"))};
    r->CertContext = certificadoCliente();
    r->SSLType = TSSLType::LT_TLSv1_2;
    // In milliseconds: the time-out test sets 400 and expects about 350 ms or more.
    r->TimeOut = 5000;
    r->SetURL(url);
    return r;
}

// Returns the internal code of an EMotorWinReqResp and optionally copies its message. Returns 0
// when f throws nothing. Any other exception passes through.
int codigoDe(const std::function<void()> &f, QString *mensagem = nullptr)
{
    try {
        f();
    } catch (const EMotorWinReqResp &e) {
        if (mensagem)
            *mensagem = e.mensagem();
        return e.codigoInterno();
    }
    return 0;
}

} // namespace

TEST(TMotorWinHTTPReqResp, PostaEnvelopeComCertificadoClienteEOsCabecalhosDoMotor)
{
    ServidorTeste s;
    httplib::Request recebido;
    std::string cnCliente;
    s.svr().Post("/ws/NFeStatusServico4.asmx", [&](const httplib::Request &req, httplib::Response &res) {
        recebido = req;
        // SSL_get1_peer_certificate returns a new reference, which is freed once the common name
        // is read.
        if (X509 *c = SSL_get1_peer_certificate(req.ssl)) {
            char cn[256] = {};
            X509_NAME_get_text_by_NID(X509_get_subject_name(c), NID_commonName, cn, sizeof cn);
            cnCliente = cn;
            X509_free(c);
        }
        res.set_content("<retConsStatServ>ok</retConsStatServ>", "application/soap+xml; charset=utf-8");
    });
    ASSERT_TRUE(s.iniciar());

    auto r = novaRequisicao(s.url(QStringLiteral("/ws/NFeStatusServico4.asmx")));
    r->MimeType = QStringLiteral("application/soap+xml; charset=utf-8");
    r->SOAPAction = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF");
    r->HeaderReq << QStringLiteral("X-Extra: 1");
    QByteArray resposta;
    // The body has non-ASCII text, and the server's copy is compared byte for byte below.
    r->Execute(QByteArrayLiteral("<env>ação</env>"), resposta);

    EXPECT_EQ(r->HttpResultCode, 200);
    EXPECT_EQ(r->InternalErrorCode, 0);
    EXPECT_EQ(resposta, QByteArrayLiteral("<retConsStatServ>ok</retConsStatServ>"));
    // The first HeaderResp entry is the status line.
    EXPECT_TRUE(r->HeaderResp.first().startsWith(QLatin1String("HTTP/1.1 200")));
    EXPECT_EQ(cnCliente, "EMPRESA TESTE:11222333000181");
    EXPECT_EQ(recebido.method, "POST");
    EXPECT_EQ(recebido.body, "<env>ação</env>");
    EXPECT_EQ(recebido.get_header_value("Host"), "127.0.0.1:" + std::to_string(s.porta()));
    // The expected value is the MimeType followed by a second "; charset=utf-8".
    EXPECT_EQ(recebido.get_header_value("Content-Type"), "application/soap+xml; charset=utf-8; charset=utf-8");
    EXPECT_EQ(recebido.get_header_value("Accept-Charset"), "utf-8");
    // SOAPAction goes out wrapped in double quotes.
    EXPECT_EQ(recebido.get_header_value("SOAPAction"),
              "\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF\"");
    EXPECT_EQ(recebido.get_header_value("User-Agent"), "WinHTTP Motor/1.0");
    EXPECT_EQ(recebido.get_header_value("X-Extra"), "1");
    EXPECT_FALSE(recebido.has_header("Expect"));
    EXPECT_FALSE(recebido.has_header("Accept"));
    EXPECT_TRUE(r->HeaderReq.isEmpty()) << "extra headers are cleared after sending";
}

// Execute with no body sends a GET. An unset SOAPAction means no SOAPAction header at all.
TEST(TMotorWinHTTPReqResp, SemSoapActionNaoEnviaOCabecalho)
{
    ServidorTeste s;
    bool temSoapAction = true;
    std::string metodo;
    s.svr().Get("/x", [&](const httplib::Request &req, httplib::Response &res) {
        temSoapAction = req.has_header("SOAPAction");
        metodo = req.method;
        res.set_content("ok", "text/plain");
    });
    ASSERT_TRUE(s.iniciar());
    auto r = novaRequisicao(s.url(QStringLiteral("/x")));
    QByteArray resposta;
    r->Execute(resposta);
    EXPECT_EQ(metodo, "GET");
    EXPECT_FALSE(temSoapAction);
    EXPECT_EQ(resposta, QByteArrayLiteral("ok"));
}

TEST(TMotorWinHTTPReqResp, ServidorRecusaClienteSemCertificado)
{
    ServidorTeste s;
    bool atendido = false;
    s.svr().Post("/x", [&](const httplib::Request &, httplib::Response &res) {
        atendido = true;
        res.set_content("ok", "text/plain");
    });
    ASSERT_TRUE(s.iniciar());
    auto r = novaRequisicao(s.url(QStringLiteral("/x")));
    // An empty certificate context means no client certificate. The server requires one, so the
    // handshake fails before the handler runs.
    r->CertContext = TCertContext();
    QByteArray resposta;
    QString mensagem;
    const int codigo = codigoDe([&] { r->Execute(QByteArrayLiteral("<a/>"), resposta); }, &mensagem);
    EXPECT_FALSE(atendido);
    // Any one of these three codes is accepted.
    EXPECT_TRUE(codigo == 12157 || codigo == 12030 || codigo == 12031) << codigo;
    EXPECT_TRUE(mensagem.startsWith(QLatin1String("Falha"))) << mensagem.toStdString();
    EXPECT_EQ(r->InternalErrorCode, codigo);
}

// One fault of the server's certificate per row: refused with the row's code while the leniency is off,
// accepted (and reported once through the log hook) when it is on.
struct CasoCertificadoServidor {
    const char *nome;
    const char *certificado;
    // A pointer to the TOpcoesTLS flag. It is applied through .* so one test body covers every
    // leniency.
    bool TOpcoesTLS::*leniencia;
    int codigo;
};

class CertificadoServidor : public testing::TestWithParam<CasoCertificadoServidor>
{
};

TEST_P(CertificadoServidor, RecusadoSemLenienciaAceitoERegistradoComEla)
{
    const auto &caso = GetParam();
    ServidorTeste s(QString::fromLatin1(caso.certificado));
    s.svr().Post("/x", [](const httplib::Request &, httplib::Response &res) { res.set_content("ok", "text/plain"); });
    ASSERT_TRUE(s.iniciar());

    auto r = novaRequisicao(s.url(QStringLiteral("/x")));
    QByteArray resposta;
    QString mensagem;
    // Without the leniency, the message joins a fixed prefix with GetWinInetError's text for the
    // row's code.
    EXPECT_EQ(codigoDe([&] { r->Execute(QByteArrayLiteral("<a/>"), resposta); }, &mensagem), caso.codigo);
    EXPECT_EQ(mensagem,
              QStringLiteral("Falha Enviando a Requisição. ") + TMotorWinReqResp::GetWinInetError(caso.codigo));
    // No HTTP status is recorded when the exchange fails during TLS.
    EXPECT_EQ(r->HttpResultCode, 0);

    QStringList log;
    // A fresh request object, so nothing from the failed exchange of r carries over.
    auto r2 = novaRequisicao(s.url(QStringLiteral("/x")));
    r2->OpcoesTLS.*(caso.leniencia) = true;
    r2->OpcoesTLS.OnLog = [&](const QString &linha) { log << linha; };
    r2->Execute(QByteArrayLiteral("<a/>"), resposta);
    EXPECT_EQ(r2->HttpResultCode, 200);
    EXPECT_EQ(resposta, QByteArrayLiteral("ok"));
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.first().startsWith(QLatin1String("Certificado do servidor 127.0.0.1 aceito apesar de: ")))
        << log.first().toStdString();
}

// Each row pairs a server certificate base name with the leniency flag that should let it through
// and the code expected without it.
INSTANTIATE_TEST_SUITE_P(
    Leniencias, CertificadoServidor,
    testing::Values(CasoCertificadoServidor{"CADesconhecida", "outra", &TOpcoesTLS::IgnorarCADesconhecida, 12045},
                    CasoCertificadoServidor{"Expirado", "server-expirado", &TOpcoesTLS::IgnorarDataInvalida, 12175},
                    CasoCertificadoServidor{"NomeDiferente", "server-nome", &TOpcoesTLS::IgnorarNomeInvalido, 12175},
                    CasoCertificadoServidor{"UsoSoCliente", "server-uso", &TOpcoesTLS::IgnorarUsoInvalido, 12175}),
    [](const testing::TestParamInfo<CasoCertificadoServidor> &i) { return std::string(i.param.nome); });

// Uses the certificate of the CADesconhecida row. The three other leniencies are on, yet the same
// refusal code comes back, so each flag covers only its own fault.
TEST(TMotorWinHTTPReqResp, UmaLenienciaNaoCobreOutraFalha)
{
    ServidorTeste s(QStringLiteral("outra"));
    s.svr().Post("/x", [](const httplib::Request &, httplib::Response &res) { res.set_content("ok", "text/plain"); });
    ASSERT_TRUE(s.iniciar());
    auto r = novaRequisicao(s.url(QStringLiteral("/x")));
    r->OpcoesTLS.IgnorarDataInvalida = true;
    r->OpcoesTLS.IgnorarNomeInvalido = true;
    r->OpcoesTLS.IgnorarUsoInvalido = true;
    QByteArray resposta;
    EXPECT_EQ(codigoDe([&] { r->Execute(QByteArrayLiteral("<a/>"), resposta); }), 12045);
}

TEST(TMotorWinHTTPReqResp, ServidorQueNaoRespondeDaTimeOut12002)
{
    ServidorTeste s;
    s.svr().Post("/lento", [&](const httplib::Request &, httplib::Response &res) {
        // The handler blocks until liberar(), so the client never gets an answer and must give up
        // on its own time-out.
        s.esperar();
        res.set_content("tarde", "text/plain");
    });
    ASSERT_TRUE(s.iniciar());
    auto r = novaRequisicao(s.url(QStringLiteral("/lento")));
    r->TimeOut = 400;
    QByteArray resposta;
    QString mensagem;
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(codigoDe([&] { r->Execute(QByteArrayLiteral("<a/>"), resposta); }, &mensagem), 12002);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio).count();
    // Released after timing, so the blocked handler can finish and the server can stop promptly.
    s.liberar();
    EXPECT_EQ(mensagem, QStringLiteral("Falha ao Receber Resposta. Erro: 12002 - TimeOut de Requisição"));
    EXPECT_GE(ms, 350);
    // The bounds show the 400 ms time-out was applied rather than the 5000 ms default of
    // novaRequisicao.
    EXPECT_LT(ms, 3000);
}

TEST(TMotorWinHTTPReqResp, PortaFechadaDaConexaoFalhou12029)
{
    ServidorTeste s;
    ASSERT_TRUE(s.iniciar());
    // The URL is taken while the port is known, then the server is stopped, so connecting to it
    // fails.
    const QString url = s.url(QStringLiteral("/x"));
    s.svr().stop(); // the port is now closed
    auto r = novaRequisicao(url);
    QByteArray resposta;
    QString mensagem;
    EXPECT_EQ(codigoDe([&] { r->Execute(QByteArrayLiteral("<a/>"), resposta); }, &mensagem), 12029);
    EXPECT_EQ(mensagem, QStringLiteral("Falha Enviando a Requisição. Erro: 12029 - Conexão com o Servidor falhou"));
}

TEST(TMotorWinHTTPReqResp, AbortarDeOutraThreadEncerraATrocaNaHora)
{
    ServidorTeste s;
    s.svr().Post("/lento", [&](const httplib::Request &, httplib::Response &res) {
        s.esperar();
        res.set_content("tarde", "text/plain");
    });
    ASSERT_TRUE(s.iniciar());
    auto r = novaRequisicao(s.url(QStringLiteral("/lento")));
    r->TimeOut = 10000;
    // Aborts after 300 ms from another thread. TimeOut is 10 s, so an end within 2 s shows Abortar
    // cut the wait short.
    std::thread abortar([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        r->Abortar();
    });
    QByteArray resposta;
    QString mensagem;
    const auto inicio = std::chrono::steady_clock::now();
    codigoDe([&] { r->Execute(QByteArrayLiteral("<a/>"), resposta); }, &mensagem);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio).count();
    // Joined before r and the server go out of scope, since the thread uses r.
    abortar.join();
    s.liberar();
    EXPECT_EQ(mensagem, QStringLiteral("Conexão foi abortada"));
    EXPECT_LT(ms, 2000);
    // The object stays aborted: a later Execute on it is expected to fail with 12017.
    EXPECT_EQ(codigoDe([&] { r->Execute(QByteArrayLiteral("<a/>"), resposta); }, &mensagem), 12017);
}

// Redirect rules: which method and body reach the target, for each status.
struct CasoRedirecionamento {
    const char *nome;
    int status;
    const char *metodoFinal;
    bool corpoMantido;
};

class Redirecionamento : public testing::TestWithParam<CasoRedirecionamento>
{
};

TEST_P(Redirecionamento, MetodoECorpoNoDestino)
{
    const auto &caso = GetParam();
    ServidorTeste s;
    std::string metodo, corpo, tipo;
    s.svr().Post("/origem", [&](const httplib::Request &, httplib::Response &res) {
        res.status = caso.status;
        // The expected final URL is "/ws/destino", so the text from ";" on is not kept.
        res.set_header("Location", "/ws/destino; x=1");
    });
    auto destino = [&](const httplib::Request &req, httplib::Response &res) {
        metodo = req.method;
        corpo = req.body;
        tipo = req.get_header_value("Content-Type");
        res.set_content("chegou", "text/plain");
    };
    // The target answers both GET and POST, so whichever method the redirect uses reaches the same
    // handler.
    s.svr().Get("/ws/destino", destino);
    s.svr().Post("/ws/destino", destino);
    ASSERT_TRUE(s.iniciar());

    auto r = novaRequisicao(s.url(QStringLiteral("/origem")));
    r->MimeType = QStringLiteral("application/soap+xml; charset=utf-8");
    QByteArray resposta;
    r->Execute(QByteArrayLiteral("<env/>"), resposta);
    EXPECT_EQ(r->HttpResultCode, 200);
    EXPECT_EQ(r->Redirecionamentos(), 1);
    EXPECT_EQ(resposta, QByteArrayLiteral("chegou"));
    EXPECT_EQ(r->URL(), s.url(QStringLiteral("/ws/destino")));
    EXPECT_EQ(metodo, caso.metodoFinal);
    EXPECT_EQ(corpo, caso.corpoMantido ? "<env/>" : "");
    if (caso.corpoMantido) {
        EXPECT_EQ(tipo, "text/html; charset=utf-8") << "the MIME type becomes text/html after a redirect";
    }
}

// 301, 302 and 303 turn the POST into a bodiless GET. Only 307 keeps the method and the envelope.
INSTANTIATE_TEST_SUITE_P(Status, Redirecionamento,
                         testing::Values(CasoRedirecionamento{"Movido301", 301, "GET", false},
                                         CasoRedirecionamento{"Encontrado302", 302, "GET", false},
                                         CasoRedirecionamento{"VejaOutro303", 303, "GET", false},
                                         CasoRedirecionamento{"Temporario307", 307, "POST", true}),
                         [](const testing::TestParamInfo<CasoRedirecionamento> &i) {
                             return std::string(i.param.nome);
                         });

TEST(TMotorWinHTTPReqResp, SegueDezRedirecionamentosEDevolveODecimoPrimeiro)
{
    ServidorTeste s;
    int pedidos = 0;
    s.svr().Get(R"(/r/(\d+))", [&](const httplib::Request &req, httplib::Response &res) {
        ++pedidos;
        // n comes from the path and the limit from "ate". Example: on /r/3?ate=10 the handler
        // answers 302 with Location "4?ate=10", which resolves to /r/4?ate=10.
        const int n = std::stoi(req.matches[1]);
        if (n < std::stoi(req.get_param_value("ate"))) {
            res.status = 302;
            // relative location: appended after the last "/" of the current URL
            res.set_header("Location", std::to_string(n + 1) + "?ate=" + req.get_param_value("ate"));
        } else {
            res.set_content("fim", "text/plain");
        }
    });
    ASSERT_TRUE(s.iniciar());

    // /r/0 through /r/10 make 11 requests and 10 redirects; /r/10 answers "fim".
    auto r = novaRequisicao(s.url(QStringLiteral("/r/0?ate=10")));
    QByteArray resposta;
    r->Execute(resposta);
    EXPECT_EQ(r->HttpResultCode, 200);
    EXPECT_EQ(r->Redirecionamentos(), 10);
    EXPECT_EQ(resposta, QByteArrayLiteral("fim"));
    EXPECT_EQ(pedidos, 11);

    pedidos = 0;
    // With ate=11, /r/10 still answers 302. That eleventh redirect is returned as the result, with
    // status 302, and the count stays at 10.
    auto r2 = novaRequisicao(s.url(QStringLiteral("/r/0?ate=11")));
    r2->Execute(resposta);
    EXPECT_EQ(r2->HttpResultCode, 302);
    EXPECT_EQ(r2->Redirecionamentos(), 10);
    EXPECT_EQ(pedidos, 11) << "the 11th redirection is not followed";
}

TEST(TMotorWinHTTPReqResp, LocalizacaoAbsolutaSubstituiAURL)
{
    ServidorTeste a, b;
    b.svr().Get("/final", [](const httplib::Request &, httplib::Response &res) { res.set_content("b", "text/plain"); });
    // b starts first so its URL is known when a's handler is defined.
    ASSERT_TRUE(b.iniciar());
    const std::string destino = b.url(QStringLiteral("/final")).toStdString();
    a.svr().Get("/x", [&](const httplib::Request &, httplib::Response &res) {
        res.status = 301;
        res.set_header("Location", destino);
    });
    ASSERT_TRUE(a.iniciar());
    auto r = novaRequisicao(a.url(QStringLiteral("/x")));
    QByteArray resposta;
    r->Execute(resposta);
    EXPECT_EQ(resposta, QByteArrayLiteral("b"));
    EXPECT_EQ(r->URL().toStdString(), destino);
}

// A redirect that would take a request off HTTPS is refused before anything reaches the plain
// server: neither the envelope of a 307 nor the GET of a 302 goes out in clear.
TEST(TMotorWinHTTPReqResp, RedirecionamentoParaForaDoHttpsERecusado)
{
    httplib::Server claro;
    std::atomic<int> pedidosClaros{0};
    claro.Get(".*", [&](const httplib::Request &, httplib::Response &res) {
        ++pedidosClaros;
        res.set_content("claro", "text/plain");
    });
    claro.Post(".*", [&](const httplib::Request &, httplib::Response &res) {
        ++pedidosClaros;
        res.set_content("claro", "text/plain");
    });
    // Same start-up as ServidorTeste::iniciar, done by hand for a server without TLS.
    const int portaClaro = claro.bind_to_any_port("127.0.0.1");
    ASSERT_GT(portaClaro, 0);
    std::thread tClaro([&] { claro.listen_after_bind(); });
    for (int i = 0; i < 500 && !claro.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(claro.is_running());
    const std::string alvo = "http://127.0.0.1:" + std::to_string(portaClaro) + "/ws/alvo";

    ServidorTeste s;
    // The path number becomes the status: /307 answers 307 with a Location that points at the
    // plain server.
    s.svr().Post(R"(/(\d+))", [&](const httplib::Request &req, httplib::Response &res) {
        res.status = std::stoi(req.matches[1]);
        res.set_header("Location", alvo);
    });
    ASSERT_TRUE(s.iniciar());

    for (const int status : {301, 302, 303, 307}) {
        auto r = novaRequisicao(s.url(QStringLiteral("/%1").arg(status)));
        QByteArray resposta;
        QString mensagem;
        // The inner catch keeps the message and rethrows, so EXPECT_THROW still sees the
        // exception.
        EXPECT_THROW(
            {
                try {
                    r->Execute(QByteArrayLiteral("<env>segredo</env>"), resposta);
                } catch (const EMotorWinReqResp &e) {
                    mensagem = e.mensagem();
                    throw;
                }
            },
            EMotorWinReqResp)
            << status;
        EXPECT_TRUE(mensagem.startsWith(QStringLiteral("Redirecionamento recusado"))) << mensagem.toStdString();
        EXPECT_TRUE(mensagem.contains(QString::fromStdString(alvo))) << mensagem.toStdString();
        // The recorded status is the redirect's own, and no body is delivered.
        EXPECT_EQ(r->HttpResultCode, status);
        EXPECT_TRUE(resposta.isEmpty());
    }
    EXPECT_EQ(pedidosClaros.load(), 0) << "nothing may reach the plain HTTP server";

    // A plain request may still be redirected to plain HTTP (nothing to protect there).
    auto direto = std::make_unique<TMotorWinHTTPReqResp>();
    direto->TimeOut = 5000;
    direto->SetURL(QString::fromStdString(alvo));
    QByteArray resposta;
    direto->Execute(resposta);
    EXPECT_EQ(resposta, QByteArrayLiteral("claro"));
    // Stopping makes listen_after_bind return, so the join can finish.
    claro.stop();
    tClaro.join();
}

TEST(TMotorWinHTTPReqResp, ProxyConfiguradoComCredenciais)
{
    ServidorTeste s;
    s.svr().Post("/x",
                 [](const httplib::Request &, httplib::Response &res) { res.set_content("via proxy", "text/plain"); });
    ASSERT_TRUE(s.iniciar());
    ProxyTeste proxy("usuario", "s3nha");
    ASSERT_TRUE(proxy.iniciar());

    auto r = novaRequisicao(s.url(QStringLiteral("/x")));
    r->ProxyHost = QStringLiteral("127.0.0.1");
    r->ProxyPort = QString::number(proxy.porta());
    // The padded user name still passes the proxy's exact match on base64 of "usuario:s3nha", so
    // the spaces are dropped before use.
    r->ProxyUser = QStringLiteral(" usuario ");
    r->ProxyPass = QStringLiteral("s3nha");
    QByteArray resposta;
    r->Execute(QByteArrayLiteral("<a/>"), resposta);
    EXPECT_EQ(resposta, QByteArrayLiteral("via proxy"));
    ASSERT_EQ(proxy.destinos().size(), 1u);
    // The recorded target is the host:port from the CONNECT line.
    EXPECT_EQ(proxy.destinos()[0], "127.0.0.1:" + std::to_string(s.porta()));

    // Wrong password: the proxy refuses the tunnel and nothing reaches the server.
    auto r2 = novaRequisicao(s.url(QStringLiteral("/x")));
    r2->ProxyHost = QStringLiteral("127.0.0.1");
    r2->ProxyPort = QString::number(proxy.porta());
    r2->ProxyUser = QStringLiteral("usuario");
    r2->ProxyPass = QStringLiteral("errada");
    // The proxy answers 407, so Execute fails. destinos stays at one and recusas grows.
    EXPECT_NE(codigoDe([&] { r2->Execute(QByteArrayLiteral("<a/>"), resposta); }), 0);
    EXPECT_EQ(proxy.destinos().size(), 1u);
    EXPECT_GE(proxy.recusas(), 1);
}

TEST(TMotorWinHTTPReqResp, SemProxyConfiguradoUsaOProxyDoUsuario)
{
    ServidorTeste s;
    s.svr().Post("/x", [](const httplib::Request &, httplib::Response &res) { res.set_content("ok", "text/plain"); });
    ASSERT_TRUE(s.iniciar());
    ProxyTeste proxy("u", "p");
    ASSERT_TRUE(proxy.iniciar());
    const QByteArray antigoProxy = qgetenv("https_proxy");
    const QByteArray antigoNoProxy = qgetenv("no_proxy");
    // The credentials travel in the proxy URL. no_proxy and NO_PROXY are cleared so loopback is
    // not left out of proxying.
    qputenv("https_proxy", QStringLiteral("http://u:p@127.0.0.1:%1").arg(proxy.porta()).toUtf8());
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");

    auto r = novaRequisicao(s.url(QStringLiteral("/x")));
    QByteArray resposta;
    r->Execute(QByteArrayLiteral("<a/>"), resposta);

    // The environment is restored right after the exchange, before any expectation is checked.
    if (antigoProxy.isNull())
        qunsetenv("https_proxy");
    else
        qputenv("https_proxy", antigoProxy);
    if (!antigoNoProxy.isNull())
        qputenv("no_proxy", antigoNoProxy);
    EXPECT_EQ(resposta, QByteArrayLiteral("ok"));
    // One recorded tunnel shows the request went through the proxy taken from the environment.
    EXPECT_EQ(proxy.destinos().size(), 1u);
}

TEST(TMotorWinHTTPReqResp, TraceGravaUmaLinhaPorPasso)
{
    ServidorTeste s;
    s.svr().Post("/x", [](const httplib::Request &, httplib::Response &res) { res.set_content("ok", "text/plain"); });
    ASSERT_TRUE(s.iniciar());
    QTemporaryDir dir;
    auto r = novaRequisicao(s.url(QStringLiteral("/x")));
    r->LogFile = dir.filePath(QStringLiteral("trace.log"));
    QByteArray resposta;
    r->Execute(QByteArrayLiteral("<a/>"), resposta);
    QFile f(r->LogFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(texto.contains(QLatin1String(" - OpenSession, URL: ") + s.url(QStringLiteral("/x"))));
    EXPECT_TRUE(texto.contains(QLatin1String(" - OpenConnection, Port: ") + QString::number(s.porta())));
    EXPECT_TRUE(texto.contains(QLatin1String(" - OpenRequest, Method: POST")));
    EXPECT_TRUE(texto.contains(QLatin1String(" - Receive, HTTP: 200")));
    // Each line starts with hours, minutes, seconds and milliseconds, then " - ". The anchor
    // checks the first line.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d - ")).match(texto).hasMatch());
}

// One request object keeps its TLS connection for the next queries (other paths of the same server), as
// long as the certificate and TLS settings are those it was made with. A request that is not marked
// Repetivel (a send) always opens a new connection, so the server never gets it twice; that connection
// then serves the queries. A change of settings, a failed exchange or another object: a new connection,
// with the server checked again.
TEST(TMotorWinHTTPReqResp, ConexaoReaproveitadaSomenteParaConsultasComAsMesmasConfiguracoes)
{
    ServidorTeste s;
    std::mutex trava;
    std::vector<int> portasCliente; // the client port of each request: one per TCP connection
    const auto registra = [&](const httplib::Request &req, httplib::Response &res) {
        {
            std::lock_guard<std::mutex> t(trava);
            // Each TCP connection has its own client port, so distinct ports count the
            // connections.
            portasCliente.push_back(req.remote_port);
        }
        res.set_content("<ok/>", "application/soap+xml; charset=utf-8");
    };
    s.svr().Post("/ws/NFeStatusServico4.asmx", registra);
    s.svr().Post("/ws/NFeAutorizacao4.asmx", registra);
    s.svr().Post("/ws/NFeRetAutorizacao4.asmx", registra);
    s.svr().Post("/ws/falha", [&](const httplib::Request &req, httplib::Response &res) {
        registra(req, res);
        ::shutdown(SSL_get_fd(req.ssl), SHUT_RDWR); // taken, but never answered
    });
    ASSERT_TRUE(s.iniciar());
    const auto conexoes = [&] {
        std::lock_guard<std::mutex> t(trava);
        // Counts the distinct client ports, one per connection.
        return std::set<int>(portasCliente.begin(), portasCliente.end()).size();
    };
    const auto pedidos = [&] {
        std::lock_guard<std::mutex> t(trava);
        return portasCliente.size();
    };
    auto r = novaRequisicao(s.url(QStringLiteral("/ws/NFeStatusServico4.asmx")));
    QByteArray resposta;
    const auto executa = [&](const char *caminho, bool repetivel) {
        r->SetURL(s.url(QLatin1String(caminho)));
        r->Repetivel = repetivel;
        r->Execute(QByteArrayLiteral("<env/>"), resposta);
        EXPECT_EQ(r->HttpResultCode, 200) << caminho;
    };

    // The first query opens connection 1. The send that follows opens connection 2, and the three
    // queries after it reuse connection 2.
    executa("/ws/NFeStatusServico4.asmx", true);
    executa("/ws/NFeAutorizacao4.asmx", false);
    EXPECT_EQ(conexoes(), 2u) << "the send opens a connection of its own";
    executa("/ws/NFeRetAutorizacao4.asmx", true);
    executa("/ws/NFeRetAutorizacao4.asmx", true);
    executa("/ws/NFeStatusServico4.asmx", true);
    EXPECT_EQ(conexoes(), 2u) << "the queries go over the send's connection";

    // Another leniency setting: a new connection, kept for the next query.
    r->OpcoesTLS.IgnorarDataInvalida = true;
    // Changing a leniency opens connection 3, which the next query reuses.
    executa("/ws/NFeStatusServico4.asmx", true);
    EXPECT_EQ(conexoes(), 3u);
    executa("/ws/NFeRetAutorizacao4.asmx", true);
    EXPECT_EQ(conexoes(), 3u);

    // A send that the server takes and never answers reaches it once, and the failure drops the
    // connection.
    r->SetURL(s.url(QStringLiteral("/ws/falha")));
    r->Repetivel = false;
    const size_t antes = pedidos();
    EXPECT_NE(codigoDe([&] { r->Execute(QByteArrayLiteral("<env/>"), resposta); }), 0);
    EXPECT_EQ(pedidos(), antes + 1);
    // The unanswered send opens connection 4. Since the failure drops it, the following query
    // opens connection 5.
    EXPECT_EQ(conexoes(), 4u);
    executa("/ws/NFeStatusServico4.asmx", true);
    EXPECT_EQ(conexoes(), 5u);

    // Another request object has connections of its own.
    auto outra = novaRequisicao(s.url(QStringLiteral("/ws/NFeStatusServico4.asmx")));
    outra->Repetivel = true;
    outra->Execute(QByteArrayLiteral("<env/>"), resposta);
    // The other object does not share r's connections, so it opens connection 6.
    EXPECT_EQ(conexoes(), 6u);
}
