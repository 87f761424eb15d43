/*
 * Loads PKCS#11 modules through libp11, lists the certificates on their tokens and opens a token's
 * private key after login. Each loaded Modulo holds the libp11 context and the slots it enumerated
 * at load, and its own mutex serialises every use of them. g_travaModulos guards the
 * path-to-module map, which holds only weak references, and the kept module. A successful Abrir
 * stores its module in mantido(), so it stays loaded after the last ChaveToken goes. Listar drops
 * that kept module when nothing else holds it, and EncerrarSessoes lets it go.
 */
#include "engine/security/TokenPKCS11.h"

#include "engine/security/OpenSSLUtil.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/crypto.h>
#include <openssl/err.h>

#include <libp11.h>

#include <map>
#include <mutex>

namespace pkcs11
{

namespace
{

// PKCS#11 return codes this file looks at (values of the PKCS#11 standard).
constexpr unsigned long kCKR_DEVICE_ERROR = 0x30;
constexpr unsigned long kCKR_DEVICE_REMOVED = 0x32;
constexpr unsigned long kCKR_PIN_INCORRECT = 0xA0;
constexpr unsigned long kCKR_PIN_INVALID = 0xA1;
constexpr unsigned long kCKR_PIN_LEN_RANGE = 0xA2;
constexpr unsigned long kCKR_PIN_LOCKED = 0xA4;
constexpr unsigned long kCKR_SESSION_CLOSED = 0xB0;
constexpr unsigned long kCKR_SESSION_HANDLE_INVALID = 0xB3;
constexpr unsigned long kCKR_TOKEN_NOT_PRESENT = 0xE0;
constexpr unsigned long kCKR_TOKEN_NOT_RECOGNIZED = 0xE1;

// A null libp11 string gives an empty QString; otherwise surrounding spaces are trimmed.
QString TextoLibp11(const char *campo)
{
    return campo ? QString::fromUtf8(campo).trimmed() : QString();
}

} // namespace

// One loaded module with the token list read when it was loaded. Every use holds the lock: libp11's
// slot and token objects are not meant for concurrent use.
class Modulo
{
public:
    static std::shared_ptr<Modulo> Abrir(const QString &caminho, QString *erro);
    ~Modulo();

