#pragma once
// The simulator's HTTPS server on 127.0.0.1 (cpp-httplib over OpenSSL): TLS 1.2 or later with the
// given server certificate, a client certificate signed by the given CA demanded on every connection
// (a client without one is refused in the handshake), POST /ws/<service> answered by the simulator,
// and POST /controle (GET to read) to switch the fault modes. The faults that concern the wire are
// carried out here: the delay, and the answer dropped by closing the connection.

#include "tools/sefaz-sim/SimuladorSefaz.h"

#include <QString>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace httplib
{
class SSLServer;
}

namespace sefazsim
{

struct TConfigServidor {
    QString certificado; // PEM server certificate (its chain may follow)
    QString chave;       // PEM private key of the server certificate
    QString ca;          // PEM CA certificate(s) that client certificates must chain to
    int porta = 0;       // 0: a free port chosen by the system
};

class ServidorSefaz
{
public:
    ServidorSefaz(SimuladorSefaz &simulador, TConfigServidor config);
    ~ServidorSefaz();
    ServidorSefaz(const ServidorSefaz &) = delete;
    ServidorSefaz &operator=(const ServidorSefaz &) = delete;

    // Loads the certificates, binds 127.0.0.1 and starts serving on a thread of its own. Waits at
    // most 5 s for the server to run; false with erro otherwise.
    bool Iniciar(QString *erro);
    // Stops serving; calls waiting on a delay end at once. Safe to call twice.
    void Parar();

    int Porta() const { return m_porta; }
    // "https://127.0.0.1:PORT"
    QString UrlBase() const;
    // Writes the service table pointing at this server (whole-file write).
    bool GravarTabelaServicos(const QString &arquivo, QString *erro) const;

private:
    SimuladorSefaz &m_sim;
    TConfigServidor m_config;
    std::unique_ptr<httplib::SSLServer> m_svr;
    std::thread m_thread;
    std::atomic<bool> m_parando{false};
    std::atomic<bool> m_terminou{false};
    std::string m_erroTls;
    int m_porta = 0;
};

} // namespace sefazsim
