/*
 * Registers a factory with the security facade that builds a TDFeHttpWinHttp client for the
 * httpWinHttp and httpWinINet choices. LerFacade copies the facade's proxy, client-certificate,
 * SSL-type and time-out settings into that client's configuration.
 */
#include "engine/transport/TransporteHttp.h"

#include "engine/security/TDFeSSL.h"
#include "engine/transport/TDFeHttpWinHttp.h"

void RegistrarTransporteHttp()
{
    TDFeSSL::RegistrarFabricaHttp([](TDFeSSL &ssl, TSSLHttpLib lib) -> std::unique_ptr<TDFeSSLHttpClass> {
        // Only these two library choices get a client; the factory returns null for any other.
        if (lib == TSSLHttpLib::httpWinHttp || lib == TSSLHttpLib::httpWinINet)
            return std::make_unique<TDFeHttpWinHttp>(&ssl, lib);
        return nullptr;
    });
}

void TDFeHttpWinHttp::LerFacade()
{
    const TDFeSSL &ssl = *FpDFeSSL;
    Configuracao.ProxyHost = ssl.ProxyHost;
    Configuracao.ProxyPort = ssl.ProxyPort;
    Configuracao.ProxyUser = ssl.ProxyUser;
    Configuracao.ProxyPass = ssl.ProxyPass;
    Configuracao.UseCertificateHTTP = ssl.UseCertificateHTTP;
    // A client certificate is loaded only when UseCertificateHTTP is set. Otherwise the context is
    // empty (Vazio is true) and no certificate is presented. The key's owner travels with the key
    // so that a token's module outlives it.
    Configuracao.Certificado = ssl.UseCertificateHTTP
                                   ? TCertContext::De(ssl.CertificadoX509(), ssl.ChavePrivada(),
                                                      ssl.CadeiaCertificados(), ssl.DonoChavePrivada())
                                   : TCertContext();
    Configuracao.SSLType = ssl.SSLType;
    Configuracao.TimeOut = ssl.TimeOut;
    // The TLS options come from the process-wide default, not from the facade, so a DefinirPadrao
    // call takes effect for clients configured after it.
    Configuracao.OpcoesTLS = TOpcoesTLS::Padrao();
}
