// Loading certificates (PKCS#12 files and the folder store), their data and the failure texts.
#include "PkiTeste.h"
#include <QTimeZone>

#include "engine/model/EMotorDFeException.h"
#include "engine/security/RepositorioCertificados.h"
#include "engine/security/TDFeSSL.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

// Runs f and returns the text of the EMotorDFeException it throws, or the marker "<sem exceção>"
// when f returns normally, so one string comparison covers both the failing and the passing case;
// any other exception type is not caught and reaches the test.
QString MensagemDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EMotorDFeException &e) {
        return e.mensagem();
    }
    return QStringLiteral("<sem exceção>");
}

// SHA-1 fingerprint of a certificate as the openssl command line prints it, without colons.
QString ImpressaoDigitalOpenSSL(const QString &crt)
{
    QByteArray out;
    testsupport::runProgram(QStringLiteral("openssl"),
                            {QStringLiteral("x509"), QStringLiteral("-in"), crt, QStringLiteral("-noout"),
                             QStringLiteral("-fingerprint"), QStringLiteral("-sha1")},
                            &out);
    // openssl prints a line such as "SHA1 Fingerprint=AB:CD:...", so the text after the first '='
    // is trimmed and its colons removed to match the form CertThumbPrint returns; runProgram's
    // result is not checked, so a missing openssl gives an empty string and the comparison fails.
    return QString::fromLatin1(out.mid(out.indexOf('=') + 1).trimmed()).remove(QLatin1Char(':'));
}

// Parameterized by PKCS#12 file name so the same expectations run against both encodings of the
// emitter's file.
class ArquivoPFX : public ::testing::TestWithParam<const char *>
{
};

// CarregarCertificado is never called: the first getter loads the certificate on demand, which
// CertificadoLido then confirms.
TEST_P(ArquivoPFX, CarregaEDadosDoCertificado)
{
    auto ssl = pki::FacadeEmpresa(GetParam());
    EXPECT_EQ(ssl->CertNumeroSerie(), QLatin1String(pki::kSerieEmpresa));
    EXPECT_TRUE(ssl->CertificadoLido());
    EXPECT_EQ(ssl->CertCNPJ(), QLatin1String(pki::kCNPJ));
    EXPECT_EQ(ssl->CertRazaoSocial(), QStringLiteral("EMPRESA TESTE"));
    EXPECT_EQ(ssl->CertSubjectName(),
              QStringLiteral("CN=EMPRESA TESTE:11222333000181, OU=Certificado PJ A1, O=ICP-Brasil, C=BR"));
    EXPECT_EQ(ssl->CertIssuerName(), QStringLiteral("CN=AC TESTE RAVENDO RFB v5, O=ICP-Brasil, C=BR"));
    EXPECT_EQ(ssl->CertCertificadora(), QStringLiteral("AC TESTE RAVENDO"));
    EXPECT_EQ(ssl->CertTipo(), TSSLTipoCertificado::tpcA1);
    EXPECT_EQ(ssl->CertThumbPrint(), ImpressaoDigitalOpenSSL(pki::Arquivo("empresa.crt")));
    const QDateTime venc = ssl->CertDataVenc();
    // A window of about a month; Pasta() reuses an existing PKI, so a build folder whose PKI has
    // aged enough fails the lower bound.
    EXPECT_GT(venc, QDateTime::currentDateTime().addDays(700));
    EXPECT_LT(venc, QDateTime::currentDateTime().addDays(731));
    EXPECT_EQ(venc.timeSpec(), Qt::LocalTime);
    EXPECT_NE(ssl->CertificadoX509(), nullptr);
    EXPECT_NE(ssl->ChavePrivada(), nullptr);
    // Loading from a file turns the file's bytes into the source.
    EXPECT_TRUE(ssl->ArquivoPFX().isEmpty());
    EXPECT_FALSE(ssl->DadosPFX().isEmpty());
    EXPECT_NO_THROW(ssl->VerificarValidadeCertificado());
}

// gtest names may hold only letters, digits and underscores, so the file names are mapped to "AES"
// for "empresa.pfx" and "RC2Legado" for any other value.
INSTANTIATE_TEST_SUITE_P(Formatos, ArquivoPFX, ::testing::Values("empresa.pfx", "empresa-legacy.pfx"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                             // i.param is a const char pointer; wrapping both sides in std::string
                             // compares the text, not the addresses.
                             return std::string(i.param == std::string("empresa.pfx") ? "AES" : "RC2Legado");
                         });

// The expected CNPJ differs from the emitter's, so both values must come from this file's own
// certificate rather than from shared constants.
TEST(Certificado, CNPJSomenteNoSubjectAltName)
{
    auto ssl = pki::FacadeEmpresa("san.pfx");
    EXPECT_EQ(ssl->CertRazaoSocial(), QStringLiteral("EMPRESA SAN"));
    EXPECT_EQ(ssl->CertCNPJ(), QStringLiteral("99888777000100"));
}

