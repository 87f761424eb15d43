#include "engine/transport/TMotorWinHTTPReqResp.h"

#include "resources/Recursos.h"

#include <QFile>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <memory>
#include <vector>

namespace
{

// WinHTTP codes used below that have no text of their own.
constexpr int kErroInterno = 12004;         // ERROR_WINHTTP_INTERNAL_ERROR
constexpr int kUrlInvalida = 12005;         // ERROR_WINHTTP_INVALID_URL
constexpr int kEsquemaDesconhecido = 12006; // ERROR_WINHTTP_UNRECOGNIZED_SCHEME
constexpr int kCancelada = 12017;           // ERROR_WINHTTP_OPERATION_CANCELLED

void iniciarCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using X509Ptr = std::shared_ptr<X509>;

std::vector<X509Ptr> lerPEM(const char *dados, int tamanho)
{
    std::vector<X509Ptr> certs;
    BIO *bio = BIO_new_mem_buf(dados, tamanho);
    if (!bio)
        return certs;
    while (X509 *c = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr))
        certs.emplace_back(c, X509_free);
    ERR_clear_error(); // the end of the data reads as an error
    BIO_free(bio);
    return certs;
}

// The roots the program carries (resources cas/), parsed once.
const std::vector<X509Ptr> &casEmbutidas()
{
    static const std::vector<X509Ptr> cas = [] {
        std::vector<X509Ptr> todas;
        for (std::string_view nome : recursos::Nomes()) {
            if (nome.substr(0, 4) != "cas/")
                continue;
            const auto dados = recursos::Recurso(nome);
            if (!dados)
                continue;
            for (auto &c : lerPEM(dados->data(), int(dados->size())))
                todas.push_back(std::move(c));
        }
        return todas;
    }();
    return cas;
}

bool erroCADesconhecida(int e)
{
    return e == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT || e == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY ||
           e == X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT || e == X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN ||
           e == X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE || e == X509_V_ERR_CERT_UNTRUSTED;
}
bool erroUso(int e)
{
    return e == X509_V_ERR_INVALID_PURPOSE;
}
bool erroData(int e)
{
    return e == X509_V_ERR_CERT_HAS_EXPIRED || e == X509_V_ERR_CERT_NOT_YET_VALID;
}

// What one exchange shares with libcurl's callbacks.
struct Troca {
    QByteArray *resposta = nullptr;
    const std::atomic<bool> *abortado = nullptr;
    QStringList cabecalhos;
    bool respostaIniciada = false;
    bool corpoIniciado = false;
    int codigoCertificado = 0; // 12185/12186 when the client certificate could not be used
    int erroVerificacao = 0;   // first X509_V_ERR_* refused while checking the server
    QString host;
    TCertContext cert;
    TOpcoesTLS tls;
    std::vector<X509Ptr> casExtras;

    void log(const QString &texto) const
    {
        if (tls.OnLog)
            tls.OnLog(texto);
    }
};

int indiceTroca()
{
    static const int indice = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return indice;
}

