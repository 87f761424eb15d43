/*
 * Checks the Windows-1252 codec, TIniFile reading and editing, whole-file replacement by
 * GravaArquivoInteiro, and the registry emulation. The emulation keeps each hive as an ini file
 * whose path comes from an environment variable. Edits are compared byte for byte with the
 * expected file. A failure injected through gravacao::DefineFalhaAposBytes shows that a broken
 * write leaves the old file in place.
 */
#include "platform/Cp1252.h"
#include "platform/GravacaoArquivo.h"
#include "platform/Registro.h"
#include "platform/TIniFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

TEST(Cp1252, EveryByteReadsAndWritesBack)
{
    // All 256 byte values must survive decoding and re-encoding, so decoding never loses a byte.
    QByteArray todos;
    for (int b = 0; b < 256; ++b)
        todos += char(b);
    EXPECT_EQ(ParaCp1252(DeCp1252(todos)), todos);
}

TEST(Cp1252, AccentsAndTheWindowsRangeMapToTheirCharacters)
{
    EXPECT_EQ(DeCp1252(QByteArray("S\xE3o Jos\xE9 \x80 \x93x\x94 \x9C", 16)), QStringLiteral("São José € “x” œ"));
    // A character with no Windows-1252 byte, such as the check mark or the emoji, becomes a single
    // "?".
    EXPECT_EQ(ParaCp1252(QStringLiteral("Ação € – ✓ 😀")), QByteArray("A\xE7\xE3o \x80 \x96 ? ?"));
}

class IniTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_pasta.isValid()); }
    // Failure injection is process-wide, so it is switched off after every test, even one that
    // stopped on a failed assertion.
    void TearDown() override { gravacao::DefineFalhaAposBytes(-1); }
    QString arquivo(const char *nome = "teste.ini") const
    {
        return m_pasta.path() + QLatin1Char('/') + QLatin1String(nome);
    }
    QTemporaryDir m_pasta;
};

// The comment, the CRLF line ends, the blanks around "=", the quoted value, the hex and
// non-numeric integers and the comma decimal are all read by the first test. They must come back
// untouched after the second test's edits.
const QByteArray kIni = "; comentario do host\r\n"
                        "[Geral]\r\n"
                        "Rota = /dados/orvo \r\n"
                        "Logotipo=\"C:\\Orvo\\logo.bmp\"\r\n"
                        "Cidade=S\xE3o Paulo\r\n"
                        "\r\n"
                        "[Emissao]\r\n"
                        "SecProt=0x0AA0\r\n"
                        "Casas=abc\r\n"
                        "Negativo=-12\r\n"
                        "Ativo=1\r\n"
                        "Zero=0\r\n"
                        "Aliquota=17,5\r\n";

TEST_F(IniTest, ReadsWithoutRegardToCaseAndTrimsQuotesAndBlanks)
{
    ASSERT_TRUE(testsupport::writeFile(arquivo(), kIni));
    const TIniFile ini(arquivo());
    // Section and key names match regardless of case. Blanks around the value and its enclosing
    // quotes are removed.
    EXPECT_EQ(ini.ReadString(QStringLiteral("GERAL"), QStringLiteral("rota"), QString()),
              QStringLiteral("/dados/orvo"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Geral"), QStringLiteral("Logotipo"), QString()),
              QStringLiteral("C:\\Orvo\\logo.bmp"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("geral"), QStringLiteral("CIDADE"), QString()),
              QStringLiteral("São Paulo"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Geral"), QStringLiteral("Falta"), QStringLiteral("padrão")),
              QStringLiteral("padrão"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Nenhuma"), QStringLiteral("Rota"), QStringLiteral("x")),
              QStringLiteral("x"));
    // "0x0AA0" is read as hexadecimal. "abc" is not a number, so the default comes back.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Emissao"), QStringLiteral("SecProt"), 2720), 0x0AA0);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Emissao"), QStringLiteral("Casas"), 2), 2);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Emissao"), QStringLiteral("Negativo"), 0), -12);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Emissao"), QStringLiteral("Ativo"), false));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("Emissao"), QStringLiteral("Zero"), true));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Emissao"), QStringLiteral("Falta"), true));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("Emissao"), QStringLiteral("Casas"), false));
    // Names are listed in file order and in the case the file uses.
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("Emissao"), QStringLiteral("Aliquota"), 0), 17.5);
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("Geral"), QStringLiteral("Emissao")}));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("geral")),
              (QStringList{QStringLiteral("Rota"), QStringLiteral("Logotipo"), QStringLiteral("Cidade")}));
}

