#pragma once
// The crypt back-end of the chosen configuration (cryWinCrypt). The Windows certificate store is the
// folder store of RepositorioCertificados; PKCS#12 files are read and keys used through OpenSSL.
// Certificates on PKCS#11 tokens (A3) are not handled yet: every loaded certificate is an A1.

#include "engine/security/OpenSSLUtil.h"
#include "engine/security/TDFeSSLCryptClass.h"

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

    X509 *CertificadoX509() const override { return FCert.get(); }
    EVP_PKEY *ChavePrivada() const override { return FChave.get(); }
    STACK_OF(X509) * CadeiaCertificados() const override { return FCadeia.get(); }

protected:
    void CarregarDePFX(const QByteArray &dados) override;
    void CarregarCertificadoDeNumeroSerie() override;
    void LerInfoCertificadoCarregado() override;

private:
    const EVP_MD *DigestSuportado(TSSLDgst dgst) const;
    QString PastaStore() const;

    ossl::X509Ptr FCert;
    ossl::PKeyPtr FChave;
    ossl::StackX509Ptr FCadeia;
};
