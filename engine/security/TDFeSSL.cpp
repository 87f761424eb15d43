/*
 * Implements the TDFeSSL facade, which hands certificate, hashing, XML signing and HTTP work to
 * three replaceable back-end objects chosen by SetSSLCryptLib, SetSSLHttpLib and SetSSLXmlSignLib.
 * Process-wide hooks held in one static Ganchos are read when a back-end is built or a password is
 * needed: the HTTP factory, the certificate chooser, the password and PIN providers, and the
 * default PKCS#11 module. Each setter that changes where the certificate comes from clears the
 * source fields it conflicts with and unloads the loaded certificate, so the next access reloads
 * it. The password is kept only masked with a fresh random key and is wiped on replacement and
 * destruction.
 */
#include "engine/security/TDFeSSL.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/security/ChaveiroCertificados.h"
#include "engine/security/RepositorioCertificados.h"
#include "engine/security/TDFeSSLCryptClass.h"
#include "engine/security/TDFeSSLXmlSignClass.h"
#include "engine/security/TDFeSSLXmlSignLibXml2.h"
#include "engine/security/TDFeWinCrypt.h"
#include "engine/security/TokenPKCS11.h"

#include "platform/Relogio.h"

#include <QFile>
#include <QIODevice>
#include <QRandomGenerator>

#include <openssl/crypto.h>
#include <openssl/hmac.h>

namespace
{

// Shared by every TDFeSSL instance; a registration is seen the next time the hook is read, e.g.
// the factory at the next SetSSLHttpLib.
struct Ganchos {
    TDFeSSL::TFabricaHttp fabricaHttp;
    TDFeSSL::TSeletorCertificado seletor;
    TDFeSSL::TProvedorSenha provedorSenha;
    TDFeSSL::TProvedorPin provedorPin;
    QString moduloPKCS11 = pkcs11::ModuloPadrao();
};

Ganchos &ganchos()
{
    // A function-local static, built on first call, so its start does not depend on the order in
    // which other globals are initialised.
    static Ganchos g;
    return g;
}

// The password mask of the facade: each byte XORed with the key byte at its position (the key repeats);
// a byte equal to its key byte is left as it is. Applying it twice gives the original back.
QByteArray Mascarar(const QByteArray &valor, const QByteArray &chave)
{
    QByteArray r = valor;
    // With an empty key the value comes back unmasked.
    if (chave.isEmpty())
        return r;
    for (int i = 0; i < r.size(); ++i) {
        // The key repeats: with the 16-byte key of GuardarSenha, byte 16 uses key byte 0 (16 %
        // 16).
        const char k = chave.at(i % chave.size());
        if (r.at(i) != k)
            r[i] = char(r.at(i) ^ k);
    }
    return r;
}

} // namespace

void TDFeSSL::RegistrarFabricaHttp(TFabricaHttp fabrica)
{
    ganchos().fabricaHttp = std::move(fabrica);
}
void TDFeSSL::RegistrarSeletorCertificado(TSeletorCertificado seletor)
{
    ganchos().seletor = std::move(seletor);
}
void TDFeSSL::RegistrarProvedorPin(TProvedorPin provedor)
{
    ganchos().provedorPin = std::move(provedor);
}
void TDFeSSL::DefinirModuloPKCS11Padrao(const QString &modulo)
{
    // An empty module restores pkcs11::ModuloPadrao. Existing instances keep the ModuloPKCS11 they
    // copied at construction or at Clear.
    ganchos().moduloPKCS11 = modulo.isEmpty() ? pkcs11::ModuloPadrao() : modulo;
}
QString TDFeSSL::ModuloPKCS11Padrao()
{
    return ganchos().moduloPKCS11;
}
void TDFeSSL::RegistrarProvedorSenha(TProvedorSenha provedor)
{
    ganchos().provedorSenha = std::move(provedor);
}
const TDFeSSL::TSeletorCertificado &TDFeSSL::SeletorCertificado()
{
    return ganchos().seletor;
}

