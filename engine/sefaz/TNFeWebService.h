#pragma once
// The template every SEFAZ service follows (Executar): find the endpoint in the service table, build
// the request, wrap it in the SOAP 1.2 envelope, save the request, send it, extract and read the
// answer, log the summary, save the answer. A failure becomes the service's error text + CR LF + the
// cause, logged as "ERRO: ..." and raised as the engine exception. Each service states only what is
// its own: its endpoint choice, its request, how it reads its answer, its log and file names.

#include "engine/core/TMotorDFe.h"
#include "engine/sefaz/EnvelopeSoap.h"
#include "engine/sefaz/TLayOut.h"

#include <QString>
#include <QStringList>

class TMotorNFe;
class Excecao;

// The head every answer of the state carries (versao, tpAmb, verAplic, cStat, xMotivo, cUF), kept as
// the public fields of the services that report it under these names.
class TCabecalhoRetorno
{
public:
    QString versao;
    TTipoAmbiente TpAmb = taHomologacao;
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    int cUF = 0;

protected:
    ~TCabecalhoRetorno() = default;

    // Emptied before a call; environment and state preset from the configuration.
    void LimparCabecalho(TTipoAmbiente tpAmb, int codigoUF);
    // Taken from an answer reader with the same fields.
    template <class TRetorno> void CopiarCabecalho(const TRetorno &r)
    {
        versao = r.versao;
        TpAmb = r.tpAmb;
        verAplic = r.verAplic;
        cStat = r.cStat;
        xMotivo = r.xMotivo;
        cUF = r.cUF;
    }
};

class TNFeWebService
{
public:
    virtual ~TNFeWebService();
    TNFeWebService(const TNFeWebService &) = delete;
    TNFeWebService &operator=(const TNFeWebService &) = delete;

    // Runs one call; the service's verdict, or the engine exception.
    virtual bool Executar();

    QString SoapVersion = QStringLiteral("soap12");
    // The SOAP header's element; layouts from 4.00 on send no header (it is cleared during their calls).
    QString HeaderElement = QStringLiteral("nfeCabecMsg");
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
    // The service's engine status while it runs, its layout and the names of its request and answer
    // files.
    TNFeWebService(TMotorNFe &motor, TStatusMotorNFe status, TLayOut layout, const QString &arqEnv,
                   const QString &arqResp);

    // Answer fields emptied; tpAmb and cUF preset from the configuration.
    virtual void Clear();
    virtual void DefinirURL();
    virtual void DefinirServicoEAction();
    virtual void DefinirDadosMsg() = 0;
    // Reads RetWS, already extracted from the SOAP answer, into the service's fields; the verdict.
    virtual bool TratarResposta() = 0;
    virtual QString GerarMsgLog() const = 0;
    virtual QString GerarMsgErro(const Excecao &e) const;
    virtual QString GerarPrefixoArquivo() const;
    // Whether the request may reach SEFAZ twice without harm (a query): only such a request goes over a
    // connection kept from an earlier exchange, which the transport repeats when it turns out dead before
    // any answer. Sends, events and voiding requests open a new connection.
    virtual bool Repetivel() const { return false; }
    // Result element names, in search order.
    virtual QStringList ElementosResultado() const = 0;

    // Looks the service up: model code (55/65), state abbreviation (or the SVC place), environment, and
    // the version asked, adjusted by the schema files found.
    void LerServico(int modelo, const QString &uf, TTipoAmbiente ambiente, double versao);
    // Looks the service up for the loaded notes: version, model and state of the first note (the
    // configuration's when none is loaded); the layout is the authorisation one where that version,
    // model and state use it, else the reception one. The version used.
    double LerServicoDasNotas(TLayOut autorizacao, TLayOut recepcao);
    // The request document of a service through the XML builder, with the configured text options
    // (accents, blanks, indentation, alerts); the builder's line-break text is left as its writer set it.
    void PrepararGerador(class TGerador &g) const;
    // The SOAP call itself (step 6).
    void EnviarDados();
    // Extracts RetWS from RetornoWS (before TratarResposta); fails when none of the result elements is
    // there.
    void ExtrairRetorno();
    void SalvarEnvio();
    // The summary of the call (GerarMsgLog), a line meant to be seen: see TMotorDFe::FazerLog.
    void logResumo();
    void SalvarResposta();

    TMotorNFe &FMotor;
    TTipoAmbiente FtpAmb = taHomologacao;
    int FcUF = 0;
    QString FServicoTabela;
    QString FActionTabela;
};
