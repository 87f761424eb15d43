/*
 * Sends one message over SMTP with libcurl. EnviaSMTP checks the server, port and recipients, and
 * loads extra CA certificates when TLS is in use. It builds the smtp or smtps URL with the local
 * host name as the EHLO name, sets every option, and makes a single curl_easy_perform call. The
 * message body is fed by lerMensagem from an Envio record, which it shares with the TLS context
 * callback prepararContexto that adds the loaded CAs to the connection's store. Every failure
 * passes through one lambda that masks the password before the text reaches the caller.
 */
#include "operations/EnvioSMTP.h"

#include <QFile>
#include <QRegularExpression>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace
{

using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;

// State shared by both callbacks: the message and its read offset for lerMensagem, and the parsed
// CA certificates for prepararContexto. It lives on EnviaSMTP's stack for the whole transfer, and
// the CAs are freed when it goes out of scope.
struct Envio {
    const QByteArray *mensagem = nullptr;
    qsizetype lido = 0;
    std::vector<X509Ptr> cas;
};

// Upload callback. It copies at most tamanho*n bytes from the current offset and advances the
// offset; returning 0 tells libcurl the message has ended. Example: a 1000-byte message with a
// 640-byte buffer gives 640, then 360, then 0.
size_t lerMensagem(char *destino, size_t tamanho, size_t n, void *parametro)
{
    auto *e = static_cast<Envio *>(parametro);
    const qsizetype resta = e->mensagem->size() - e->lido;
    const qsizetype quanto = std::min<qsizetype>(resta, qsizetype(tamanho * n));
    if (quanto <= 0)
        return 0;
    memcpy(destino, e->mensagem->constData() + e->lido, size_t(quanto));
    e->lido += quanto;
    return size_t(quanto);
}

// The configured CAs join the system's in the connection's store (CURLOPT_CAINFO would replace them).
CURLcode prepararContexto(CURL *, void *contexto, void *parametro)
{
    auto *e = static_cast<Envio *>(parametro);
    X509_STORE *loja = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(contexto));
    // X509_STORE_add_cert takes its own reference to each certificate, so Envio still owns and
    // frees its copies.
    for (const X509Ptr &ca : e->cas)
        X509_STORE_add_cert(loja, ca.get());
    ERR_clear_error(); // a CA already in the store is reported as an error; nothing is wrong
    return CURLE_OK;
}

// Reads every certificate of each PEM file in order. A file that cannot be opened, or that holds
// no certificate, stops the loop with that file's name in *erro. Certificates from earlier files
// stay in cas.
bool lerCAs(const QStringList &arquivos, std::vector<X509Ptr> &cas, QString *erro)
{
    for (const QString &arquivo : arquivos) {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly)) {
            *erro = QStringLiteral("Arquivo de autoridades certificadoras não pôde ser lido: ") + arquivo;
            return false;
        }
        const QByteArray pem = f.readAll();
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), BIO_free);
        const size_t antes = cas.size();
        // At the end of the buffer PEM_read_bio_X509 returns null and leaves an error queued; the
        // clear below discards it so it cannot show up in a later OpenSSL check.
        while (X509 *x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))
            cas.emplace_back(x, X509_free);
        ERR_clear_error();
        if (cas.size() == antes) {
            *erro =
                QStringLiteral("Nenhum certificado encontrado no arquivo de autoridades certificadoras: ") + arquivo;
            return false;
        }
    }
    return true;
}

// Name the client gives in EHLO.
QByteArray nomeLocal()
{
    // The buffer is zeroed and gethostname gets one byte less than its size, so the name stays
    // NUL-terminated even when it is truncated.
    char texto[256] = {};
    if (gethostname(texto, sizeof texto - 1) != 0)
        return QByteArrayLiteral("localhost");
    const QString nome = QString::fromLatin1(texto);
    // Bracketed IPv6 forms pass ServidorSMTPValido but are refused here, because the name goes
    // into the URL path. Any refused or unusable name becomes "localhost".
    return ServidorSMTPValido(nome) && !nome.startsWith(QLatin1Char('[')) ? nome.toLatin1()
                                                                          : QByteArrayLiteral("localhost");
}

// Builds libcurl's generic text, then adds the error buffer's detail in parentheses when it says
// something different. The three most common failures also get an explanation in Portuguese.
QString textoErro(CURLcode codigo, const char *detalhe)
{
    QString texto = QString::fromUtf8(curl_easy_strerror(codigo));
    const QString d = QString::fromUtf8(detalhe).trimmed();
    if (!d.isEmpty() && d != texto)
        texto += QStringLiteral(" (") + d + QLatin1Char(')');
    switch (codigo) {
    case CURLE_USE_SSL_FAILED:
        texto += QStringLiteral(" - o servidor não oferece conexão segura (STARTTLS)");
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        texto += QStringLiteral(" - o certificado do servidor não é confiável");
        break;
    case CURLE_LOGIN_DENIED:
        texto += QStringLiteral(" - usuário ou senha recusados pelo servidor");
        break;
    default:
        break;
    }
    return texto;
}

} // namespace