// The default module is copied now, so later default changes reach this instance only through
// Clear. The send lock is held in a shared_ptr and handed to EnviarPorFacade on each Enviar.
TDFeSSL::TDFeSSL() : ModuloPKCS11(ModuloPKCS11Padrao()), FTravaEnvio(std::make_shared<std::mutex>())
{
    FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(*this);
    FSSLHttpClass = std::make_unique<TDFeSSLHttpClass>(this);
    FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(*this);
}

TDFeSSL::~TDFeSSL()
{
    // Unloads through the back-end while it still exists, then overwrites the masked password
    // bytes so they do not linger in freed memory.
    if (FSSLCryptClass)
        FSSLCryptClass->DescarregarCertificado();
    OPENSSL_cleanse(FSenha.data(), size_t(FSenha.size()));
}

void TDFeSSL::Clear()
{
    // Rebuilds all three back-ends as the base classes, which drops any loaded certificate along
    // with the old crypt object. The lib fields are then reset to their None values so that they
    // describe the back-ends just built.
    FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(*this);
    FSSLHttpClass = std::make_unique<TDFeSSLHttpClass>(this);
    FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(*this);
    FSSLCryptLib = TSSLCryptLib::cryNone;
    FSSLHttpLib = TSSLHttpLib::httpNone;
    FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
    SSLType = TSSLType::LT_all;
    FSSLDgst = TSSLDgst::dgstSHA1;
    FStoreLocation = TSSLStoreLocation::slCurrentUser;
    FStoreName = QStringLiteral("My");
    FArquivoPFX.clear();
    FDadosPFX.clear();
    FURLPFX.clear();
    FNumeroSerie.clear();
    // Goes through GuardarSenha, so the old bytes are wiped and a new mask is drawn.
    GuardarSenha({});
    ArquivoSenha.clear();
    ModuloPKCS11 = ModuloPKCS11Padrao();
    ProxyHost.clear();
    ProxyPort.clear();
    ProxyUser.clear();
    ProxyPass.clear();
    TimeOut = 5000;
    TimeOutPorThread = false;
    NameSpaceURI.clear();
    UseCertificateHTTP = true;
    AntesDeAssinar = nullptr;
}

void TDFeSSL::SetSSLCryptLib(TSSLCryptLib v)
{
    if (v == FSSLCryptLib)
        return;
    // The old back-end, with any certificate it holds, is destroyed first. Every value other than
    // cryWinCrypt, cryCapicom included, gets the base TDFeSSLCryptClass.
    FSSLCryptClass.reset();
    if (v == TSSLCryptLib::cryWinCrypt)
        FSSLCryptClass = std::make_unique<TDFeWinCrypt>(*this);
    else
        FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(*this);
    FSSLCryptLib = v;
}

void TDFeSSL::SetSSLHttpLib(TSSLHttpLib v)
{
    if (v == FSSLHttpLib)
        return;
    FSSLHttpClass.reset();
    // For httpNone, with no registered factory, or when the factory returns null, the code falls
    // back to the base TDFeSSLHttpClass, so FSSLHttpClass is not left null.
    if (v != TSSLHttpLib::httpNone && ganchos().fabricaHttp)
        FSSLHttpClass = ganchos().fabricaHttp(*this, v);
    if (!FSSLHttpClass)
        FSSLHttpClass = std::make_unique<TDFeSSLHttpClass>(this);
    FSSLHttpLib = v;
}

void TDFeSSL::SetSSLXmlSignLib(TSSLXmlSignLib v)
{
    if (v == FSSLXmlSignLib)
        return;
    // Checked before the reset, so a refused xsXmlSec leaves both the current signer and
    // FSSLXmlSignLib as they were. Every other value except xsLibXml2, xsMsXml and xsMsXmlCapicom
    // included, gets the base class.
    if (v == TSSLXmlSignLib::xsXmlSec)
        throw EMotorDFeException(QStringLiteral("Suporte a \"xsXmlSec\" desativado nesta compilação"));
    FSSLXmlSignClass.reset();
    if (v == TSSLXmlSignLib::xsLibXml2)
        FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignLibXml2>(*this);
    else
        FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(*this);
    FSSLXmlSignLib = v;
}

