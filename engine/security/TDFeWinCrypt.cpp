/*
 * Crypt back-end built on OpenSSL and PKCS#11. It loads the certificate named by the facade's
 * serial number either from a PFX file in a certificate-store folder or from a token through the
 * configured PKCS#11 module, then hashes, signs and verifies with it. The loaded material lives in
 * FCert, FChave, FCadeia and FToken. DescarregarCertificado drops all of it together with the
 * cached signing context that FTravaAssinador guards. Failures are raised as EMotorDFeException,
 * with OpenSSL or PKCS#11 codes shown as 8 hexadecimal digits after "erro: $".
 */
#include "engine/security/TDFeWinCrypt.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/security/RepositorioCertificados.h"
#include "engine/security/TDFeSSL.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/opensslv.h>
#include <openssl/rsa.h>

TDFeWinCrypt::TDFeWinCrypt(TDFeSSL &AOwner) : TDFeSSLCryptClass(AOwner)
{
    // OpenSSL providers are loaded when the back-end is made, before any digest or key is used.
    ossl::CarregarProvedores();
}

TDFeWinCrypt::~TDFeWinCrypt() = default;

QString TDFeWinCrypt::Versao() const
{
    // This is the version text of the OpenSSL library used at run time.
    return QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION));
}

namespace
{

// " , erro: $" + the OpenSSL error code in 8 hexadecimal digits.
[[noreturn]] void FalhaPasso(const QString &passo)
{
    // Only the low 32 bits are shown, padded to 8 uppercase hexadecimal digits: a code of 0x2A
    // gives "CryptHashData , erro: $0000002A".
    const unsigned long codigo = ossl::UltimoErro();
    throw EMotorDFeException(passo + QStringLiteral(" , erro: $") +
                             QStringLiteral("%1").arg(codigo & 0xFFFFFFFFul, 8, 16, QLatin1Char('0')).toUpper());
}

} // namespace

const EVP_MD *TDFeWinCrypt::DigestSuportado(TSSLDgst dgst) const
{
    const EVP_MD *md = ossl::Digest(dgst);
    // An unknown digest becomes an exception naming the digest and the class, so callers never
    // receive a null EVP_MD.
    if (!md)
        throw EMotorDFeException(QStringLiteral("Digest ") + NomeEnum(dgst) + QStringLiteral(" não suportado em ") +
                                 className());
    return md;
}

QByteArray TDFeWinCrypt::CalcHash(const QByteArray &dados, TSSLDgst dgst, bool assina)
{
    const EVP_MD *md = DigestSuportado(dgst);
    // With assina false, the result is the plain digest of the data and no certificate is needed;
    // SHA-256, for example, gives 32 bytes.
    if (!assina) {
        ossl::MdCtxPtr ctx(EVP_MD_CTX_new());
        unsigned char saida[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
            EVP_DigestUpdate(ctx.get(), dados.constData(), size_t(dados.size())) != 1 ||
            EVP_DigestFinal_ex(ctx.get(), saida, &n) != 1)
            FalhaPasso(QStringLiteral("CryptHashData"));
        return QByteArray(reinterpret_cast<const char *>(saida), int(n));
    }

    // Signing loads the certificate on first use and then requires a private key.
    if (!FpCertificadoLido)
        CarregarCertificado();
    if (!ChavePrivada())
        throw EMotorDFeException(QStringLiteral("Certificado não pode ser carregado po MS CryptoAPI"));
    // A key held in memory tries the cached context first. An empty result, whatever its cause,
    // falls through to the general path below, so the fast path never decides a failure.
    if (!FToken) {
        QByteArray assinatura = AssinarComContextoPreparado(dados, md);
        if (!assinatura.isEmpty())
            return assinatura;
    }
    // PKCS#1 v1.5: the signature is the big-endian integer exactly as long as the modulus.
    ossl::MdCtxPtr ctx(EVP_MD_CTX_new());
    // EVP_DigestSign is called twice: first with a null buffer to learn the maximum length, then
    // to sign. The array is trimmed afterwards to the length actually written.
    size_t n = 0;
    QByteArray assinatura;
    bool ok = ctx && EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, ChavePrivada()) == 1 &&
              EVP_DigestSign(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char *>(dados.constData()),
                             size_t(dados.size())) == 1;
    if (ok) {
        assinatura.resize(int(n));
        ok = EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(assinatura.data()), &n,
                            reinterpret_cast<const unsigned char *>(dados.constData()), size_t(dados.size())) == 1;
    }
    // For a token, the PKCS#11 return code is reported instead of the OpenSSL one. A token removed
    // from its reader unloads the certificate and closes the sessions, so the next use searches
    // again.
    if (!ok && FToken) {
        const unsigned long ckr = pkcs11::CodigoCKR();
        if (pkcs11::TokenRemovido(ckr)) {
            // The token left its reader: the key is gone with it; the next use looks for it again.
            const QString serie = FpDadosCertificado.NumeroSerie;
            DescarregarCertificado();
            pkcs11::EncerrarSessoes();
            throw EMotorDFeException(QStringLiteral("Certificado Série: \"") + serie +
                                     QStringLiteral("\", não encontrado!"));
        }
        throw EMotorDFeException(QStringLiteral("CryptSignHash , erro: $") +
                                 QStringLiteral("%1").arg(ckr & 0xFFFFFFFFul, 8, 16, QLatin1Char('0')).toUpper());
    }
    if (!ok)
        FalhaPasso(QStringLiteral("CryptSignHash"));
    assinatura.resize(int(n));
    return assinatura;
}

