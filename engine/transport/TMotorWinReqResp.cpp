/*
 * Holds the request state that the exchange engine works from. It splits the URL into scheme,
 * host, port and path, and builds the request headers. Execute calls the subclass's Trocar once
 * per hop and follows redirects. Falhar stores the internal code and throws EMotorWinReqResp with
 * text from GetWinInetError. Trace appends timestamped lines to LogFile. The process-wide default
 * TOpcoesTLS lives here behind a mutex, and TCertContext::De wraps OpenSSL objects with references
 * of its own.
 */
#include "engine/transport/TMotorWinReqResp.h"

#include "platform/Relogio.h"

#include <QFile>
#include <QUrl>

#include <openssl/evp.h>
#include <openssl/x509.h>

// Each OpenSSL object is up-ref'd before it is wrapped with its free function, so the caller's own
// references stay the caller's to release. A null cert, key or chain leaves that member empty.
TCertContext TCertContext::De(X509 *cert, EVP_PKEY *chave, STACK_OF(X509) * cadeia, std::shared_ptr<const void> dono)
{
    TCertContext c;
    c.Dono = std::move(dono);
    if (cert) {
        X509_up_ref(cert);
        c.Certificado.reset(cert, X509_free);
    }
    if (chave) {
        EVP_PKEY_up_ref(chave);
        c.Chave.reset(chave, EVP_PKEY_free);
    }
    for (int i = 0; cadeia && i < sk_X509_num(cadeia); ++i) {
        X509 *x = sk_X509_value(cadeia, i);
        X509_up_ref(x);
        c.Cadeia.emplace_back(x, X509_free);
    }
    return c;
}

namespace
{
std::mutex g_travaPadrao;
TOpcoesTLS &opcoesPadrao()
{
    static TOpcoesTLS opcoes;
    return opcoes;
}
} // namespace

// Returns a copy taken under the lock, so a later DefinirPadrao does not change options already
// handed out.
TOpcoesTLS TOpcoesTLS::Padrao()
{
    std::lock_guard<std::mutex> trava(g_travaPadrao);
    return opcoesPadrao();
}

void TOpcoesTLS::DefinirPadrao(const TOpcoesTLS &opcoes)
{
    std::lock_guard<std::mutex> trava(g_travaPadrao);
    opcoesPadrao() = opcoes;
}

TMotorWinReqResp::TMotorWinReqResp() = default;

TMotorWinReqResp::~TMotorWinReqResp() = default;

void TMotorWinReqResp::SetURL(const QString &valor)
{
    FURL = valor;
    const QUrl url(valor);
    FProtocolo = url.scheme();
    FHost = url.host();
    // The port stays empty when the URL names none (QUrl::port gives -1); PortaEfetiva then picks
    // the scheme's default.
    FPorta = url.port() > 0 ? QString::number(url.port()) : QString();
    FPath = url.path(QUrl::FullyEncoded);
    if (FPath.isEmpty())
        FPath = QStringLiteral("/");
    if (url.hasQuery())
        FPath += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
}

int TMotorWinReqResp::PortaEfetiva() const
{
    bool ok = false;
    const int porta = FPorta.toInt(&ok);
    if (ok && porta > 0)
        return porta;
    return FProtocolo.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
}

QString TMotorWinReqResp::HostHeader() const
{
    const bool https = FProtocolo.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const int padrao = https ? 443 : 80;
    QString host = FHost.contains(QLatin1Char(':')) ? QLatin1Char('[') + FHost + QLatin1Char(']') : FHost;
    if (PortaEfetiva() != padrao)
        host += QLatin1Char(':') + QString::number(PortaEfetiva());
    return host;
}

QStringList TMotorWinReqResp::CabecalhosEnvio() const
{
    QStringList h;
    h << QStringLiteral("Host: ") + HostHeader();
    if (!MimeType.isEmpty())
        h << QStringLiteral("Content-Type: ") + MimeType + QStringLiteral("; charset=") + Charsets;
    h << QStringLiteral("Accept-Charset: ") + Charsets;
    if (!SOAPAction.isEmpty())
        h << QStringLiteral("SOAPAction: \"") + SOAPAction + QLatin1Char('"');
    // The caller's extra lines come after Host, Content-Type, Accept-Charset and SOAPAction.
    h << HeaderReq;
    return h;
}

void TMotorWinReqResp::Execute(const QByteArray &DataToPost, QByteArray &resposta)
{
    Data = DataToPost;
    SetMethod(QStringLiteral("POST"));
    Execute(resposta);
}

namespace
{
// The "Location:" response header, up to its first ";", trimmed.
QString localizacao(const QStringList &cabecalhos)
{
    for (const QString &linha : cabecalhos) {
        if (linha.startsWith(QLatin1String("Location:"), Qt::CaseInsensitive)) {
            QString valor = linha.mid(9);
            const int pv = valor.indexOf(QLatin1Char(';'));
            if (pv >= 0)
                valor.truncate(pv);
            return valor.trimmed();
        }
    }
    return QString();
}
} // namespace