int verificarServidor(int ok, X509_STORE_CTX *x)
{
    auto *ssl = static_cast<SSL *>(X509_STORE_CTX_get_ex_data(x, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto *t = ssl ? static_cast<Troca *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), indiceTroca())) : nullptr;
    if (!t)
        return ok;
    const int erro = X509_STORE_CTX_get_error(x);
    const int profundidade = X509_STORE_CTX_get_error_depth(x);
    if (!ok) {
        QString motivo;
        if (erroCADesconhecida(erro) && t->tls.IgnorarCADesconhecida)
            motivo = QStringLiteral("autoridade certificadora desconhecida");
        else if (erroUso(erro) && t->tls.IgnorarUsoInvalido)
            motivo = QStringLiteral("uso do certificado inválido");
        else if (erroData(erro) && t->tls.IgnorarDataInvalida)
            motivo = QStringLiteral("data de validade inválida");
        if (motivo.isEmpty()) {
            if (t->erroVerificacao == 0)
                t->erroVerificacao = erro;
            return 0;
        }
        t->log(QStringLiteral("Certificado do servidor %1 aceito apesar de: %2 (%3, nível %4)")
                   .arg(t->host, motivo, QString::fromUtf8(X509_verify_cert_error_string(erro)))
                   .arg(profundidade));
        X509_STORE_CTX_set_error(x, X509_V_OK);
        return 1;
    }
    if (profundidade == 0 && t->tls.IgnorarNomeInvalido) {
        X509 *cert = X509_STORE_CTX_get_current_cert(x);
        const QByteArray host = t->host.toUtf8();
        const bool confere = X509_check_ip_asc(cert, host.constData(), 0) == 1 ||
                             X509_check_host(cert, host.constData(), size_t(host.size()), 0, nullptr) == 1;
        if (!confere)
            t->log(
                QStringLiteral("Certificado do servidor %1 aceito apesar de: nome do servidor inválido").arg(t->host));
    }
    return ok;
}

CURLcode prepararContexto(CURL *, void *contexto, void *parametro)
{
    auto *ctx = static_cast<SSL_CTX *>(contexto);
    auto *t = static_cast<Troca *>(parametro);
    X509_STORE *loja = SSL_CTX_get_cert_store(ctx);
    for (const auto &c : casEmbutidas())
        X509_STORE_add_cert(loja, c.get());
    for (const auto &c : t->casExtras)
        X509_STORE_add_cert(loja, c.get());
    ERR_clear_error(); // a root that is already in the store is reported as an error; nothing is wrong

    if (!t->cert.Vazio()) {
        if (SSL_CTX_use_certificate(ctx, t->cert.Certificado.get()) != 1) {
            t->codigoCertificado = 12185;
            return CURLE_SSL_CERTPROBLEM;
        }
        if (!t->cert.Chave) {
            t->codigoCertificado = 12185;
            return CURLE_SSL_CERTPROBLEM;
        }
        if (SSL_CTX_use_PrivateKey(ctx, t->cert.Chave.get()) != 1 || SSL_CTX_check_private_key(ctx) != 1) {
            t->codigoCertificado = 12186;
            return CURLE_SSL_CERTPROBLEM;
        }
        for (const auto &intermediario : t->cert.Cadeia)
            SSL_CTX_add1_chain_cert(ctx, intermediario.get());
        if (t->cert.Dono) {
            // A token key signs PKCS#1 v1.5 only: libp11 would turn TLS 1.3's RSA-PSS into raw RSA, which
            // many tokens do not offer. TLS 1.2 with PKCS#1 signatures works with every token.
            if (SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION) != 1 ||
                SSL_CTX_set1_client_sigalgs_list(ctx, "RSA+SHA256:RSA+SHA384:RSA+SHA512:RSA+SHA1") != 1) {
                t->codigoCertificado = 12186;
                return CURLE_SSL_CERTPROBLEM;
            }
        }
    }
    SSL_CTX_set_ex_data(ctx, indiceTroca(), t);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, verificarServidor);
    return CURLE_OK;
}

size_t receberCabecalho(char *dados, size_t tamanho, size_t n, void *parametro)
{
    auto *t = static_cast<Troca *>(parametro);
    QString linha = QString::fromLatin1(dados, qsizetype(tamanho * n)).trimmed();
    if (linha.startsWith(QLatin1String("HTTP/"))) {
        // A new response (after an interim 100 or a proxy's CONNECT answer) replaces the previous headers.
        t->cabecalhos.clear();
        t->respostaIniciada = true;
    }
    if (!linha.isEmpty())
        t->cabecalhos << linha;
    return tamanho * n;
}

size_t receberDados(char *dados, size_t tamanho, size_t n, void *parametro)
{
    auto *t = static_cast<Troca *>(parametro);
    t->corpoIniciado = true;
    t->resposta->append(dados, qsizetype(tamanho * n));
    return tamanho * n;
}

