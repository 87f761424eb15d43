// Sending through the security facade with the libcurl back-end registered: the back-end's failure
// message, the 503 text the contingency offer looks for, and the worker-thread time-out.

#include "ServidorTeste.h"

#include "engine/security/TDFeSSL.h"
#include "engine/transport/TDFeHttpWinHttp.h"
#include "engine/transport/TransporteHttp.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{

// A facade set up as the engine sets it: WinCrypt preset, TLS 1.2, the test emitter's PFX.
std::unique_ptr<TDFeSSL> novaFachada(const QString &pfx = QStringLiteral("empresa.pfx"))
{
    // Registration runs on every call. The TLS default is set through a static call before the
    // facade is built, so the CA file applies to it.
    RegistrarTransporteHttp();
    TOpcoesTLS opcoes;
    opcoes.ArquivosCA = {arquivoPKI(QStringLiteral("ca.crt"))};
    TOpcoesTLS::DefinirPadrao(opcoes);
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SetSSLLib(TSSLLib::libWinCrypt);
    ssl->SSLType = TSSLType::LT_TLSv1_2;
    ssl->SetArquivoPFX(arquivoPKI(pfx));
    // The password file is trimmed so that a trailing newline is not taken as part of the
    // password.
    ssl->SetSenha(testsupport::readFile(arquivoPKI(QStringLiteral("senha.txt"))).trimmed());
    ssl->TimeOut = 5000;
    return ssl;
}

QString mensagemDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EMotorDFeException &e) {
        return e.mensagem();
    }
    return QStringLiteral("(nenhuma exceção)");
}

// Uses the steady clock, so changes to the wall clock cannot distort the measured times.
long long msDesde(std::chrono::steady_clock::time_point inicio)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio).count();
}

} // namespace

TEST(EnvioFacade, PostaOEnvelopeComOCertificadoDaFachada)
{
    ServidorTeste s;
    std::string tipo, cn;
    // The handler captures the Content-Type header and the common name of the client certificate.
    // SSL_get1_peer_certificate returns a new reference that X509_free must release.
    s.svr().Post("/ws", [&](const httplib::Request &req, httplib::Response &res) {
        tipo = req.get_header_value("Content-Type");
        if (X509 *c = SSL_get1_peer_certificate(req.ssl)) {
            char texto[256] = {};
            X509_NAME_get_text_by_NID(X509_get_subject_name(c), NID_commonName, texto, sizeof texto);
            cn = texto;
            X509_free(c);
        }
        res.set_content("<nfeResultMsg>ok</nfeResultMsg>", "application/soap+xml");
    });
    ASSERT_TRUE(s.iniciar());
    auto ssl = novaFachada();
    // With the WinCrypt preset, the facade's HTTP class is the registered TDFeHttpWinHttp
    // back-end.
    ASSERT_NE(dynamic_cast<TDFeHttpWinHttp *>(ssl->SSLHttpClass()), nullptr);

    const QByteArray resposta =
        ssl->Enviar(QByteArrayLiteral("<soap12:Envelope/>"), s.url(QStringLiteral("/ws")), QStringLiteral("urn:a"));
    EXPECT_EQ(resposta, QByteArrayLiteral("<nfeResultMsg>ok</nfeResultMsg>"));
    EXPECT_EQ(ssl->HTTPResultCode(), 200);
    EXPECT_EQ(ssl->InternalErrorCode(), 0);
    // The header is pinned exactly as the server receives it, including the repeated charset.
    EXPECT_EQ(tipo, "application/soap+xml; charset=utf-8; charset=utf-8");
    // The common name comes from the test emitter's PFX, so this shows the facade's certificate
    // was presented.
    EXPECT_EQ(cn, "EMPRESA TESTE:11222333000181");
}