void TMotorWinReqResp::Execute(QByteArray &resposta)
{
    // Handles are closed before the run and, through the guard below, after it, including when
    // Trocar throws.
    FecharHandles();
    HeaderResp.clear();
    FRedirecionamentos = 0;
    resposta.clear();
    // A request that starts on HTTPS never leaves it: a redirect to plain HTTP would carry the
    // envelope (and what the server asked for) in clear.
    FSomenteHttps = FProtocolo.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;

    struct Fechar {
        TMotorWinReqResp *self;
        ~Fechar() { self->FecharHandles(); }
    } fechar{this};

    for (;;) {
        Trocar(resposta);

        const int c = HttpResultCode;
        // Only 301, 302, 303 and 307 are followed. After ten followed redirects, an eleventh
        // redirect response is returned as it is.
        if (!(c == 301 || c == 302 || c == 303 || c == 307) || FRedirecionamentos >= 10)
            break;
        const QString destino = localizacao(HeaderResp);
        if (destino.isEmpty())
            break;
        ++FRedirecionamentos;

        QString novaURL;
        if (destino.startsWith(QLatin1String("//")))
            novaURL = FProtocolo + QLatin1Char(':') + destino;
        else if (destino.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
            novaURL = FProtocolo + QStringLiteral("://") + destino;
        else if (destino.contains(QLatin1String("://")))
            novaURL = destino;
        else // relative to the current URL (an absolute path keeps only the scheme and host)
            novaURL = QUrl(FURL).resolved(QUrl(destino)).toString(QUrl::FullyEncoded);
        // FSomenteHttps is fixed before the loop, so no hop of a chain that began on HTTPS may
        // leave it. The throw carries code 0 and the redirect status.
        if (FSomenteHttps && QUrl(novaURL).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
            const QString mensagem =
                QStringLiteral("Redirecionamento recusado: o servidor mandou a requisição sair de HTTPS para ") +
                novaURL;
            Trace(mensagem);
            throw EMotorWinReqResp(mensagem, 0, c);
        }
        Trace(QStringLiteral("Redirecionando (%1) para: %2").arg(c).arg(novaURL));

        resposta.clear();
        HeaderResp.clear();
        HeaderReq.clear();
        // The next hop sends none of the caller's extra headers and a text/html content type.
        MimeType = QStringLiteral("text/html");
        // A 303 always turns into a GET without a body; a 301 or 302 does so only for a POST; a
        // 307 keeps the method and body.
        if (c == 303 || ((c == 301 || c == 302) && FMethod == QLatin1String("POST"))) {
            SetMethod(QStringLiteral("GET"));
            Data.clear();
        }
        SetURL(novaURL);
        FecharHandles();
    }
}

QString TMotorWinReqResp::GetWinInetError(int codigo)
{
    QString texto;
    switch (codigo) {
    case 12002:
        texto = QStringLiteral("TimeOut de Requisição");
        break;
    case 12007:
        texto = QStringLiteral("O nome do servidor não pode ser resolvido");
        break;
    case 12029:
        texto = QStringLiteral("Conexão com o Servidor falhou");
        break;
    case 12030:
        texto = QStringLiteral("A conexão com o servidor foi redefinida ou encerrada, ou um protocolo SSL "
                               "incompatível foi encontrado");
        break;
    case 12031:
        texto = QStringLiteral("A conexão com o servidor foi redefinida");
        break;
    case 12045:
        texto = QStringLiteral("Certificado raiz não é confiável pelo provedor de confiança");
        break;
    case 12057:
        texto = QStringLiteral("Revogação do Certificado não pode ser verificada porque o servidor de revogação "
                               "está offline");
        break;
    case 12157:
        texto = QStringLiteral("Erro relacionado ao Canal Seguro");
        break;
    case 12175:
        texto = QStringLiteral("Um ou mais erros foram encontrados no certificado Secure Sockets Layer (SSL) "
                               "enviado pelo servidor");
        break;
    case 12185:
        texto = QStringLiteral("O contexto para o certificado de cliente SSL não tem uma chave privada associada "
                               "a ele. O certificado de cliente pode ter sido importado para o computador sem a "
                               "chave privada");
        break;
    case 12186:
        texto = QStringLiteral("Falha ao obter a Chave Privada do Certificado para comunicação segura");
        break;
    default:
        break;
    }
    // A known code gives "Erro: 12002 - TimeOut de Requisição". An unknown non-zero code gives
    // "Erro: 12345 - ", and 0 gives an empty string.
    if (codigo != 0)
        texto = QString::number(codigo) + QStringLiteral(" - ") + texto;
    if (!texto.isEmpty())
        texto = QStringLiteral("Erro: ") + texto;
    return texto;
}

void TMotorWinReqResp::Falhar(const QString &modelo, int codigo)
{
    InternalErrorCode = codigo;
    QString mensagem = modelo;
    // Every "%s" in the template becomes the code's text. Code 0 therefore leaves nothing in its
    // place. This method never returns normally.
    mensagem.replace(QLatin1String("%s"), GetWinInetError(codigo));
    Trace(mensagem);
    throw EMotorWinReqResp(mensagem, codigo, HttpResultCode);
}

void TMotorWinReqResp::Trace(const QString &linha) const
{
    // The file is opened, appended to and closed for each line, and a failure to open it is
    // ignored.
    if (LogFile.isEmpty())
        return;
    QFile f(LogFile);
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return;
    f.write((Agora().toString(QStringLiteral("hh:mm:ss:zzz")) + QStringLiteral(" - ") + linha + QLatin1Char('\n'))
                .toUtf8());
}
