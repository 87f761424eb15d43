// motornfe danfe, run as a user would: PDF of a stored note in each form, printer errors, usage.
#include "ApoioDANFE.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace
{

// Prepends the "danfe" subcommand to the arguments. The second list names environment variables
// that the child run goes without.
apoio::ExecucaoMotorNFe motornfe(const QStringList &args, const QStringList &semVariaveis = {})
{
    return apoio::ExecutaMotorNFe(QStringList{QStringLiteral("danfe")} + args, semVariaveis);
}

// Each test gets a fresh temporary folder that holds the stored note as nota-procNFe.xml.
class ComandoDanfe : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString xml;
    // An ASSERT here stops the test before its body runs, so no command ever runs against a
    // missing note.
    void SetUp() override
    {
        xml = dir.path() + QStringLiteral("/nota-procNFe.xml");
        QFile f(xml);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(apoio::XmlNota().toUtf8());
    }
};

TEST_F(ComandoDanfe, PdfRetratoNoArquivoPedido)
{
    const QString pdf = dir.path() + QStringLiteral("/saida.pdf");
    // Argument order is the note file, then --pdf and the target file. The output is portrait
    // because no form option is given.
    const apoio::ExecucaoMotorNFe e = motornfe({xml, QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(e.codigo, 0) << e.erro.toStdString();
    // Standard output carries the path of the written PDF followed by a line break, hence
    // trimmed().
    EXPECT_EQ(e.saida.trimmed(), pdf);
    const QString t = apoio::TextoPDF(pdf);
    // The access key as printed: groups of four digits separated by spaces.
    EXPECT_TRUE(t.contains(QStringLiteral("3524 0311 2223 3300 0181 5500 1000 0001 2311 0203 0404")));
    EXPECT_TRUE(t.contains(QStringLiteral("135240000012345 10/03/2024 14:05:00")));
    // The barcode read back from the PDF holds the same digits as the printed key, without the
    // spaces.
    EXPECT_EQ(apoio::CodigosDeBarras(pdf), QStringLiteral("35240311222333000181550010000001231102030404"));
}

// A session without a runtime folder (a cron job, ssh, a container) gets the PDF and no word from Qt
// about that folder; a real error still reaches standard error.
TEST_F(ComandoDanfe, SemXdgRuntimeDirNadaDoQtNaSaidaDeErro)
{
    const QString pdf = dir.path() + QStringLiteral("/saida.pdf");
    const QStringList semRuntime = {QStringLiteral("XDG_RUNTIME_DIR")};
    apoio::ExecucaoMotorNFe e = motornfe({xml, QStringLiteral("--pdf"), pdf}, semRuntime);
    ASSERT_EQ(e.codigo, 0) << e.erro.toStdString();
    EXPECT_EQ(e.saida.trimmed(), pdf);
    // Standard error must be empty, not just free of errors.
    EXPECT_EQ(e.erro, QString()) << e.erro.toStdString();
    EXPECT_TRUE(QFile::exists(pdf));

    // The printer failure runs with the same variable removed, so the absence of XDG_RUNTIME_DIR
    // text is checked on an error path too.
    e = motornfe({xml, QStringLiteral("--impressora"), QStringLiteral("NaoExiste")}, semRuntime);
    EXPECT_EQ(e.codigo, 1);
    EXPECT_TRUE(e.erro.contains(QStringLiteral("Impressora \"NaoExiste\" não encontrada"))) << e.erro.toStdString();
    EXPECT_FALSE(e.erro.contains(QStringLiteral("XDG_RUNTIME_DIR"))) << e.erro.toStdString();
}

TEST_F(ComandoDanfe, PastaDeSaidaNomeiaPelaChaveEFormasPaisagemESimplificada)
{
    // The trailing slash makes the argument a folder. The file inside is named from the access key
    // plus "-nfe.pdf".
    const QString pasta = dir.path() + QStringLiteral("/pdfs/");
    apoio::ExecucaoMotorNFe e = motornfe({xml, QStringLiteral("--pdf"), pasta, QStringLiteral("--paisagem")});
    ASSERT_EQ(e.codigo, 0) << e.erro.toStdString();
    const QString pdf = pasta + QStringLiteral("35240311222333000181550010000001231102030404-nfe.pdf");
    EXPECT_EQ(e.saida.trimmed(), pdf);
    // 842 x 595 points is A4 with width and height swapped, that is, landscape.
    EXPECT_TRUE(apoio::InfoPDF(pdf).contains(QStringLiteral("842 x 595")));

    e = motornfe({xml, QStringLiteral("--simplificado"), QStringLiteral("--pdf"), pasta});
    ASSERT_EQ(e.codigo, 0) << e.erro.toStdString();
    EXPECT_TRUE(apoio::TextoPDF(pdf).contains(QStringLiteral("DANFE Simplificado da NF-e")));
}

TEST_F(ComandoDanfe, FalhasComMensagemECodigo1)
{
    apoio::ExecucaoMotorNFe e = motornfe({xml, QStringLiteral("--impressora"), QStringLiteral("NaoExiste")});
    EXPECT_EQ(e.codigo, 1);
    EXPECT_TRUE(e.erro.contains(QStringLiteral("Impressora \"NaoExiste\" não encontrada"))) << e.erro.toStdString();

    // A note path that does not exist fails before any PDF is produced.
    e = motornfe(
        {dir.path() + QStringLiteral("/falta.xml"), QStringLiteral("--pdf"), dir.path() + QStringLiteral("/x.pdf")});
    EXPECT_EQ(e.codigo, 1);
    EXPECT_TRUE(e.erro.contains(QStringLiteral("não encontrado")));

    // Neither --pdf nor --impressora is given, so the command prints its usage and exits with 1.
    e = motornfe({xml});
    EXPECT_EQ(e.codigo, 1);
    EXPECT_TRUE(e.erro.contains(QStringLiteral("Uso: motornfe danfe")));

    // --paisagem and --simplificado together are rejected with code 1.
    e = motornfe({xml, QStringLiteral("--pdf"), dir.path() + QStringLiteral("/x.pdf"), QStringLiteral("--paisagem"),
                  QStringLiteral("--simplificado")});
    EXPECT_EQ(e.codigo, 1);

    QFile f(dir.path() + QStringLiteral("/outro.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Well-formed XML whose root is not a note.
    f.write("<retConsStatServ/>");
    f.close();
    e = motornfe({f.fileName(), QStringLiteral("--pdf"), dir.path() + QStringLiteral("/x.pdf")});
    EXPECT_EQ(e.codigo, 1);
    EXPECT_TRUE(e.erro.contains(QStringLiteral("não contém uma NF-e"))) << e.erro.toStdString();
}

} // namespace
