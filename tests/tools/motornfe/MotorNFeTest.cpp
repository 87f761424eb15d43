// motornfe run as a program: import into a private store, list, sign, validate and check signatures.
#include "TokenTeste.h"
#include "tests/support/TestSupport.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

const QByteArray kEvento =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote>"
    "<evento versao=\"1.00\"><infEvento Id=\"ID1101113524011122233300018155001000000001100000001001\">"
    "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ>"
    "<chNFe>35240111222333000181550010000000011000000010</chNFe><dhEvento>2024-01-15T10:00:00-03:00</dhEvento>"
    "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
    "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>135240000000001</nProt>"
    "<xJust>Erro na emissao da nota fiscal de teste</xJust></detEvento></infEvento></evento></envEvento>\n";

const QByteArray kNFeOutroEmitente =
    "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" "
    "Id=\"NFe35240199888777000100550010000000011000000010\"><emit><CNPJ>99888777000100</CNPJ></emit>"
    "</infNFe></NFe>";

QString Pki(const char *nome)
{
    return QStringLiteral(RAVENDO_BINARY_DIR "/pki/") + QLatin1String(nome);
}

class MotorNFe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        antigo = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("dados")).toUtf8());
        if (!QFileInfo::exists(Pki(".pki-ravendo")))
            testsupport::runProgram(QStringLiteral(RAVENDO_SOURCE_DIR "/scripts/make-test-pki.sh"),
                                    {QStringLiteral(RAVENDO_BINARY_DIR "/pki")});
    }
    void TearDown() override
    {
        if (antigo.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", antigo);
    }

    // Runs motornfe; the exit code, and standard output and error joined.
    int Rodar(const QStringList &args, QByteArray *saida = nullptr)
    {
        QByteArray out;
        const int rc = testsupport::runProgram(QStringLiteral(RAVENDO_BINARY_DIR "/bin/motornfe"), args, &out);
        if (saida)
            *saida = out;
        return rc;
    }

    QString Importar(const char *pfx)
    {
        QByteArray out;
        EXPECT_EQ(Rodar({QStringLiteral("certificado"), QStringLiteral("importar"), Pki(pfx),
                         QStringLiteral("--senha-arquivo"), Pki("senha.txt")},
                        &out),
                  0)
            << out.toStdString();
        return QString::fromUtf8(out).trimmed();
    }

    QString Arquivo(const char *nome, const QByteArray &conteudo)
    {
        const QString caminho = dir.filePath(QLatin1String(nome));
        testsupport::writeFile(caminho, conteudo);
        return caminho;
    }

    QTemporaryDir dir;
    QByteArray antigo;
};

