// Certificates on a PKCS#11 token (A3), with a SoftHSM2 token made per test: listing beside the folder
// store, the PIN asked once, signing on the token checked by xmlsec1, a wrong PIN, a missing PIN and a
// token taken out, and the key never leaving the token.
#include "PkiTeste.h"
#include "TokenTeste.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/security/OpenSSLUtil.h"
#include "engine/security/RepositorioCertificados.h"
#include "engine/security/TDFeSSL.h"
#include "engine/security/TokenPKCS11.h"
#include "tests/support/TestSupport.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/pem.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{

const QString kNFe = QStringLiteral(
    "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" "
    "Id=\"NFe35240111222333000181550010000000011000000010\"><ide><cUF>35</cUF><natOp>Venda de "
    "mercadoria</natOp></ide><emit><CNPJ>11222333000181</CNPJ><xNome>EMPRESA TESTE &amp; CIA</xNome></emit>"
    "<det nItem=\"1\"><prod><xProd>Pão de queijo</xProd><vProd>12.50</vProd></prod></det></infNFe></NFe>");

QString MensagemDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EMotorDFeException &e) {
        return e.mensagem();
    }
    return QString();
}

// The private parts of the PKI's emitter key (private exponent and first prime), as big-endian bytes.
std::vector<QByteArray> SegredosDaChave()
{
    const QByteArray pem = testsupport::readFile(pki::Arquivo("empresa.key"));
    BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    EVP_PKEY *k = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    std::vector<QByteArray> r;
    for (const char *nome : {OSSL_PKEY_PARAM_RSA_D, OSSL_PKEY_PARAM_RSA_FACTOR1}) {
        BIGNUM *bn = nullptr;
        if (k && EVP_PKEY_get_bn_param(k, nome, &bn) == 1) {
            QByteArray b(BN_num_bytes(bn), '\0');
            BN_bn2bin(bn, reinterpret_cast<unsigned char *>(b.data()));
            r.push_back(b);
            BN_free(bn);
        }
    }
    EVP_PKEY_free(k);
    return r;
}

class Token : public ::testing::Test
{
protected:
    void SetUp() override
    {
        antigoXdg = qgetenv("XDG_DATA_HOME");
        // An empty folder store: the certificate is on the token only.
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("dados")).toUtf8());
        token = std::make_unique<tokenteste::TokenSoftHSM>(dir.path());
        ASSERT_TRUE(token->Erro().isEmpty()) << token->Erro().toStdString();
        TDFeSSL::RegistrarProvedorPin([this](const QString &serie, const QString &rotulo) {
            pedidos << serie + QLatin1Char('@') + rotulo;
            return pin;
        });
    }
    void TearDown() override
    {
        TDFeSSL::RegistrarProvedorPin(nullptr);
        pkcs11::EncerrarSessoes(); // the next test has a token of its own
        token.reset();
        if (antigoXdg.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", antigoXdg);
    }

    std::unique_ptr<TDFeSSL> Facade()
    {
        auto ssl = std::make_unique<TDFeSSL>();
        ssl->SetSSLLib(TSSLLib::libWinCrypt);
        ssl->ModuloPKCS11 = QLatin1String(tokenteste::kModulo);
        ssl->SetNumeroSerie(QLatin1String(pki::kSerieEmpresa));
        return ssl;
    }

    QTemporaryDir dir;
    QByteArray antigoXdg;
    std::unique_ptr<tokenteste::TokenSoftHSM> token;
    QByteArray pin = tokenteste::kPin;
    QStringList pedidos;
};

