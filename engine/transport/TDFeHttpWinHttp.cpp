/*
 * Runs one HTTP exchange by copying this back-end's settings and request into the owned
 * TMotorWinReqResp, executing it, and copying the response headers, HTTP status and internal error
 * code back. Settings are first refreshed from the facade, except in a copy made by NovaInstancia.
 */
#include "engine/transport/TDFeHttpWinHttp.h"

#include "engine/transport/TMotorWinHTTPReqResp.h"

TDFeHttpWinHttp::TDFeHttpWinHttp(TDFeSSL *AOwner, TSSLHttpLib)
    : TDFeSSLHttpClass(AOwner), FWinHttpReqResp(std::make_unique<TMotorWinHTTPReqResp>())
{
}

TDFeHttpWinHttp::~TDFeHttpWinHttp() = default;

void TDFeHttpWinHttp::Execute()
{
    HTTPResultCode = 0;
    InternalErrorCode = 0;
    DataResp.clear();
    if (FLerFacade && FpDFeSSL)
        LerFacade();

    TMotorWinReqResp &r = *FWinHttpReqResp;
    r.ProxyHost = Configuracao.ProxyHost;
    r.ProxyPort = Configuracao.ProxyPort;
    r.ProxyUser = Configuracao.ProxyUser;
    r.ProxyPass = Configuracao.ProxyPass;
    r.SetURL(URL);
    r.SetMethod(Method);
    r.MimeType = MimeType;
    r.SOAPAction = SoapAction;
    r.Repetivel = Repetivel;
    r.HeaderReq = HeaderReq;
    r.CertContext = Configuracao.UseCertificateHTTP ? Configuracao.Certificado : TCertContext();
    r.SSLType = Configuracao.SSLType;
    r.TimeOut = Configuracao.TimeOut;
    r.OpcoesTLS = Configuracao.OpcoesTLS;
    r.Data = DataReq;

    // This guard's destructor copies the codes back even when r.Execute throws, so HTTPResultCode
    // and InternalErrorCode also describe a failed exchange.
    struct Retorno {
        TDFeHttpWinHttp *self;
        ~Retorno()
        {
            TMotorWinReqResp &r = *self->FWinHttpReqResp;
            self->HeaderResp = r.HeaderResp;
            self->HTTPResultCode = r.HttpResultCode;
            self->InternalErrorCode = r.InternalErrorCode;
        }
    } retorno{this};
    r.Execute(DataResp);
}

void TDFeHttpWinHttp::Abortar()
{
    FWinHttpReqResp->Abortar();
}

QString TDFeHttpWinHttp::LastErrorDesc() const
{
    return TMotorWinReqResp::GetWinInetError(InternalErrorCode);
}

std::unique_ptr<TDFeSSLHttpClass> TDFeHttpWinHttp::NovaInstancia() const
{
    auto copia = std::make_unique<TDFeHttpWinHttp>(FpDFeSSL);
    copia->Configuracao = Configuracao;
    if (FLerFacade && FpDFeSSL)
        copia->LerFacade();
    // The copy keeps the settings read just above; without this it would reread the facade on
    // every Execute.
    copia->FLerFacade = false;
    return copia;
}
