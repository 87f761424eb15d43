// Hashes, RSA signatures of bytes and HMAC against published vectors and the openssl command line.
#include "PkiTeste.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/security/TDFeSSL.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// One published digest vector; hexa is upper case because the outHexa output is compared to it
// directly.
struct VetorHash {
    const char *nome;
    TSSLDgst dgst;
    const char *entrada;
    const char *hexa;
};

class Hash : public ::testing::TestWithParam<VetorHash>
{
};

TEST_P(Hash, VetoresPublicados)
{
    auto ssl = pki::FacadeEmpresa();
    const VetorHash &v = GetParam();
    const QByteArray hexa = ssl->CalcHash(QByteArray(v.entrada), v.dgst, TSSLHashOutput::outHexa);
    EXPECT_EQ(hexa, QByteArray(v.hexa));
    // The Base64 output must be the Base64 of the raw digest bytes, not of the hex text.
    EXPECT_EQ(ssl->CalcHash(QByteArray(v.entrada), v.dgst, TSSLHashOutput::outBase64),
              QByteArray::fromHex(v.hexa).toBase64());
    // ValidarHash takes the raw digest; one appended byte must make it fail.
    EXPECT_TRUE(ssl->ValidarHash(QByteArray(v.entrada), v.dgst, QByteArray::fromHex(v.hexa)));
    EXPECT_FALSE(ssl->ValidarHash(QByteArray(v.entrada) + 'x', v.dgst, QByteArray::fromHex(v.hexa)));
}

INSTANTIATE_TEST_SUITE_P(
    FIPS180, Hash,
    ::testing::Values(VetorHash{"sha1_abc", TSSLDgst::dgstSHA1, "abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
                      VetorHash{"sha256_abc", TSSLDgst::dgstSHA256, "abc",
                                "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
                      VetorHash{"md5_abc", TSSLDgst::dgstMD5, "abc", "900150983CD24FB0D6963F7D28E17F72"}),
    [](const ::testing::TestParamInfo<VetorHash> &i) { return std::string(i.param.nome); });

TEST(HashAssinado, MesmoResultadoDoOpenSSLEVerificavel)
{
    auto ssl = pki::FacadeEmpresa();
    const QByteArray dados = QByteArrayLiteral("dados para o hashCSRT");
    // With the last argument true, the digest is signed with the certificate's private key instead
    // of returned.
    const QByteArray assinatura = ssl->CalcHash(dados, TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary, true);
    EXPECT_EQ(assinatura.size(), 256); // exactly the modulus length

    QTemporaryDir dir;
    const QString entrada = dir.filePath(QStringLiteral("dados.bin"));
    const QString saida = dir.filePath(QStringLiteral("assinatura.bin"));
    testsupport::writeFile(entrada, dados);
    // openssl signs the same bytes with the PEM copy of the key; equal output shows the facade's
    // PKCS#1 v1.5 signature is byte-for-byte identical.
    ASSERT_EQ(testsupport::runProgram(QStringLiteral("openssl"),
                                      {QStringLiteral("dgst"), QStringLiteral("-sha1"), QStringLiteral("-sign"),
                                       pki::Arquivo("empresa.key"), QStringLiteral("-out"), saida, entrada}),
              0);
    EXPECT_EQ(assinatura, testsupport::readFile(saida));

    // Verification with the signature flag checks against the certificate's public key; changing
    // one byte of the data must fail.
    EXPECT_TRUE(ssl->ValidarHash(dados, TSSLDgst::dgstSHA1, assinatura, true));
    EXPECT_FALSE(ssl->ValidarHash(dados + '.', TSSLDgst::dgstSHA1, assinatura, true));
    EXPECT_EQ(ssl->CalcHash(dados, TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64, true), assinatura.toBase64());
}

TEST(HashEntradas, StreamsEArquivo)
{
    auto ssl = pki::FacadeEmpresa();
    // Unlike MensagemDe, returns an empty string when nothing is thrown.
    auto mensagem = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const EMotorDFeException &e) {
            return e.mensagem();
        }
        return QString();
    };
    // The cast picks the QIODevice overload; a null device is refused.
    EXPECT_EQ(mensagem([&] { ssl->CalcHash(static_cast<QIODevice *>(nullptr), TSSLDgst::dgstSHA1); }),
              QStringLiteral("Stream inválido"));
    QBuffer vazio;
    // An open but empty buffer is refused.
    vazio.open(QIODevice::ReadOnly);
    EXPECT_EQ(mensagem([&] { ssl->CalcHash(&vazio, TSSLDgst::dgstSHA1); }), QStringLiteral("Stream vazio"));
    EXPECT_EQ(mensagem([&] { ssl->ValidarHash(QByteArrayLiteral("abc"), TSSLDgst::dgstSHA1, QByteArray()); }),
              QStringLiteral("Hash vazio"));
    // The facade's backend rejects RIPEMD-160, naming the digest and itself.
    EXPECT_EQ(mensagem([&] { ssl->CalcHash(QByteArrayLiteral("abc"), TSSLDgst::dgstRMD160); }),
              QStringLiteral("Digest dgstRMD160 não suportado em TDFeWinCrypt"));

    QByteArray dados("abc");
    QBuffer buf(&dados);
    buf.open(QIODevice::ReadOnly);
    buf.seek(2); // hashed from the start whatever the position
    EXPECT_EQ(ssl->CalcHash(&buf, TSSLDgst::dgstSHA1), QByteArray("A9993E364706816ABA3E25717850C26C9CD0D89D"));

    QTemporaryDir dir;
    testsupport::writeFile(dir.filePath(QStringLiteral("a.txt")), "abc");
    EXPECT_EQ(ssl->CalcHashArquivo(dir.filePath(QStringLiteral("a.txt")), TSSLDgst::dgstSHA1),
              QByteArray("A9993E364706816ABA3E25717850C26C9CD0D89D"));
}

// Key and data are QByteArray so a key of 80 bytes 0xaa can be given, longer than SHA-1's 64-byte
// block and hashed first.
struct VetorHmac {
    const char *nome;
    QByteArray chave;
    QByteArray dados;
    TSSLDgst dgst;
    const char *hexa;
};

class Hmac : public ::testing::TestWithParam<VetorHmac>
{
};

TEST_P(Hmac, Rfc2202E4231)
{
    // A facade with no backend or certificate: HMAC needs neither.
    TDFeSSL ssl;
    const VetorHmac &v = GetParam();
    // toHex gives lower case, matching how these vectors are written.
    EXPECT_EQ(ssl.CalcHMAC(v.dados, v.chave, v.dgst).toHex(), QByteArray(v.hexa));
}

INSTANTIATE_TEST_SUITE_P(
    Vetores, Hmac,
    ::testing::Values(VetorHmac{"sha1_caso2", "Jefe", "what do ya want for nothing?", TSSLDgst::dgstSHA1,
                                "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
                      VetorHmac{"sha1_chaveLonga", QByteArray(80, char(0xaa)),
                                "Test Using Larger Than Block-Size Key - Hash Key First", TSSLDgst::dgstSHA1,
                                "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
                      VetorHmac{"sha256_caso2", "Jefe", "what do ya want for nothing?", TSSLDgst::dgstSHA256,
                                "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"}),
    [](const ::testing::TestParamInfo<VetorHmac> &i) { return std::string(i.param.nome); });

} // namespace