TEST_F(MotorNFe, ImportarListarAssinarValidarEVerificar)
{
    // The two imports are why the listing below must have exactly two lines. The expected serial
    // keeps its leading "00" and upper case exactly as printed.
    EXPECT_EQ(Importar("empresa-legacy.pfx"), QStringLiteral("008A1B2C3D4E5F6071"));
    EXPECT_EQ(Importar("san.pfx"), QStringLiteral("1234"));

    QByteArray out;
    ASSERT_EQ(Rodar({QStringLiteral("certificado"), QStringLiteral("listar")}, &out), 0);
    // Each certificate is one line of five tab-separated fields: serial, CNPJ, expiry date as
    // dd/MM/yyyy, type (A1 here) and subject. Only the first line is checked, and it is expected
    // to belong to empresa-legacy.pfx.
    const QStringList linhas = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 2);
    const QStringList campos = linhas[0].split(QLatin1Char('\t'));
    ASSERT_EQ(campos.size(), 5);
    EXPECT_EQ(campos[0], QStringLiteral("008A1B2C3D4E5F6071"));
    EXPECT_EQ(campos[1], QStringLiteral("11222333000181"));
    // Only the date's format is checked, not its value.
    EXPECT_TRUE(QDate::fromString(campos[2], QStringLiteral("dd/MM/yyyy")).isValid()) << campos[2].toStdString();
    EXPECT_EQ(campos[3], QStringLiteral("A1"));
    EXPECT_TRUE(campos[4].startsWith(QStringLiteral("CN=EMPRESA TESTE:11222333000181")));

    const QString evento = Arquivo("evento.xml", kEvento);
    // Unsigned, the event fails its schema, which asks for the Signature.
    EXPECT_EQ(Rodar({QStringLiteral("validar"), evento}, &out), 1);
    EXPECT_TRUE(out.contains("Signature")) << out.toStdString();

    const QString assinado = dir.filePath(QStringLiteral("evento-assinado.xml"));
    // The serial is written here with a space and in lower case, yet it still has to select the
    // certificate listed as "008A1B2C3D4E5F6071".
    ASSERT_EQ(Rodar({QStringLiteral("assinar"), evento, QStringLiteral("--certificado"),
                     QStringLiteral("00 8a1b2c3d4e5f6071"), QStringLiteral("--senha-arquivo"), Pki("senha.txt"),
                     QStringLiteral("--saida"), assinado},
                    &out),
              0)
        << out.toStdString();
    const QByteArray texto = testsupport::readFile(assinado);
    // The signed output keeps the XML declaration but puts the root element right after it, with
    // no newline, unlike the input.
    EXPECT_TRUE(texto.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><envEvento"));

    EXPECT_EQ(Rodar({QStringLiteral("validar"), assinado}, &out), 0) << out.toStdString();
    // validar names the schema it used, and for this event the expected one is the cancellation
    // schema.
    EXPECT_TRUE(out.contains("envEventoCancNFe_v1.00.xsd"));
    EXPECT_EQ(Rodar({QStringLiteral("verificar"), assinado}, &out), 0) << out.toStdString();
    // verificar prints OK followed by the reference of each signed element, here "#" plus the
    // infEvento Id.
    EXPECT_EQ(out.trimmed(), QByteArray("OK #ID1101113524011122233300018155001000000001100000001001"));

    // Changing one digit of nProt inside the signed infEvento leaves the Signature element
    // untouched, but the recomputed digest no longer matches, so verificar exits 1.
    QByteArray alterado = texto;
    alterado.replace("<nProt>135240000000001</nProt>", "<nProt>135240000000002</nProt>");
    EXPECT_EQ(Rodar({QStringLiteral("verificar"), Arquivo("alterado.xml", alterado)}, &out), 1);
    EXPECT_TRUE(out.contains("DigestValue não confere. Conteúdo de \"infEvento\" foi alterado")) << out.toStdString();

    // Without --saida the signed document goes to standard output.
    ASSERT_EQ(Rodar({QStringLiteral("assinar"), evento, QStringLiteral("--certificado"),
                     QStringLiteral("008A1B2C3D4E5F6071"), QStringLiteral("--senha-arquivo"), Pki("senha.txt")},
                    &out),
              0);
    // out joins standard error too, so this equality means the second signing printed exactly the
    // first signed file and nothing else, even though the serial was spelled differently.
    EXPECT_EQ(out, texto);
}

