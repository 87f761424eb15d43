// A key read from a host row becomes part of file names only when it is the plain 44 digits: the copy
// of an issued XML into the month folder refuses anything else, so a tampered row cannot make the
// program read or write outside its folders.
#include "app/uTipos.h"
#include "issuing/uTentativasEmissao.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

class CopiaParaPastaDoMes : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString emitidas, mes;

    void SetUp() override
    {
        // <dir>/xmls/Emitidas/ and <dir>/xmls/2024-03/
        emitidas = dir.filePath(QStringLiteral("xmls/Emitidas/"));
        mes = dir.filePath(QStringLiteral("xmls/2024-03/"));
        ASSERT_TRUE(QDir().mkpath(emitidas));
        ASSERT_TRUE(QDir().mkpath(mes));
        Sessao.PastaNFeLocal = emitidas;
        Sessao.PastaNFe = mes;
    }
    void TearDown() override
    {
        Sessao.PastaNFeLocal.clear();
        Sessao.PastaNFe.clear();
    }
};

TEST_F(CopiaParaPastaDoMes, CopiesTheNoteOfAFortyFourDigitKey)
{
    const QString chave = QStringLiteral("35240311222333000181550010000001231123456788");
    ASSERT_TRUE(testsupport::writeFile(emitidas + chave + QStringLiteral("-nfe.xml"), "<nfeProc/>"));
    EXPECT_EQ(CopiaXMLParaPastaDoMes(chave), mes + chave + QStringLiteral(".xml"));
    EXPECT_EQ(testsupport::readFile(mes + chave + QStringLiteral(".xml")), QByteArrayLiteral("<nfeProc/>"));
}

TEST_F(CopiaParaPastaDoMes, AKeyThatIsAPathIsRefused)
{
    // The row's key climbs out of the issued folder to a file the attacker chose, and the copy would
    // land above the month folder.
    ASSERT_TRUE(testsupport::writeFile(dir.filePath(QStringLiteral("xmls/alheio-nfe.xml")), "<segredo/>"));
    const QString chaves[] = {
        QStringLiteral("../alheio"),
        QStringLiteral("../../xmls/alheio"),
        QStringLiteral("35240311222333000181550010000001231123456788/../../alheio"),
    };
    for (const QString &chave : chaves) {
        EXPECT_TRUE(CopiaXMLParaPastaDoMes(chave).isEmpty()) << chave.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("xmls/alheio.xml"))));
    EXPECT_TRUE(QDir(mes).entryList(QDir::Files).isEmpty());
}

} // namespace