QByteArray TDFeWinCrypt::AssinarComContextoPreparado(const QByteArray &dados, const EVP_MD *md)
{
    // Only RSA keys held in memory are signed here. The digest is computed outside the lock, and
    // only the raw signing runs under it.
    EVP_PKEY *chave = FChave.get();
    if (!chave || EVP_PKEY_get_base_id(chave) != EVP_PKEY_RSA)
        return {};
    unsigned char resumo[EVP_MAX_MD_SIZE];
    unsigned int nResumo = 0;
    if (EVP_Digest(dados.constData(), size_t(dados.size()), resumo, &nResumo, md, nullptr) != 1) {
        ERR_clear_error();
        return {};
    }
    // The context is reused across calls while the key and digest stay the same, and one context
    // must not be used by two threads at once.
    std::lock_guard<std::mutex> trava(FTravaAssinador);
    // The context holds a reference to its key, so a key loaded since never has the address it holds.
    if (!FAssinador || FMdAssinador != md || EVP_PKEY_CTX_get0_pkey(FAssinador.get()) != chave) {
        FAssinador.reset(EVP_PKEY_CTX_new(chave, nullptr));
        FMdAssinador = md;
        if (!FAssinador || EVP_PKEY_sign_init(FAssinador.get()) != 1 ||
            EVP_PKEY_CTX_set_rsa_padding(FAssinador.get(), RSA_PKCS1_PADDING) != 1 ||
            EVP_PKEY_CTX_set_signature_md(FAssinador.get(), md) != 1) {
            FAssinador.reset();
            ERR_clear_error();
            return {};
        }
    }
    // The buffer has the key's size, for example 256 bytes for a 2048-bit key, which is the PKCS#1
    // v1.5 signature length; it is trimmed to n afterwards.
    QByteArray assinatura(EVP_PKEY_get_size(chave), Qt::Uninitialized);
    size_t n = size_t(assinatura.size());
    if (EVP_PKEY_sign(FAssinador.get(), reinterpret_cast<unsigned char *>(assinatura.data()), &n, resumo, nResumo) !=
        1) {
        // Prepared again next time; this signature goes the general way.
        FAssinador.reset();
        ERR_clear_error();
        return {};
    }
    assinatura.resize(qsizetype(n));
    return assinatura;
}

bool TDFeWinCrypt::ValidarHash(const QByteArray &dados, TSSLDgst dgst, const QByteArray &hash, bool assinado)
{
    // Unsigned: true when hash contains the freshly computed digest anywhere within it, so a
    // longer array that holds the digest also passes.
    if (!assinado)
        return hash.contains(CalcHash(dados, dgst, false));

    const EVP_MD *md = DigestSuportado(dgst);
    if (!FpCertificadoLido)
        CarregarCertificado();
    // Signed: hash is an RSA signature over dados, checked with the loaded certificate's public
    // key; no private key is needed.
    EVP_PKEY *publica = CertificadoX509() ? X509_get0_pubkey(CertificadoX509()) : nullptr;
    if (!publica)
        FalhaPasso(QStringLiteral("CryptImportPublicKeyInfo"));
    ossl::MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, publica) != 1)
        FalhaPasso(QStringLiteral("CryptImportPublicKeyInfo"));
    const int r =
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(hash.constData()), size_t(hash.size()),
                         reinterpret_cast<const unsigned char *>(dados.constData()), size_t(dados.size()));
    ERR_clear_error();
    return r == 1;
}

void TDFeWinCrypt::DescarregarCertificado()
{
    // The base class's data go first. The cached context is then cleared under its lock, so the
    // next fast-path signature prepares a new one, and every key source is released.
    TDFeSSLCryptClass::DescarregarCertificado();
    {
        std::lock_guard<std::mutex> trava(FTravaAssinador);
        FAssinador.reset();
        FMdAssinador = nullptr;
    }
    FChave.reset();
    FCert.reset();
    FCadeia.reset();
    FToken.reset();
}