TEST_F(MotorNFe, CertificadoA3NoTokenListadoEAssinando)
{
    // A PKCS#11 token set up inside the temporary directory; Erro() is empty when setup worked.
    tokenteste::TokenSoftHSM token(dir.path());
    ASSERT_TRUE(token.Erro().isEmpty()) << token.Erro().toStdString();
    const QString modulo = QLatin1String(tokenteste::kModulo);

    QByteArray out;
    ASSERT_EQ(
        Rodar({QStringLiteral("certificado"), QStringLiteral("listar"), QStringLiteral("--modulo-pkcs11"), modulo},
              &out),
        0)
        << out.toStdString();
    const QStringList linhas = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Nothing is imported in this test, so the single line must come from the token. Its serial
    // equals the file certificate's, but its type is A3.
    ASSERT_EQ(linhas.size(), 1) << out.toStdString();
    const QStringList campos = linhas[0].split(QLatin1Char('\t'));
    ASSERT_EQ(campos.size(), 5);
    EXPECT_EQ(campos[0], QStringLiteral("008A1B2C3D4E5F6071"));
    EXPECT_EQ(campos[3], QStringLiteral("A3"));

    // The PIN from an owner-only file, never from the command line.
    const QString pin = Arquivo("pin.txt", QByteArray(tokenteste::kPin) + '\n');
    // Owner-only matters: the arquivoDeSenhaAberto case shows that a password file also readable
    // by others is refused with "permissão 0600".
    QFile::setPermissions(pin, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString evento = Arquivo("evento.xml", kEvento);
    const QString assinado = dir.filePath(QStringLiteral("evento-a3.xml"));
    ASSERT_EQ(Rodar({QStringLiteral("assinar"), evento, QStringLiteral("--certificado"),
                     QStringLiteral("008A1B2C3D4E5F6071"), QStringLiteral("--modulo-pkcs11"), modulo,
                     QStringLiteral("--senha-arquivo"), pin, QStringLiteral("--saida"), assinado},
                    &out),
              0)
        << out.toStdString();
    EXPECT_EQ(Rodar({QStringLiteral("verificar"), assinado}, &out), 0) << out.toStdString();

    // A wrong PIN, in a file with the same owner-only permission, makes signing fail with the
    // token's message and exit code 1. No --saida is given, so a success would only have printed
    // to out.
    const QString errado = Arquivo("pin-errado.txt", "0000\n");
    QFile::setPermissions(errado, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(
        Rodar({QStringLiteral("assinar"), evento, QStringLiteral("--certificado"), QStringLiteral("008A1B2C3D4E5F6071"),
               QStringLiteral("--modulo-pkcs11"), modulo, QStringLiteral("--senha-arquivo"), errado},
              &out),
        1);
    EXPECT_TRUE(out.contains("O cartão não pode ser acessado porque o PIN errado foi apresentado."))
        << out.toStdString();

    // A module named on purpose that is not there is an error of its own.
    EXPECT_EQ(Rodar({QStringLiteral("certificado"), QStringLiteral("listar"), QStringLiteral("--modulo-pkcs11"),
                     dir.filePath(QStringLiteral("nenhum.so"))},
                    &out),
              1);
    EXPECT_TRUE(out.contains("Módulo PKCS#11 não encontrado")) << out.toStdString();
}

// One failure case: nome becomes the instantiated test's name, args builds the command line from
// the temporary folder's path, and mensagem is a substring the output must contain.
struct CasoFalha {
    const char *nome;
    QStringList (*args)(const QString &pasta);
    const char *mensagem;
};

class FalhasMotorNFe : public MotorNFe, public ::testing::WithParamInterface<CasoFalha>
{
};

// Every case gets the same setup, so the two imports and all files exist whatever the case needs.
// The import results are not checked here.
TEST_P(FalhasMotorNFe, MensagemESaida1)
{
    Importar("empresa.pfx");
    Importar("expirada.pfx");
    Arquivo("evento.xml", kEvento);
    Arquivo("nfe-outro.xml", kNFeOutroEmitente);
    Arquivo("outro.xml", "<outro/>");
    const QString aberta = Arquivo("senha-aberta.txt", "senha-teste-123\n");
    // The open file is readable by others on purpose. The wrong-password file is owner-only so
    // that it gets past the permission check and fails on the password itself.
    QFile::setPermissions(aberta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    const QString errada = Arquivo("senha-errada.txt", "outra-senha\n");
    QFile::setPermissions(errada, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray out;
    // The check is a substring match, so messages may carry more text; for example, the expiry
    // date follows "expirou: ".
    EXPECT_EQ(Rodar(GetParam().args(dir.path()), &out), 1);
    EXPECT_TRUE(QString::fromUtf8(out).contains(QString::fromUtf8(GetParam().mensagem))) << out.toStdString();
}

// Builds an assinar command for a file in the temporary folder, using the given serial and the
// shared password file.
QStringList Assinar(const QString &pasta, const char *arquivo, const char *serie)
{
    return {QStringLiteral("assinar"),         pasta + QLatin1Char('/') + QLatin1String(arquivo),
            QStringLiteral("--certificado"),   QLatin1String(serie),
            QStringLiteral("--senha-arquivo"), Pki("senha.txt")};
}

// The last lambda names each case after nome, so a failure reads as
// Casos/FalhasMotorNFe.MensagemESaida1/senhaErrada.
INSTANTIATE_TEST_SUITE_P(
    Casos, FalhasMotorNFe,
    ::testing::Values(
        CasoFalha{"serieInexistente", [](const QString &p) { return Assinar(p, "evento.xml", "ABCD"); },
                  "Certificado Série: \"ABCD\", não encontrado!"},
        CasoFalha{"certificadoVencido", [](const QString &p) { return Assinar(p, "evento.xml", "7001"); },
                  "Data de Validade do Certificado já expirou: "},
        CasoFalha{"cnpjDeOutroEmitente",
                  [](const QString &p) { return Assinar(p, "nfe-outro.xml", "008A1B2C3D4E5F6071"); },
                  "O CNPJ do Documento é diferente do CNPJ do Certificado Digital"},
        CasoFalha{"nadaAAssinar", [](const QString &p) { return Assinar(p, "outro.xml", "008A1B2C3D4E5F6071"); },
                  "Nenhum elemento a assinar"},
        CasoFalha{"senhaErrada",
                  [](const QString &p) {
                      // Uses the owner-only file, so the wrong password decides the failure, not
                      // the permission check.
                      return QStringList{QStringLiteral("certificado"), QStringLiteral("importar"), Pki("empresa.pfx"),
                                         QStringLiteral("--senha-arquivo"), p + QStringLiteral("/senha-errada.txt")};
                  },
                  "PFXDataToCertContextWinApi: Senha informada está errada"},
        CasoFalha{"arquivoDeSenhaAberto",
                  [](const QString &p) {
                      return QStringList{QStringLiteral("certificado"), QStringLiteral("importar"), Pki("empresa.pfx"),
                                         QStringLiteral("--senha-arquivo"), p + QStringLiteral("/senha-aberta.txt")};
                  },
                  "permissão 0600"},
        CasoFalha{"senhaNaLinhaDeComando",
                  [](const QString &) {
                      // Only --senha-arquivo is accepted; a password given as an argument is
                      // rejected as an unknown option.
                      return QStringList{QStringLiteral("certificado"), QStringLiteral("importar"), Pki("empresa.pfx"),
                                         QStringLiteral("--senha"), QStringLiteral("x")};
                  },
                  "Opção desconhecida: --senha"},
        CasoFalha{"semChavePrivada",
                  [](const QString &) {
                      // semchave.pfx is imported with the right password and still fails, because
                      // no certificate with a private key is found in it.
                      return QStringList{QStringLiteral("certificado"), QStringLiteral("importar"), Pki("semchave.pfx"),
                                         QStringLiteral("--senha-arquivo"), Pki("senha.txt")};
                  },
                  "Falha ao localizar o Certificado com a Chave Privada."},
        CasoFalha{"validarSemSchema",
                  [](const QString &p) {
                      return QStringList{QStringLiteral("validar"), p + QStringLiteral("/outro.xml")};
                  },
                  "Não há schema para o elemento <outro>"},
        CasoFalha{"verificarSemAssinatura",
                  [](const QString &p) {
                      return QStringList{QStringLiteral("verificar"), p + QStringLiteral("/evento.xml")};
                  },
                  "Nenhuma assinatura encontrada"},
        CasoFalha{"comandoDesconhecido", [](const QString &) { return QStringList{QStringLiteral("emitir")}; },
                  "Comando desconhecido"}),
    [](const ::testing::TestParamInfo<CasoFalha> &i) { return std::string(i.param.nome); });

} // namespace
