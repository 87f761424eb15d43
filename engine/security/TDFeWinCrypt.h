#pragma once
// The crypt back-end of the chosen configuration (cryWinCrypt). The Windows certificate store is the
// folder store of RepositorioCertificados (A1: PKCS#12 files read and keys used through OpenSSL) plus
// the certificates on the PKCS#11 tokens of the facade's module (A3: the key stays on the token, which
// signs). A serial number is looked up in the folder first, then on the tokens.

#include "engine/security/OpenSSLUtil.h"
#include "engine/security/TDFeSSLCryptClass.h"
#include "engine/security/TokenPKCS11.h"

#include <mutex>

class TDFeWinCrypt : public TDFeSSLCryptClass
{
public:
    explicit TDFeWinCrypt(TDFeSSL &AOwner);
    ~TDFeWinCrypt() override;

    QString className() const override { return QStringLiteral("TDFeWinCrypt"); }
    QString Versao() const override;

    QByteArray CalcHash(const QByteArray &dados, TSSLDgst dgst, bool assina) override;
    bool ValidarHash(const QByteArray &dados, TSSLDgst dgst, const QByteArray &hash, bool assinado) override;

    void DescarregarCertificado() override;
    QString SelecionarCertificado() override;
    void LerCertificadosStore() override;
    bool CarregarCertificadoPublico(const QString &DadosX509Base64) override;

    X509 *CertificadoX509() const override { return FToken ? FToken->Certificado() : FCert.get(); }
    EVP_PKEY *ChavePrivada() const override { return FToken ? FToken->Chave() : FChave.get(); }
    STACK_OF(X509) * CadeiaCertificados() const override { return FCadeia.get(); }
    std::shared_ptr<const void> DonoChavePrivada() const override { return FToken; }

protected:
    void CarregarDePFX(const QByteArray &dados) override;
    void CarregarCertificadoDeNumeroSerie() override;
    void LerInfoCertificadoCarregado() override;

private:
    const EVP_MD *DigestSuportado(TSSLDgst dgst) const;
    QString PastaStore() const;
    [[noreturn]] void FalhaAbrirStore() const;
    // Adds the certificates of the tokens to lista; false when there is no module to read tokens through.
    bool LerCertificadosTokens(TListaCertificados *lista) const;
    // Opens the key of the certificate with this serial number on a token; false when no token holds it
    // (*comModulo false when there is no module to read tokens through).
    bool CarregarDeToken(const QString &serie, bool *comModulo);
    // PKCS#1 v1.5 signature of the digest of dados with the file certificate's key, through a signing
    // context prepared once per key and digest (preparing one costs about as much as hashing a small
    // note). Empty when the key cannot sign that way.
    QByteArray AssinarComContextoPreparado(const QByteArray &dados, const EVP_MD *md);

    ossl::X509Ptr FCert;
    ossl::PKeyPtr FChave;
    ossl::StackX509Ptr FCadeia;
    std::shared_ptr<pkcs11::ChaveToken> FToken;
    // The prepared signing context (of the key it holds) and the digest it was prepared for; one
    // signature at a time.
    std::mutex FTravaAssinador;
    ossl::PKeyCtxPtr FAssinador;
    const EVP_MD *FMdAssinador = nullptr;
};