    std::mutex trava;
    PKCS11_CTX *ctx = nullptr;
    PKCS11_SLOT *slots = nullptr;
    unsigned int nslots = 0;
};

namespace
{

std::mutex g_travaModulos;
// Weak references, so the map never keeps a module loaded. An expired entry stays in the map until
// the next load of that path overwrites it.
std::map<QString, std::weak_ptr<Modulo>> &modulos()
{
    static std::map<QString, std::weak_ptr<Modulo>> m;
    return m;
}

// The module kept logged in after the last login. Made on first use, after OpenSSL was set up, so that
// at exit it goes before OpenSSL's own clean-up.
std::shared_ptr<Modulo> &mantido()
{
    static std::shared_ptr<Modulo> m;
    return m;
}

} // namespace

void EncerrarSessoes()
{
    std::shared_ptr<Modulo> m;
    {
        std::lock_guard<std::mutex> lock(g_travaModulos);
        // After the swap, the module is destroyed when m leaves scope, outside the lock, but only
        // if m held the last reference.
        m.swap(mantido());
    }
    // Released outside the lock: unloading may take a while.
}

std::shared_ptr<Modulo> Modulo::Abrir(const QString &caminho, QString *erro)
{
    // The absolute path is the key, so two spellings of the same file share one module.
    const QString chave = QFileInfo(caminho).absoluteFilePath();
    std::lock_guard<std::mutex> lock(g_travaModulos);
    // operator[] inserts an empty weak_ptr for a new path. lock() gives null for an empty or
    // expired entry, and the code then falls through to a fresh load.
    if (std::shared_ptr<Modulo> existente = modulos()[chave].lock())
        return existente;
    if (!QFileInfo(caminho).isFile()) {
        *erro = QStringLiteral("Módulo PKCS#11 não encontrado: ") + caminho;
        return nullptr;
    }
    auto m = std::make_shared<Modulo>();
    m->ctx = PKCS11_CTX_new();
    if (!m->ctx || PKCS11_CTX_load(m->ctx, QFile::encodeName(caminho).constData()) != 0) {
        ERR_clear_error();
        if (m->ctx)
            PKCS11_CTX_free(m->ctx);
        m->ctx = nullptr;
        *erro = QStringLiteral("Não foi possível carregar o módulo PKCS#11 ") + caminho;
        return nullptr;
    }
    // On failure m is dropped. ctx is still set, so the destructor unloads the module, and slots
    // is reset so it skips the slot release.
    if (PKCS11_enumerate_slots(m->ctx, &m->slots, &m->nslots) != 0) {
        ERR_clear_error();
        m->slots = nullptr;
        m->nslots = 0;
        *erro = QStringLiteral("Não foi possível ler os leitores do módulo PKCS#11 ") + caminho;
        return nullptr; // the destructor unloads the module
    }
    modulos()[chave] = m;
    return m;
}

Modulo::~Modulo()
{
    if (!ctx)
        return;
    if (slots)
        PKCS11_release_all_slots(ctx, slots, nslots);
    PKCS11_CTX_unload(ctx);
    PKCS11_CTX_free(ctx);
    ERR_clear_error();
}

ChaveToken::ChaveToken(std::shared_ptr<Modulo> modulo, X509 *cert, EVP_PKEY *chave, QString token)
    : FModulo(std::move(modulo)), FCert(cert), FChave(chave), FToken(std::move(token))
{
}

ChaveToken::~ChaveToken()
{
    // The key and certificate go before the module: freeing a token key calls into libp11.
    EVP_PKEY_free(FChave);
    X509_free(FCert);
    FModulo.reset();
}

QString ModuloPadrao()
{
    return QStringLiteral("/usr/lib/x86_64-linux-gnu/opensc-pkcs11.so");
}

unsigned long CodigoCKR()
{
    // ERR_get_CKR_code is the OpenSSL library number libp11 uses for CKR codes. Entries from other
    // libraries are drained and ignored. With two libp11 entries queued, the second one's reason
    // is returned.
    const int lib = ERR_get_CKR_code();
    unsigned long codigo = 0;
    // The last libp11 entry is the return code of the call that failed.
    while (const unsigned long e = ERR_get_error())
        if (int(ERR_GET_LIB(e)) == lib)
            codigo = ERR_GET_REASON(e);
    return codigo;
}

bool TokenRemovido(unsigned long ckr)
{
    return ckr == kCKR_DEVICE_REMOVED || ckr == kCKR_TOKEN_NOT_PRESENT || ckr == kCKR_TOKEN_NOT_RECOGNIZED ||
           ckr == kCKR_SESSION_HANDLE_INVALID || ckr == kCKR_SESSION_CLOSED || ckr == kCKR_DEVICE_ERROR;
}

bool Listar(const QString &modulo, TListaCertificados *lista, QString *erro)
{
    ossl::CarregarProvedores();
    {
        // Kept only for its login, with no key open: reloaded, so that the list is that of now.
        std::shared_ptr<Modulo> livre;
        std::lock_guard<std::mutex> lock(g_travaModulos);
        // A use count of 1 means only mantido() holds the module, so no key is open. The lock
        // guard is released before livre is destroyed, so the unload runs outside the lock and
        // Modulo::Abrir below loads the module again with fresh slots.
        if (mantido() && mantido().use_count() == 1)
            livre.swap(mantido());
    }
    std::shared_ptr<Modulo> m = Modulo::Abrir(modulo, erro);
    if (!m)
        return false;
    std::lock_guard<std::mutex> lock(m->trava);
    for (unsigned int i = 0; i < m->nslots; ++i) {
        PKCS11_TOKEN *token = m->slots[i].token;
        // Empty slots and uninitialised tokens are skipped.
        if (!token || !token->initialized)
            continue;
        PKCS11_CERT *certs = nullptr;
        unsigned int n = 0;
        // A token whose certificates cannot be read is skipped rather than failing the whole
        // listing.
        if (PKCS11_enumerate_certs(token, &certs, &n) != 0) {
            ERR_clear_error();
            continue;
        }
        for (unsigned int j = 0; j < n; ++j) {
            if (!certs[j].x509)
                continue;
            TDadosCertificado dados = ossl::LerDados(certs[j].x509);
            dados.Tipo = TSSLTipoCertificado::tpcA3;
            lista->push_back(std::move(dados));
        }
    }
    // True even when no token holds any certificate.
    return true;
}

std::shared_ptr<ChaveToken> Abrir(const QString &modulo, const QString &numeroSerie, const TPedidoPin &pin,
                                  Resultado *resultado, QString *erro)
{
    ossl::CarregarProvedores();
    *resultado = Resultado::SemModulo;
    std::shared_ptr<Modulo> m = Modulo::Abrir(modulo, erro);
    if (!m)
        return nullptr;
    *resultado = Resultado::Falha;
    std::lock_guard<std::mutex> lock(m->trava);

    PKCS11_SLOT *slot = nullptr;
    PKCS11_CERT *cert = nullptr;
    // The search stops at the first match. The same serial number on a later token is never
    // reached.
    for (unsigned int i = 0; i < m->nslots && !cert; ++i) {
        PKCS11_TOKEN *token = m->slots[i].token;
        if (!token || !token->initialized)
            continue;
        PKCS11_CERT *certs = nullptr;
        unsigned int n = 0;
        if (PKCS11_enumerate_certs(token, &certs, &n) != 0) {
            ERR_clear_error();
            continue;
        }
        for (unsigned int j = 0; j < n; ++j) {
            if (certs[j].x509 && ossl::NumeroSerie(certs[j].x509) == numeroSerie) {
                slot = &m->slots[i];
                cert = &certs[j];
                break;
            }
        }
    }
    if (!cert) {
        *resultado = Resultado::NaoEncontrado;
        return nullptr;
    }
    PKCS11_TOKEN *token = slot->token;
    const QString rotulo = TextoLibp11(token->label);
    // A token already locked is reported before any PIN is asked.
    if (token->userPinLocked) {
        *resultado = Resultado::PinBloqueado;
        return nullptr;
    }

    int logado = 0;
    // A failed query is treated as not logged in, which leads to a login attempt.
    if (PKCS11_is_logged_in(slot, 0, &logado) != 0)
        logado = 0;
    if (!logado) {
        int r = -1;
        if (token->secureLogin) {
            // A reader with a PIN pad: the PIN is typed there, not here.
            r = PKCS11_login(slot, 0, nullptr);
        } else {
            // Without a callback, or with an empty PIN, the result is SemPin and no login is
            // tried.
            std::optional<QByteArray> dado = pin ? pin(rotulo) : std::nullopt;
            if (!dado || dado->isEmpty()) {
                if (dado)
                    OPENSSL_cleanse(dado->data(), size_t(dado->size()));
                *resultado = Resultado::SemPin;
                return nullptr;
            }
            r = PKCS11_login(slot, 0, dado->constData());
            // The PIN copy is wiped as soon as the login call returns.
            OPENSSL_cleanse(dado->data(), size_t(dado->size()));
        }
        if (r != 0) {
            // CodigoCKR also empties the error queue. For an unlisted code the result stays Falha
            // and erro carries the code in hex, such as 00000005 for 0x5.
            const unsigned long ckr = CodigoCKR();
            if (ckr == kCKR_PIN_LOCKED || token->userPinLocked)
                *resultado = Resultado::PinBloqueado;
            else if (ckr == kCKR_PIN_INCORRECT || ckr == kCKR_PIN_INVALID || ckr == kCKR_PIN_LEN_RANGE)
                *resultado = Resultado::PinErrado;
            else if (TokenRemovido(ckr))
                *resultado = Resultado::NaoEncontrado;
            else
                *erro = QStringLiteral("Falha ao acessar o token \"%1\" (PKCS#11 0x%2)")
                            .arg(rotulo)
                            .arg(ckr, 8, 16, QLatin1Char('0'));
            return nullptr;
        }
    }

    PKCS11_KEY *chave = PKCS11_find_key(cert);
    // The private key is looked up as the object paired with the matched certificate on the token.
    EVP_PKEY *pk = chave ? PKCS11_get_private_key(chave) : nullptr;
    if (!pk) {
        ERR_clear_error();
        *resultado = Resultado::SemChave;
        return nullptr;
    }
    // The certificate belongs to libp11's list, so an extra reference is taken for ChaveToken to
    // own and free.
    X509_up_ref(cert->x509);
    *resultado = Resultado::Ok;
    {
        std::lock_guard<std::mutex> lockModulos(g_travaModulos);
        // Keeps this module loaded and logged in after the returned key is gone, replacing any
        // module kept before.
        mantido() = m;
    }
    return std::make_shared<ChaveToken>(m, cert->x509, pk, rotulo);
}

} // namespace pkcs11