TEST(EnvioFacade, PfxLegadoRC2TambemAutenticaOCliente)
{
    ServidorTeste s;
    s.svr().Post("/ws", [](const httplib::Request &, httplib::Response &res) { res.set_content("ok", "text/plain"); });
    ASSERT_TRUE(s.iniciar());
    // The legacy PFX must load and let the exchange succeed just like the modern one.
    auto ssl = novaFachada(QStringLiteral("empresa-legacy.pfx"));
    EXPECT_EQ(ssl->Enviar(QByteArrayLiteral("<e/>"), s.url(QStringLiteral("/ws")), QString()), QByteArrayLiteral("ok"));
}

TEST(EnvioFacade, SemUseCertificateHTTPNaoApresentaCertificado)
{
    ServidorTeste s(QStringLiteral("server"), /*exigeCliente=*/false);
    // apresentou starts true, so the test also fails if the handler never runs. X509_free accepts
    // a null pointer.
    bool apresentou = true;
    s.svr().Get("/pfx", [&](const httplib::Request &req, httplib::Response &res) {
        X509 *c = SSL_get1_peer_certificate(req.ssl);
        apresentou = c != nullptr;
        X509_free(c);
        res.set_content("dados", "application/octet-stream");
    });
    ASSERT_TRUE(s.iniciar());
    auto ssl = novaFachada();
    ssl->CarregarCertificado();
    ssl->UseCertificateHTTP = false;
    EXPECT_EQ(ssl->HTTPGet(s.url(QStringLiteral("/pfx"))), QByteArrayLiteral("dados"));
    EXPECT_FALSE(apresentou);
}

// The back-end's message for each kind of failure: internal code, HTTP code, URL, description.
struct CasoFalha {
    const char *nome;
    // For status 0 the handler blocks in esperar until the client has given up, so the client sees
    // a time-out instead of an HTTP answer.
    int status; // 0: the handler never answers in time
    const char *descricao;
};

class FalhaDoEnvio : public testing::TestWithParam<CasoFalha>
{
};

TEST_P(FalhaDoEnvio, MensagemComCodigosEDescricao)
{
    const auto &caso = GetParam();
    ServidorTeste s;
    s.svr().Post("/ws", [&](const httplib::Request &, httplib::Response &res) {
        if (caso.status == 0) {
            s.esperar();
            return;
        }
        res.status = caso.status;
        res.set_content("<soap:Fault>falhou</soap:Fault>", "application/soap+xml");
    });
    ASSERT_TRUE(s.iniciar());
    auto ssl = novaFachada();
    // A short time-out keeps the blocked case quick.
    ssl->TimeOut = 500;
    const QString url = s.url(QStringLiteral("/ws"));
    const QString mensagem = mensagemDe([&] { ssl->Enviar(QByteArrayLiteral("<e/>"), url, QString()); });
    // The blocked handler is released only after the client has failed, so the server can stop.
    s.liberar();
    // A time-out reports internal code 12002 and HTTP 0. HTTP failures report internal code 0 and
    // their status.
    const int interno = caso.status == 0 ? 12002 : 0;
    EXPECT_EQ(mensagem, QStringLiteral("Erro Interno: %1\r\nErro HTTP: %2\r\nURL: %3\r\n%4")
                            .arg(interno)
                            .arg(caso.status)
                            .arg(url, QString::fromUtf8(caso.descricao)));
    EXPECT_EQ(ssl->HTTPResultCode(), caso.status);
    EXPECT_EQ(ssl->InternalErrorCode(), interno);
}

// Only 503 gets a description text, and it is the text the contingency offer looks for. The 500
// and 404 cases end the message right after the URL line.
INSTANTIATE_TEST_SUITE_P(Casos, FalhaDoEnvio,
                         testing::Values(CasoFalha{"ErroInterno500", 500, ""},
                                         CasoFalha{"Indisponivel503", 503, "Service Unavailable (503)"},
                                         CasoFalha{"NaoEncontrado404", 404, ""},
                                         CasoFalha{"TimeOut", 0, "Erro: 12002 - TimeOut de Requisição"}),
                         [](const testing::TestParamInfo<CasoFalha> &i) { return std::string(i.param.nome); });

