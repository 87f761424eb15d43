#pragma once
// Certificates and keys on PKCS#11 tokens (smart cards and USB tokens: A3 certificates), through
// libp11. A module is loaded once per process and path and shared by the listing and every key opened
// on it. The private key never leaves the token: libp11 hands out an EVP_PKEY whose operations the
// token performs.
//
// After a login the module stays loaded (and the token logged in) for the rest of the run, so that the
// PIN is asked once per run and not once per engine; EncerrarSessoes() lets it go. A loaded module keeps
// the token list it read when loaded; listing reloads it when no key is open, so a token inserted later
// is seen (and the PIN is asked again at the next use).

#include "engine/security/SSLTipos.h"

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <functional>
#include <memory>
#include <optional>

namespace pkcs11
{

// The module used when none is configured: OpenSC's, which drives most smart cards and tokens.
QString ModuloPadrao();

class Modulo;

// A key on a token after login, with its certificate. Keeps its module loaded while it lives; whatever
// holds a reference to its EVP_PKEY must hold this object too (see Dono()).
class ChaveToken
{
public:
    // Takes over cert and chave (one reference each).
    ChaveToken(std::shared_ptr<Modulo> modulo, X509 *cert, EVP_PKEY *chave, QString token);
    ~ChaveToken();
    ChaveToken(const ChaveToken &) = delete;
    ChaveToken &operator=(const ChaveToken &) = delete;

    X509 *Certificado() const { return FCert; }
    EVP_PKEY *Chave() const { return FChave; }
    // Label of the token the key is on.
    const QString &Token() const { return FToken; }

private:
    std::shared_ptr<Modulo> FModulo;
    X509 *FCert = nullptr;
    EVP_PKEY *FChave = nullptr;
    QString FToken;
};

// Certificates of every token present, Tipo tpcA3. False with erro when the module cannot be loaded.
bool Listar(const QString &modulo, TListaCertificados *lista, QString *erro);

enum class Resultado {
    Ok,
    NaoEncontrado, // no token present holds a certificate with this serial number
    SemPin,        // the PIN was not given
    PinErrado,
    PinBloqueado,
    SemChave,  // the certificate has no private key beside it on the token
    SemModulo, // the module could not be loaded; erro says why
    Falha      // the token failed; erro says why
};

// Gives the PIN for the token with this label; nullopt when none was given. Not called for a reader
// with its own PIN pad, which asks for the PIN itself.
using TPedidoPin = std::function<std::optional<QByteArray>(const QString &token)>;

// Finds the certificate with this serial number (normalised) on the tokens, logs in with the PIN and
// opens its private key. The PIN is asked only when the token needs a login; it is never retried here
// (a token locks itself after a few wrong PINs).
std::shared_ptr<ChaveToken> Abrir(const QString &modulo, const QString &numeroSerie, const TPedidoPin &pin,
                                  Resultado *resultado, QString *erro);

// Lets go of the module kept logged in after the last login (the module is unloaded once no key of it is
// open). Called when a token went away, and by tests.
void EncerrarSessoes();

// The PKCS#11 return code (CKR_...) libp11 left in OpenSSL's error queue, 0 when there is none. Empties
// the queue.
unsigned long CodigoCKR();
// True for the codes of a token taken out of its reader (or of a session lost with it).
bool TokenRemovido(unsigned long ckr);

} // namespace pkcs11