TEST_F(Token, ListadoComOsCertificadosDoRepositorio)
{
    auto ssl = Facade();
    // The folder store does not exist: the token alone fills the list.
    ssl->LerCertificadosStore();
    ASSERT_EQ(ssl->ListaCertificados().size(), 1u);
    const TDadosCertificado &a3 = ssl->ListaCertificados().front();
    EXPECT_EQ(a3.NumeroSerie, QLatin1String(pki::kSerieEmpresa));
    EXPECT_EQ(a3.CNPJ, QLatin1String(pki::kCNPJ));
    EXPECT_EQ(a3.Tipo, TSSLTipoCertificado::tpcA3);
    EXPECT_TRUE(pedidos.isEmpty()) << "listing needs no PIN";

    // With an A1 imported, both are listed, each with its kind.
    RepositorioCertificados store(RepositorioCertificados::Pasta(TSSLStoreLocation::slCurrentUser, QString()));
    store.Importar(testsupport::readFile(pki::Arquivo("san.pfx")), pki::Senha());
    ssl->LerCertificadosStore();
    ASSERT_EQ(ssl->ListaCertificados().size(), 2u);
    EXPECT_EQ(ssl->ListaCertificados()[0].CNPJ, QStringLiteral("99888777000100"));
    EXPECT_NE(ssl->ListaCertificados()[0].Tipo, TSSLTipoCertificado::tpcA3);
    EXPECT_EQ(ssl->ListaCertificados()[1].Tipo, TSSLTipoCertificado::tpcA3);

    // A module named on purpose that is not there is reported; the default one missing is not.
    ssl->ModuloPKCS11 = dir.filePath(QStringLiteral("nao-existe.so"));
    EXPECT_EQ(MensagemDe([&] { ssl->LerCertificadosStore(); }),
              QStringLiteral("Módulo PKCS#11 não encontrado: ") + ssl->ModuloPKCS11);
}