TEST(EnvioFacade, Status201E202SaoSucesso)
{
    ServidorTeste s;
    // The handler answers with the status given in the query parameter s.
    s.svr().Post("/ws", [](const httplib::Request &req, httplib::Response &res) {
        res.status = std::stoi(req.get_param_value("s"));
        res.set_content("r", "text/plain");
    });
    ASSERT_TRUE(s.iniciar());
    auto ssl = novaFachada();
    // Both 201 and 202 count as success and return the body.
    for (int status : {201, 202})
        EXPECT_EQ(ssl->Enviar(QByteArrayLiteral("<e/>"), s.url(QStringLiteral("/ws?s=%1").arg(status)), QString()),
                  QByteArrayLiteral("r"));
}

TEST(EnvioFacade, PorThreadDevolveARespostaDoServidor)
{
    ServidorTeste s;
    s.svr().Post("/ws",
                 [](const httplib::Request &, httplib::Response &res) { res.set_content("via thread", "text/plain"); });
    ASSERT_TRUE(s.iniciar());
    auto ssl = novaFachada();
    ssl->TimeOutPorThread = true;
    EXPECT_EQ(ssl->Enviar(QByteArrayLiteral("<e/>"), s.url(QStringLiteral("/ws")), QString()),
              QByteArrayLiteral("via thread"));
    EXPECT_EQ(ssl->HTTPResultCode(), 200);

    // No handler exists for /nada, so the server answers 404. In threaded mode the back-end's
    // message is wrapped after "Erro na thread de envio: ".
    const QString erro =
        mensagemDe([&] { ssl->Enviar(QByteArrayLiteral("<e/>"), s.url(QStringLiteral("/nada")), QString()); });
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Erro na thread de envio: Erro Interno: 0\r\nErro HTTP: 404\r\n")))
        << erro.toStdString();
}

namespace
{

// A back-end whose exchange blocks until it is aborted; counts the live instances.
struct Vivos {
    // The mutex guards both counters. The condition variable is signalled each time an instance is
    // destroyed.
    std::mutex m;
    std::condition_variable cv;
    int instancias = 0;
    int abortos = 0;
};

// A back-end whose Execute blocks until Abortar is called, or for 10 seconds, and then always
// fails with 12017. NovaInstancia hands the worker a new instance that shares the same counters.
class BackEndParado : public TDFeSSLHttpClass
{
public:
    BackEndParado(TDFeSSL *dono, std::shared_ptr<Vivos> v) : TDFeSSLHttpClass(dono), m_vivos(std::move(v))
    {
        std::lock_guard<std::mutex> t(m_vivos->m);
        ++m_vivos->instancias;
    }
    ~BackEndParado() override
    {
        std::lock_guard<std::mutex> t(m_vivos->m);
        --m_vivos->instancias;
        m_vivos->cv.notify_all();
    }
    void Execute() override
    {
        std::unique_lock<std::mutex> t(m_trava);
        m_cv.wait_for(t, std::chrono::seconds(10), [this] { return m_abortado; });
        InternalErrorCode = 12017;
        throw EMotorWinReqResp(QStringLiteral("Conexão foi abortada"), 12017);
    }
    // The flag is set under the lock and the waiter is woken afterwards, so the wait predicate
    // cannot miss the abort.
    void Abortar() override
    {
        {
            std::lock_guard<std::mutex> t(m_trava);
            m_abortado = true;
        }
        m_cv.notify_all();
        std::lock_guard<std::mutex> t(m_vivos->m);
        ++m_vivos->abortos;
    }
    std::unique_ptr<TDFeSSLHttpClass> NovaInstancia() const override
    {
        return std::make_unique<BackEndParado>(FpDFeSSL, m_vivos);
    }

private:
    std::shared_ptr<Vivos> m_vivos;
    std::mutex m_trava;
    std::condition_variable m_cv;
    bool m_abortado = false;
};

} // namespace

