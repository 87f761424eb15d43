#pragma once
// Base of the HTTP back-ends of the security facade (TDFeSSL). A back-end posts one request (the SOAP
// envelope) and keeps the response and the result codes; the facade owns one back-end, made by the
// factory that engine/transport registers, and sends through EnviarPorFacade below.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

class TDFeSSL;

class TDFeSSLHttpClass
{
public:
    explicit TDFeSSLHttpClass(TDFeSSL *AOwner);
    virtual ~TDFeSSLHttpClass();
    TDFeSSLHttpClass(const TDFeSSLHttpClass &) = delete;
    TDFeSSLHttpClass &operator=(const TDFeSSLHttpClass &) = delete;

    // Request body and response body (bytes as they go on the wire).
    QByteArray DataReq;
    QByteArray DataResp;
    // Request headers to append ("Name: value" each) and the response headers received.
    QStringList HeaderReq;
    QStringList HeaderResp;
    QString URL;
    QString Method;
    QString MimeType;
    QString SoapAction;
    // The request may reach the server twice without harm (a query): it may go over a kept connection.
    bool Repetivel = false;
    // HTTP status of the last exchange (0 when none was read).
    int HTTPResultCode = 0;
    // Code of the last failing step, in the WinHTTP numbering (12002 time-out, 12007 name not resolved,
    // 12029 connection failed, 12175/12045 server certificate refused, ...); 0 when none failed.
    int InternalErrorCode = 0;

    // Description of InternalErrorCode for the failure message; empty in the base class.
    virtual QString LastErrorDesc() const;
    virtual QString className() const { return QStringLiteral("TDFeSSLHttpClass"); }

    TDFeSSL *DFeSSL() const { return FpDFeSSL; }

    // Empties both bodies and header lists, zeroes both codes, clears URL, method, SOAP action and MIME type.
    virtual void Clear();

    // Posts ConteudoXML (UTF-8 bytes; an empty text makes a GET) to AURL and returns the whole response
    // body. A status outside 200..202, or any failure of the exchange, raises EMotorDFeException with
    // "Erro Interno: %d\r\nErro HTTP: %d\r\nURL: %s\r\n" + the description of the internal error.
    QByteArray Enviar(const QByteArray &ConteudoXML, const QString &AURL, const QString &ASoapAction,
                      const QString &AMimeType);

    // Stores method and URL, then runs Execute.
    void HTTPMethod(const QString &AMethod, const QString &AURL);

    // Runs the exchange described by the fields above, filling DataResp, HeaderResp and the codes.
    // The base class has no transport and fails.
    virtual void Execute();

    // Stops an exchange running in another thread (the worker of a send with TimeOutPorThread). Safe to
    // call from any thread.
    virtual void Abortar();

    // A fresh back-end of the same class for a worker thread. It must not read the facade after it is
    // made, because an abandoned worker may outlive the send (and the facade) that started it: it copies
    // the facade's settings and certificate now.
    virtual std::unique_ptr<TDFeSSLHttpClass> NovaInstancia() const;

protected:
    TDFeSSL *FpDFeSSL;
};

// The facade's send lock. Shared with the worker threads, which may outlive a send that gave up waiting.
using TDFeTravaEnvio = std::shared_ptr<std::mutex>;

// Steps 2 to 4 of the facade's send (TDFeSSL::Enviar; the facade does step 1, clearing and loading the
// certificate): an empty MIME type becomes "application/soap+xml; charset=utf-8"; without
// timeOutPorThread the back-end's Enviar runs under the lock; with it, a TDFeSendThread runs a fresh
// back-end (NovaInstancia) under the lock and the caller waits at most timeOut milliseconds, polling every
// 50 ms. Failures: "TDFeSendThread, parâmetros inválidos", "Erro na thread de envio: " + message,
// "Timeout - Não foi possível obter a resposta do servidor" (EMotorDFeException). After a threaded send the
// worker's codes are copied into backEnd; an abandoned send leaves InternalErrorCode 12002 (time-out).
QByteArray EnviarPorFacade(TDFeSSLHttpClass &backEnd, const TDFeTravaEnvio &trava, bool timeOutPorThread, int timeOut,
                           const QByteArray &ConteudoXML, const QString &AURL, const QString &ASoapAction,
                           const QString &AMimeType);
