#pragma once
// The engine's configuration tree (section "NFe"): general options, web services, certificate, files
// and the technical contact. Defaults are those the engine starts with; setters that carry a rule
// (the state, the retry count and interval, the date folders, the certificate serial) apply it, and the
// values the security facade also needs are pushed into it as they are set.

#include "engine/model/Conversao.h"
#include "engine/security/SSLTipos.h"
#include "engine/xml/DataHoraDFe.h"
#include "engine/xml/TNFeW.h"

#include <QString>
#include <QStringList>

#include <vector>

class TDFeSSL;

class TGeralConfNFe
{
public:
    explicit TGeralConfNFe(TDFeSSL *ssl) : FSSL(ssl) {}

    TSSLLib SSLLib() const { return FSSLLib; }
    // The preset of the three back-ends; also sets them on the facade.
    void SetSSLLib(TSSLLib v);
    TSSLCryptLib SSLCryptLib() const;
    TSSLHttpLib SSLHttpLib() const;
    TSSLXmlSignLib SSLXmlSignLib() const;
    void SetSSLCryptLib(TSSLCryptLib v);
    void SetSSLHttpLib(TSSLHttpLib v);
    void SetSSLXmlSignLib(TSSLXmlSignLib v);

    TTipoEmissao FormaEmissao = teNormal;
    bool Salvar = true;
    bool ExibirErroSchema = true;
    // An empty value, or one holding none of the placeholders, reads as the default.
    QString FormatoAlerta() const;
    void SetFormatoAlerta(const QString &v) { FFormatoAlerta = v; }
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    bool ValidarDigest = true;
    TModeloDF ModeloDF = moNFe;
    TVersaoDF VersaoDF = ve400;
    bool CamposFatObrigatorios = true;
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = fgtNunca;
    bool AtualizarXMLCancelado = false;
    QString IdCSC;
    QString CSC;

    static QString FormatoAlertaPadrao()
    {
        return QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    }

private:
    TDFeSSL *FSSL;
    TSSLLib FSSLLib = TSSLLib::libNone;
    QString FFormatoAlerta = FormatoAlertaPadrao();
};

class TWebServicesConf
{
public:
    explicit TWebServicesConf(TDFeSSL *ssl);

    const QString &UF() const { return FUF; }
    int UFCodigo() const { return FUFCodigo; }
    // A text that is not one of the 27 state abbreviations leaves the state unchanged.
    void SetUF(const QString &v);
    TTipoAmbiente Ambiente = taHomologacao;
    bool Visualizar = false;
    bool Salvar = false;
    int Tentativas() const { return FTentativas; }
    // 0 or less becomes 5.
    void SetTentativas(int v) { FTentativas = v <= 0 ? 5 : v; }
    int IntervaloTentativas() const { return FIntervaloTentativas; }
    // Any value up to 1000 becomes 1000.
    void SetIntervaloTentativas(int v) { FIntervaloTentativas = v <= 1000 ? 1000 : v; }
    int AguardarConsultaRet = 0;
    bool AjustaAguardaConsultaRet = false;
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int v);
    bool TimeOutPorThread() const { return FTimeOutPorThread; }
    void SetTimeOutPorThread(bool v);
    TSSLType SSLType() const { return FSSLType; }
    void SetSSLType(TSSLType v);
    const QString &ProxyHost() const { return FProxyHost; }
    const QString &ProxyPort() const { return FProxyPort; }
    const QString &ProxyUser() const { return FProxyUser; }
    const QString &ProxyPass() const { return FProxyPass; }
    void SetProxyHost(const QString &v);
    void SetProxyPort(const QString &v);
    void SetProxyUser(const QString &v);
    void SetProxyPass(const QString &v);
    QString QuebradeLinha = QStringLiteral("|");
    TTimeZoneConf TimeZoneConf;
    QStringList Params;

private:
    TDFeSSL *FSSL;
    QString FUF = QStringLiteral("SP");
    int FUFCodigo = 35;
    int FTentativas = 5;
    int FIntervaloTentativas = 1000;
    int FTimeOut = 5000;
    bool FTimeOutPorThread = false;
    TSSLType FSSLType = TSSLType::LT_all;
    QString FProxyHost, FProxyPort, FProxyUser, FProxyPass;
};

class TCertificadosConf
{
public:
    explicit TCertificadosConf(TDFeSSL *ssl) : FSSL(ssl) {}

    const QString &NumeroSerie() const { return FNumeroSerie; }
    // Blanks removed, upper-cased and trimmed; pushed into the facade.
    void SetNumeroSerie(const QString &v);
    const QString &ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const QString &v);
    const QString &URLPFX() const { return FURLPFX; }
    void SetURLPFX(const QString &v);
    const QByteArray &DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(const QByteArray &v);
    // The password goes straight into the facade, which keeps it masked; it is not kept here.
    void SetSenha(const QByteArray &v);
    bool VerificarValidade = true;
    // True when a certificate source is set (serial number, PFX data or PFX file).
    bool TemCertificado() const;
    // Lets the user choose a certificate of the store through the facade; the serial becomes NumeroSerie.
    QString SelecionarCertificado();