bool ServidorSMTPValido(const QString &servidor)
{
    // A name must start and end with a letter or digit: "mail.example.com" passes, while "-x",
    // "a." and "" fail. The patterns are compiled once, on first use.
    static const QRegularExpression nome(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    static const QRegularExpression ipv6(QStringLiteral("^\\[[0-9A-Fa-f:.]+\\]$"));
    return nome.match(servidor).hasMatch() || ipv6.match(servidor).hasMatch();
}

bool EnviaSMTP(const ParametrosSMTP &p, const QString &remetente, const QStringList &destinatarios,
               const QByteArray &mensagem, QString *erro)
{
    QString falha;
    // Every failure is written through here, so the masking below applies to messages from the
    // server, libcurl and this function alike.
    const auto falhou = [&](const QString &texto) {
        falha = texto;
        // Whatever a server or library put in a text, the password does not leave this routine.
        if (!p.senha.isEmpty())
            falha.replace(QString::fromUtf8(p.senha), QStringLiteral("***"));
        if (erro)
            *erro = falha;
        return false;
    };

    // The server goes into the URL without escaping, so it is checked before use.
    if (!ServidorSMTPValido(p.servidor))
        return falhou(QStringLiteral("Servidor SMTP inválido: \"") + p.servidor + QLatin1Char('"'));
    if (p.porta < 1 || p.porta > 65535)
        return falhou(QStringLiteral("Porta SMTP inválida: ") + QString::number(p.porta));
    if (destinatarios.isEmpty())
        return falhou(QStringLiteral("Nenhum destinatário informado."));

    // curl_global_init runs once per process, even when several threads call EnviaSMTP.
    static std::once_flag uma;
    std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    Envio envio;
    envio.mensagem = &mensagem;
    // The CA files are read only when TLS is in use, and a reading error ends the call before any
    // connection is made.
    if (p.tls != ModoTLS::Nenhum && !lerCAs(p.arquivosCA, envio.cas, &falha))
        return falhou(falha);

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> h(curl_easy_init(), curl_easy_cleanup);
    if (!h)
        return falhou(QStringLiteral("Não foi possível iniciar a conexão SMTP."));
    CURL *c = h.get();

    const QByteArray url =
        (p.tls == ModoTLS::Implicito ? QByteArrayLiteral("smtps://") : QByteArrayLiteral("smtp://")) +
        p.servidor.toLatin1() + ':' + QByteArray::number(p.porta) + '/' + nomeLocal();
    const QByteArray de = '<' + remetente.toUtf8() + '>';
    // curl_slist_append returns the new head, and on success the old list is part of it. So the
    // old pointer is released and the new head is owned. When appending fails the old list is
    // still owned and gets freed.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> para(nullptr, curl_slist_free_all);
    for (const QString &d : destinatarios) {
        curl_slist *nova = curl_slist_append(para.get(), QByteArray('<' + d.toUtf8() + '>').constData());
        if (!nova)
            return falhou(QStringLiteral("Não foi possível preparar os destinatários."));
        para.release();
        para.reset(nova);
    }
    const QByteArray usuario = p.usuario.toUtf8();
    // libcurl writes its detailed error text here. The buffer has to outlive curl_easy_perform,
    // which it does on this stack.
    char detalhe[CURL_ERROR_SIZE] = {};

    // The chain stops at the first option libcurl refuses. A speed limit of 1 byte per second over
    // tempoRespostaS seconds aborts a stalled transfer. INFILESIZE_LARGE gives libcurl the exact
    // message length.
    bool ok = curl_easy_setopt(c, CURLOPT_URL, url.constData()) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps") == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detalhe) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(p.tempoConexaoMs)) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(p.tempoRespostaS)) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(p.tempoRespostaS)) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_MAIL_FROM, de.constData()) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_MAIL_RCPT, para.get()) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_UPLOAD, 1L) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_READFUNCTION, lerMensagem) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_READDATA, &envio) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(mensagem.size())) == CURLE_OK;
    if (ok && p.tls != ModoTLS::Nenhum) {
        // CURLUSESSL_ALL: no STARTTLS offered (or a failed handshake) ends the exchange before AUTH;
        // CURLUSESSL_TRY would go on in clear text with the credentials.
        ok = curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL)) == CURLE_OK &&
             curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2)) == CURLE_OK &&
             curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
             curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
             curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, prepararContexto) == CURLE_OK &&
             curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &envio) == CURLE_OK;
    } else if (ok) {
        // Without TLS, STARTTLS is explicitly not attempted.
        ok = curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_NONE)) == CURLE_OK;
    }
    if (ok && p.autenticar) {
        // Credentials are set only when authentication is requested, and the password is handed to
        // libcurl as raw bytes.
        ok = curl_easy_setopt(c, CURLOPT_USERNAME, usuario.constData()) == CURLE_OK &&
             curl_easy_setopt(c, CURLOPT_PASSWORD, p.senha.constData()) == CURLE_OK;
    }
    if (!ok)
        return falhou(QStringLiteral("Não foi possível configurar a conexão SMTP."));

    // This one call connects, does STARTTLS when required, authenticates, then sends MAIL FROM, an
    // RCPT TO for each recipient, the DATA, and closes.
    const CURLcode r = curl_easy_perform(c);
    if (r != CURLE_OK)
        return falhou(textoErro(r, detalhe));
    return true;
}