QString TDFeWinCrypt::PastaStore() const
{
    return RepositorioCertificados::Pasta(FpDFeSSL.StoreLocation(), FpDFeSSL.StoreName());
}

QString TDFeWinCrypt::SelecionarCertificado()
{
    // The current certificate is unloaded and store and tokens are listed before the registered
    // selector is asked. With no selector registered, the call throws through NaoSuportado.
    DescarregarCertificado();
    LerCertificadosStore();
    const auto &seletor = TDFeSSL::SeletorCertificado();
    if (!seletor)
        NaoSuportado("SelecionarCertificado");
    const QString serie = seletor(FpListaCertificados);
    if (!serie.isEmpty()) {
        FpDFeSSL.SetNumeroSerie(serie);
        CarregarCertificado();
    }
    // An empty choice loads nothing. The chosen serial is returned only when the facade's serial
    // number is not empty after loading.
    return FpDFeSSL.NumeroSerie().isEmpty() ? QString() : serie;
}

void TDFeWinCrypt::FalhaAbrirStore() const
{
    // The location is shown as its integer value.
    throw EMotorDFeException(QStringLiteral("TDFeWinCrypt. Erro ao abrir StoreName: ") + FpDFeSSL.StoreName() +
                             QStringLiteral(" Location: ") +
                             QString::number(static_cast<int>(FpDFeSSL.StoreLocation())));
}

namespace
{

// No module configured, or OpenSC's (the default) not installed: the store has no tokens. A module
// named on purpose that is missing or does not load is an error.
bool SemModulo(const QString &modulo)
{
    return modulo.isEmpty() || (modulo == pkcs11::ModuloPadrao() && !QFileInfo::exists(modulo));
}

bool ModuloPadrao(const QString &modulo)
{
    return modulo == pkcs11::ModuloPadrao();
}

} // namespace

bool TDFeWinCrypt::LerCertificadosTokens(TListaCertificados *lista) const
{
    // The result is false when no module is usable, or when the default module fails to list. Any
    // other module that fails throws its message. True means token certificates were added to
    // lista.
    const QString modulo = FpDFeSSL.ModuloPKCS11;
    if (SemModulo(modulo))
        return false;
    QString erro;
    if (!pkcs11::Listar(modulo, lista, &erro)) {
        if (ModuloPadrao(modulo))
            return false;
        throw EMotorDFeException(erro);
    }
    return true;
}

void TDFeWinCrypt::LerCertificadosStore()
{
    RepositorioCertificados store(PastaStore());
    TListaCertificados lista;
    if (store.Existe())
        lista = store.Listar();
    // With a token module the store can be read even without its folder (a token user's case).
    const bool tokens = LerCertificadosTokens(&lista);
    // Opening the store fails only when its folder is missing and no token module listed. An
    // existing but empty folder gives an empty list.
    if (!store.Existe() && !tokens)
        FalhaAbrirStore();
    // The list is replaced only after everything was read, so a failure keeps the previous list.
    FpListaCertificados = std::move(lista);
}

bool TDFeWinCrypt::CarregarCertificadoPublico(const QString &DadosX509Base64)
{
    // Any loaded key or token is dropped first, so after this call no key from before remains.
    DescarregarCertificado();
    FpDadosCertificado.Clear();
    const QByteArray der = QByteArray::fromBase64(DadosX509Base64.trimmed().toLatin1());
    // Empty or undecodable Base64, or DER that OpenSSL cannot read, gives false. A certificate
    // with an empty subject also gives false.
    if (der.isEmpty())
        return false;
    FCert = ossl::LerCertificado(der);
    if (!FCert)
        return false;
    FpDadosCertificado = ossl::LerDados(FCert.get());
    FpCertificadoLido = !FpDadosCertificado.SubjectName().isEmpty();
    return FpCertificadoLido;
}

void TDFeWinCrypt::CarregarDePFX(const QByteArray &dados)
{
    ossl::ConteudoPFX pfx;
    const ossl::ResultadoPFX aberto = ossl::AbrirPFX(dados, FpDFeSSL.Senha(), &pfx);
    // The PFX is opened with the facade's Senha. Any result other than Ok throws its text and
    // leaves FCert, FChave and FCadeia as they were.
    if (aberto != ossl::ResultadoPFX::Ok)
        throw EMotorDFeException(ossl::TextoFalhaPFX(aberto));
    FCert = std::move(pfx.cert);
    FChave = std::move(pfx.chave);
    FCadeia = std::move(pfx.cadeia);
}

