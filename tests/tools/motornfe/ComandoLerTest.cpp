// motornfe ler run as a program: a stored nfeProc read and written again, and the failures a user
// meets (missing, broken or hostile files, an output that cannot be written).
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// The path is fixed when the test is built, through the RAVENDO_SOURCE_DIR macro.
const QString kNotaCompleta = QStringLiteral(RAVENDO_SOURCE_DIR "/tests/engine/xml/data/leitor/nfeProc-completa.xml");

class ComandoLer : public ::testing::Test
{
protected:
    // Runs the built motornfe binary with "ler" put before the arguments. Through runProgram,
    // standard output and error come back joined in saida.
    int Rodar(const QStringList &args, QByteArray *saida)
    {
        return testsupport::runProgram(QStringLiteral(RAVENDO_BINARY_DIR "/bin/motornfe"),
                                       QStringList{QStringLiteral("ler")} + args, saida);
    }
    // Writes the content into the fixture's temporary folder and returns the path. The result of
    // the write is not checked.
    QString Arquivo(const char *nome, const QByteArray &conteudo)
    {
        const QString caminho = dir.filePath(QLatin1String(nome));
        testsupport::writeFile(caminho, conteudo);
        return caminho;
    }
    QTemporaryDir dir;
};

// Reading the engine's own output and writing it again must give the same bytes. Before that step,
// the first output is checked to keep the escaped "&amp;", the signature digest and the protocol
// number, and to end right after "</nfeProc>" with no trailing newline.
TEST_F(ComandoLer, ReescreveANotaComProtocoloEChegaAUmPontoFixo)
{
    QByteArray out;
    const QString primeiro = dir.filePath(QStringLiteral("primeiro.xml"));
    ASSERT_EQ(Rodar({kNotaCompleta, QStringLiteral("--saida"), primeiro}, &out), 0) << out.toStdString();
    const QByteArray texto = testsupport::readFile(primeiro);
    EXPECT_TRUE(texto.startsWith("<nfeProc versao=\"4.00\"")) << texto.left(80).toStdString();
    EXPECT_TRUE(texto.contains("<xProd>PARAFUSO &amp; PORCA</xProd>"));
    EXPECT_TRUE(texto.contains("<DigestValue>q1w2e3r4t5y6u7i8o9p0AAAAAAA=</DigestValue>"));
    EXPECT_TRUE(texto.contains("<nProt>135240000012345</nProt>"));
    EXPECT_TRUE(texto.endsWith("</protNFe></nfeProc>"));

    // What the engine wrote, read and written again, is the same text.
    const QString segundo = dir.filePath(QStringLiteral("segundo.xml"));
    ASSERT_EQ(Rodar({primeiro, QStringLiteral("--saida"), segundo}, &out), 0) << out.toStdString();
    EXPECT_EQ(testsupport::readFile(segundo), texto);
}

TEST_F(ComandoLer, SemSaidaEscreveNaSaidaPadrao)
{
    const QString nota = Arquivo(
        "nota.xml", "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe1\"><ide>"
                    "<natOp>VENDA</natOp></ide></infNFe></NFe>");
    QByteArray out;
    // With no --saida the document is expected on standard output.
    EXPECT_EQ(Rodar({nota}, &out), 0);
    EXPECT_TRUE(out.contains("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\""));
    EXPECT_TRUE(out.contains("<natOp>VENDA</natOp>"));
}

struct CasoFalha {
    const char *nome;
    QByteArray conteudo; // empty: the file does not exist
    const char *mensagem;
};

class ComandoLerFalha : public ComandoLer, public ::testing::WithParamInterface<CasoFalha>
{
};

// Each failure must exit with 1, print its message, and leave no output file behind.
TEST_P(ComandoLerFalha, SaiComUmEMensagemEmPortugues)
{
    const QString arquivo = GetParam().conteudo.isEmpty() ? dir.filePath(QStringLiteral("nao-existe.xml"))
                                                          : Arquivo("entrada.xml", GetParam().conteudo);
    const QString saida = dir.filePath(QStringLiteral("saida.xml"));
    QByteArray out;
    EXPECT_EQ(Rodar({arquivo, QStringLiteral("--saida"), saida}, &out), 1);
    EXPECT_TRUE(out.contains(GetParam().mensagem)) << out.toStdString();
    EXPECT_FALSE(QFile::exists(saida));
}

