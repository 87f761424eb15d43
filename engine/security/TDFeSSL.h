#pragma once
// The security facade of the NF-e engine: certificate settings, three pluggable back-ends (crypt, HTTP,
// XML signing), and the operations the engine calls: Assinar, Validar, VerificarAssinatura, hashing,
// certificate loading and data, and the HTTPS send through the HTTP back-end.

#include "engine/security/SSLTipos.h"
#include "engine/security/TDFeSSLHttpClass.h"
#include "engine/xml/NosXml.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <openssl/x509.h>

#include <functional>
#include <memory>

class QIODevice;
class TDFeSSLCryptClass;
class TDFeSSLXmlSignClass;

class TDFeSSL
{
public:
    // Makes the HTTP back-end for a choice of SSLHttpLib; registered by the transport layer. Without one
    // (or for httpNone) the facade uses the base class, which cannot send.
    using TFabricaHttp = std::function<std::unique_ptr<TDFeSSLHttpClass>(TDFeSSL &, TSSLHttpLib)>;
    // Shows the store's certificates and returns the chosen serial number (empty when cancelled).
    using TSeletorCertificado = std::function<QString(const TListaCertificados &)>;
    // Asks the user for the password of the certificate with this serial number; an empty result
    // means none was given.
    using TProvedorSenha = std::function<QByteArray(const QString &numeroSerie)>;
    // Asks the user for the PIN of a certificate on a token (A3), naming the token; an empty result means
    // none was given. Without one, the password provider is asked.
    using TProvedorPin = std::function<QByteArray(const QString &numeroSerie, const QString &token)>;
    // Called before signing with a copy of the text and the element names; a different text returned
    // is taken as the signed result.
    using TAntesDeAssinar =
        std::function<QString(const QString &ConteudoXML, const QString &docElement, const QString &infElement)>;

    static void RegistrarFabricaHttp(TFabricaHttp fabrica);
    static void RegistrarSeletorCertificado(TSeletorCertificado seletor);
    static void RegistrarProvedorSenha(TProvedorSenha provedor);
    static void RegistrarProvedorPin(TProvedorPin provedor);
    // The PKCS#11 module new facades start with (OpenSC's unless the program sets another).
    static void DefinirModuloPKCS11Padrao(const QString &modulo);
    static QString ModuloPKCS11Padrao();
    static const TSeletorCertificado &SeletorCertificado();

    TDFeSSL();
    ~TDFeSSL();
    TDFeSSL(const TDFeSSL &) = delete;
    TDFeSSL &operator=(const TDFeSSL &) = delete;

    // Restores every default and the three base back-ends.
    void Clear();

    // --- back-ends ---
    TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
    void SetSSLCryptLib(TSSLCryptLib v);
    TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
    void SetSSLHttpLib(TSSLHttpLib v);
    TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
    void SetSSLXmlSignLib(TSSLXmlSignLib v);
    // The preset: sets the three choices from the table (libCustom leaves them as they are).
    void SetSSLLib(TSSLLib v);

    TDFeSSLCryptClass *SSLCryptClass() const { return FSSLCryptClass.get(); }
    TDFeSSLHttpClass *SSLHttpClass() const { return FSSLHttpClass.get(); }
    TDFeSSLXmlSignClass *SSLXmlSignClass() const { return FSSLXmlSignClass.get(); }

    // --- settings ---
    TSSLType SSLType = TSSLType::LT_all;
    TSSLDgst SSLDgst() const { return FSSLDgst; }
    void SetSSLDgst(TSSLDgst v) { FSSLDgst = v; }
    TSSLStoreLocation StoreLocation() const { return FStoreLocation; }
    void SetStoreLocation(TSSLStoreLocation v);
    const QString &StoreName() const { return FStoreName; }
    void SetStoreName(const QString &v);