void TDFeSSL::SetSSLLib(TSSLLib v)
{
    // Each case sets crypt, HTTP and signing in that order, and each setter skips a value already
    // in place. libCustom changes nothing, keeping whatever the individual setters chose.
    switch (v) {
    case TSSLLib::libNone:
        SetSSLCryptLib(TSSLCryptLib::cryNone);
        SetSSLHttpLib(TSSLHttpLib::httpNone);
        SetSSLXmlSignLib(TSSLXmlSignLib::xsNone);
        break;
    case TSSLLib::libOpenSSL:
        SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        break;
    case TSSLLib::libCapicom:
        SetSSLCryptLib(TSSLCryptLib::cryCapicom);
        SetSSLHttpLib(TSSLHttpLib::httpWinINet);
        SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXmlCapicom);
        break;
    case TSSLLib::libCapicomIndy:
        SetSSLCryptLib(TSSLCryptLib::cryCapicom);
        SetSSLHttpLib(TSSLHttpLib::httpIndy);
        SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXmlCapicom);
        break;
    case TSSLLib::libWinCrypt:
        SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
        SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        break;
    case TSSLLib::libCustom:
        break;
    }
}

void TDFeSSL::SetStoreLocation(TSSLStoreLocation v)
{
    if (v == FStoreLocation)
        return;
    // A different store invalidates the loaded certificate; setting the same value keeps it
    // loaded.
    DescarregarCertificado();
    FStoreLocation = v;
}

void TDFeSSL::SetStoreName(const QString &v)
{
    if (v == FStoreName)
        return;
    DescarregarCertificado();
    FStoreName = v;
}

void TDFeSSL::SetArquivoPFX(const QString &v)
{
    if (v == FArquivoPFX)
        return;
    // A new file path clears the serial and the in-memory data but keeps FURLPFX. Emptying the
    // path clears nothing else. The certificate is unloaded either way.
    if (!v.isEmpty()) {
        FNumeroSerie.clear();
        FDadosPFX.clear();
    }
    FArquivoPFX = v;
    DescarregarCertificado();
}

void TDFeSSL::SetDadosPFX(const QByteArray &v)
{
    if (v == FDadosPFX)
        return;
    // Non-empty in-memory data clears every other source: the file, the URL and the serial.
    if (!v.isEmpty()) {
        FArquivoPFX.clear();
        FURLPFX.clear();
        FNumeroSerie.clear();
    }
    FDadosPFX = v;
    DescarregarCertificado();
}

void TDFeSSL::SetURLPFX(const QString &v)
{
    if (v == FURLPFX)
        return;
    if (!v.isEmpty()) {
        FNumeroSerie.clear();
        FDadosPFX.clear();
    }
    FURLPFX = v;
    DescarregarCertificado();
}

void TDFeSSL::SetNumeroSerie(const QString &v)
{
    // Normalised before the comparison, so " 0a 1b" equals an already set "0A1B" and does not
    // unload the certificate.
    const QString serie = RepositorioCertificados::NormalizarSerie(v);
    if (serie == FNumeroSerie)
        return;
    if (!serie.isEmpty()) {
        FArquivoPFX.clear();
        FDadosPFX.clear();
        FURLPFX.clear();
    }
    FNumeroSerie = serie;
    DescarregarCertificado();
}

QByteArray TDFeSSL::Senha() const
{
    return Mascarar(FSenha, FChaveSenha);
}

void TDFeSSL::SetSenha(const QByteArray &v)
{
    // Compared with the unmasked password, because FSenha holds bytes masked by a per-password
    // key; an equal value keeps the certificate loaded.
    if (v == Senha())
        return;
    GuardarSenha(v);
    // A password given by the caller is not marked as obtained, so EsquecerSenhaObtida leaves it
    // in place.
    FSenhaObtida = false;
    DescarregarCertificado();
}

void TDFeSSL::GuardarSenha(const QByteArray &v)
{
    OPENSSL_cleanse(FSenha.data(), size_t(FSenha.size()));
    // A fresh random mask for each password kept in memory.
    FChaveSenha = QByteArray(16, '\0');
    // Four random 32-bit words fill the 16 key bytes.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(FChaveSenha.data()), 4);
    FSenha = Mascarar(v, FChaveSenha);
}