TEST_F(IniTest, WritesKeepLayoutCommentsLineEndsAndCodePage)
{
    ASSERT_TRUE(testsupport::writeFile(arquivo(), kIni));
    TIniFile ini(arquivo());
    // An existing key keeps the file's spelling "Cidade" and gets a Windows-1252 value. A new key
    // goes after the section's last key, ahead of the blank line. A new section is appended at the
    // end. Every written line uses the file's CRLF.
    ASSERT_TRUE(ini.WriteString(QStringLiteral("GERAL"), QStringLiteral("cidade"), QStringLiteral("Maceió")));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("Geral"), QStringLiteral("Nova"), QStringLiteral("v")));
    ASSERT_TRUE(ini.WriteBool(QStringLiteral("Emissao"), QStringLiteral("Ativo"), false));
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("DANFE"), QStringLiteral("Copias"), 2));
    EXPECT_EQ(testsupport::readFile(arquivo()), QByteArray("; comentario do host\r\n"
                                                           "[Geral]\r\n"
                                                           "Rota = /dados/orvo \r\n"
                                                           "Logotipo=\"C:\\Orvo\\logo.bmp\"\r\n"
                                                           "Cidade=Macei\xF3\r\n"
                                                           "Nova=v\r\n"
                                                           "\r\n"
                                                           "[Emissao]\r\n"
                                                           "SecProt=0x0AA0\r\n"
                                                           "Casas=abc\r\n"
                                                           "Negativo=-12\r\n"
                                                           "Ativo=0\r\n"
                                                           "Zero=0\r\n"
                                                           "Aliquota=17,5\r\n"
                                                           "[DANFE]\r\n"
                                                           "Copias=2\r\n"));
    ASSERT_TRUE(ini.DeleteKey(QStringLiteral("geral"), QStringLiteral("NOVA")));
    ASSERT_TRUE(ini.EraseSection(QStringLiteral("emissao")));
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("Geral"), QStringLiteral("DANFE")}));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Geral"), QStringLiteral("Nova")));
}