    // The four certificate sources exclude one another (see each setter); an effective change unloads
    // a loaded certificate.
    const QString &ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const QString &v);
    const QByteArray &DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(const QByteArray &v);
    const QString &URLPFX() const { return FURLPFX; }
    void SetURLPFX(const QString &v);
    const QString &NumeroSerie() const { return FNumeroSerie; }
    // Blanks removed, upper-cased.
    void SetNumeroSerie(const QString &v);
    // The PKCS#12 password (or PIN). Kept masked in memory and never written anywhere.
    QByteArray Senha() const;
    void SetSenha(const QByteArray &v);
    // A file holding the password (first line), used when Senha is empty; refused unless only its owner
    // can read it.
    QString ArquivoSenha;
    // The PKCS#11 module through which certificates on tokens (A3) are listed and used. A module file
    // that does not exist adds no certificate to the store.
    QString ModuloPKCS11;

    QString ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    int TimeOut = 5000;
    bool TimeOutPorThread = false;
    QString NameSpaceURI;
    bool UseCertificateHTTP = true;
    TAntesDeAssinar AntesDeAssinar;

    // --- certificate (each getter loads the certificate first when none is loaded) ---
    bool CertificadoLido() const;
    QString CertNumeroSerie();
    QDateTime CertDataVenc();
    QString CertCertificadora();
    QString CertIssuerName();
    QString CertSubjectName();
    QString CertRazaoSocial();
    QString CertCNPJ();
    QString CertThumbPrint();
    TSSLTipoCertificado CertTipo();
    QString CertDERBase64();
    const TDadosCertificado &DadosCertificado();
    const TListaCertificados &ListaCertificados() const;
    // The loaded certificate, its private key and the rest of its chain, owned by the facade (for the
    // TLS client certificate); null when nothing is loaded.
    X509 *CertificadoX509() const;
    EVP_PKEY *ChavePrivada() const;
    STACK_OF(X509) * CadeiaCertificados() const;
    // What the private key depends on (the token's module for an A3 key; null for a software key). Whoever
    // keeps a reference to ChavePrivada() beyond the facade's own keeps this one too.
    std::shared_ptr<const void> DonoChavePrivada() const;

    void CarregarCertificado();
    void CarregarCertificadoSeNecessario();
    void DescarregarCertificado();
    void LerCertificadosStore();
    QString SelecionarCertificado();
    bool CarregarCertificadoPublico(const QString &DadosX509Base64);
    // Fails when the document's CNPJ is invalid or its company root (first 8 digits) differs from the
    // certificate's.
    void ValidarCNPJCertificado(const QString &CNPJDocumento);
    // Fails with "Data de Validade do Certificado já expirou: " + the expiry date and time (local,
    // "dd/MM/yyyy HH:mm:ss", also at midnight) when it has passed.
    void VerificarValidadeCertificado();

    // --- XML ---
    QString Assinar(const QString &ConteudoXML, const QString &docElement, const QString &infElement,
                    const QString &SignatureNode = {}, const QString &SelectionNamespaces = {},
                    const QString &IdSignature = {}, const QString &IdAttr = {});
    bool Validar(const QString &ConteudoXML, const QString &ArqSchema, QString &MsgErro);
    // Assinar that also hands over the tree it signed (left empty when the AntesDeAssinar hook replaced
    // the text or the back-end keeps no tree); ValidarArvore validates such a tree as Validar validates
    // its text, without parsing it again.
    // The text is taken by value: moved in, the signer lets it go once parsed.
    QString AssinarArvore(QString ConteudoXML, const QString &docElement, const QString &infElement,
                          xmllib::DocPtr *arvore, const QString &SignatureNode = {},
                          const QString &SelectionNamespaces = {}, const QString &IdSignature = {},
                          const QString &IdAttr = {});
    bool ValidarArvore(xmlDoc *doc, const QString &ArqSchema, QString &MsgErro);
    bool VerificarAssinatura(const QString &ConteudoXML, QString &MsgErro, const QString &infElement = {},
                             const QString &SignatureNode = {}, const QString &SelectionNamespaces = {},
                             const QString &IdSignature = {}, const QString &IdAttr = {});

    // --- hashes ---
    QByteArray CalcHash(const QByteArray &BinaryString, TSSLDgst Digest,
                        TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa, bool Assina = false);
    QByteArray CalcHash(QIODevice *AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa,
                        bool Assina = false);
    QByteArray CalcHashArquivo(const QString &NomeArquivo, TSSLDgst Digest,
                               TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa, bool Assina = false);
    // Hash is given in raw bytes: a digest, or with Assinado an RSA signature made by the certificate.
    bool ValidarHash(const QByteArray &SourceString, TSSLDgst Digest, const QByteArray &Hash, bool Assinado = false);
    bool ValidarHash(QIODevice *AStream, TSSLDgst Digest, const QByteArray &Hash, bool Assinado = false);
    // HMAC (RFC 2104), raw bytes.
    QByteArray CalcHMAC(const QByteArray &BinaryString, const QByteArray &AKey, TSSLDgst Digest);

    // --- HTTPS (through the HTTP back-end) ---
    // ARepetivel: the request may reach the server twice without harm (a query), so it may go over a
    // connection kept from an earlier exchange; otherwise it opens a new one (see TMotorWinReqResp).
    QByteArray Enviar(const QByteArray &ConteudoXML, const QString &AURL, const QString &ASoapAction,
                      const QString &AMimeType = {}, bool ARepetivel = false);
    QByteArray HTTPMethod(const QString &AMethod, const QString &AURL);
    QByteArray HTTPGet(const QString &AURL);
    QByteArray HTTPPost(const QByteArray &ADataToSend, const QString &AURL);
    int HTTPResultCode() const;
    int InternalErrorCode() const;

    // --- for the crypt back-end ---
    // A GET made with UseCertificateHTTP off, restored afterwards (downloading a PKCS#12 file).
    QByteArray BaixarSemCertificado(const QString &AURL);
    // When Senha is empty: the password kept in the desktop keyring for this certificate (A1 files
    // only), else ArquivoSenha, else asks the registered password provider (for a certificate on a
    // token, named by token, the PIN provider when there is one).
    void ObterSenhaSeNecessario(const QString &numeroSerie, const QString &token = QString());
    // Forgets a password obtained by ObterSenhaSeNecessario (after it turned out wrong).
    void EsquecerSenhaObtida();

private:
    void GuardarSenha(const QByteArray &v);
    QByteArray FormatarHash(const QByteArray &bruto, TSSLHashOutput modo) const;

    TSSLCryptLib FSSLCryptLib = TSSLCryptLib::cryNone;
    TSSLHttpLib FSSLHttpLib = TSSLHttpLib::httpNone;
    TSSLXmlSignLib FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
    std::unique_ptr<TDFeSSLCryptClass> FSSLCryptClass;
    std::unique_ptr<TDFeSSLHttpClass> FSSLHttpClass;
    std::unique_ptr<TDFeSSLXmlSignClass> FSSLXmlSignClass;
    TDFeTravaEnvio FTravaEnvio;

    TSSLDgst FSSLDgst = TSSLDgst::dgstSHA1;
    TSSLStoreLocation FStoreLocation = TSSLStoreLocation::slCurrentUser;
    QString FStoreName = QStringLiteral("My");
    QString FArquivoPFX;
    QByteArray FDadosPFX;
    QString FURLPFX;
    QString FNumeroSerie;
    QByteArray FSenha;      // masked
    QByteArray FChaveSenha; // mask key
    bool FSenhaObtida = false;
    bool FSenhaDoChaveiro = false;
};
