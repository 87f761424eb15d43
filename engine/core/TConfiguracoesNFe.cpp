/*
 * Holds the engine's NFe settings in sections (general, web services, certificates, files) that
 * all share one TDFeSSL. Most setters keep a local copy and also forward the value to that object,
 * and some getters read straight from it, so both sides stay in step. The files section builds
 * save folders from a base folder plus subfolders chosen by flags, in an order fixed on first use,
 * and creates them on disk. Two free functions map a state abbreviation to its code and back
 * through one table, and SetUF uses that table to reject unknown states.
 */
#include "engine/core/TConfiguracoesNFe.h"

#include "engine/security/TDFeSSL.h"
#include "engine/xml/DataHoraDFe.h"
#include "platform/Pastas.h"
#include "platform/Relogio.h"

#include <QDir>

namespace
{

struct EstadoUF {
    const char *uf;
    int codigo;
};

// Both lookups below walk this table linearly. An entry is a two-letter state and its code.
const EstadoUF kEstados[] = {{"RO", 11}, {"AC", 12}, {"AM", 13}, {"RR", 14}, {"PA", 15}, {"AP", 16}, {"TO", 17},
                             {"MA", 21}, {"PI", 22}, {"CE", 23}, {"RN", 24}, {"PB", 25}, {"PE", 26}, {"AL", 27},
                             {"SE", 28}, {"BA", 29}, {"MG", 31}, {"ES", 32}, {"RJ", 33}, {"SP", 35}, {"PR", 41},
                             {"SC", 42}, {"RS", 43}, {"MS", 50}, {"MT", 51}, {"GO", 52}, {"DF", 53}};

QString comBarra(const QString &pasta)
{
    const QString p = pasta.trimmed();
    // A blank folder stays empty instead of becoming a bare separator, so callers can fall back to
    // PathSalvar.
    return p.isEmpty() ? p : IncluiBarra(p);
}

QString somenteDigitos(const QString &t)
{
    QString r;
    for (const QChar c : t)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r += c;
    return r;
}

} // namespace

QString UFdoCodigo(int codigo)
{
    for (const EstadoUF &e : kEstados)
        if (e.codigo == codigo)
            return QLatin1String(e.uf);
    // An unknown code gives an empty string.
    return {};
}

int CodigoDaUF(const QString &uf)
{
    // Matching trims the input and ignores case, so " sp" gives the SP code. An unknown state
    // gives 0.
    for (const EstadoUF &e : kEstados)
        if (uf.trimmed().compare(QLatin1String(e.uf), Qt::CaseInsensitive) == 0)
            return e.codigo;
    return 0;
}

// ---------------------------------------------------------------- Geral

void TGeralConfNFe::SetSSLLib(TSSLLib v)
{
    FSSLLib = v;
    // The preset is stored here and also applied to the shared SSL object.
    FSSL->SetSSLLib(v);
}

TSSLCryptLib TGeralConfNFe::SSLCryptLib() const
{
    return FSSL->SSLCryptLib();
}
TSSLHttpLib TGeralConfNFe::SSLHttpLib() const
{
    return FSSL->SSLHttpLib();
}
TSSLXmlSignLib TGeralConfNFe::SSLXmlSignLib() const
{
    return FSSL->SSLXmlSignLib();
}

void TGeralConfNFe::SetSSLCryptLib(TSSLCryptLib v)
{
    FSSL->SetSSLCryptLib(v);
    // Once one library is set by hand, FSSLLib reports libCustom rather than a preset.
    FSSLLib = TSSLLib::libCustom;
}

void TGeralConfNFe::SetSSLHttpLib(TSSLHttpLib v)
{
    FSSL->SetSSLHttpLib(v);
    FSSLLib = TSSLLib::libCustom;
}

void TGeralConfNFe::SetSSLXmlSignLib(TSSLXmlSignLib v)
{
    FSSL->SetSSLXmlSignLib(v);
    FSSLLib = TSSLLib::libCustom;
}