void TDFeSSL::ObterSenhaSeNecessario(const QString &numeroSerie, const QString &token)
{
    // A password already present, whether given or obtained earlier, ends the search.
    if (!Senha().isEmpty())
        return;
    // In order: the desktop keyring (when the user kept it there; passwords of A1 files only), the
    // password file, the question (for a certificate on a token, the PIN question naming the token).
    QByteArray senha = token.isEmpty() ? ChaveiroCertificados::Ler(numeroSerie) : QByteArray();
    // Remembered so that EsquecerSenhaObtida knows whether the keyring entry is the one to refuse.
    FSenhaDoChaveiro = !senha.isEmpty();
    // A password file comes before both questions, even for a token. A file that cannot be read,
    // or has the wrong owner or permissions, raises its error instead of falling back to asking.
    if (!FSenhaDoChaveiro && !ArquivoSenha.isEmpty()) {
        QString erro;
        const std::optional<QByteArray> lida = RepositorioCertificados::LerArquivoSenha(ArquivoSenha, &erro);
        if (!lida)
            throw EMotorDFeException(erro);
        senha = *lida;
    } else if (!FSenhaDoChaveiro && !token.isEmpty() && ganchos().provedorPin) {
        senha = ganchos().provedorPin(numeroSerie, token);
    } else if (!FSenhaDoChaveiro && ganchos().provedorSenha) {
        senha = ganchos().provedorSenha(numeroSerie);
    }
    // An empty result leaves no password and FSenhaObtida false, whether no hook is registered or
    // the provider returned nothing. The local copy is wiped once it has been masked into FSenha.
    if (!senha.isEmpty()) {
        GuardarSenha(senha);
        FSenhaObtida = true;
        OPENSSL_cleanse(senha.data(), size_t(senha.size()));
    }
}

void TDFeSSL::EsquecerSenhaObtida()
{
    // Only a password found by ObterSenhaSeNecessario is dropped; one set through SetSenha stays.
    if (FSenhaObtida) {
        // A kept password that no longer opens the certificate (it was imported again with another
        // one) is passed over for the rest of the run, so the next attempt reaches the other sources.
        if (FSenhaDoChaveiro)
            ChaveiroCertificados::Recusar(FNumeroSerie);
        FSenhaDoChaveiro = false;
        GuardarSenha({});
        FSenhaObtida = false;
    }
}

// --- certificate ---

bool TDFeSSL::CertificadoLido() const
{
    return FSSLCryptClass->CertificadoLido();
}

const TDadosCertificado &TDFeSSL::DadosCertificado()
{
    // Loads lazily, so the first access after any unload reads the certificate again and may ask
    // for a password. The reference points into the crypt back-end, so SetSSLCryptLib or Clear
    // invalidates it.
    CarregarCertificadoSeNecessario();
    return FSSLCryptClass->DadosCertificado();
}

QString TDFeSSL::CertNumeroSerie()
{
    // Each Cert* accessor goes through DadosCertificado, so any of them may trigger a load.
    return DadosCertificado().NumeroSerie;
}
QDateTime TDFeSSL::CertDataVenc()
{
    return DadosCertificado().DataVenc;
}
QString TDFeSSL::CertCertificadora()
{
    return DadosCertificado().Certificadora;
}
QString TDFeSSL::CertIssuerName()
{
    return DadosCertificado().IssuerName();
}
QString TDFeSSL::CertSubjectName()
{
    return DadosCertificado().SubjectName();
}
QString TDFeSSL::CertRazaoSocial()
{
    return DadosCertificado().RazaoSocial;
}
QString TDFeSSL::CertCNPJ()
{
    return DadosCertificado().CNPJ;
}
QString TDFeSSL::CertThumbPrint()
{
    return DadosCertificado().ThumbPrint;
}
TSSLTipoCertificado TDFeSSL::CertTipo()
{
    return DadosCertificado().Tipo;
}
QString TDFeSSL::CertDERBase64()
{
    return DadosCertificado().DERBase64;
}

const TListaCertificados &TDFeSSL::ListaCertificados() const
{
    return FSSLCryptClass->ListaCertificados();
}

