/*
 * Runs loopback test servers. ServidorTeste wraps a cpp-httplib SSLServer whose certificate, key
 * and CA files are found through arquivoPKI. The caller builds it, registers handlers through
 * svr(), then calls iniciar(), which binds a free port and runs the listen loop on its own thread.
 * esperar and liberar share a mutex-guarded flag so a handler can block until the test releases
 * it. ProxyTeste accepts connections on a polling thread and hands each one to atender on a thread
 * of its own; atender checks the Basic credentials, records the target and relays bytes both ways.
 */
#include "ServidorTeste.h"

#include <QByteArray>
#include <QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

// The pki-transport folder wins over the pki folder when both hold the name. The pki path is
// returned even if no such file exists there either.
QString arquivoPKI(const QString &nome)
{
    const QString extra = QStringLiteral(RAVENDO_BINARY_DIR "/pki-transport/") + nome;
    if (QFileInfo::exists(extra))
        return extra;
    return QStringLiteral(RAVENDO_BINARY_DIR "/pki/") + nome;
}

ServidorTeste::ServidorTeste(const QString &certificado, bool exigeCliente)
{
    // The UTF-8 copies live until the constructor ends, so their constData() pointers stay valid
    // for the SSLServer constructor call.
    const QByteArray crt = arquivoPKI(certificado + QStringLiteral(".crt")).toUtf8();
    const QByteArray key = arquivoPKI(certificado + QStringLiteral(".key")).toUtf8();
    const QByteArray ca = arquivoPKI(QStringLiteral("ca.crt")).toUtf8();
    // With no CA path, the server does not ask for a client certificate.
    m_svr =
        std::make_unique<httplib::SSLServer>(crt.constData(), key.constData(), exigeCliente ? ca.constData() : nullptr);
}

ServidorTeste::~ServidorTeste()
{
    // Releasing first wakes any handler blocked in esperar(). Otherwise stop() and the join below
    // could wait the full 20 seconds.
    liberar();
    m_svr->stop();
    if (m_thread.joinable())
        m_thread.join();
}

bool ServidorTeste::iniciar()
{
    if (!m_svr->is_valid())
        return false;
    // Binds to loopback only, on a port the system picks. A non-positive result means the bind
    // failed.
    m_porta = m_svr->bind_to_any_port("127.0.0.1");
    if (m_porta <= 0)
        return false;
    // The thread captures this, so the destructor must stop the server and join before members go
    // away.
    m_thread = std::thread([this] { m_svr->listen_after_bind(); });
    // Checks up to 500 times, 10 ms apart: about five seconds in all.
    for (int i = 0; i < 500 && !m_svr->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return m_svr->is_running();
}

QString ServidorTeste::url(const QString &caminho) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(m_porta).arg(caminho);
}

void ServidorTeste::esperar()
{
    std::unique_lock<std::mutex> trava(m_mutex);
    // The predicate makes a liberar() that came earlier return at once. m_liberado is never reset,
    // so every later esperar() also returns at once. The wait gives up after 20 seconds even
    // without a release.
    m_cv.wait_for(trava, std::chrono::seconds(20), [this] { return m_liberado; });
}

void ServidorTeste::liberar()
{
    std::lock_guard<std::mutex> trava(m_mutex);
    m_liberado = true;
    m_cv.notify_all();
}

ProxyTeste::ProxyTeste(std::string usuario, std::string senha)
{
    // Example: "u" and "p" give the base64 of "u:p". atender looks for that exact text after
    // "Basic ".
    m_credencial = QByteArray::fromStdString(usuario + ":" + senha).toBase64().toStdString();
}

ProxyTeste::~ProxyTeste()
{
    // The flag is set before the shutdown so the accept loop and every tunnel see it within their
    // 100 ms poll.
    m_parar = true;
    if (m_socket >= 0)
        ::shutdown(m_socket, SHUT_RDWR);
    if (m_thread.joinable())
        m_thread.join();
    // Tunnels are joined only after the accept thread has ended, since that thread is the one that
    // appends to m_tuneis.
    for (auto &t : m_tuneis)
        t.join();
    if (m_socket >= 0)
        ::close(m_socket);
}

bool ProxyTeste::iniciar()
{
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_socket < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose. getsockname below reads the chosen port back.
    a.sin_port = 0;
    if (::bind(m_socket, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_socket, 8) != 0)
        return false;
    socklen_t n = sizeof a;
    ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&a), &n);
    m_porta = ntohs(a.sin_port);
    m_thread = std::thread([this] {
        while (!m_parar) {
            pollfd p{m_socket, POLLIN, 0};
            // The 100 ms timeout lets the loop re-check m_parar even when no client connects.
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const int cliente = ::accept(m_socket, nullptr, nullptr);
            if (cliente < 0)
                continue;
            m_tuneis.emplace_back([this, cliente] { atender(cliente); });
        }
    });
    return true;
}

std::vector<std::string> ProxyTeste::destinos()
{
    std::lock_guard<std::mutex> trava(m_mutex);
    return m_destinos;
}

void ProxyTeste::atender(int cliente)
{
    std::string pedido;
    char buf[4096];
    // Reads until the blank line that ends the headers. It stops early after 5 s of silence, on
    // close or on error, and the checks below then see a partial request.
    while (pedido.find("\r\n\r\n") == std::string::npos) {
        pollfd p{cliente, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            break;
        const ssize_t n = ::recv(cliente, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        pedido.append(buf, size_t(n));
    }
    auto responder = [cliente](const std::string &texto) {
        (void)!::send(cliente, texto.data(), texto.size(), MSG_NOSIGNAL);
    };
    if (pedido.rfind("CONNECT ", 0) != 0) {
        responder("HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        ::close(cliente);
        return;
    }
    const std::string destino = pedido.substr(8, pedido.find(' ', 8) - 8);
    // This is an exact substring match: the header name's case, the single space and the trailing
    // CRLF must all match.
    if (pedido.find("Proxy-Authorization: Basic " + m_credencial + "\r\n") == std::string::npos) {
        ++m_recusas;
        responder("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"teste\"\r\n"
                  "Content-Length: 0\r\nConnection: close\r\n\r\n");
        ::close(cliente);
        return;
    }
    {
        // Only tunnels with accepted credentials are recorded, so refused attempts never show up
        // in destinos().
        std::lock_guard<std::mutex> trava(m_mutex);
        m_destinos.push_back(destino);
    }
    const auto doisPontos = destino.rfind(':');
    const int portaDestino = std::stoi(destino.substr(doisPontos + 1));
    const int servidor = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(portaDestino));
    if (::connect(servidor, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        responder("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        ::close(servidor);
        ::close(cliente);
        return;
    }
    responder("HTTP/1.1 200 Connection established\r\n\r\n");
    pollfd p[2] = {{cliente, POLLIN, 0}, {servidor, POLLIN, 0}};
    while (!m_parar) {
        // On a timeout the loop only re-checks m_parar. A poll error ends the tunnel.
        if (::poll(p, 2, 100) < 0)
            break;
        bool fim = false;
        for (int i = 0; i < 2 && !fim; ++i) {
            // A hang-up or error leads to a recv that returns 0 or -1, which ends the tunnel
            // below.
            if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::recv(p[i].fd, buf, sizeof buf, 0);
            // Zero or failed reads and short sends all end both directions.
            if (n <= 0 || ::send(p[1 - i].fd, buf, size_t(n), MSG_NOSIGNAL) != n)
                fim = true;
        }
        if (fim)
            break;
    }
    ::close(servidor);
    ::close(cliente);
}
