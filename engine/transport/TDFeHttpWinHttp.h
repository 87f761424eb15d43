#pragma once
// The facade's HTTP back-end for SSLHttpLib httpWinHttp (and httpWinINet, which takes the same path
// here): copies the facade's proxy, certificate, protocol and time-out into a TMotorWinHTTPReqResp on
// each exchange and takes the response and codes back.

#include "engine/security/SSLTipos.h"
#include "engine/security/TDFeSSLHttpClass.h"
#include "engine/transport/TMotorWinReqResp.h"

#include <memory>

// What the back-end takes from the facade for one exchange.
struct TConfiguracaoHttp {
    QString ProxyHost;
    QString ProxyPort;
    QString ProxyUser;
    QString ProxyPass;
    bool UseCertificateHTTP = true;
    TCertContext Certificado; // the facade's loaded certificate and key
    TSSLType SSLType = TSSLType::LT_all;
    int TimeOut = 5000;
    TOpcoesTLS OpcoesTLS = TOpcoesTLS::Padrao(); // with a facade: the process-wide options at each exchange
};

class TDFeHttpWinHttp : public TDFeSSLHttpClass
{
public:
    explicit TDFeHttpWinHttp(TDFeSSL *AOwner, TSSLHttpLib lib = TSSLHttpLib::httpWinHttp);
    ~TDFeHttpWinHttp() override;

    QString className() const override { return QStringLiteral("TDFeHttpWinHttp"); }

    // Read from the facade before every exchange when the back-end has one; set directly otherwise.
    TConfiguracaoHttp Configuracao;

    void Execute() override;
    void Abortar() override;
    QString LastErrorDesc() const override;
    std::unique_ptr<TDFeSSLHttpClass> NovaInstancia() const override;

    TMotorWinReqResp &WinHttpReqResp() { return *FWinHttpReqResp; }

private:
    // Copies the facade's settings and loaded certificate into Configuracao.
    void LerFacade();

    std::unique_ptr<TMotorWinReqResp> FWinHttpReqResp;
    bool FLerFacade = true; // a worker's copy keeps the settings it was made with
};