int progresso(void *parametro, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Troca *>(parametro)->abortado->load() ? 1 : 0;
}

struct Lista {
    curl_slist *l = nullptr;
    ~Lista() { curl_slist_free_all(l); }
};

// What a kept connection was made with, beyond what libcurl compares itself (host, port, scheme, TLS
// verification switches): the client certificate, key and chain (held, so their addresses stay theirs),
// the trusted CA files and the leniencies checked in verificarServidor, the TLS version and the proxy.
QByteArray chaveConexao(const TMotorWinHTTPReqResp &r, const TCertContext &cert, const TOpcoesTLS &tls)
{
    QByteArray k;
    const auto ponteiro = [&k](const void *p) { k += QByteArray::number(reinterpret_cast<quintptr>(p), 16) + '|'; };
    ponteiro(cert.Certificado.get());
    ponteiro(cert.Chave.get());
    ponteiro(cert.Dono.get());
    for (const auto &c : cert.Cadeia)
        ponteiro(c.get());
    k += tls.ArquivosCA.join(QLatin1Char('\n')).toUtf8() + '|';
    k += char('0' + tls.IgnorarCADesconhecida) + char('0' + tls.IgnorarUsoInvalido) +
         char('0' + tls.IgnorarNomeInvalido) + char('0' + tls.IgnorarDataInvalida);
    k += '|' + QByteArray::number(int(r.SSLType)) + '|' + QByteArray::number(r.SomenteHttps());
    k += '|' + (r.ProxyHost + QLatin1Char(':') + r.ProxyPort + QLatin1Char(':') + r.ProxyUser).toUtf8();
    return k;
}

} // namespace

// The kept handle. The exchange's shared state lives here, at a fixed address, because the TLS context of
// a kept connection points at it; it is declared first so that it outlives the handle (the handle's TLS
// context holds references to the client key, and a token key must go before its module).
// The live connections are kept in the multi handle's connection cache; the easy handle is added to it for
// each exchange and removed after.
struct TMotorWinHTTPReqResp::Conexao {
    Troca t;
    std::unique_ptr<CURLM, CURLMcode (*)(CURLM *)> multi{nullptr, curl_multi_cleanup};
    std::unique_ptr<CURL, void (*)(CURL *)> h{nullptr, curl_easy_cleanup};
    QByteArray chave;
};

TMotorWinHTTPReqResp::TMotorWinHTTPReqResp()
{
    iniciarCurl();
}

TMotorWinHTTPReqResp::~TMotorWinHTTPReqResp() = default;

void TMotorWinHTTPReqResp::Abortar()
{
    FAbortado = true;
    std::lock_guard<std::mutex> trava(FTravaMulti);
    if (FMulti)
        curl_multi_wakeup(static_cast<CURLM *>(FMulti));
}

void TMotorWinHTTPReqResp::FecharHandles() {}

int TMotorWinHTTPReqResp::CodigoInterno(int curlCode, int verificacao)
{
    switch (curlCode) {
    case CURLE_OK:
        return 0;
    case CURLE_OPERATION_TIMEDOUT:
        return 12002;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return 12007;
    case CURLE_COULDNT_CONNECT:
        return 12029;
    case CURLE_SEND_ERROR:
        return 12030;
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return 12031;
    case CURLE_SSL_CONNECT_ERROR:
        return 12157;
    case CURLE_PEER_FAILED_VERIFICATION:
        return erroCADesconhecida(verificacao) ? 12045 : 12175;
    case CURLE_SSL_CACERT_BADFILE:
        return 12175;
    case CURLE_SSL_CERTPROBLEM:
        return 12185;
    case CURLE_ABORTED_BY_CALLBACK:
        return kCancelada;
    case CURLE_URL_MALFORMAT:
        return kUrlInvalida;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return kEsquemaDesconhecido;
    default:
        return kErroInterno;
    }
}