QString TGeralConfNFe::FormatoAlerta() const
{
    static const char *const marcas[] = {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"};
    // A custom format is used only if it contains at least one of the marks above. Otherwise the
    // default is returned, as it is for an empty format.
    if (FFormatoAlerta.isEmpty())
        return FormatoAlertaPadrao();
    for (const char *m : marcas)
        if (FFormatoAlerta.contains(QLatin1String(m)))
            return FFormatoAlerta;
    return FormatoAlertaPadrao();
}

// ---------------------------------------------------------------- WebServices

TWebServicesConf::TWebServicesConf(TDFeSSL *ssl) : FSSL(ssl)
{
    // Pushes this section's current values into the shared SSL object, so it starts in step with
    // the getters.
    FSSL->TimeOut = FTimeOut;
    FSSL->TimeOutPorThread = FTimeOutPorThread;
    FSSL->SSLType = FSSLType;
}

void TWebServicesConf::SetUF(const QString &v)
{
    const int codigo = CodigoDaUF(v);
    // An unknown state leaves both the stored UF and its code unchanged.
    if (codigo == 0)
        return;
    FUF = v.trimmed().toUpper();
    FUFCodigo = codigo;
}

void TWebServicesConf::SetTimeOut(int v)
{
    FTimeOut = v;
    FSSL->TimeOut = v;
}

void TWebServicesConf::SetTimeOutPorThread(bool v)
{
    FTimeOutPorThread = v;
    FSSL->TimeOutPorThread = v;
}

void TWebServicesConf::SetSSLType(TSSLType v)
{
    FSSLType = v;
    FSSL->SSLType = v;
}

void TWebServicesConf::SetProxyHost(const QString &v)
{
    FProxyHost = v, FSSL->ProxyHost = v;
}
void TWebServicesConf::SetProxyPort(const QString &v)
{
    FProxyPort = v, FSSL->ProxyPort = v;
}
void TWebServicesConf::SetProxyUser(const QString &v)
{
    FProxyUser = v, FSSL->ProxyUser = v;
}
void TWebServicesConf::SetProxyPass(const QString &v)
{
    FProxyPass = v, FSSL->ProxyPass = v;
}

// ---------------------------------------------------------------- Certificados

void TCertificadosConf::SetNumeroSerie(const QString &v)
{
    QString s = v;
    // Spaces are removed and letters uppercased, so "0a 1b" is stored and forwarded as "0A1B".
    s.remove(QLatin1Char(' '));
    FNumeroSerie = s.toUpper().trimmed();
    FSSL->SetNumeroSerie(FNumeroSerie);
}

void TCertificadosConf::SetArquivoPFX(const QString &v)
{
    FArquivoPFX = v;
    FSSL->SetArquivoPFX(v);
}

void TCertificadosConf::SetURLPFX(const QString &v)
{
    FURLPFX = v;
    FSSL->SetURLPFX(v);
}

void TCertificadosConf::SetDadosPFX(const QByteArray &v)
{
    FDadosPFX = v;
    FSSL->SetDadosPFX(v);
}

void TCertificadosConf::SetSenha(const QByteArray &v)
{
    // The password is only forwarded, so this section keeps no copy of it.
    FSSL->SetSenha(v);
}

bool TCertificadosConf::TemCertificado() const
{
    // Reads the SSL object, so a certificate set there directly also counts. Any one of serial,
    // PFX data or PFX file is enough.
    return !FSSL->NumeroSerie().isEmpty() || !FSSL->DadosPFX().isEmpty() || !FSSL->ArquivoPFX().isEmpty();
}

QString TCertificadosConf::SelecionarCertificado()
{
    const QString serie = FSSL->SelecionarCertificado();
    // An empty result means nothing was chosen, and the current serial is kept.
    if (!serie.isEmpty())
        SetNumeroSerie(serie);
    return serie;
}

// ---------------------------------------------------------------- Arquivos

QString TipoOrdemPathToStr(TTipoOrdemPath v)
{
    switch (v) {
    case opNenhum:
        return QStringLiteral("(nenhum)");
    case opCNPJ:
        return QStringLiteral("CNPJ");
    case opModelo:
        return QStringLiteral("Modelo");
    case opData:
        return QStringLiteral("Data");
    case opLiteral:
        return QStringLiteral("Literal");
    case opIE:
        return QStringLiteral("IE");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

TArquivosConfNFe::TArquivosConfNFe(TConfiguracoesNFe *owner) : FOwner(owner)
{
    // The defaults live under the executable's folder.
    const QString programa = PastaExecutavel();
    FPathSalvar = programa + QStringLiteral("Docs");
    FPathSchemas = programa + QStringLiteral("Schemas");
    FIniServicos = programa + QStringLiteral("MotorNFeServicos.ini");
}

QString TArquivosConfNFe::PathSalvar() const
{
    return comBarra(FPathSalvar);
}
QString TArquivosConfNFe::PathSchemas() const
{
    return comBarra(FPathSchemas);
}
QString TArquivosConfNFe::PathNFe() const
{
    // This getter and the next two fall back to PathSalvar when their own folder is blank.
    return FPathNFe.trimmed().isEmpty() ? PathSalvar() : comBarra(FPathNFe);
}
QString TArquivosConfNFe::PathEvento() const
{
    return FPathEvento.trimmed().isEmpty() ? PathSalvar() : comBarra(FPathEvento);
}
QString TArquivosConfNFe::PathInu() const
{
    return FPathInu.trimmed().isEmpty() ? PathSalvar() : comBarra(FPathInu);
}

void TArquivosConfNFe::SetSepararPorMes(bool v)
{
    FSepararPorMes = v;
    // Turning months off also turns days off. Turning days on (below) turns months on, so days are
    // never set without months.
    if (!v)
        FSepararPorDia = false;
}

void TArquivosConfNFe::SetSepararPorDia(bool v)
{
    FSepararPorDia = v;
    if (v)
        FSepararPorMes = true;
}

QString TArquivosConfNFe::GetPath(const QString &pasta, const QString &literal, const QString &modeloTexto, double data,
                                  const QString &IE, const QString &CNPJ)
{
    // A blank folder falls back to PathSalvar.
    QString caminho = pasta.trimmed().isEmpty() ? PathSalvar() : comBarra(pasta);
    // The order is built only when the list is empty, from the flags as they are on that call. A
    // list set beforehand is used as given.
    if (OrdenacaoPath.empty()) {
        if (SepararPorCNPJ)
            OrdenacaoPath.push_back(opCNPJ);
        if (SepararPorIE)
            OrdenacaoPath.push_back(opIE);
        if (SepararPorModelo)
            OrdenacaoPath.push_back(opModelo);
        if (SepararPorAno || FSepararPorMes || FSepararPorDia)
            OrdenacaoPath.push_back(opData);
        if (AdicionarLiteral)
            OrdenacaoPath.push_back(opLiteral);
    }
    // Empty parts add nothing, so a missing CNPJ or IE adds no folder level.
    auto acrescentar = [&caminho](const QString &sub) {
        if (sub.isEmpty())
            return;
        caminho = IncluiBarra(caminho) + sub;
    };
    for (TTipoOrdemPath tipo : OrdenacaoPath) {
        switch (tipo) {
        case opCNPJ: {
            QString doc = somenteDigitos(CNPJ);
            TDFeSSL *ssl = FOwner->SSL();
            // With no digits in CNPJ, the read certificate's CNPJ is used instead.
            if (doc.isEmpty() && ssl->CertificadoLido())
                doc = somenteDigitos(ssl->CertCNPJ());
            acrescentar(doc);
            break;
        }
        case opIE:
            acrescentar(somenteDigitos(IE));
            break;
        case opModelo:
            acrescentar(modeloTexto.isEmpty() ? FOwner->NomeModeloDFe() : modeloTexto);
            break;
        case opData: {
            // "Now" as the documents name it: the month of the emitter state's zone.
            const QDateTime dt =
                data == 0 ? AgoraDosDocumentos(CodigoDaUF(FOwner->WebServices.UF()), FOwner->WebServices.TimeZoneConf)
                          : dfe::ParaQDateTime(data);
            QString sub;
            if (SepararPorAno)
                sub = dt.toString(QStringLiteral("yyyy"));
            // Year and month give "yyyy/MM", month alone gives "yyyyMM", and days add "/dd". Year
            // alone gives "yyyy".
            if (FSepararPorMes) {
                if (SepararPorAno)
                    sub += QLatin1Char('/') + dt.toString(QStringLiteral("MM"));
                else
                    sub = dt.toString(QStringLiteral("yyyyMM"));
                if (FSepararPorDia)
                    sub += QLatin1Char('/') + dt.toString(QStringLiteral("dd"));
            }
            acrescentar(sub);
            break;
        }
        case opLiteral:
            // The literal is skipped when the path already ends in it. For example, a base of
            // ".../NFe/" with literal "NFe" gets no second NFe level.
            if (!literal.isEmpty() && !QDir::cleanPath(caminho).endsWith(QLatin1Char('/') + literal))
                acrescentar(literal);
            break;
        case opNenhum:
            break;
        }
    }
    // The result always ends in a separator, and the folder chain is created before returning.
    caminho = IncluiBarra(caminho);
    QDir().mkpath(caminho);
    return caminho;
}

QString TArquivosConfNFe::GetPathNFe(double data, const QString &CNPJ, const QString &IE, int modelo)
{
    const QString modeloTexto = modelo == 55   ? QStringLiteral("NFe")
                                : modelo == 65 ? QStringLiteral("NFCe")
                                               : FOwner->NomeModeloDFe();
    // With EmissaoPathNFe off, the document date is ignored and the current date decides the date
    // folder.
    if (!EmissaoPathNFe || data == 0)
        data = 0;
    return GetPath(FPathNFe, modeloTexto, modeloTexto, data, IE, CNPJ);
}

QString TArquivosConfNFe::GetPathEvento(const QString &descricaoEvento, const QString &CNPJ, const QString &IE,
                                        double data)
{
    QString caminho = GetPath(FPathEvento, QStringLiteral("Evento"), QString(), data, IE, CNPJ);
    // The event's description becomes one more level under the event folder, and that level is
    // created too.
    if (AdicionarLiteral && !descricaoEvento.isEmpty()) {
        caminho = IncluiBarra(caminho + descricaoEvento);
        QDir().mkpath(caminho);
    }
    return caminho;
}

QString TArquivosConfNFe::GetPathInu(const QString &CNPJ, const QString &IE)
{
    // Date 0 means the current date for any date level.
    return GetPath(FPathInu, QStringLiteral("Inu"), QString(), 0, IE, CNPJ);
}

// ---------------------------------------------------------------- tree

TConfiguracoesNFe::TConfiguracoesNFe(TDFeSSL *ssl)
    : Geral(ssl), WebServices(ssl), Certificados(ssl), Arquivos(this), FSSL(ssl)
{
}

QString TConfiguracoesNFe::NomeModeloDFe() const
{
    return Geral.ModeloDF == moNFCe ? QStringLiteral("NFCe") : QStringLiteral("NFe");
}
