#pragma once
// Base of the crypt back-ends of the security facade: finds and loads the certificate, reads its data,
// hashes and RSA-signs bytes. Every operation a back-end must supply fails here with a message naming
// the operation and the class.

#include "engine/security/SSLTipos.h"

#include <QByteArray>
#include <QString>

#include <openssl/x509.h>

#include <memory>

class TDFeSSL;

class TDFeSSLCryptClass
{
public:
    explicit TDFeSSLCryptClass(TDFeSSL &AOwner);
    virtual ~TDFeSSLCryptClass();
    TDFeSSLCryptClass(const TDFeSSLCryptClass &) = delete;
    TDFeSSLCryptClass &operator=(const TDFeSSLCryptClass &) = delete;

    virtual QString className() const { return QStringLiteral("TDFeSSLCryptClass"); }

    // Unloads the certificate and clears its data and the store list.
    virtual void Clear();
    virtual QString Versao() const;

    // Digest of dados; with assina, the RSA signature (PKCS#1 v1.5) of that digest made with the loaded
    // certificate's private key, exactly as long as the key's modulus. Raw bytes.
    virtual QByteArray CalcHash(const QByteArray &dados, TSSLDgst dgst, bool assina);
    // Without assinado: the digest of dados must occur in hash. With it: hash must be a valid signature
    // of dados by the loaded certificate.
    virtual bool ValidarHash(const QByteArray &dados, TSSLDgst dgst, const QByteArray &hash, bool assinado);

    // Unloads, then loads from the first source set on the facade (URLPFX, DadosPFX, ArquivoPFX,
    // NumeroSerie) and reads the certificate's data.
    void CarregarCertificado();
    virtual void DescarregarCertificado();
    // Lets the user choose a certificate of the store; returns its serial number (empty when cancelled).
    virtual QString SelecionarCertificado();
    // Fills ListaCertificados with the certificates of the store.
    virtual void LerCertificadosStore();
    // Loads a public certificate (Base64 DER); false for empty input or when no subject could be read.
    virtual bool CarregarCertificadoPublico(const QString &DadosX509Base64);

    bool CertificadoLido() const { return FpCertificadoLido; }
    const TDadosCertificado &DadosCertificado() const { return FpDadosCertificado; }
    const TListaCertificados &ListaCertificados() const { return FpListaCertificados; }

    // The loaded certificate, its private key and the other certificates of its PKCS#12 file, owned by
    // the back-end; null when none is loaded (no key for a public certificate).
    virtual X509 *CertificadoX509() const { return nullptr; }
    virtual EVP_PKEY *ChavePrivada() const { return nullptr; }
    virtual STACK_OF(X509) * CadeiaCertificados() const { return nullptr; }
    // What the private key depends on and must outlive it (a token's module); null for a software key.
    virtual std::shared_ptr<const void> DonoChavePrivada() const { return nullptr; }

protected:
    virtual void CarregarCertificadoDeArquivoPFX();
    virtual void CarregarCertificadoDeURLPFX();
    virtual void CarregarCertificadoDeDadosPFX();
    virtual void CarregarCertificadoDeNumeroSerie();
    virtual void LerInfoCertificadoCarregado();
    // Loads the certificate and key of PKCS#12 data with the facade's password.
    virtual void CarregarDePFX(const QByteArray &dados);

    [[noreturn]] void NaoSuportado(const char *operacao) const;
    [[noreturn]] void NaoImplementado(const char *operacao) const;

    TDFeSSL &FpDFeSSL;
    TDadosCertificado FpDadosCertificado;
    TListaCertificados FpListaCertificados;
    bool FpCertificadoLido = false;
};
