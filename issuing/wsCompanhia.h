#pragma once
// The generic SOAP client of the maker's companion web services (ASMX services, document/literal,
// UTF-8, one XML namespace shared by all of them). Envelopes are built with libxml2 and posted over
// HTTPS with the server verified (TLS 1.2 at least). Addresses, namespace and access tokens come from
// the run configuration, section [ServicosCompanhia]; nothing is built in.

#include "engine/sefaz/EnvelopeSoap.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The run configuration of the companion services.
struct ConfigServicosCompanhia {
    QString Servidor;         // base address of the SOAP services, e.g. "https://ws.exemplo.com.br"
    QString ServidorRejeicao; // base address of the rejection report
    QString Namespace;        // the services' XML namespace (also the SOAP action prefix)
    QString TokenDFe;         // access token of wsDFeEmitido (32 hexadecimal digits)
    QString TokenPessoas;     // of wsCadPessoas
    QString TokenEmpresas;    // of wsCadEmpresas
    QString TokenProdutos;    // of wsInfoProduto1 (GUID form)
    QString ArquivoCA;        // extra trusted CA (PEM) for a private server; optional
    int TimeOut = 10000;      // milliseconds

    // Read from the run configuration file.
    static ConfigServicosCompanhia Ler();
    // True when the SOAP services can be called (address and namespace set).
    bool SoapConfigurado() const { return !Servidor.isEmpty() && !Namespace.isEmpty(); }
};

// Logs once per run and per subject that a companion service is not configured (so nothing is sent).
void RegistraServicoNaoConfigurado(const QString &servico);

class ClienteSoapCompanhia
{
public:
    enum VersaoSoap { Soap11, Soap12 };

    explicit ClienteSoapCompanhia(ConfigServicosCompanhia config) : m_config(std::move(config)) {}

    // The request envelope of an operation: an XML declaration, then <op xmlns="namespace"> with one
    // child element per parameter, in order, inside the SOAP 1.1 or 1.2 body (the engine's builder).
    static QByteArray Envelope(VersaoSoap versao, const QString &ns, const QString &operacao,
                               const QList<ParametroSoap> &parametros);
    // The text of <operacao>Result in an answer. Raises EMotorDFeException with the fault's text for a
    // SOAP fault, and for an answer that is not XML or lacks the result.
    static QString Resultado(const QByteArray &resposta, const QString &operacao);

    // Posts the operation to Servidor + caminho and returns its result text. Raises the engine's
    // exceptions (transport failures as EMotorWinReqResp with its internal code).
    QString Chama(const QString &caminho, VersaoSoap versao, const QString &operacao,
                  const QList<ParametroSoap> &parametros);

    const ConfigServicosCompanhia &Config() const { return m_config; }

private:
    ConfigServicosCompanhia m_config;
};

// Posts an HTML form (fields url-encoded, joined by "&") and returns the answer body. Raises
// EMotorWinReqResp for a transport failure (internal code set) and for an HTTP status outside 200..299
// (HTTP code set, reason phrase as message).
QByteArray PostaFormulario(const QString &url, const QList<ParametroSoap> &campos, int timeOutMs,
                           const QString &arquivoCA = QString());