private:
    TDFeSSL *FSSL;
    QString FNumeroSerie, FArquivoPFX, FURLPFX;
    QByteArray FDadosPFX;
};

enum TTipoOrdemPath { opNenhum, opCNPJ, opModelo, opData, opLiteral, opIE };
// "(nenhum)", "CNPJ", "Modelo", "Data", "Literal", "IE".
QString TipoOrdemPathToStr(TTipoOrdemPath v);

class TConfiguracoesNFe;

class TArquivosConfNFe
{
public:
    explicit TArquivosConfNFe(TConfiguracoesNFe *owner);

    bool Salvar = true;
    // Read back trimmed and with a trailing "/".
    QString PathSalvar() const;
    void SetPathSalvar(const QString &v) { FPathSalvar = v; }
    QString PathSchemas() const;
    void SetPathSchemas(const QString &v) { FPathSchemas = v; }
    QString IniServicos() const { return FIniServicos; }
    void SetIniServicos(const QString &v) { FIniServicos = v; }
    // Empty means PathSalvar.
    QString PathNFe() const;
    QString PathEvento() const;
    QString PathInu() const;
    void SetPathNFe(const QString &v) { FPathNFe = v; }
    void SetPathEvento(const QString &v) { FPathEvento = v; }
    void SetPathInu(const QString &v) { FPathInu = v; }
    bool SepararPorCNPJ = false;
    bool SepararPorIE = false;
    bool SepararPorModelo = false;
    bool SepararPorAno = false;
    bool SepararPorMes() const { return FSepararPorMes; }
    bool SepararPorDia() const { return FSepararPorDia; }
    // Turning the month off turns the day off; turning the day on turns the month on.
    void SetSepararPorMes(bool v);
    void SetSepararPorDia(bool v);
    bool AdicionarLiteral = false;
    std::vector<TTipoOrdemPath> OrdenacaoPath;
    bool EmissaoPathNFe = false;
    bool SalvarApenasNFeProcessadas = false;
    bool SalvarEvento = false;
    bool NormatizarMunicipios = false;
    QString PathArquivoMunicipios;

    // The folder of a document kind (created when missing), by the split options in OrdenacaoPath.
    // A zero date means now.
    QString GetPath(const QString &pasta, const QString &literal, const QString &modeloTexto, double data = 0,
                    const QString &IE = QString(), const QString &CNPJ = QString());
    // NF-e files: PathNFe, by model ("NFe" for 55, "NFCe" for 65, the engine's model for 0).
    QString GetPathNFe(double data = 0, const QString &CNPJ = QString(), const QString &IE = QString(), int modelo = 0);
    // Event files: PathEvento, "Evento"; with AdicionarLiteral a further folder named by the event's
    // description.
    QString GetPathEvento(const QString &descricaoEvento, const QString &CNPJ = QString(),
                          const QString &IE = QString(), double data = 0);
    // Voiding files: PathInu, "Inu", zero date.
    QString GetPathInu(const QString &CNPJ = QString(), const QString &IE = QString());

private:
    TConfiguracoesNFe *FOwner;
    QString FPathSalvar, FPathSchemas, FIniServicos, FPathNFe, FPathEvento, FPathInu;
    bool FSepararPorMes = false;
    bool FSepararPorDia = false;
};

struct TRespTecConf {
    int IdCSRT = 0;
    QString CSRT;
};

class TConfiguracoesNFe
{
public:
    explicit TConfiguracoesNFe(TDFeSSL *ssl);
    TConfiguracoesNFe(const TConfiguracoesNFe &) = delete;
    TConfiguracoesNFe &operator=(const TConfiguracoesNFe &) = delete;

    QString Name() const { return QStringLiteral("Configuracoes"); }
    QString SecaoIni() const { return QStringLiteral("NFe"); }
    // Name of the embedded service table, and (+ ".ini") of the file beside the program that replaces it.
    QString ResourceName() const { return QStringLiteral("MotorNFeServicos"); }

    TGeralConfNFe Geral;
    TWebServicesConf WebServices;
    TCertificadosConf Certificados;
    TArquivosConfNFe Arquivos;
    TRespTecConf RespTec;

    TDFeSSL *SSL() const { return FSSL; }
    // "NFe" or "NFCe" for the configured model.
    QString NomeModeloDFe() const;

private:
    TDFeSSL *FSSL;
};

// The state abbreviation of an IBGE code and the reverse; empty / 0 when unknown. No logging.
QString UFdoCodigo(int codigo);
int CodigoDaUF(const QString &uf);
