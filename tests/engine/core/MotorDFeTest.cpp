// The engine base: status and log hooks, the exception helper, the whole-file writer and the schema
// file resolution.

#include "engine/core/TMotorDFe.h"
#include "engine/model/EMotorDFeException.h"
#include "platform/GravacaoArquivo.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace
{

// Runs f and returns the message of an EMotorDFeException. If nothing is thrown it returns a fixed
// marker text. Other exception types are not caught here.
QString mensagemDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EMotorDFeException &e) {
        return e.mensagem();
    }
    return QStringLiteral("(nenhuma exceção)");
}

TEST(MotorDFe, StatusChangeFiresOnlyOnAChange)
{
    TMotorDFe motor;
    std::vector<TStatusMotorNFe> vistos;
    // The first SetStatus(stIdle) records nothing because the engine already starts idle. The
    // repeated stNFeConsulta is skipped too, leaving two entries.
    motor.OnStatusChange = [&](TMotorDFe &m) { vistos.push_back(m.Status()); };
    motor.SetStatus(stIdle);
    motor.SetStatus(stNFeConsulta);
    motor.SetStatus(stNFeConsulta);
    motor.SetStatus(stIdle);
    EXPECT_EQ(vistos, (std::vector<TStatusMotorNFe>{stNFeConsulta, stIdle}));
}

TEST(MotorDFe, GerarExceptionLogsAndRaisesUnlessTheHandlerTakesTheLine)
{
    TMotorDFe motor;
    QStringList linhas;
    bool marcar = false;
    motor.OnGerarLog = [&](const QString &m, bool &tratado) {
        linhas << m;
        tratado = marcar;
    };
    // The message and the cause are joined with "\r\n". The log line gets an "ERRO: " prefix
    // before the exception is raised.
    EXPECT_EQ(mensagemDe([&] { motor.GerarException(QStringLiteral("Falhou"), QStringLiteral("causa")); }),
              QStringLiteral("Falhou\r\ncausa"));
    EXPECT_EQ(linhas.last(), QStringLiteral("ERRO: Falhou\r\ncausa"));
    // When the handler sets tratado, the line is still logged but GerarException returns without
    // raising.
    marcar = true;
    EXPECT_EQ(mensagemDe([&] { motor.GerarException(QStringLiteral("Outra")); }), QStringLiteral("(nenhuma exceção)"));
    motor.FazerLog(QString());
    EXPECT_EQ(linhas.size(), 2); // an empty line is not handed over
}

// Each test gets its own temporary folder as PathSalvar, so relative names land there.
class Gravar : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    TMotorDFe motor;
    void SetUp() override { motor.Configuracoes().Arquivos.SetPathSalvar(dir.path()); }
};

TEST_F(Gravar, PutsTheDeclarationInFrontOnlyWhenMissing)
{
    // The file is UTF-8 with the declaration added in front: ç and ã become two bytes each, and
    // the "<->" pieces do not reach the file.
    ASSERT_TRUE(motor.Gravar(QStringLiteral("a.xml"), QStringLiteral("<a>ção<-><-></a>")));
    EXPECT_EQ(testsupport::readFile(dir.filePath(QStringLiteral("a.xml"))),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xC3\xA7\xC3\xA3o</a>"));
    // A lowercase utf-8 declaration counts as present, so the text is written byte for byte. The
    // third argument is a folder, created along with its missing parent "sub".
    const QString comDecl = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><b/>");
    ASSERT_TRUE(motor.Gravar(QStringLiteral("b.xml"), comDecl, dir.path() + QStringLiteral("/sub/pasta")));
    EXPECT_EQ(testsupport::readFile(dir.filePath(QStringLiteral("sub/pasta/b.xml"))), comDecl.toUtf8());
}

TEST_F(Gravar, RefusesANameWithoutFileName)
{
    EXPECT_EQ(mensagemDe([&] { motor.Gravar(QString(), QStringLiteral("<a/>")); }),
              QStringLiteral("Erro ao salvar.\r\nNome de arquivo não informado"));
}

// An absolute name is used as given, regardless of PathSalvar.
TEST_F(Gravar, AFolderThatCannotBeCreatedGivesTheSystemsError)
{
    // A file stands where a folder of the path should be.
    ASSERT_TRUE(motor.Gravar(dir.filePath(QStringLiteral("ocupado")), QStringLiteral("<a/>")));
    const QString m = mensagemDe([&] {
        motor.Gravar(QStringLiteral("x.xml"), QStringLiteral("<a/>"), dir.filePath(QStringLiteral("ocupado/sub")));
    });
    // The message is "Erro ao salvar." followed by the system's ENOTDIR text in the local
    // encoding, and no file is left behind.
    EXPECT_EQ(m, QStringLiteral("Erro ao salvar.\r\n") + QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("ocupado/sub/x.xml"))));
}

