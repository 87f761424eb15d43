#include "tools/sefaz-sim/ServidorSefaz.h"

#include "engine/security/OpenSSLUtil.h"
#include "platform/GravacaoArquivo.h"

#include <httplib.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <csignal>
#include <sys/socket.h>

#include <chrono>

namespace sefazsim
{

namespace
{

std::string ErroOpenSSL(const char *passo)
{
    const unsigned long codigo = ERR_get_error();
    char texto[256] = {0};
    if (codigo)
        ERR_error_string_n(codigo, texto, sizeof texto);
    ERR_clear_error();
    return std::string(passo) + (codigo ? std::string(": ") + texto : std::string());
}

// CNPJ (or CPF) of the client certificate of the connection; empty when it has none.
QString CnpjCliente(const httplib::Request &req)
{
    if (!req.ssl)
        return {};
    X509 *cert = SSL_get1_peer_certificate(req.ssl);
    if (!cert)
        return {};
    const QString cnpj = ossl::LerDados(cert).CNPJ;
    X509_free(cert);
    return cnpj;
}

} // namespace

ServidorSefaz::ServidorSefaz(SimuladorSefaz &simulador, TConfigServidor config)
    : m_sim(simulador), m_config(std::move(config))
{
}

ServidorSefaz::~ServidorSefaz()
{
    Parar();
}

QString ServidorSefaz::UrlBase() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_porta);
}

bool ServidorSefaz::GravarTabelaServicos(const QString &arquivo, QString *erro) const
{
    return GravaArquivoInteiro(arquivo, TabelaServicos(UrlBase()), erro);
}

bool ServidorSefaz::Iniciar(QString *erro)
{
    // A peer that goes away while an answer is written must not end the process (the dropped-answer
    // fault closes connections on purpose).
    std::signal(SIGPIPE, SIG_IGN);

    const std::string crt = m_config.certificado.toStdString();
    const std::string key = m_config.chave.toStdString();
    const std::string ca = m_config.ca.toStdString();
    m_svr = std::make_unique<httplib::SSLServer>([&](SSL_CTX &ctx) {
        SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
        SSL_CTX_set_options(&ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
        if (SSL_CTX_use_certificate_chain_file(&ctx, crt.c_str()) != 1) {
            m_erroTls = ErroOpenSSL("certificado do servidor ilegível");
            return false;
        }
        if (SSL_CTX_use_PrivateKey_file(&ctx, key.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(&ctx) != 1) {
            m_erroTls = ErroOpenSSL("chave do servidor ilegível ou de outro certificado");
            return false;
        }
        if (SSL_CTX_load_verify_locations(&ctx, ca.c_str(), nullptr) != 1) {
            m_erroTls = ErroOpenSSL("CA dos clientes ilegível");
            return false;
        }
        if (STACK_OF(X509_NAME) *nomes = SSL_load_client_CA_file(ca.c_str()))
            SSL_CTX_set_client_CA_list(&ctx, nomes);
        // The client must present a certificate that chains to the CA; without one the handshake fails.
        SSL_CTX_set_verify(&ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
        return true;
    });
    if (!m_svr->is_valid()) {
        *erro = QStringLiteral("TLS: ") + QString::fromStdString(m_erroTls);
        return false;
    }
    m_svr->set_payload_max_length(8 * 1024 * 1024);
    // The answer's headers and body leave in two writes; with Nagle's algorithm the second waited for
    // the client's delayed acknowledgement of the first (about 40 ms on Linux), a wait no real server
    // adds to every answer.
    m_svr->set_tcp_nodelay(true);
    m_svr->set_read_timeout(std::chrono::seconds(30));
    m_svr->set_write_timeout(std::chrono::seconds(30));

    m_svr->Post(R"(/ws/[A-Za-z0-9]+)", [this](const httplib::Request &req, httplib::Response &res) {
        const TRespostaSim r =
            m_sim.Atender(QString::fromStdString(req.path), QByteArray::fromStdString(req.body), CnpjCliente(req));
        // The delay is spent in short steps so that stopping the server does not wait for it.
        const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(r.atrasoMs);
        while (!m_parando && std::chrono::steady_clock::now() < fim)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (r.descartar) {
            // Processed, but the client gets no answer: the connection is closed under the server.
            ::shutdown(SSL_get_fd(req.ssl), SHUT_RDWR);
            res.set_header("Connection", "close");
            return;
        }
        res.status = r.http;
        res.set_content(r.corpo.toStdString(), r.tipo.toStdString());
    });
    auto controle = [this](const httplib::Request &req, httplib::Response &res) {
        const TRespostaSim r = m_sim.Controlar(QByteArray::fromStdString(req.body));
        res.status = r.http;
        res.set_content(r.corpo.toStdString(), r.tipo.toStdString());
    };
    m_svr->Post("/controle", controle);
    m_svr->Get("/controle", controle);

    if (m_config.porta > 0) {
        if (!m_svr->bind_to_port("127.0.0.1", m_config.porta)) {
            *erro = QStringLiteral("não foi possível usar a porta %1 em 127.0.0.1").arg(m_config.porta);
            return false;
        }
        m_porta = m_config.porta;
    } else {
        m_porta = m_svr->bind_to_any_port("127.0.0.1");
        if (m_porta <= 0) {
            *erro = QStringLiteral("não foi possível abrir uma porta em 127.0.0.1");
            return false;
        }
    }
    m_thread = std::thread([this] {
        m_svr->listen_after_bind();
        m_terminou = true;
    });
    for (int i = 0; i < 500 && !m_svr->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!m_svr->is_running()) {
        *erro = QStringLiteral("o servidor não começou a atender em 5 s");
        Parar();
        return false;
    }
    return true;
}

void ServidorSefaz::Parar()
{
    m_parando = true;
    if (m_thread.joinable()) {
        // stop() acts only on a running server: repeat it until the serving thread has left, so a stop
        // that comes before the server ran does not leave the thread listening.
        for (int i = 0; i < 500 && !m_terminou; ++i) {
            m_svr->stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_thread.join();
    }
}

} // namespace sefazsim
