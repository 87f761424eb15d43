#pragma once
// Small OpenSSL helpers shared by the crypt back-end and the certificate store: owning pointers,
// provider loading, the last error as text, digests and the data read from an X.509 certificate.

#include "engine/security/SSLTipos.h"

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <memory>

namespace ossl
{

struct X509Free {
    void operator()(X509 *p) const { X509_free(p); }
};
struct PKeyFree {
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
};
struct P12Free {
    void operator()(PKCS12 *p) const { PKCS12_free(p); }
};
struct StackX509Free {
    void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX *p) const { EVP_MD_CTX_free(p); }
};
struct PKeyCtxFree {
    void operator()(EVP_PKEY_CTX *p) const { EVP_PKEY_CTX_free(p); }
};

using X509Ptr = std::unique_ptr<X509, X509Free>;
using PKeyPtr = std::unique_ptr<EVP_PKEY, PKeyFree>;
using P12Ptr = std::unique_ptr<PKCS12, P12Free>;
using StackX509Ptr = std::unique_ptr<STACK_OF(X509), StackX509Free>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using PKeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PKeyCtxFree>;

// Loads the "legacy" provider (RC2 and 3DES of older PKCS#12 files) beside the "default" one, once per
// process. Loading legacy alone would switch the implicit default off.
void CarregarProvedores();

// The last OpenSSL error code (0 when none) and its text; both clear the error queue.
unsigned long UltimoErro();
QString TextoErro(unsigned long codigo);

// Digest of the enumeration, or null for one OpenSSL does not offer (RIPEMD-160 is refused by the caller).
const EVP_MD *Digest(TSSLDgst dgst);

// Upper-case hexadecimal of bytes.
QString Hexa(const QByteArray &bytes);

// Serial number as CryptoAPI shows it: the INTEGER's content octets (a leading 00 kept), upper-case hex.
QString NumeroSerie(const X509 *cert);

// Reads every datum of a certificate except Tipo.
TDadosCertificado LerDados(X509 *cert);

// The certificate in PEM or DER form; null when the bytes are neither.
X509Ptr LerCertificado(const QByteArray &bytes);

// Result of opening a PKCS#12 blob.
enum class ResultadoPFX { Ok, DadosInvalidos, SenhaErrada, SemChavePrivada };
struct ConteudoPFX {
    X509Ptr cert;
    PKeyPtr chave;
    StackX509Ptr cadeia;
};
// Opens PKCS#12 data with the password and takes the certificate that matches its private key.
ResultadoPFX AbrirPFX(const QByteArray &dados, const QByteArray &senha, ConteudoPFX *saida);
// The engine's message for a failed opening (empty for Ok).
QString TextoFalhaPFX(ResultadoPFX resultado);

} // namespace ossl
