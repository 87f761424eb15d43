#pragma once
// HTTPS servers on 127.0.0.1 for the transport tests: a cpp-httplib SSLServer with the test PKI (client
// certificate required by default), and a small HTTP CONNECT proxy that checks its credentials.

#include <QString>

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A file of the test PKI: the shared one (fixture "pki": ca, server, outra, empresa.pfx, ...) or the
// transport's own faulty server certificates (fixture "transport_pki").
QString arquivoPKI(const QString &nome);

class ServidorTeste
{
public:
    // certificado: base name of the server's certificate and key in the PKI folder.
    explicit ServidorTeste(const QString &certificado = QStringLiteral("server"), bool exigeCliente = true);
    ~ServidorTeste();

    httplib::SSLServer &svr() { return *m_svr; }
    // Binds and starts; returns false when the server could not start within a few seconds.
    bool iniciar();
    int porta() const { return m_porta; }
    QString url(const QString &caminho) const;

    // A handler that calls esperar() blocks until liberar() (or the server's end).
    void esperar();
    void liberar();

private:
    std::unique_ptr<httplib::SSLServer> m_svr;
    std::thread m_thread;
    int m_porta = 0;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_liberado = false;
};

// An HTTP proxy on 127.0.0.1 that serves CONNECT only, requires Basic credentials (407 otherwise) and
// records the targets it tunnelled to.
class ProxyTeste
{
public:
    ProxyTeste(std::string usuario, std::string senha);
    ~ProxyTeste();
    bool iniciar();
    int porta() const { return m_porta; }
    std::vector<std::string> destinos();
    int recusas() const { return m_recusas; }

private:
    void atender(int cliente);
    std::string m_credencial; // base64 of user:password
    int m_socket = -1;
    int m_porta = 0;
    std::atomic<bool> m_parar{false};
    std::atomic<int> m_recusas{0};
    std::thread m_thread;
    std::vector<std::thread> m_tuneis;
    std::mutex m_mutex;
    std::vector<std::string> m_destinos;
};
