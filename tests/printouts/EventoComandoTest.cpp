// motornfe evento and motornfe inutilizacao, run as a user would: the PDF of a stored event (with and
// without its note) and of a stored voiding, into a file or a folder; usage and file errors. An event's
// PDF holds the same text as the engine's printout of the golden case (EventoOuroTest).
#include "ApoioDANFE.h"
#include "EventoApoio.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace
{

// Runs the command with these arguments. The result's `codigo`, `saida` and `erro` are the exit
// code, standard output and standard error checked below.
apoio::ExecucaoMotorNFe motornfe(const QStringList &args)
{
    return apoio::ExecutaMotorNFe(args);
}

// Empty when the PDF's text is the `esperado` of the golden case data/evento/<caso>.
QString DiferencaDoOuro(const QString &pdf, const char *caso)
{
    // Compares the whole PDF's text with data/evento/<caso>/esperado.
    return testsupport::goldenDiff(QStringLiteral(RAVENDO_TEST_DATA_DIR "/evento/") + QLatin1String(caso) +
                                       QStringLiteral("/esperado"),
                                   apoio::TextoPDF(pdf).toUtf8(), false);
}

// Before each test, a fresh folder receives three stored files: the base note, a processed
// cancellation of that note, and a processed voiding. An ASSERT failure in SetUp stops the test
// before its body runs.
class ComandoEvento : public ::testing::Test
{
public:
    QTemporaryDir dir;
    QString nota, cancelamento, inutilizacao;
    void SetUp() override
    {
        nota = dir.filePath(QStringLiteral("nota-procNFe.xml"));
        cancelamento = dir.filePath(QStringLiteral("cancelamento-procEventoNFe.xml"));
        inutilizacao = dir.filePath(QStringLiteral("inutilizacao-procInutNFe.xml"));
        ASSERT_TRUE(testsupport::writeFile(nota, evento::XmlNota().toUtf8()));
        ASSERT_TRUE(testsupport::writeFile(cancelamento, evento::EventoProcessado(teCancelamento).toUtf8()));
        ASSERT_TRUE(testsupport::writeFile(inutilizacao, evento::InutilizacaoProcessada().toUtf8()));
    }
};

TEST_F(ComandoEvento, CancelamentoComANotaNoArquivoPedido)
{
    const QString pdf = dir.filePath(QStringLiteral("cancelamento.pdf"));
    // When `--pdf` names a file, the command writes exactly that file and prints its path followed
    // by a newline.
    const apoio::ExecucaoMotorNFe e = motornfe(
        {QStringLiteral("evento"), cancelamento, QStringLiteral("--nota"), nota, QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(e.codigo, 0) << e.erro.toStdString();
    EXPECT_EQ(e.saida, pdf + QLatin1Char('\n'));
    EXPECT_TRUE(e.erro.isEmpty()) << e.erro.toStdString();
    const QString diferenca = DiferencaDoOuro(pdf, "cancelamento");
    EXPECT_TRUE(diferenca.isEmpty()) << diferenca.toStdString();
    // The barcode text read from the PDF must equal the base note's key, the key the cancellation
    // refers to.
    EXPECT_EQ(apoio::CodigosDeBarras(pdf), evento::ChaveNota());
}

TEST_F(ComandoEvento, SemNotaNumaPastaComONomeDoEvento)
{
    // The trailing slash makes `--pdf` a folder, and no `pdfs` folder exists before the run.
    const QString pasta = dir.filePath(QStringLiteral("pdfs/"));
    const apoio::ExecucaoMotorNFe e =
        motornfe({QStringLiteral("evento"), cancelamento, QStringLiteral("--pdf"), pasta});
    ASSERT_EQ(e.codigo, 0) << e.erro.toStdString();
    // Without `--nota` the command names the file itself. For example, `IdEvento(teCancelamento)`
    // is "ID", the type code, the key and "01"; `mid(2)` drops the "ID", and "-procEventoNFe.pdf"
    // is appended.
    const QString esperado = pasta + evento::IdEvento(teCancelamento).mid(2) + QStringLiteral("-procEventoNFe.pdf");
    EXPECT_EQ(e.saida, esperado + QLatin1Char('\n'));
    const QString diferenca = DiferencaDoOuro(esperado, "cancelamento_sem_nota");
    EXPECT_TRUE(diferenca.isEmpty()) << diferenca.toStdString();
}

TEST_F(ComandoEvento, InutilizacaoNumaPasta)
{
    const apoio::ExecucaoMotorNFe e =
        motornfe({QStringLiteral("inutilizacao"), inutilizacao, QStringLiteral("--pdf"), dir.path()});
    ASSERT_EQ(e.codigo, 0) << e.erro.toStdString();
    const QString esperado = dir.filePath(QStringLiteral("35241122233300018155001000000010000000020-procInutNFe.pdf"));
    EXPECT_EQ(e.saida, esperado + QLatin1Char('\n'));
    const QString t = apoio::TextoPDF(esperado);
    // Only fragments are checked: the number range, and the status with its message, both from the
    // voiding's answer.
    EXPECT_TRUE(t.contains(QStringLiteral("10 a 20")));
    EXPECT_TRUE(t.contains(QString::fromUtf8("102 - Inutilização de número homologado")));
}

// One usage or file error. `nome` becomes the test's name suffix, `args` is built from the fixture
// so its paths point into that test's folder, and `mensagem` must appear somewhere in stderr.
struct CasoErro {
    const char *nome;
    std::function<QStringList(const ComandoEvento &)> args;
    const char *mensagem; // part of stderr
};

// Each error case gets the same three files that SetUp writes.
class ComandoEventoErro : public ComandoEvento, public ::testing::WithParamInterface<CasoErro>
{
};

TEST_P(ComandoEventoErro, MensagemESaida1)
{
    const apoio::ExecucaoMotorNFe e = motornfe(GetParam().args(*this));
    // Every error case expects exit code 1, the message in stderr and nothing on stdout.
    EXPECT_EQ(e.codigo, 1);
    EXPECT_TRUE(e.erro.contains(QString::fromUtf8(GetParam().mensagem))) << e.erro.toStdString();
    EXPECT_TRUE(e.saida.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Erros, ComandoEventoErro,
    ::testing::Values(CasoErro{"evento_sem_pdf",
                               [](const ComandoEvento &c) {
                                   // Leaving out `--pdf` gets the usage line.
                                   return QStringList{QStringLiteral("evento"), c.cancelamento};
                               },
                               "Uso: motornfe evento ARQUIVO_EVENTO [--nota ARQUIVO_NOTA] --pdf SAIDA"},
                      CasoErro{"evento_opcao_desconhecida",
                               [](const ComandoEvento &c) {
                                   return QStringList{QStringLiteral("evento"), c.cancelamento, QStringLiteral("--x"),
                                                      QStringLiteral("1")};
                               },
                               "Opção desconhecida: --x"},
                      CasoErro{"evento_arquivo_ausente",
                               [](const ComandoEvento &c) {
                                   return QStringList{QStringLiteral("evento"),
                                                      c.dir.filePath(QStringLiteral("nada.xml")),
                                                      QStringLiteral("--pdf"), c.dir.filePath(QStringLiteral("a.pdf"))};
                               },
                               "nada.xml não encontrado"},
                      CasoErro{"evento_de_uma_nota",
                               [](const ComandoEvento &c) {
                                   // A note is given where an event is expected.
                                   return QStringList{QStringLiteral("evento"), c.nota, QStringLiteral("--pdf"),
                                                      c.dir.filePath(QStringLiteral("a.pdf"))};
                               },
                               "não contém um evento de NF-e"},
                      CasoErro{"nota_que_nao_e_nota",
                               [](const ComandoEvento &c) {
                                   // The voiding is passed as `--nota`.
                                   return QStringList{
                                       QStringLiteral("evento"), c.cancelamento,
                                       QStringLiteral("--nota"), c.inutilizacao,
                                       QStringLiteral("--pdf"),  c.dir.filePath(QStringLiteral("a.pdf"))};
                               },
                               "não contém uma NF-e"},
                      CasoErro{"inutilizacao_de_um_evento",
                               [](const ComandoEvento &c) {
                                   // An event is passed to the voiding command.
                                   return QStringList{QStringLiteral("inutilizacao"), c.cancelamento,
                                                      QStringLiteral("--pdf"), c.dir.filePath(QStringLiteral("a.pdf"))};
                               },
                               "não contém uma inutilização de NF-e"},
                      CasoErro{"inutilizacao_sem_pdf",
                               [](const ComandoEvento &c) {
                                   return QStringList{QStringLiteral("inutilizacao"), c.inutilizacao};
                               },
                               "Uso: motornfe inutilizacao ARQUIVO --pdf SAIDA"},
                      CasoErro{"pasta_impossivel",
                               [](const ComandoEvento &c) {
                                   // The output folder lies under the note, which is a regular
                                   // file, so the folder cannot be created.
                                   return QStringList{QStringLiteral("inutilizacao"), c.inutilizacao,
                                                      QStringLiteral("--pdf"), c.nota + QStringLiteral("/sub/")};
                               },
                               "não pode ser criado"}),
    [](const ::testing::TestParamInfo<CasoErro> &i) { return std::string(i.param.nome); });

} // namespace