void TMotorWinHTTPReqResp::Trocar(QByteArray &resposta)
{
    HttpResultCode = 0;
    InternalErrorCode = 0;
    if (FAbortado)
        Falhar(QStringLiteral("Conexão foi abortada"), kCancelada);

    // Step 2: the session: the kept handle when it was made for the same certificate and TLS settings
    // (its live connection is then reused), else a new one.
    const bool https = Protocolo().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    Trace(QStringLiteral("OpenSession, URL: ") + URL());
    const QByteArray chave = chaveConexao(*this, CertContext, OpcoesTLS);
    if (FConexao && FConexao->chave == chave) {
        curl_easy_reset(FConexao->h.get());
    } else {
        FConexao.reset(); // the old handle goes before the certificate and key it holds
        auto nova = std::make_unique<Conexao>();
        nova->h.reset(curl_easy_init());
        nova->multi.reset(curl_multi_init());
        if (!nova->h || !nova->multi)
            Falhar(QStringLiteral("Falha abrindo Sessão HTTP. %s"), kErroInterno);
        nova->chave = chave;
        nova->t.cert = CertContext;
        for (const QString &arquivo : OpcoesTLS.ArquivosCA) {
            QFile f(arquivo);
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray pem = f.readAll();
                for (auto &ca : lerPEM(pem.constData(), int(pem.size())))
                    nova->t.casExtras.push_back(std::move(ca));
            } else if (OpcoesTLS.OnLog) {
                OpcoesTLS.OnLog(QStringLiteral("Arquivo de autoridades certificadoras não pôde ser lido: ") + arquivo);
            }
        }
        FConexao = std::move(nova);
    }
    // A failed exchange drops the handle and its connection: the next one starts afresh.
    struct Descarte {
        std::unique_ptr<Conexao> &conexao;
        bool manter = false;
        ~Descarte()
        {
            if (!manter)
                conexao.reset();
        }
    } descarte{FConexao};
    Troca &t = FConexao->t;
    CURL *c = FConexao->h.get();

    t.resposta = &resposta;
    t.abortado = &FAbortado;
    t.cabecalhos.clear();
    t.respostaIniciada = false;
    t.corpoIniciado = false;
    t.codigoCertificado = 0;
    t.erroVerificacao = 0;
    t.host = Host();
    t.tls = OpcoesTLS;

    const QByteArray agente = QByteArrayLiteral("WinHTTP Motor/1.0");
    QByteArray proxy;
    bool ok = curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_USERAGENT, agente.constData()) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, SomenteHttps() ? "https" : "http,https") == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
    if (ok && !ProxyHost.trimmed().isEmpty()) {
        // A named proxy: host, and ":" + port when the port is a non-zero number; "localhost" bypasses it.
        bool portaOk = false;
        const int porta = ProxyPort.trimmed().toInt(&portaOk);
        proxy = ProxyHost.trimmed().toUtf8();
        if (portaOk && porta != 0)
            proxy += ':' + QByteArray::number(porta);
        ok = curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData()) == CURLE_OK &&
             curl_easy_setopt(c, CURLOPT_NOPROXY, "localhost") == CURLE_OK;
    }
    // Without a configured proxy libcurl takes the user's proxy from the environment (https_proxy, no_proxy).
    if (!ok)
        Falhar(QStringLiteral("Falha abrindo Sessão HTTP. %s"), kErroInterno);

    // Step 3: one time-out for resolving, connecting, sending and receiving.
    if (TimeOut > 0) {
        if (curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(TimeOut)) != CURLE_OK ||
            curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(TimeOut)) != CURLE_OK)
            Falhar(QStringLiteral("Falha ajustando Timeout da Conexão. %s"), kErroInterno);
    }

    // Step 4: the protocol. TLS 1.2 is the least accepted whatever SSLType says; LT_TLSv1_2 pins it.
    if (https) {
        long versao = CURL_SSLVERSION_TLSv1_2;
        if (SSLType == TSSLType::LT_TLSv1_2)
            versao = long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2);
        else if (SSLType == TSSLType::LT_TLSv1_3)
            versao = CURL_SSLVERSION_TLSv1_3;
        if (curl_easy_setopt(c, CURLOPT_SSLVERSION, versao) != CURLE_OK)
            Falhar(QStringLiteral("Falha ajustando SSL. %s"), kErroInterno);
    }

    // Step 5: the server, on the URL's port or the scheme's default.
    Trace(QStringLiteral("OpenConnection, Port: ") + QString::number(PortaEfetiva()));
    const QString hostUrl = Host().contains(QLatin1Char(':')) ? QLatin1Char('[') + Host() + QLatin1Char(']') : Host();
    const QByteArray endereco = (Protocolo().toLower() + QStringLiteral("://") + hostUrl + QLatin1Char(':') +
                                 QString::number(PortaEfetiva()) + Path())
                                    .toUtf8();
    if (Host().isEmpty() || curl_easy_setopt(c, CURLOPT_URL, endereco.constData()) != CURLE_OK ||
        curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, Repetivel ? 0L : 1L) != CURLE_OK)
        Falhar(QStringLiteral("Falha abrindo Conexão HTTP. %s"), kUrlInvalida);

    // Step 6: the request.
    Trace(QStringLiteral("OpenRequest, Method: ") + Method() + QStringLiteral(", Path: ") + Path());
    const QByteArray metodo = Method().toUtf8();
    CURLcode r;
    if (Method() == QLatin1String("GET") && Data.isEmpty())
        r = curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    else if (Method() == QLatin1String("HEAD"))
        r = curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    else {
        r = curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(Data.size()));
        if (r == CURLE_OK)
            r = curl_easy_setopt(c, CURLOPT_POSTFIELDS, Data.constData());
        if (r == CURLE_OK && Method() != QLatin1String("POST"))
            r = curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, metodo.constData());
    }
    if (r != CURLE_OK)
        Falhar(QStringLiteral("Falha abrindo Requisição HTTP. %s"), kErroInterno);

    // Steps 7 and 8: client certificate, trusted roots and the server checks (done in the TLS context).
    if (https) {
        if (curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, prepararContexto) != CURLE_OK ||
            curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &t) != CURLE_OK)
            Falhar(QStringLiteral("Falha ajustando certificado na Conexão. %s"), 12185);
        if (curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L) != CURLE_OK ||
            curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, OpcoesTLS.IgnorarNomeInvalido ? 0L : 2L) != CURLE_OK ||
            curl_easy_setopt(c, CURLOPT_CA_CACHE_TIMEOUT, 0L) != CURLE_OK ||
            curl_easy_setopt(c, CURLOPT_SSL_SESSIONID_CACHE, 0L) != CURLE_OK)
            Falhar(QStringLiteral("Falha ajustando parâmetros de segurança na Conexão. %s"), kErroInterno);
    }

    // Step 9: proxy credentials.
    const QByteArray usuarioProxy = ProxyUser.trimmed().toUtf8();
    const QByteArray senhaProxy = ProxyPass.toUtf8();
    if (!usuarioProxy.isEmpty()) {
        bool okProxy = curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, usuarioProxy.constData()) == CURLE_OK &&
                       curl_easy_setopt(c, CURLOPT_PROXYAUTH, long(CURLAUTH_ANY)) == CURLE_OK;
        if (okProxy && !senhaProxy.isEmpty())
            okProxy = curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, senhaProxy.constData()) == CURLE_OK;
        if (!okProxy)
            Falhar(QStringLiteral("Falha ajustando Usuário no Proxy. %s"), kErroInterno);
    }

    // Step 10: headers, then send. libcurl's own Expect and Accept headers are suppressed.
    Lista cabecalhos;
    QStringList envio = CabecalhosEnvio();
    envio << QStringLiteral("Expect:") << QStringLiteral("Accept:");
    bool okCab = true;
    for (const QString &linha : envio) {
        curl_slist *nova = curl_slist_append(cabecalhos.l, linha.toUtf8().constData());
        if (!nova) {
            okCab = false;
            break;
        }
        cabecalhos.l = nova;
        Trace(QStringLiteral("Header: ") + linha);
    }
    if (!okCab || curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos.l) != CURLE_OK ||
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, receberCabecalho) != CURLE_OK ||
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &t) != CURLE_OK ||
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, receberDados) != CURLE_OK ||
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &t) != CURLE_OK ||
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progresso) != CURLE_OK ||
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t) != CURLE_OK ||
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L) != CURLE_OK)
        Falhar(QStringLiteral("Falha ajustando o Cabeçalho da Requisição. %s"), kErroInterno);
    HeaderReq.clear();
    Trace(QStringLiteral("Send, Data: ") + QString::number(Data.size()) + QStringLiteral(" bytes"));

    // Steps 10 and 11 run together in libcurl; a multi handle lets Abortar wake the wait at once.
    CURLM *multi = FConexao->multi.get();
    {
        std::lock_guard<std::mutex> trava(FTravaMulti);
        FMulti = multi;
    }
    CURLcode resultado = CURLE_OK;
    if (curl_multi_add_handle(multi, c) != CURLM_OK) {
        resultado = CURLE_FAILED_INIT;
    } else {
        int ativos = 1;
        for (;;) {
            if (curl_multi_perform(multi, &ativos) != CURLM_OK) {
                resultado = CURLE_FAILED_INIT;
                break;
            }
            if (ativos == 0) {
                int restantes = 0;
                while (CURLMsg *m = curl_multi_info_read(multi, &restantes))
                    if (m->msg == CURLMSG_DONE)
                        resultado = m->data.result;
                break;
            }
            if (FAbortado) {
                resultado = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        curl_multi_remove_handle(multi, c);
    }
    {
        std::lock_guard<std::mutex> trava(FTravaMulti);
        FMulti = nullptr;
    }

    // Step 12: the codes.
    HeaderResp = t.cabecalhos;
    long status = 0;
    if (t.respostaIniciada && curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
        HttpResultCode = int(status);
    Trace(QStringLiteral("Receive, HTTP: ") + QString::number(HttpResultCode) + QStringLiteral(", Data: ") +
          QString::number(resposta.size()) + QStringLiteral(" bytes"));
    if (resultado == CURLE_OK) {
        descarte.manter = true;
        return;
    }

    if (FAbortado || resultado == CURLE_ABORTED_BY_CALLBACK)
        Falhar(QStringLiteral("Conexão foi abortada"), kCancelada);
    int codigo = CodigoInterno(resultado, t.erroVerificacao);
    if (resultado == CURLE_SSL_CERTPROBLEM && t.codigoCertificado != 0)
        codigo = t.codigoCertificado;
    Trace(QStringLiteral("libcurl: ") + QString::fromUtf8(curl_easy_strerror(resultado)));
    if (t.corpoIniciado)
        Falhar(QStringLiteral("Falha ao Ler Dados da Resposta. %s"), codigo);
    curl_off_t enviados = 0;
    long tamanhoPedido = 0;
    curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &enviados);
    curl_easy_getinfo(c, CURLINFO_REQUEST_SIZE, &tamanhoPedido);
    if (t.respostaIniciada || (tamanhoPedido > 0 && enviados >= curl_off_t(Data.size())))
        Falhar(QStringLiteral("Falha ao Receber Resposta. %s"), codigo);
    Falhar(QStringLiteral("Falha Enviando a Requisição. %s"), codigo);
}
