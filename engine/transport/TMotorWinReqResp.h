#pragma once
// One HTTP(S) request and its response, with the redirect rules, error texts and internal error codes
// of the WinHTTP request object the engine was designed around. TMotorWinHTTPReqResp does the exchange
// itself (libcurl); this class holds the request, follows redirects and describes errors.

#include "engine/model/EMotorDFeException.h"
#include "engine/security/SSLTipos.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The client certificate presented to the server, with its private key and the intermediate certificates
// sent with it. Holds its own references.
struct TCertContext {
    // What the key depends on, kept alive as long as the key (a token's module: the key is on a token).
    // Declared first so that it goes last.
    std::shared_ptr<const void> Dono;
    std::shared_ptr<X509> Certificado;
    std::shared_ptr<EVP_PKEY> Chave;
    std::vector<std::shared_ptr<X509>> Cadeia;

    // Takes new references to cert, key and the chain's certificates (any may be null), and the key's owner.
    static TCertContext De(X509 *cert, EVP_PKEY *chave, STACK_OF(X509) *cadeia = nullptr,
                           std::shared_ptr<const void> dono = nullptr);
    bool Vazio() const { return !Certificado; }
};

// How the server's certificate is checked. The chain, host name and dates are verified against the
// system CAs, the roots the program carries (resources cas/) and ArquivosCA; each leniency, off by
// default, lets one kind of fault through and is reported through OnLog every time it is used.
struct TOpcoesTLS {
    QStringList ArquivosCA;             // extra PEM files of trusted CAs
    bool IgnorarCADesconhecida = false; // chain does not end in a trusted root
    bool IgnorarUsoInvalido = false;    // certificate not meant for a TLS server
    bool IgnorarNomeInvalido = false;   // name does not match the host
    bool IgnorarDataInvalida = false;   // expired or not yet valid
    std::function<void(const QString &)> OnLog;

    // The process-wide options that new back-ends start from (set by the program and by motornfe --ca).
    static TOpcoesTLS Padrao();
    static void DefinirPadrao(const TOpcoesTLS &opcoes);
};

class TMotorWinReqResp
{
public:
    TMotorWinReqResp();
    virtual ~TMotorWinReqResp();
    TMotorWinReqResp(const TMotorWinReqResp &) = delete;
    TMotorWinReqResp &operator=(const TMotorWinReqResp &) = delete;

    virtual QString className() const { return QStringLiteral("TMotorWinReqResp"); }

    // Extra request headers ("Name: value"); cleared after each send. Response headers of the last exchange.
    QStringList HeaderReq;
    QStringList HeaderResp;
    // Request body.
    QByteArray Data;
    QString Charsets = QStringLiteral("utf-8");
    QString SOAPAction;
    // The request may reach the server twice without harm (a query). Only then does it go over a
    // connection kept from an earlier exchange: libcurl sends a request again on a new connection when
    // the kept one turns out dead before any answer, and the server may have taken the first one. Any
    // other request opens a new connection, which stays for the next exchanges.
    bool Repetivel = false;
    QString MimeType = QStringLiteral("text/html");
    QString ProxyHost;
    QString ProxyPort;
    QString ProxyUser;
    QString ProxyPass;
    TCertContext CertContext;
    TSSLType SSLType = TSSLType::LT_all;
    int TimeOut = 10000; // milliseconds; 0 or less: no time-out
    TOpcoesTLS OpcoesTLS = TOpcoesTLS::Padrao();
    // Trace file: one line per step when set. Never set by the engine.
    QString LogFile;

    int HttpResultCode = 0;
    int InternalErrorCode = 0;

    const QString &URL() const { return FURL; }
    // Sets the URL and splits it into protocol, host, port and path-with-query.
    void SetURL(const QString &valor);
    const QString &Protocolo() const { return FProtocolo; }
    const QString &Host() const { return FHost; }
    const QString &Porta() const { return FPorta; }
    const QString &Path() const { return FPath; }
    const QString &Method() const { return FMethod; }
    void SetMethod(const QString &valor) { FMethod = valor.toUpper(); }
    int Redirecionamentos() const { return FRedirecionamentos; }
    // True while a request that started on HTTPS runs: every exchange and redirect must stay on HTTPS.
    bool SomenteHttps() const { return FSomenteHttps; }

    // Runs the request, following up to 10 redirections, and fills resposta with the body. Raises
    // EMotorWinReqResp with the failing step's text, or when a redirect would take a request that
    // started on HTTPS to another scheme; the handles are closed at the end either way.
    void Execute(QByteArray &resposta);
    // Sets the body and the method "POST", then runs the request.
    void Execute(const QByteArray &DataToPost, QByteArray &resposta);

    // Stops a running request from another thread; the request fails with "Conexão foi abortada".
    virtual void Abortar() = 0;

    // "Erro: <code> - <text>" for the internal error codes the engine knows; empty for 0.
    static QString GetWinInetError(int codigo);

    // The port of the URL, or the scheme's default (443 for https, 80 otherwise).
    int PortaEfetiva() const;
    // "host[:port]" as the Host header carries it (no port when it is the scheme's default).
    QString HostHeader() const;
    // The headers of the request in the order they are sent (extra headers last).
    QStringList CabecalhosEnvio() const;

protected:
    // One exchange with the current URL and method (open, send, receive): fills HeaderResp, resposta,
    // HttpResultCode and InternalErrorCode; raises EMotorWinReqResp when a step fails.
    virtual void Trocar(QByteArray &resposta) = 0;
    // Closes anything left open by an exchange.
    virtual void FecharHandles() {}

    // Raises EMotorWinReqResp with the step's text, "%s" replaced by the description of codigo.
    [[noreturn]] void Falhar(const QString &modelo, int codigo);
    void Trace(const QString &linha) const;

private:
    QString FURL;
    QString FProtocolo;
    QString FHost;
    QString FPorta;
    QString FPath;
    QString FMethod = QStringLiteral("GET");
    int FRedirecionamentos = 0;
    bool FSomenteHttps = false;
};