X509 *TDFeSSL::CertificadoX509() const
{
    return FSSLCryptClass->CertificadoX509();
}
EVP_PKEY *TDFeSSL::ChavePrivada() const
{
    return FSSLCryptClass->ChavePrivada();
}
STACK_OF(X509) * TDFeSSL::CadeiaCertificados() const
{
    return FSSLCryptClass->CadeiaCertificados();
}

std::shared_ptr<const void> TDFeSSL::DonoChavePrivada() const
{
    return FSSLCryptClass->DonoChavePrivada();
}

void TDFeSSL::CarregarCertificado()
{
    FSSLCryptClass->CarregarCertificado();
}

void TDFeSSL::CarregarCertificadoSeNecessario()
{
    // Loads only when nothing is loaded, whereas CarregarCertificado always calls the back-end's
    // load.
    if (!FSSLCryptClass->CertificadoLido())
        FSSLCryptClass->CarregarCertificado();
}

void TDFeSSL::DescarregarCertificado()
{
    if (FSSLCryptClass)
        FSSLCryptClass->DescarregarCertificado();
}

void TDFeSSL::LerCertificadosStore()
{
    FSSLCryptClass->LerCertificadosStore();
}
QString TDFeSSL::SelecionarCertificado()
{
    return FSSLCryptClass->SelecionarCertificado();
}

bool TDFeSSL::CarregarCertificadoPublico(const QString &DadosX509Base64)
{
    // Blank or whitespace-only text returns false without reaching the back-end.
    if (DadosX509Base64.trimmed().isEmpty())
        return false;
    return FSSLCryptClass->CarregarCertificadoPublico(DadosX509Base64);
}

void TDFeSSL::ValidarCNPJCertificado(const QString &CNPJDocumento)
{
    // Only a document number of 14 digits, after punctuation is stripped, is checked. An 11-digit
    // CPF returns silently, as does a certificate whose CNPJ is not 14 digits.
    const QString documento = SomenteDigitos(CNPJDocumento);
    if (documento.size() != 14)
        return;
    const QString certificado = SomenteDigitos(CertCNPJ());
    if (certificado.size() != 14)
        return;
    if (!CNPJValido(documento))
        throw EMotorDFeException(QStringLiteral("Erro CNPJ Documento: CNPJ ") + documento +
                                 QStringLiteral(" inválido"));
    // Only the first 8 digits are compared, so two numbers that differ only in the later digits
    // pass.
    if (documento.left(8) != certificado.left(8))
        throw EMotorDFeException(QStringLiteral("O CNPJ do Documento é diferente do CNPJ do Certificado Digital"));
}

