#pragma once
// The template every SEFAZ service follows (Executar): find the endpoint in the service table, build
// the request, wrap it in the SOAP 1.2 envelope, save the request, send it, extract and read the
// answer, log the summary, save the answer. A failure becomes the service's error text + CR LF + the
// cause, logged as "ERRO: ..." and raised as the engine exception.

#include "engine/core/TMotorDFe.h"
#include "engine/sefaz/EnvelopeSoap.h"
#include "engine/sefaz/TLayOut.h"

#include <QString>
#include <QStringList>

class TMotorNFe;
class Excecao;

class TNFeWebService {
public:
    explicit TNFeWebService(TMotorNFe &motor);
    virtual ~TNFeWebService();
    TNFeWebService(const TNFeWebService &) = delete;
    TNFeWebService &operator=(const TNFeWebService &) = delete;

    // Runs one call; the service's verdict, or the engine exception.
    virtual bool Executar();

    QString SoapVersion = QStringLiteral("soap12");
    QString HeaderElement;
    QString BodyElement = QStringLiteral("nfeDadosMsg");
    QString Servico;
    QString SoapAction;
    QString MimeType;
    QString VersaoServico;
    QString DadosMsg;
    QString EnvelopeSoap;
    QString RetornoWS;
    QString RetWS;
    QString ArqEnv;
    QString ArqResp;
    QString URL;
    QString Msg;
    TStatusMotorNFe Status = stIdle;
    TLayOut Layout = LayNfeStatusServico;

    virtual QString NomeClasse() const = 0;

protected:
    // Answer fields emptied; tpAmb and cUF preset from the configuration.
    virtual void Clear();
    virtual void DefinirURL();
    virtual void DefinirServicoEAction();
    virtual void DefinirDadosMsg() = 0;
    virtual bool TratarResposta() = 0;
    virtual QString GerarMsgLog() const = 0;
    virtual QString GerarMsgErro(const Excecao &e) const;
    virtual QString GerarPrefixoArquivo() const;
    // Result element names, in search order.
    virtual QStringList ElementosResultado() const = 0;

    // Looks the service up: model code (55/65), state abbreviation (or the SVC place), environment, and
    // the version asked, adjusted by the schema files found.
    void LerServico(int modelo, const QString &uf, TTipoAmbiente ambiente, double versao);
    // The request document of a service through the XML builder, with the configured text options.
    void PrepararGerador(class TGerador &g) const;
    // The SOAP call itself (step 6).
    void EnviarDados();
    // Extracts RetWS from RetornoWS (start of every TratarResposta); fails when none of the result
    // elements is there.
    void ExtrairRetorno();
    void SalvarEnvio();
    void SalvarResposta();

    TMotorNFe &FMotor;
    TTipoAmbiente FtpAmb = taHomologacao;
    int FcUF = 0;
    QString FServicoTabela;
    QString FActionTabela;
};