// The original back-end ends with 12002, the time-out code, and not the worker's 12017. The
// elapsed time must lie between just under the 300 ms deadline and well before Execute's 10-second
// wait.
TEST(EnvioPorThread, PrazoVencidoAbortaOTrabalhadorEFalhaComTimeOut)
{
    TDFeSSL dono;
    auto vivos = std::make_shared<Vivos>();
    BackEndParado backEnd(&dono, vivos);
    auto trava = std::make_shared<std::mutex>();

    const auto inicio = std::chrono::steady_clock::now();
    const QString mensagem = mensagemDe([&] {
        EnviarPorFacade(backEnd, trava, true, 300, QByteArrayLiteral("<e/>"), QStringLiteral("https://h/ws"), QString(),
                        QString());
    });
    const auto ms = msDesde(inicio);
    EXPECT_EQ(mensagem, QStringLiteral("Timeout - Não foi possível obter a resposta do servidor"));
    EXPECT_GE(ms, 290);
    EXPECT_LT(ms, 1500);
    EXPECT_EQ(backEnd.InternalErrorCode, 12002);

    // The abandoned worker was told to abort, ends on its own and frees its back-end.
    std::unique_lock<std::mutex> t(vivos->m);
    // Only the stack back-end should remain, which means the worker's own instance was destroyed
    // after the abort.
    EXPECT_TRUE(vivos->cv.wait_for(t, std::chrono::seconds(5), [&] { return vivos->instancias == 1; }));
    EXPECT_EQ(vivos->abortos, 1);
}

TEST(EnvioPorThread, ParametrosInvalidos)
{
    TDFeSSL dono;
    auto vivos = std::make_shared<Vivos>();
    auto trava = std::make_shared<std::mutex>();
    // Three invalid inputs are tried: a back-end without an owner, an empty envelope, and an empty
    // URL. All three give the same text.
    BackEndParado semDono(nullptr, vivos);
    BackEndParado comDono(&dono, vivos);
    const QString texto = QStringLiteral("TDFeSendThread, parâmetros inválidos");
    EXPECT_EQ(mensagemDe([&] {
                  EnviarPorFacade(semDono, trava, true, 300, QByteArrayLiteral("<e/>"), QStringLiteral("https://h"),
                                  QString(), QString());
              }),
              texto);
    EXPECT_EQ(mensagemDe([&] {
                  EnviarPorFacade(comDono, trava, true, 300, QByteArray(), QStringLiteral("https://h"), QString(),
                                  QString());
              }),
              texto);
    EXPECT_EQ(mensagemDe([&] {
                  EnviarPorFacade(comDono, trava, true, 300, QByteArrayLiteral("<e/>"), QString(), QString(),
                                  QString());
              }),
              texto);
    EXPECT_EQ(vivos->abortos, 0) << "no worker was started";
}

TEST(EnvioPorThread, EnvioQueEsperaATravaRespeitaOPrazo)
{
    // Another send holds the facade's lock: the threaded send still gives up at its deadline.
    TDFeSSL dono;
    auto vivos = std::make_shared<Vivos>();
    BackEndParado backEnd(&dono, vivos);
    auto trava = std::make_shared<std::mutex>();
    // The test holds the facade's lock, so the worker cannot start its exchange before the
    // deadline.
    std::unique_lock<std::mutex> ocupada(*trava);
    const auto inicio = std::chrono::steady_clock::now();
    const QString mensagem = mensagemDe([&] {
        EnviarPorFacade(backEnd, trava, true, 200, QByteArrayLiteral("<e/>"), QStringLiteral("https://h/ws"), QString(),
                        QString());
    });
    EXPECT_LT(msDesde(inicio), 1500);
    EXPECT_EQ(mensagem, QStringLiteral("Timeout - Não foi possível obter a resposta do servidor"));
    // The lock must be released before waiting for the worker. Otherwise the worker would never
    // get it and never end.
    ocupada.unlock();
    std::unique_lock<std::mutex> t(vivos->m);
    EXPECT_TRUE(vivos->cv.wait_for(t, std::chrono::seconds(5), [&] { return vivos->instancias == 1; }))
        << "the abandoned worker skips the exchange once it gets the lock";
}
