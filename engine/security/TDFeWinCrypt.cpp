#include "engine/security/TDFeWinCrypt.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/security/RepositorioCertificados.h"
#include "engine/security/TDFeSSL.h"

#include <QFile>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/opensslv.h>

TDFeWinCrypt::TDFeWinCrypt(TDFeSSL &AOwner) : TDFeSSLCryptClass(AOwner)
{
    ossl::CarregarProvedores();
}

TDFeWinCrypt::~TDFeWinCrypt() = default;

QString TDFeWinCrypt::Versao() const
{
    return QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION));
}

namespace
{

// " , erro: $" + the OpenSSL error code in 8 hexadecimal digits.
[[noreturn]] void FalhaPasso(const QString &passo)
{
    const unsigned long codigo = ossl::UltimoErro();
    throw EMotorDFeException(passo + QStringLiteral(" , erro: $") +
                             QStringLiteral("%1").arg(codigo & 0xFFFFFFFFul, 8, 16, QLatin1Char('0')).toUpper());
}

} // namespace

const EVP_MD *TDFeWinCrypt::DigestSuportado(TSSLDgst dgst) const
{
    const EVP_MD *md = ossl::Digest(dgst);
    if (!md)
        throw EMotorDFeException(QStringLiteral("Digest ") + NomeEnum(dgst) + QStringLiteral(" não suportado em ") +
                                 className());
    return md;
}

QByteArray TDFeWinCrypt::CalcHash(const QByteArray &dados, TSSLDgst dgst, bool assina)
{
    const EVP_MD *md = DigestSuportado(dgst);
    ossl::MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!assina) {
        unsigned char saida[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
            EVP_DigestUpdate(ctx.get(), dados.constData(), size_t(dados.size())) != 1 ||
            EVP_DigestFinal_ex(ctx.get(), saida, &n) != 1)
            FalhaPasso(QStringLiteral("CryptHashData"));
        return QByteArray(reinterpret_cast<const char *>(saida), int(n));
    }

    if (!FpCertificadoLido)
        CarregarCertificado();
    if (!FChave)
        throw EMotorDFeException(QStringLiteral("Certificado não pode ser carregado po MS CryptoAPI"));
    // PKCS#1 v1.5: the signature is the big-endian integer exactly as long as the modulus.
    size_t n = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, FChave.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char *>(dados.constData()),
                       size_t(dados.size())) != 1)
        FalhaPasso(QStringLiteral("CryptSignHash"));
    QByteArray assinatura(int(n), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(assinatura.data()), &n,
                       reinterpret_cast<const unsigned char *>(dados.constData()), size_t(dados.size())) != 1)
        FalhaPasso(QStringLiteral("CryptSignHash"));
    assinatura.resize(int(n));
    return assinatura;
}

bool TDFeWinCrypt::ValidarHash(const QByteArray &dados, TSSLDgst dgst, const QByteArray &hash, bool assinado)
{
    if (!assinado)
        return hash.contains(CalcHash(dados, dgst, false));

    const EVP_MD *md = DigestSuportado(dgst);
    if (!FpCertificadoLido)
        CarregarCertificado();
    EVP_PKEY *publica = FCert ? X509_get0_pubkey(FCert.get()) : nullptr;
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
    TDFeSSLCryptClass::DescarregarCertificado();
    FChave.reset();
    FCert.reset();
    FCadeia.reset();
}

QString TDFeWinCrypt::PastaStore() const
{
    return RepositorioCertificados::Pasta(FpDFeSSL.StoreLocation(), FpDFeSSL.StoreName());
}

QString TDFeWinCrypt::SelecionarCertificado()
{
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
    return FpDFeSSL.NumeroSerie().isEmpty() ? QString() : serie;
}

void TDFeWinCrypt::LerCertificadosStore()
{
    RepositorioCertificados store(PastaStore());
    if (!store.Existe())
        throw EMotorDFeException(QStringLiteral("TDFeWinCrypt. Erro ao abrir StoreName: ") + FpDFeSSL.StoreName() +
                                 QStringLiteral(" Location: ") +
                                 QString::number(static_cast<int>(FpDFeSSL.StoreLocation())));
    FpListaCertificados = store.Listar();
}

bool TDFeWinCrypt::CarregarCertificadoPublico(const QString &DadosX509Base64)
{
    DescarregarCertificado();
    FpDadosCertificado.Clear();
    const QByteArray der = QByteArray::fromBase64(DadosX509Base64.trimmed().toLatin1());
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
    switch (ossl::AbrirPFX(dados, FpDFeSSL.Senha(), &pfx)) {
    case ossl::ResultadoPFX::Ok:
        break;
    case ossl::ResultadoPFX::DadosInvalidos:
        throw EMotorDFeException(QStringLiteral("PFXDataToCertContextWinApi: DadosPFX informado não são válidos"));
    case ossl::ResultadoPFX::SenhaErrada:
        throw EMotorDFeException(QStringLiteral("PFXDataToCertContextWinApi: Senha informada está errada"));
    case ossl::ResultadoPFX::SemChavePrivada:
        throw EMotorDFeException(
            QStringLiteral("PFXDataToCertContextWinApi: Falha ao localizar o Certificado com a Chave Privada."));
    }
    FCert = std::move(pfx.cert);
    FChave = std::move(pfx.chave);
    FCadeia = std::move(pfx.cadeia);
}

void TDFeWinCrypt::CarregarCertificadoDeNumeroSerie()
{
    RepositorioCertificados store(PastaStore());
    if (!store.Existe())
        throw EMotorDFeException(QStringLiteral("TDFeWinCrypt. Erro ao abrir StoreName: ") + FpDFeSSL.StoreName() +
                                 QStringLiteral(" Location: ") +
                                 QString::number(static_cast<int>(FpDFeSSL.StoreLocation())));
    const QString serie = FpDFeSSL.NumeroSerie();
    const std::optional<QString> arquivo = store.ArquivoPFX(serie);
    if (!arquivo)
        throw EMotorDFeException(QStringLiteral("Certificado Série: \"") + serie +
                                 QStringLiteral("\", não encontrado!"));
    QFile f(*arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EMotorDFeException(QStringLiteral("Arquivo: ") + *arquivo + QStringLiteral(" não encontrado"));
    const QByteArray dados = f.readAll();
    FpDFeSSL.ObterSenhaSeNecessario(serie);
    try {
        CarregarDePFX(dados);
    } catch (const EMotorDFeException &) {
        // A wrong password is not kept: the next attempt asks again.
        FpDFeSSL.EsquecerSenhaObtida();
        throw;
    }
}

void TDFeWinCrypt::LerInfoCertificadoCarregado()
{
    if (!FCert)
        return;
    FpDadosCertificado = ossl::LerDados(FCert.get());
    FpDadosCertificado.Tipo = FChave ? TSSLTipoCertificado::tpcA1 : TSSLTipoCertificado::tpcDesconhecido;
}