void TDFeWinCrypt::CarregarCertificadoDeNumeroSerie()
{
    RepositorioCertificados store(PastaStore());
    const QString serie = FpDFeSSL.NumeroSerie();
    // A PFX file in the store for this serial is used first. Without a store, or without a file
    // for the serial, a token is tried.
    const std::optional<QString> arquivo = store.Existe() ? store.ArquivoPFX(serie) : std::nullopt;
    if (!arquivo) {
        bool comModulo = false;
        if (CarregarDeToken(serie, &comModulo))
            return;
        // When neither the store folder nor a module exists, the store error is raised; otherwise
        // the error is "not found".
        if (!store.Existe() && !comModulo)
            FalhaAbrirStore();
        throw EMotorDFeException(QStringLiteral("Certificado Série: \"") + serie +
                                 QStringLiteral("\", não encontrado!"));
    }
    QFile f(*arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EMotorDFeException(QStringLiteral("Arquivo: ") + *arquivo + QStringLiteral(" não encontrado"));
    const QByteArray dados = f.readAll();
    // The password is obtained only after the file is read, so a missing file never prompts for
    // it.
    FpDFeSSL.ObterSenhaSeNecessario(serie);
    try {
        CarregarDePFX(dados);
    } catch (const EMotorDFeException &) {
        // A wrong password is not kept: the next attempt asks again.
        FpDFeSSL.EsquecerSenhaObtida();
        throw;
    }
}

bool TDFeWinCrypt::CarregarDeToken(const QString &serie, bool *comModulo)
{
    const QString modulo = FpDFeSSL.ModuloPKCS11;
    *comModulo = false;
    if (SemModulo(modulo))
        return false;
    // The PIN comes from Senha, the password file or the user, asked only once the certificate is found
    // on a token that needs it.
    const auto pedirPin = [this, &serie](const QString &token) -> std::optional<QByteArray> {
        FpDFeSSL.ObterSenhaSeNecessario(serie, token);
        QByteArray pin = FpDFeSSL.Senha();
        if (pin.isEmpty())
            return std::nullopt;
        return pin;
    };
    pkcs11::Resultado r = pkcs11::Resultado::Falha;
    QString erro;
    // pkcs11::Abrir calls pedirPin only when it needs a PIN, and reports its outcome through r.
    // The switch maps each outcome to a return value or a message.
    std::shared_ptr<pkcs11::ChaveToken> chave = pkcs11::Abrir(modulo, serie, pedirPin, &r, &erro);
    *comModulo = r != pkcs11::Resultado::SemModulo;
    switch (r) {
    case pkcs11::Resultado::Ok:
        FToken = std::move(chave);
        return true;
    case pkcs11::Resultado::NaoEncontrado:
        return false;
    case pkcs11::Resultado::SemPin:
        throw EMotorDFeException(QStringLiteral("O PIN do certificado digital A3 não foi informado."));
    case pkcs11::Resultado::PinErrado:
        // A refused PIN is not kept, wherever it came from.
        FpDFeSSL.SetSenha({});
        throw EMotorDFeException(QStringLiteral("O cartão não pode ser acessado porque o PIN errado foi apresentado."));
    case pkcs11::Resultado::PinBloqueado:
        FpDFeSSL.SetSenha({});
        throw EMotorDFeException(QStringLiteral(
            "O cartão não pode ser acessado porque o número máximo de tentativas de entrada de PIN foi atingido"));
    case pkcs11::Resultado::SemChave:
        throw EMotorDFeException(QStringLiteral("O recipiente da chave não pôde ser aberto"));
    // A missing default module counts as having no tokens. A missing module that was named
    // explicitly, or a general failure, throws the text the module reported.
    case pkcs11::Resultado::SemModulo:
        if (ModuloPadrao(modulo))
            return false;
        break;
    case pkcs11::Resultado::Falha:
        break;
    }
    throw EMotorDFeException(erro);
}

void TDFeWinCrypt::LerInfoCertificadoCarregado()
{
    X509 *cert = CertificadoX509();
    // With no certificate loaded, the data stay as they were.
    if (!cert)
        return;
    FpDadosCertificado = ossl::LerDados(cert);
    // The type follows the key source: a token makes A3, a key in memory makes A1, and a
    // certificate without a key is unknown.
    if (FToken)
        FpDadosCertificado.Tipo = TSSLTipoCertificado::tpcA3;
    else
        FpDadosCertificado.Tipo = FChave ? TSSLTipoCertificado::tpcA1 : TSSLTipoCertificado::tpcDesconhecido;
}
