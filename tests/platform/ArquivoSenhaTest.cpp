// Password files: read only when the open file itself is a regular file of this user that nobody else
// may read or write; links, FIFOs, folders and open modes are refused without reading anything.
#include "platform/ArquivoSenha.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

class ArquivoSenha : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    QString arquivo(const char *nome, const QByteArray &conteudo, mode_t modo)
    {
        const QString caminho = dir.filePath(QLatin1String(nome));
        EXPECT_TRUE(testsupport::writeFile(caminho, conteudo));
        ::chmod(QFile::encodeName(caminho).constData(), modo);
        return caminho;
    }
};

TEST_F(ArquivoSenha, AnOwnerOnlyFileGivesItsFirstLine)
{
    QString erro;
    const auto senha = LeArquivoSenha(arquivo("ok", "s3nh@ forte\r\nsegunda linha\n", 0600), &erro);
    ASSERT_TRUE(senha) << erro.toStdString();
    EXPECT_EQ(*senha, QByteArrayLiteral("s3nh@ forte"));
    const auto soLeitura = LeArquivoSenha(arquivo("ro", "sem-fim-de-linha", 0400), &erro);
    ASSERT_TRUE(soLeitura) << erro.toStdString();
    EXPECT_EQ(*soLeitura, QByteArrayLiteral("sem-fim-de-linha"));
}

TEST_F(ArquivoSenha, RefusalsNameTheFileAndNeverThePassword)
{
    const QString bom = arquivo("bom", "segredo\n", 0600);
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(bom, link));
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pasta")));

    struct Caso {
        const char *nome;
        QString caminho;
        const char *trecho;
    };
    const Caso casos[] = {
        {"lidoPeloGrupo", arquivo("g", "segredo\n", 0640), "permissão 0600"},
        {"lidoPorTodos", arquivo("o", "segredo\n", 0604), "chmod 600"},
        {"gravavelPeloGrupo", arquivo("w", "segredo\n", 0620), "permissão 0600"},
        // A link to a good file is refused: the check is made on what was opened, and nothing is
        // followed, so swapping the path for a link between check and read gains nothing.
        {"linkSimbolico", link, "link simbólico"},
        {"fifoNaoTrava", fifo, "não é um arquivo comum"},
        {"pasta", dir.filePath(QStringLiteral("pasta")), "não é um arquivo comum"},
        {"inexistente", dir.filePath(QStringLiteral("nada")), "não encontrado"},
    };
    for (const Caso &c : casos) {
        QString erro;
        EXPECT_FALSE(LeArquivoSenha(c.caminho, &erro, QStringLiteral("de senha do banco de dados"))) << c.nome;
        EXPECT_TRUE(erro.contains(QString::fromUtf8(c.trecho))) << c.nome << ": " << erro.toStdString();
        EXPECT_TRUE(erro.contains(QStringLiteral("de senha do banco de dados"))) << c.nome;
        EXPECT_FALSE(erro.contains(QStringLiteral("segredo"))) << c.nome;
    }
}

TEST_F(ArquivoSenha, AnotherUsersFileIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing a file's owner needs root";
    const QString alheio = arquivo("alheio", "segredo\n", 0600);
    ASSERT_EQ(::chown(QFile::encodeName(alheio).constData(), 65534, 65534), 0);
    QString erro;
    EXPECT_FALSE(LeArquivoSenha(alheio, &erro));
    EXPECT_TRUE(erro.contains(QStringLiteral("deve pertencer ao usuário"))) << erro.toStdString();
}

} // namespace