TEST_F(Token, NotaAssinadaNoTokenPassaNoXmlsec)
{
    auto ssl = Facade();
    EXPECT_EQ(ssl->CertTipo(), TSSLTipoCertificado::tpcA3);
    EXPECT_EQ(ssl->CertCNPJ(), QLatin1String(pki::kCNPJ));
    ssl->ValidarCNPJCertificado(QLatin1String(pki::kCNPJ));
    const QString assinado = ssl->Assinar(kNFe, QStringLiteral("NFe"), QStringLiteral("infNFe"));
    // A second signature uses the same login: the PIN was asked once, naming the token.
    ssl->Assinar(kNFe, QStringLiteral("NFe"), QStringLiteral("infNFe"));
    EXPECT_EQ(pedidos,
              QStringList{QLatin1String(pki::kSerieEmpresa) + QLatin1Char('@') + QLatin1String(tokenteste::kRotulo)});

    const QString arquivo = dir.filePath(QStringLiteral("assinado.xml"));
    ASSERT_TRUE(testsupport::writeFile(arquivo, assinado.toUtf8()));
    QByteArray saida;
    EXPECT_EQ(testsupport::runProgram(QStringLiteral("xmlsec1"),
                                      {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"),
                                       pki::Arquivo("ca.crt"), QStringLiteral("--id-attr:Id"),
                                       QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe"), arquivo},
                                      &saida),
              0)
        << saida.toStdString();

    // The same key signs the same bytes as the PKCS#12 copy of it: RSA PKCS#1 v1.5 is deterministic.
    auto a1 = pki::FacadeEmpresa();
    EXPECT_EQ(a1->Assinar(kNFe, QStringLiteral("NFe"), QStringLiteral("infNFe")), assinado);
}

TEST_F(Token, PinErradoAusenteETokenRetirado)
{
    // A wrong PIN: the token's text, the PIN not kept, and the next attempt asks again.
    pin = "9999";
    auto ssl = Facade();
    EXPECT_EQ(MensagemDe([&] { ssl->CarregarCertificado(); }),
              QStringLiteral("O cartão não pode ser acessado porque o PIN errado foi apresentado."));
    EXPECT_TRUE(ssl->Senha().isEmpty());
    EXPECT_FALSE(ssl->CertificadoLido());
    pin = tokenteste::kPin;
    EXPECT_NO_THROW(ssl->CarregarCertificado());
    EXPECT_EQ(pedidos.size(), 2);

    // The login lasts for the run: another facade (another engine) needs no PIN.
    auto segundo = Facade();
    EXPECT_EQ(segundo->CertTipo(), TSSLTipoCertificado::tpcA3);
    EXPECT_EQ(pedidos.size(), 2);
    ssl.reset();
    segundo.reset();
    pkcs11::EncerrarSessoes();

    // A PIN set on the facade is used as it is; a wrong one is cleared.
    auto outro = Facade();
    outro->SetSenha("0000");
    EXPECT_EQ(MensagemDe([&] { outro->CarregarCertificado(); }),
              QStringLiteral("O cartão não pode ser acessado porque o PIN errado foi apresentado."));
    EXPECT_TRUE(outro->Senha().isEmpty());
    EXPECT_EQ(pedidos.size(), 2);

    // The user cancels the PIN question.
    pin.clear();
    EXPECT_EQ(MensagemDe([&] { outro->CarregarCertificado(); }),
              QStringLiteral("O PIN do certificado digital A3 não foi informado."));

    // The token taken out of the reader: its certificate is no longer there.
    ASSERT_TRUE(token->Remover()) << token->Erro().toStdString();
    pin = tokenteste::kPin;
    EXPECT_EQ(MensagemDe([&] { outro->CarregarCertificado(); }),
              QStringLiteral("Certificado Série: \"%1\", não encontrado!").arg(QLatin1String(pki::kSerieEmpresa)));
    // The reader is still there: an empty store, not a failure.
    outro->LerCertificadosStore();
    EXPECT_TRUE(outro->ListaCertificados().empty());
}

TEST_F(Token, ChaveNuncaSaiDoToken)
{
    {
        auto ssl = Facade();
        ssl->Assinar(kNFe, QStringLiteral("NFe"), QStringLiteral("infNFe"));
        ssl->LerCertificadosStore();
        // The facade's key is a handle to the token's: its private parts cannot be read.
        BIGNUM *d = nullptr;
        EXPECT_NE(EVP_PKEY_get_bn_param(ssl->ChavePrivada(), OSSL_PKEY_PARAM_RSA_D, &d), 1);
        BN_free(d);
    }

    // The token's key object is sensitive and not extractable.
    const QString chaves = token->ListarChavesPrivadas();
    ASSERT_TRUE(chaves.contains(QStringLiteral("Access:"))) << chaves.toStdString();
    const QString linha = chaves.mid(chaves.indexOf(QStringLiteral("Access:"))).section(QLatin1Char('\n'), 0, 0);
    QStringList acesso;
    for (const QString &a : linha.section(QLatin1Char(':'), 1).split(QLatin1Char(',')))
        acesso << a.trimmed();
    EXPECT_TRUE(acesso.contains(QStringLiteral("sensitive"))) << linha.toStdString();
    EXPECT_FALSE(acesso.contains(QStringLiteral("extractable"))) << linha.toStdString();

    // No file of the test's folder holds the key, outside the token's own storage.
    const std::vector<QByteArray> segredos = SegredosDaChave();
    ASSERT_EQ(segredos.size(), 2u);
    const QString tokens = token->Pasta() + QStringLiteral("/tokens");
    int arquivos = 0;
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (f.startsWith(tokens))
            continue;
        ++arquivos;
        const QByteArray conteudo = testsupport::readFile(f);
        EXPECT_FALSE(conteudo.contains("PRIVATE KEY")) << f.toStdString();
        for (const QByteArray &s : segredos) {
            EXPECT_FALSE(conteudo.contains(s)) << f.toStdString();
            EXPECT_FALSE(conteudo.contains(s.toBase64())) << f.toStdString();
        }
    }
    EXPECT_GT(arquivos, 0); // at least the token's configuration was looked at
}

} // namespace