TEST_F(Gravar, AFailedWriteKeepsTheOldFile)
{
    const QString arquivo = dir.filePath(QStringLiteral("c.xml"));
    ASSERT_TRUE(motor.Gravar(arquivo, QStringLiteral("<velho/>")));
    // Writes fail after 5 bytes until -1 switches this off. It is reset before the checks so a
    // failing check cannot leave it on.
    gravacao::DefineFalhaAposBytes(5);
    const QString m = mensagemDe([&] { motor.Gravar(arquivo, QStringLiteral("<novo>texto longo</novo>")); });
    gravacao::DefineFalhaAposBytes(-1);
    EXPECT_TRUE(m.startsWith(QStringLiteral("Erro ao salvar.\r\n"))) << m.toStdString();
    // endsWith is used because the stored file also carries the added declaration.
    EXPECT_TRUE(testsupport::readFile(arquivo).endsWith("<velho/>"));
}

class Schemas : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    TMotorDFe motor;
    // Writes placeholder files first, then points PathSchemas at the folder.
    void criar(const QStringList &nomes)
    {
        for (const QString &n : nomes)
            ASSERT_TRUE(testsupport::writeFile(dir.filePath(n), "<x/>"));
        motor.Configuracoes().Arquivos.SetPathSchemas(dir.path());
    }
};

TEST_F(Schemas, ExactNameMatchesWithoutCase)
{
    criar({QStringLiteral("nfe_v4.00.xsd"), QStringLiteral("leiauteNFe_v4.00.xsd")});
    double v = 0;
    // "Nfe" matches "nfe_v4.00.xsd" regardless of case, and "leiauteNFe_v4.00.xsd" does not match.
    // The version found is written to v, and v is set to 0 when nothing is found.
    EXPECT_EQ(motor.GerarNomeArqSchema(QStringLiteral("Nfe"), 4.00, &v), dir.path() + QStringLiteral("/nfe_v4.00.xsd"));
    EXPECT_DOUBLE_EQ(v, 4.00);
    // Only 4.00 present: a 3.10 note finds nothing.
    EXPECT_EQ(motor.GerarNomeArqSchema(QStringLiteral("Nfe"), 3.10, &v), QString());
    EXPECT_DOUBLE_EQ(v, 0);
}

TEST_F(Schemas, GreatestVersionNotAboveTheOneAsked)
{
    criar({QStringLiteral("envEvento_v1.00.xsd"), QStringLiteral("envEvento_v2.00.xsd")});
    double v = 0;
    // For 1.50, 1.00 is chosen because 2.00 is above the version asked. For 4.00 the greatest
    // present version, 2.00, wins.
    EXPECT_EQ(motor.GerarNomeArqSchema(QStringLiteral("envEvento"), 1.50, &v),
              dir.path() + QStringLiteral("/envEvento_v1.00.xsd"));
    EXPECT_DOUBLE_EQ(v, 1.00);
    EXPECT_EQ(motor.GerarNomeArqSchema(QStringLiteral("envEvento"), 4.00, &v),
              dir.path() + QStringLiteral("/envEvento_v2.00.xsd"));
    EXPECT_DOUBLE_EQ(v, 2.00);
    // The event name is "e" plus the code. The path comes back although no such file was created,
    // and version 0 gives an empty string.
    EXPECT_EQ(motor.GerarNomeArqSchemaEvento(110110, 1.00), dir.path() + QStringLiteral("/e110110_v1.00.xsd"));
    EXPECT_EQ(motor.GerarNomeArqSchemaEvento(110110, 0), QString());
}

TEST_F(Schemas, EmptyFolderFailsBeforeAnyLookup)
{
    criar({});
    // The message names the folder with its trailing slash.
    EXPECT_EQ(mensagemDe([&] { motor.GerarNomeArqSchema(QStringLiteral("Nfe"), 4.00); }),
              QStringLiteral("Nenhum arquivo de Schema encontrado na pasta: \r\n") + dir.path() + QLatin1Char('/'));
}

TEST(MotorDFe, EhAutorizacao)
{
    // Model 55 is accepted at 4.00 and at 3.10 for UF 13, but not at 2.00. Model 65 at 3.10 is
    // accepted for UF 35 and refused for UF 13.
    EXPECT_TRUE(TMotorDFe::EhAutorizacao(4.00, 55, 35));
    EXPECT_TRUE(TMotorDFe::EhAutorizacao(3.10, 55, 13));
    EXPECT_FALSE(TMotorDFe::EhAutorizacao(2.00, 55, 35));
    EXPECT_FALSE(TMotorDFe::EhAutorizacao(3.10, 65, 13));
    EXPECT_TRUE(TMotorDFe::EhAutorizacao(3.10, 65, 35));
}

} // namespace