TEST(Certificado, TextosDeFalha)
{
    // A facade with no source set must refuse to load before it touches any file or store.
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SetSSLLib(TSSLLib::libWinCrypt);
    EXPECT_EQ(MensagemDe([&] { ssl->CarregarCertificado(); }),
              QStringLiteral("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !"));

    // The message repeats the path as it was given.
    ssl->SetArquivoPFX(QStringLiteral("/nao/existe.pfx"));
    EXPECT_EQ(MensagemDe([&] { ssl->CarregarCertificado(); }),
              QStringLiteral("Arquivo: /nao/existe.pfx não encontrado"));

    // Reassigning ssl destroys the previous facade; the streamed file name identifies which
    // encoding failed.
    for (const char *pfx : {"empresa.pfx", "empresa-legacy.pfx"}) {
        ssl = pki::FacadeEmpresa(pfx);
        // Overrides the correct password that FacadeEmpresa set.
        ssl->SetSenha(QByteArrayLiteral("errada"));
        EXPECT_EQ(MensagemDe([&] { ssl->CarregarCertificado(); }),
                  QStringLiteral("PFXDataToCertContextWinApi: Senha informada está errada"))
            << pfx;
    }

    // semchave.pfx loads as PKCS#12 but yields no certificate paired with a private key, a
    // different message from a wrong password.
    ssl = pki::FacadeEmpresa("semchave.pfx");
    EXPECT_EQ(MensagemDe([&] { ssl->CarregarCertificado(); }),
              QStringLiteral("PFXDataToCertContextWinApi: Falha ao localizar o Certificado com a Chave Privada."));

    // SetDadosPFX clears the file path FacadeEmpresa set (see FontesSeExcluemEMudancaDescarrega),
    // so these bytes are what gets parsed.
    ssl = pki::FacadeEmpresa();
    ssl->SetDadosPFX(QByteArrayLiteral("isto não é um PKCS#12"));
    EXPECT_EQ(MensagemDe([&] { ssl->CarregarCertificado(); }),
              QStringLiteral("PFXDataToCertContextWinApi: DadosPFX informado não são válidos"));

    ssl = pki::FacadeEmpresa("expirada.pfx");
    // The expected text is built from CertDataVenc, so it follows the local time zone of the
    // machine running the test.
    EXPECT_EQ(MensagemDe([&] { ssl->VerificarValidadeCertificado(); }),
              QStringLiteral("Data de Validade do Certificado já expirou: ") +
                  ssl->CertDataVenc().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    // 2021-01-01 00:00 UTC is still 2020 in Brazil.
    EXPECT_EQ(ssl->CertDataVenc().toTimeZone(QTimeZone("America/Sao_Paulo")).date().year(), 2020);
    // The time is always given, also when it is midnight (where a plain date-time text would drop it).
    const QString texto = MensagemDe([&] { ssl->VerificarValidadeCertificado(); });
    // Anchored at the end: the message must finish with a full day/month/year and
    // hour:minute:second stamp.
    EXPECT_TRUE(texto.contains(QRegularExpression(QStringLiteral(": \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$"))))
        << texto.toStdString();
}

// Each of the four sources clears the others when set, and changing the password unloads a loaded
// certificate.
TEST(Certificado, FontesSeExcluemEMudancaDescarrega)
{
    // This facade is never loaded, so the nonexistent "a.pfx" and the URL are never opened.
    TDFeSSL ssl;
    ssl.SetSSLLib(TSSLLib::libWinCrypt);
    ssl.SetArquivoPFX(QStringLiteral("a.pfx"));
    // The serial is normalized on set: blanks removed and letters upper-cased, so " 00 8a1b
    // 2c3d4e5f6071 " becomes "008A1B2C3D4E5F6071".
    ssl.SetNumeroSerie(QStringLiteral(" 00 8a1b 2c3d4e5f6071 "));
    EXPECT_EQ(ssl.NumeroSerie(), QLatin1String(pki::kSerieEmpresa));
    // Setting the serial cleared the file path.
    EXPECT_TRUE(ssl.ArquivoPFX().isEmpty());
    ssl.SetDadosPFX(QByteArrayLiteral("x"));
    // Setting the data cleared the serial.
    EXPECT_TRUE(ssl.NumeroSerie().isEmpty());
    ssl.SetURLPFX(QStringLiteral("https://127.0.0.1/cert.pfx"));
    // Setting the URL cleared the data.
    EXPECT_TRUE(ssl.DadosPFX().isEmpty());

    auto carregado = pki::FacadeEmpresa();
    carregado->CarregarCertificado();
    carregado->SetSenha(pki::Senha()); // the same value: nothing changes
    EXPECT_TRUE(carregado->CertificadoLido());
    // A different password unloads the certificate but keeps the new value.
    carregado->SetSenha(QByteArrayLiteral("outra"));
    EXPECT_FALSE(carregado->CertificadoLido());
    EXPECT_EQ(carregado->Senha(), QByteArrayLiteral("outra"));
}

// One ValidarCNPJCertificado case: its gtest name, the document number passed in and the expected
// exception text.
struct CasoCNPJ {
    const char *nome;
    const char *documento;
    const char *mensagem; // empty: accepted
};

class ValidarCNPJ : public ::testing::TestWithParam<CasoCNPJ>
{
};

TEST_P(ValidarCNPJ, ComparaRaizDoCNPJ)
{
    auto ssl = pki::FacadeEmpresa();
    const QString msg = MensagemDe([&] { ssl->ValidarCNPJCertificado(QString::fromUtf8(GetParam().documento)); });
    // Dereferencing the pointer tests its first character, so an empty text means the call must
    // not throw.
    const QString esperado =
        *GetParam().mensagem ? QString::fromUtf8(GetParam().mensagem) : QStringLiteral("<sem exceção>");
    EXPECT_EQ(msg, esperado);
}

// Cases: punctuation is accepted; a branch sharing the first eight digits passes; another company
// is rejected; a bad check digit gets its own message; an 11-digit CPF and an empty document are
// not compared.
INSTANTIATE_TEST_SUITE_P(
    Casos, ValidarCNPJ,
    ::testing::Values(CasoCNPJ{"mesmo", "11.222.333/0001-81", ""}, CasoCNPJ{"filial", "11222333000262", ""},
                      CasoCNPJ{"outraEmpresa", "99888777000100",
                               "O CNPJ do Documento é diferente do CNPJ do Certificado Digital"},
                      CasoCNPJ{"digitoErrado", "11222333000182", "Erro CNPJ Documento: CNPJ 11222333000182 inválido"},
                      CasoCNPJ{"cpfIgnorado", "12345678909", ""}, CasoCNPJ{"vazio", "", ""}),
    [](const ::testing::TestParamInfo<CasoCNPJ> &i) { return std::string(i.param.nome); });

// The folder store under a private XDG_DATA_HOME.
class Repositorio : public ::testing::Test
{
protected:
    // Points XDG_DATA_HOME at the temporary folder so the store each test creates lands inside it
    // and is deleted with it.
    void SetUp() override
    {
        antigo = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    }
    void TearDown() override
    {
        // A variable that was set but empty is unset here, not restored as empty.
        if (antigo.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", antigo);
    }
    // Created with the fixture and removed after TearDown, taking the store with it.
    QTemporaryDir dir;
    QByteArray antigo;
};

TEST_F(Repositorio, ImportarListarESelecionarPorSerie)
{
    RepositorioCertificados store(
        RepositorioCertificados::Pasta(TSSLStoreLocation::slCurrentUser, QStringLiteral("My")));
    // The store lives under XDG_DATA_HOME, in a fixed application folder, then "certs" and the
    // store name.
    EXPECT_EQ(store.PastaStore(), dir.path() + QStringLiteral("/Quintara/certs/My"));
    // Importar returns the certificate's normalized serial number.
    EXPECT_EQ(store.Importar(testsupport::readFile(pki::Arquivo("empresa-legacy.pfx")), pki::Senha()),
              QLatin1String(pki::kSerieEmpresa));
    EXPECT_EQ(store.Importar(testsupport::readFile(pki::Arquivo("san.pfx")), pki::Senha()), QStringLiteral("1234"));
    // Listar later returns two entries, so the import that fails on the wrong password adds
    // nothing.
    EXPECT_EQ(MensagemDe([&] { store.Importar(testsupport::readFile(pki::Arquivo("empresa.pfx")), "x"); }),
              QStringLiteral("PFXDataToCertContextWinApi: Senha informada está errada"));
    const QString p12 =
        store.PastaStore() + QLatin1Char('/') + QLatin1String(pki::kSerieEmpresa) + QStringLiteral(".p12");
    // The stored file is named after the serial and must have neither the group nor the others
    // read bit.
    EXPECT_EQ(QFile::permissions(p12) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    // Listing needs no password.
    const TListaCertificados lista = store.Listar();
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].NumeroSerie, QLatin1String(pki::kSerieEmpresa));
    EXPECT_EQ(lista[0].CNPJ, QLatin1String(pki::kCNPJ));
    EXPECT_EQ(lista[1].CNPJ, QStringLiteral("99888777000100"));

    // Selection by serial number, typed with blanks and in lower case.
    TDFeSSL ssl;
    ssl.SetSSLLib(TSSLLib::libWinCrypt);
    // Loads from the folder store by serial; CertCNPJ triggers the load.
    ssl.SetNumeroSerie(QStringLiteral("00 8a 1b 2c 3d 4e 5f 60 71"));
    ssl.SetSenha(pki::Senha());
    EXPECT_EQ(ssl.CertCNPJ(), QLatin1String(pki::kCNPJ));
    EXPECT_NE(ssl.ChavePrivada(), nullptr);

    ssl.SetNumeroSerie(QStringLiteral("ABCDEF"));
    // The message quotes the serial after normalization, which leaves "ABCDEF" as it is.
    EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }),
              QStringLiteral("Certificado Série: \"ABCDEF\", não encontrado!"));

    ssl.LerCertificadosStore();
    EXPECT_EQ(ssl.ListaCertificados().size(), 2u);
}