void TDFeSSL::VerificarValidadeCertificado()
{
    const QDateTime venc = CertDataVenc();
    // The test is strict, so a certificate that expires at exactly the current instant is not yet
    // refused.
    if (venc < Agora())
        throw EMotorDFeException(QStringLiteral("Data de Validade do Certificado já expirou: ") +
                                 venc.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
}

// --- XML ---

QString TDFeSSL::Assinar(const QString &ConteudoXML, const QString &docElement, const QString &infElement,
                         const QString &SignatureNode, const QString &SelectionNamespaces, const QString &IdSignature,
                         const QString &IdAttr)
{
    return AssinarArvore(ConteudoXML, docElement, infElement, nullptr, SignatureNode, SelectionNamespaces, IdSignature,
                         IdAttr);
}

QString TDFeSSL::AssinarArvore(QString ConteudoXML, const QString &docElement, const QString &infElement,
                               xmllib::DocPtr *arvore, const QString &SignatureNode, const QString &SelectionNamespaces,
                               const QString &IdSignature, const QString &IdAttr)
{
    // The caller's tree is reset first, so it stays empty when the hook returns early.
    if (arvore)
        arvore->reset();
    // The original declaration is captured before the hook and the signer run, so it can be put
    // back afterwards.
    const QString declaracao = TDFeSSLXmlSignLibXml2::DeclaracaoUTF8(ConteudoXML);
    // A hook that changes the XML replaces signing entirely: its text is returned as is, without
    // the signer or the declaration handling. A hook that returns the XML unchanged lets signing
    // go on.
    if (AntesDeAssinar) {
        const QString alterado = AntesDeAssinar(QString(ConteudoXML), docElement, infElement);
        if (alterado != ConteudoXML)
            return alterado;
    }
    QString assinado = FSSLXmlSignClass->AssinarArvore(std::move(ConteudoXML), docElement, infElement, SignatureNode,
                                                       SelectionNamespaces, IdSignature, IdAttr, arvore);
    // If the signer dropped or changed the declaration, the original is put in front of the body
    // stripped of any declaration. Both branches do the same thing.
    if (!declaracao.isEmpty()) {
        const QString atual = TDFeSSLXmlSignLibXml2::DeclaracaoUTF8(assinado);
        if (atual.isEmpty())
            assinado = declaracao + TDFeSSLXmlSignLibXml2::RemoverDeclaracao(assinado);
        else if (atual != declaracao)
            assinado = declaracao + TDFeSSLXmlSignLibXml2::RemoverDeclaracao(assinado);
    }
    return assinado;
}

bool TDFeSSL::Validar(const QString &ConteudoXML, const QString &ArqSchema, QString &MsgErro)
{
    return FSSLXmlSignClass->Validar(ConteudoXML, ArqSchema, MsgErro);
}

bool TDFeSSL::ValidarArvore(xmlDoc *doc, const QString &ArqSchema, QString &MsgErro)
{
    return FSSLXmlSignClass->ValidarArvore(doc, ArqSchema, MsgErro);
}

bool TDFeSSL::VerificarAssinatura(const QString &ConteudoXML, QString &MsgErro, const QString &infElement,
                                  const QString &SignatureNode, const QString &SelectionNamespaces,
                                  const QString &IdSignature, const QString &IdAttr)
{
    return FSSLXmlSignClass->VerificarAssinatura(ConteudoXML, MsgErro, infElement, SignatureNode, SelectionNamespaces,
                                                 IdSignature, IdAttr);
}

// --- hashes ---

QByteArray TDFeSSL::FormatarHash(const QByteArray &bruto, TSSLHashOutput modo) const
{
    switch (modo) {
    case TSSLHashOutput::outHexa:
        // Hex is upper case, e.g. the bytes 0x0a 0xff give "0AFF". Base64 is trimmed of
        // surrounding whitespace.
        return bruto.toHex().toUpper();
    case TSSLHashOutput::outBase64:
        return bruto.toBase64().trimmed();
    case TSSLHashOutput::outBinary:
        return bruto;
    }
    return bruto;
}

QByteArray TDFeSSL::CalcHash(const QByteArray &BinaryString, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina)
{
    return FormatarHash(FSSLCryptClass->CalcHash(BinaryString, Digest, Assina), ModoSaida);
}

QByteArray TDFeSSL::CalcHash(QIODevice *AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina)
{
    if (!AStream)
        throw EMotorDFeException(QStringLiteral("Stream inválido"));
    // Reads from the start whatever the current position. An empty stream is an error here, while
    // the byte-array overload accepts empty input.
    AStream->seek(0);
    const QByteArray dados = AStream->readAll();
    if (dados.isEmpty())
        throw EMotorDFeException(QStringLiteral("Stream vazio"));
    return CalcHash(dados, Digest, ModoSaida, Assina);
}

QByteArray TDFeSSL::CalcHashArquivo(const QString &NomeArquivo, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina)
{
    QFile f(NomeArquivo);
    // Any open failure, including a permission error, is reported as "não encontrado".
    if (!f.open(QIODevice::ReadOnly))
        throw EMotorDFeException(QStringLiteral("Arquivo: ") + NomeArquivo + QStringLiteral(" não encontrado"));
    return CalcHash(&f, Digest, ModoSaida, Assina);
}

bool TDFeSSL::ValidarHash(const QByteArray &SourceString, TSSLDgst Digest, const QByteArray &Hash, bool Assinado)
{
    // An empty expected hash is refused before the back-end is called.
    if (Hash.isEmpty())
        throw EMotorDFeException(QStringLiteral("Hash vazio"));
    return FSSLCryptClass->ValidarHash(SourceString, Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(QIODevice *AStream, TSSLDgst Digest, const QByteArray &Hash, bool Assinado)
{
    if (!AStream)
        throw EMotorDFeException(QStringLiteral("Stream inválido"));
    AStream->seek(0);
    const QByteArray dados = AStream->readAll();
    if (dados.isEmpty())
        throw EMotorDFeException(QStringLiteral("Stream vazio"));
    return ValidarHash(dados, Digest, Hash, Assinado);
}

QByteArray TDFeSSL::CalcHMAC(const QByteArray &BinaryString, const QByteArray &AKey, TSSLDgst Digest)
{
    const EVP_MD *md = nullptr;
    // dgstSHA and dgstSHA1 both map to SHA-1. MD2, MD4 and RIPEMD-160 reach default and are
    // refused below.
    switch (Digest) {
    case TSSLDgst::dgstMD5:
        md = EVP_md5();
        break;
    case TSSLDgst::dgstSHA:
    case TSSLDgst::dgstSHA1:
        md = EVP_sha1();
        break;
    case TSSLDgst::dgstSHA256:
        md = EVP_sha256();
        break;
    case TSSLDgst::dgstSHA512:
        md = EVP_sha512();
        break;
    default:
        break;
    }
    if (!md)
        throw EMotorDFeException(QStringLiteral("Digest ") + NomeEnum(Digest) +
                                 QStringLiteral(" não suportado em CalcHMAC"));
    // EVP_MAX_MD_SIZE bounds every digest output, so the buffer fits the 64 bytes of SHA-512. n
    // receives the real length, e.g. 32 for SHA-256.
    unsigned char saida[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!HMAC(md, AKey.constData(), int(AKey.size()), reinterpret_cast<const unsigned char *>(BinaryString.constData()),
              size_t(BinaryString.size()), saida, &n))
        throw EMotorDFeException(QStringLiteral("Falha ao calcular HMAC"));
    return QByteArray(reinterpret_cast<const char *>(saida), int(n));
}

// --- HTTPS ---

QByteArray TDFeSSL::Enviar(const QByteArray &ConteudoXML, const QString &AURL, const QString &ASoapAction,
                           const QString &AMimeType, bool ARepetivel)
{
    // The back-end state is reset for each send. The certificate is loaded before the request only
    // when UseCertificateHTTP is set, so a loading or password error surfaces here.
    FSSLHttpClass->Clear();
    FSSLHttpClass->Repetivel = ARepetivel;
    if (UseCertificateHTTP)
        CarregarCertificadoSeNecessario();
    return EnviarPorFacade(*FSSLHttpClass, FTravaEnvio, TimeOutPorThread, TimeOut, ConteudoXML, AURL, ASoapAction,
                           AMimeType);
}

QByteArray TDFeSSL::HTTPMethod(const QString &AMethod, const QString &AURL)
{
    // Unlike Enviar, this path neither loads the certificate nor takes FTravaEnvio; the result is
    // the back-end's DataResp.
    FSSLHttpClass->Clear();
    FSSLHttpClass->HTTPMethod(AMethod, AURL);
    return FSSLHttpClass->DataResp;
}

QByteArray TDFeSSL::HTTPGet(const QString &AURL)
{
    return HTTPMethod(QStringLiteral("GET"), AURL);
}

QByteArray TDFeSSL::HTTPPost(const QByteArray &ADataToSend, const QString &AURL)
{
    FSSLHttpClass->Clear();
    // The request body is set after Clear so that it is the one sent.
    FSSLHttpClass->DataReq = ADataToSend;
    FSSLHttpClass->HTTPMethod(QStringLiteral("POST"), AURL);
    return FSSLHttpClass->DataResp;
}

int TDFeSSL::HTTPResultCode() const
{
    return FSSLHttpClass->HTTPResultCode;
}
int TDFeSSL::InternalErrorCode() const
{
    return FSSLHttpClass->InternalErrorCode;
}

QByteArray TDFeSSL::BaixarSemCertificado(const QString &AURL)
{
    const bool antes = UseCertificateHTTP;
    // Switched off only for this request and restored on both return and exception, so the
    // caller's setting survives a failed download.
    UseCertificateHTTP = false;
    try {
        QByteArray r = HTTPGet(AURL);
        UseCertificateHTTP = antes;
        return r;
    } catch (...) {
        UseCertificateHTTP = antes;
        throw;
    }
}