TEST_F(IniTest, NewFileIsCreatedOnFirstWrite)
{
    TIniFile ini(arquivo("novo.ini"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Geral")));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("Geral"), QStringLiteral("Rota"), QStringLiteral("x")));
    // With no existing file, the new lines end in a plain "\n".
    EXPECT_EQ(testsupport::readFile(arquivo("novo.ini")), QByteArray("[Geral]\nRota=x\n"));
}

TEST_F(IniTest, ChangesMadeOnDiskBySomeoneElseAreSeen)
{
    ASSERT_TRUE(testsupport::writeFile(arquivo(), "[A]\nk=1\n"));
    const TIniFile leitor(arquivo());
    EXPECT_EQ(leitor.ReadInteger(QStringLiteral("A"), QStringLiteral("k"), 0), 1);
    TIniFile outro(arquivo());
    ASSERT_TRUE(outro.WriteInteger(QStringLiteral("A"), QStringLiteral("k"), 2));
    // leitor read 1 before the other object wrote 2, yet it now sees 2, so it does not keep
    // serving the first value.
    EXPECT_EQ(leitor.ReadInteger(QStringLiteral("A"), QStringLiteral("k"), 0), 2);
}

TEST_F(IniTest, FailedWriteKeepsTheOldFileAndReportsIt)
{
    const QByteArray antigo = "[Geral]\nRota=/antiga\nOutra=mantida\n";
    ASSERT_TRUE(testsupport::writeFile(arquivo(), antigo));
    TIniFile ini(arquivo());
    // Writes now fail after ten bytes. The checks below show that the failed write neither changed
    // the file nor left a temporary file behind.
    gravacao::DefineFalhaAposBytes(10);
    EXPECT_FALSE(ini.WriteString(QStringLiteral("Geral"), QStringLiteral("Rota"), QStringLiteral("/nova")));
    EXPECT_FALSE(ini.ErroGravacao().isEmpty());
    gravacao::DefineFalhaAposBytes(-1);
    EXPECT_EQ(testsupport::readFile(arquivo()), antigo);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Geral"), QStringLiteral("Rota"), QString()), QStringLiteral("/antiga"));
    EXPECT_EQ(QDir(m_pasta.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("teste.ini")})
        << "no temporary file is left behind";
}

TEST_F(IniTest, WholeFileWriteKeepsPermissionsAndReplacesAtOnce)
{
    ASSERT_TRUE(testsupport::writeFile(arquivo("segredo"), "velho"));
    // The 0600 mode set here must still hold after the content is replaced.
    ASSERT_TRUE(QFile::setPermissions(arquivo("segredo"), QFile::ReadOwner | QFile::WriteOwner));
    QString erro;
    ASSERT_TRUE(GravaArquivoInteiro(arquivo("segredo"), "novo conteúdo", &erro)) << erro.toStdString();
    EXPECT_EQ(testsupport::readFile(arquivo("segredo")), QByteArray("novo conteúdo"));
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(arquivo("segredo")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A missing folder makes the write fail, and the error names the target path.
    EXPECT_FALSE(GravaArquivoInteiro(m_pasta.path() + QStringLiteral("/nao/existe/arq"), "x", &erro));
    EXPECT_TRUE(erro.contains(QStringLiteral("/nao/existe/arq"))) << erro.toStdString();
}

class RegistroTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The current-user hive lives in a subfolder that does not exist yet.
        qputenv("RAVENDO_REGISTRY", (m_pasta.path() + QStringLiteral("/hklm.ini")).toUtf8());
        qputenv("RAVENDO_REGISTRY_HKCU", (m_pasta.path() + QStringLiteral("/usuario/hkcu.ini")).toUtf8());
    }
    void TearDown() override
    {
        // Unset after each test so that no other test reaches the removed folder.
        qunsetenv("RAVENDO_REGISTRY");
        qunsetenv("RAVENDO_REGISTRY_HKCU");
    }
    QTemporaryDir m_pasta;
};

TEST_F(RegistroTest, ReadsKeysByTheirWindowsPath)
{
    // The key path, backslashes included, is the section name.
    ASSERT_TRUE(testsupport::writeFile(m_pasta.path() + QStringLiteral("/hklm.ini"),
                                       "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvo]\n"
                                       "UninstallString=/opt/orvo/uninstall\n"));
    const QString chave = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvo");
    EXPECT_TRUE(ChaveRegistroExiste(Hive::LocalMachine, chave));
    // Keys match regardless of case. The current-user hive is a separate file and does not see
    // this key.
    EXPECT_TRUE(ChaveRegistroExiste(Hive::LocalMachine, chave.toLower()));
    EXPECT_FALSE(ChaveRegistroExiste(Hive::CurrentUser, chave));
    EXPECT_EQ(LeValorRegistro(Hive::LocalMachine, chave, QStringLiteral("UninstallString")),
              QStringLiteral("/opt/orvo/uninstall"));
    EXPECT_FALSE(LeValorRegistro(Hive::LocalMachine, chave, QStringLiteral("DisplayName")).has_value());
    EXPECT_FALSE(LeValorRegistro(Hive::LocalMachine, chave + QStringLiteral("X"), QStringLiteral("UninstallString"))
                     .has_value());
}

TEST_F(RegistroTest, WritingCreatesTheHiveFile)
{
    const QString chave = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
    EXPECT_FALSE(LeInteiroRegistro(Hive::CurrentUser, chave, QStringLiteral("SecureProtocols")).has_value());
    // The first write must create the missing subfolder and file. The value is stored as the text
    // "2720", and LeInteiroRegistro reads it back as a number.
    ASSERT_TRUE(
        GravaValorRegistro(Hive::CurrentUser, chave, QStringLiteral("SecureProtocols"), QStringLiteral("2720")));
    EXPECT_EQ(LeInteiroRegistro(Hive::CurrentUser, chave, QStringLiteral("SecureProtocols")), 2720);
    EXPECT_FALSE(ChaveRegistroExiste(Hive::LocalMachine, chave));
}

} // namespace