TEST_F(Repositorio, SenhaDoArquivoOuDoProvedor)
{
    RepositorioCertificados store(
        RepositorioCertificados::Pasta(TSSLStoreLocation::slCurrentUser, QStringLiteral("My")));
    store.Importar(testsupport::readFile(pki::Arquivo("empresa.pfx")), pki::Senha());

    // A password file others can read is refused.
    const QString aberto = dir.filePath(QStringLiteral("senha-aberta.txt"));
    testsupport::writeFile(aberto, pki::Senha() + '\n');
    // Owner read/write plus others read: loading must fail with a message naming mode 0600.
    QFile::setPermissions(aberto, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    TDFeSSL ssl;
    ssl.SetSSLLib(TSSLLib::libWinCrypt);
    ssl.SetNumeroSerie(QLatin1String(pki::kSerieEmpresa));
    ssl.ArquivoSenha = aberto;
    EXPECT_TRUE(MensagemDe([&] { ssl.CarregarCertificado(); }).contains(QStringLiteral("0600")));

    ssl.ArquivoSenha = pki::Arquivo("senha.txt");
    EXPECT_NO_THROW(ssl.CarregarCertificado());

    // Without a file, the registered provider is asked, once while the password works.
    int perguntas = 0;
    // The provider is static, shared by every facade: the first answer is wrong, the second right.
    TDFeSSL::RegistrarProvedorSenha([&](const QString &serie) {
        ++perguntas;
        EXPECT_EQ(serie, QLatin1String(pki::kSerieEmpresa));
        return perguntas == 1 ? QByteArrayLiteral("errada") : pki::Senha();
    });
    TDFeSSL outro;
    outro.SetSSLLib(TSSLLib::libWinCrypt);
    outro.SetNumeroSerie(QLatin1String(pki::kSerieEmpresa));
    EXPECT_EQ(MensagemDe([&] { outro.CarregarCertificado(); }),
              QStringLiteral("PFXDataToCertContextWinApi: Senha informada está errada"));
    // The retry asks again and gets the right password.
    EXPECT_NO_THROW(outro.CarregarCertificado());
    outro.DescarregarCertificado();
    // After unloading, a reload asks no more, so the working password is kept; perguntas ends at
    // 2.
    EXPECT_NO_THROW(outro.CarregarCertificado());
    EXPECT_EQ(perguntas, 2);
    // Unregisters so later tests in the process do not reach this lambda and its dangling
    // reference to perguntas.
    TDFeSSL::RegistrarProvedorSenha(nullptr);
}

TEST_F(Repositorio, StoreInexistente)
{
    TDFeSSL ssl;
    ssl.SetSSLLib(TSSLLib::libWinCrypt);
    ssl.ModuloPKCS11.clear(); // no token reader either (with one, the store is the reader's tokens)
    ssl.SetNumeroSerie(QStringLiteral("1234"));
    // The temporary folder holds no store, so opening "My" fails.
    EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }),
              QStringLiteral("TDFeWinCrypt. Erro ao abrir StoreName: My Location: 2"));
}

TEST(BackEnds, ClassesBaseRecusamComONomeDaOperacao)
{
    // Without SetSSLLib the base classes answer, each refusing with the operation's name.
    TDFeSSL ssl;
    EXPECT_EQ(MensagemDe([&] { ssl.CalcHash(QByteArrayLiteral("abc"), TSSLDgst::dgstSHA1); }),
              QStringLiteral("\"CalcHash\" não suportado em: TDFeSSLCryptClass"));
    EXPECT_EQ(MensagemDe([&] { ssl.Assinar(QStringLiteral("<a/>"), {}, {}); }),
              QStringLiteral("TDFeSSLXmlSignClass.Assinar, não implementado"));
    ssl.SetDadosPFX("x");
    EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }),
              QStringLiteral("\"CarregarCertificadoDeDadosPFX\" não implementado em: TDFeSSLCryptClass"));
    // Choosing the xmlsec signing library is refused with an exception.
    EXPECT_THROW(ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsXmlSec), EMotorDFeException);
}

} // namespace
