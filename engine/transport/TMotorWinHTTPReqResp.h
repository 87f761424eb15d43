#pragma once
// The request object over libcurl: TLS 1.2 at least, the client certificate, the server certificate
// verified (see TOpcoesTLS), proxy with credentials, one time-out for the whole exchange, and libcurl
// results mapped to the WinHTTP internal error codes the engine reports (12002 time-out, 12007 name not
// resolved, 12029 connection failed, 12045/12175 server certificate refused, ...).
//
// The object keeps its libcurl handle between exchanges, so that the exchanges of one engine (the send
// and its receipt queries, a status check) go over one TLS connection when the server keeps it open. A
// kept connection carries only requests marked Repetivel (queries; a send opens a new connection, which
// then stays for the queries), and only for the client certificate and key, trusted CA files,
// leniencies, TLS version and proxy it was made with (libcurl checks host, port and the rest); a failed
// exchange drops it.

#include "engine/transport/TMotorWinReqResp.h"

#include <atomic>
#include <memory>
#include <mutex>

class TMotorWinHTTPReqResp : public TMotorWinReqResp
{
public:
    TMotorWinHTTPReqResp();
    ~TMotorWinHTTPReqResp() override;

    QString className() const override { return QStringLiteral("TMotorWinHTTPReqResp"); }
    // Safe from any thread; the running exchange ends at once with "Conexão foi abortada" and this object
    // refuses further requests.
    void Abortar() override;

    // The WinHTTP code for a libcurl result (verificacao: the first certificate check that failed, an
    // OpenSSL X509_V_ERR_* value, 0 when none).
    static int CodigoInterno(int curlCode, int verificacao);

protected:
    void Trocar(QByteArray &resposta) override;
    void FecharHandles() override;

private:
    struct Conexao; // the kept libcurl handle and what its connections were made with
    std::unique_ptr<Conexao> FConexao;
    std::atomic<bool> FAbortado{false};
    std::mutex FTravaMulti;
    void *FMulti = nullptr; // CURLM* of the running exchange, for Abortar
};
