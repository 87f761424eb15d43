// The program's A3 wiring: the PKCS#11 module from the run configuration, and the token's PIN asked
// through the message responder (recorded as a question, never with the PIN), with a SoftHSM2 token.
#include "PkiTeste.h"
#include "TokenTeste.h"

#include "app/uSeletorCertificado.h"
#include "engine/model/EMotorDFeException.h"
#include "engine/security/TDFeSSL.h"
#include "engine/security/TokenPKCS11.h"
#include "platform/Mensagens.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// SetUp points XDG_DATA_HOME and RAVENDO_CONF at a temporary folder, writes a configuration naming
// the PKCS#11 module, and creates a SoftHSM2 token in that folder. TearDown clears every TDFeSSL
// registration and restores the environment.
class PinToken : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both variables are saved so TearDown can put them back. A variable that was empty before
        // ends up unset afterwards.
        antigoXdg = qgetenv("XDG_DATA_HOME");
        antigoConf = qgetenv("RAVENDO_CONF");
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("dados")).toUtf8());
        const QString conf = dir.filePath(QStringLiteral("ravendo.conf"));
        // The module written under [Certificado] is the one TDFeSSL must later report in
        // ModuloPKCS11 once the library is chosen.
        testsupport::writeFile(conf, "[Certificado]\nModuloPKCS11=" + QByteArray(tokenteste::kModulo) + "\n");
        qputenv("RAVENDO_CONF", conf.toUtf8());
        token = std::make_unique<tokenteste::TokenSoftHSM>(dir.path());
        // A token that failed to start would make every later step fail, so the test stops here
        // with the token's error.
        ASSERT_TRUE(token->Erro().isEmpty()) << token->Erro().toStdString();
    }
    void TearDown() override
    {
        // Sessions are closed and the PIN, password and selector providers and the default module
        // are cleared. Without this, later tests would run with the hooks installed here.
        pkcs11::EncerrarSessoes();
        TDFeSSL::RegistrarProvedorPin(nullptr);
        TDFeSSL::RegistrarProvedorSenha(nullptr);
        TDFeSSL::RegistrarSeletorCertificado(nullptr);
        TDFeSSL::DefinirModuloPKCS11Padrao(QString());
        token.reset();
        restaura("XDG_DATA_HOME", antigoXdg);
        restaura("RAVENDO_CONF", antigoConf);
    }
    static void restaura(const char *nome, const QByteArray &valor)
    {
        // qgetenv gives an empty array both for an unset variable and for one set to empty, so
        // both cases are restored as unset.
        if (valor.isEmpty())
            qunsetenv(nome);
        else
            qputenv(nome, valor);
    }

    QTemporaryDir dir;
    QByteArray antigoXdg, antigoConf;
    std::unique_ptr<tokenteste::TokenSoftHSM> token;
};

TEST_F(PinToken, ModuloDaConfiguracaoEPinPeloRespondedor)
{
    RespondedorRoteirizado respondedor;
    RespondedorInstalado instalado(&respondedor);
    // Installs the program's certificate selector. The PIN question then goes through the
    // responder installed just above.
    InstalaSeletorCertificado();

    TDFeSSL ssl;
    // Choosing the library is what makes ModuloPKCS11 take the module from the configuration file,
    // as checked on the next line.
    ssl.SetSSLLib(TSSLLib::libWinCrypt);
    EXPECT_EQ(ssl.ModuloPKCS11, QLatin1String(tokenteste::kModulo));
    ssl.SetNumeroSerie(QLatin1String(pki::kSerieEmpresa));

    // Cancelled: the engine's text, and nothing is loaded.
    try {
        // No secret is queued yet, so the first PIN question is answered with cancel (record 0
        // holds IDCANCEL). Loading then throws the engine's message.
        ssl.CarregarCertificado();
        ADD_FAILURE() << "carregou sem PIN";
    } catch (const EMotorDFeException &e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("O PIN do certificado digital A3 não foi informado."));
    }

    // The queued PIN answers the next question. Asking for CertTipo loads the certificate again
    // and finds it is an A3 one.
    respondedor.enfileiraSegredo(tokenteste::kPin);
    EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA3);
    // One record for the cancelled question and one for the answered one. Both carry the same
    // title and a text naming the token label and the certificate serial, and neither contains the
    // PIN.
    ASSERT_EQ(respondedor.registros().size(), 2);
    for (const auto &r : respondedor.registros()) {
        EXPECT_EQ(r.titulo, QStringLiteral("Certificado digital A3"));
        EXPECT_EQ(r.texto, QStringLiteral("PIN do token \"%1\" (certificado %2):")
                               .arg(QLatin1String(tokenteste::kRotulo), QLatin1String(pki::kSerieEmpresa)));
        EXPECT_FALSE(r.texto.contains(QLatin1String(tokenteste::kPin)));
    }
    EXPECT_EQ(respondedor.registros()[0].resposta, IDCANCEL);
    EXPECT_EQ(respondedor.registros()[1].resposta, IDOK);
    // Signing an inutilization document with the token must return a non-empty result.
    EXPECT_FALSE(ssl.Assinar(QStringLiteral("<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infInut "
                                            "Id=\"ID1\"><xJust>teste</xJust></infInut></inutNFe>"),
                             QStringLiteral("inutNFe"), QStringLiteral("infInut"))
                     .isEmpty());
}

} // namespace