// The case's nome becomes the test name, for example
// Arquivos/ComandoLerFalha.SaiComUmEMensagemEmPortugues/doctype. The doctype case declares an
// external entity that points at a local file, and the expected message shows that the declaration
// itself is refused.
INSTANTIATE_TEST_SUITE_P(
    Arquivos, ComandoLerFalha,
    ::testing::Values(
        CasoFalha{"inexistente", QByteArray(), "não encontrado"},
        CasoFalha{"mal_formado", "<NFe><infNFe versao=\"4.00\" Id=\"NFe1\">", "Erro ao ler o XML da NF-e: "},
        CasoFalha{"sem_nfe", "<retConsStatServ><cStat>107</cStat></retConsStatServ>", "não contém uma NF-e"},
        CasoFalha{"doctype",
                  "<!DOCTYPE NFe [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><NFe><infNFe versao=\"4.00\" "
                  "Id=\"NFe1\"><emit><xNome>&x;</xNome></emit></infNFe></NFe>",
                  "declaração DOCTYPE não é permitida"}),
    [](const ::testing::TestParamInfo<CasoFalha> &caso) { return std::string(caso.param.nome); });

// A file far larger than any NF-e is refused by size, before it is parsed, by every command that reads
// XML from a file.
TEST_F(ComandoLer, ArquivoMuitoMaiorQueUmaNotaERecusadoAntesDeSerLido)
{
    QByteArray nota = testsupport::readFile(kNotaCompleta);
    const qsizetype inicio = nota.indexOf("<det ");
    // The 6 is the length of "</det>", so fim points just past the first item.
    const qsizetype fim = nota.indexOf("</det>") + 6;
    // indexOf returns -1 when the note has no "<det " element, and this check stops the test
    // there.
    ASSERT_GT(inicio, 0);
    const QByteArray det = nota.mid(inicio, fim - inicio);
    QByteArray grande = nota.left(fim);
    // Copies of the first item are added until the size reaches at least 17 × 1024 × 1024 =
    // 17,825,792 bytes. The rest of the note is then put back, so only the size is out of the
    // ordinary.
    while (grande.size() < 17 * 1024 * 1024)
        grande += det;
    grande += nota.mid(fim);
    const QString arquivo = Arquivo("grande.xml", grande);
    // The same file goes to ler, validar and verificar. Each one must exit with 1 and report the
    // exact byte count, which shows the size check happens before parsing.
    for (const QStringList &comando :
         {QStringList{QStringLiteral("ler"), arquivo}, QStringList{QStringLiteral("validar"), arquivo},
          QStringList{QStringLiteral("verificar"), arquivo}}) {
        QByteArray out;
        EXPECT_EQ(testsupport::runProgram(QStringLiteral(RAVENDO_BINARY_DIR "/bin/motornfe"), comando, &out), 1)
            << comando.first().toStdString();
        EXPECT_TRUE(out.contains("Documento XML recusado: tem " + QByteArray::number(grande.size()) + " bytes"))
            << comando.first().toStdString() << ": " << out.left(300).toStdString();
    }
}

TEST_F(ComandoLer, UsoEPastaDeSaidaInexistente)
{
    QByteArray out;
    // With no file argument, the usage line is printed and the exit code is 1.
    EXPECT_EQ(Rodar({}, &out), 1);
    EXPECT_TRUE(out.contains("Uso: motornfe ler ARQUIVO [--saida ARQUIVO]")) << out.toStdString();
    // The nested folder "nao/ha" does not exist, so the output cannot be written. The out buffer
    // is reused, because runProgram replaces it on each run that ends.
    EXPECT_EQ(Rodar({kNotaCompleta, QStringLiteral("--saida"), dir.filePath(QStringLiteral("nao/ha/pasta.xml"))}, &out),
              1);
    EXPECT_TRUE(out.contains("Não foi possível gravar o arquivo")) << out.toStdString();
}

} // namespace
