// The voiding printout: the PDF of a voiding request signed with the test PKI and processed with
// SEFAZ's answer, written through the engine's print-voiding operation; its file name, title and
// keywords with a note, the foot's system line, failures and the print job. Its whole text, with and
// without a note, is in EventoOuroTest (data/inutilizacao).
#include "EventoApoio.h"

#include "printouts/ConteudoEvento.h"
#include "printouts/TfrmNFeDAInutRLRetrato.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>

namespace
{

using evento::Cena;

QString texto(const char *s)
{
    return QString::fromUtf8(s);
}

const char *const kIdInutilizacao = "35241122233300018155001000000010000000020";

TEST(InutilizacaoPdf, ArquivoDaInutilizacaoNumaPaginaSemTitulo)
{
    Cena c;
    ASSERT_TRUE(c.motor.InutNFe.LerXMLFromString(evento::InutilizacaoProcessada()));
    c.motor.ImprimirInutilizacaoPDF();

    const QString arquivo = c.Pasta() + QLatin1String(kIdInutilizacao) + QStringLiteral("-procInutNFe.pdf");
    EXPECT_EQ(c.danfe.ArquivoPDF(), arquivo);
    ASSERT_TRUE(QFileInfo(arquivo).isFile());
    evento::GuardarAmostra(arquivo, QStringLiteral("inutilizacao.pdf"));
    EXPECT_EQ(apoio::PaginasPDF(arquivo), 1);

    // Each value of the result, the printing time and the system line: the golden case
    // data/inutilizacao/resultado.
    // No note: no title.
    EXPECT_FALSE(QRegularExpression(QStringLiteral("Title:[ \\t]*\\S")).match(apoio::InfoPDF(arquivo)).hasMatch());
}

TEST(InutilizacaoPdf, ComANotaOPdfTemTituloEPalavrasChaveSemOTotal)
{
    Cena c;
    c.CarregarNota();
    ASSERT_TRUE(c.motor.InutNFe.LerXMLFromString(evento::InutilizacaoProcessada()));
    c.danfe.ImprimirINUTILIZACAOPDF(&c.motor.NotasFiscais[0]);
    const QString arquivo = c.danfe.ArquivoPDF();
    ASSERT_TRUE(QFileInfo(arquivo).isFile());
    EXPECT_TRUE(apoio::InfoPDF(arquivo).contains(texto("Inutilização - Nota fiscal nº 000.000.123")));
    const QString meta = apoio::InfoPDF(arquivo, true);
    EXPECT_TRUE(meta.contains(texto("<pdf:Keywords>Número:000.000.123; Data de emissão: 10/03/2024; Destinatário: "
                                    "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL; CNPJ: 44555666000181"
                                    "</pdf:Keywords>")))
        << meta.toStdString();
    // The note does not print (the form has no emitter block): the golden case data/inutilizacao/com_a_nota.

    // NomeDocumento names the file.
    c.danfe.SetNomeDocumento(QStringLiteral("inutilizadas"));
    c.motor.ImprimirInutilizacaoPDF();
    EXPECT_EQ(c.danfe.ArquivoPDF(), c.Pasta() + QStringLiteral("inutilizadas.pdf"));
    EXPECT_TRUE(QFileInfo(c.danfe.ArquivoPDF()).isFile());
}

struct CasoRodape {
    const char *nome;
    const char *sistema;
    const char *usuario;
    const char *esperado; // null: the credit line
};

class InutilizacaoRodape : public ::testing::TestWithParam<CasoRodape>
{
};

TEST_P(InutilizacaoRodape, LinhaDoSistema)
{
    TMotorNFeDANFeRL danfe;
    danfe.Sistema = texto(GetParam().sistema);
    danfe.Usuario = texto(GetParam().usuario);
    TinutNFe inut;
    const danfe::ConteudoInutilizacao k = danfe::MontarConteudoInutilizacao(inut, danfe);
    EXPECT_EQ(k.rodapeSistema, GetParam().esperado ? texto(GetParam().esperado) : danfe::LinhaCreditoInutilizacao());
    EXPECT_FALSE(k.rodapeSistema.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rodape, InutilizacaoRodape,
                         ::testing::Values(CasoRodape{"sistema_e_usuario", "  Loja Modelo  ", "MARIA",
                                                      "Loja Modelo - MARIA"},
                                           CasoRodape{"so_sistema", "Loja Modelo", "", "Loja Modelo"},
                                           CasoRodape{"so_usuario", "   ", "MARIA", "MARIA"},
                                           CasoRodape{"nenhum_leva_o_credito", "", "", nullptr}),
                         [](const ::testing::TestParamInfo<CasoRodape> &i) { return std::string(i.param.nome); });

TEST(InutilizacaoPdf, Falhas)
{
    TMotorNFe sozinho;
    EXPECT_EQ(evento::MensagemDe([&] { sozinho.ImprimirInutilizacaoPDF(); }), texto("Componente DANFE não associado."));
    EXPECT_EQ(evento::MensagemDe([&] { sozinho.ImprimirInutilizacao(); }), texto("Componente DANFE não associado."));

    Cena c;
    ASSERT_TRUE(c.motor.InutNFe.LerXMLFromString(evento::InutilizacaoProcessada()));
    // A folder below a plain file cannot be created.
    const QString arquivoComum = c.Pasta() + QStringLiteral("arquivo");
    ASSERT_TRUE(testsupport::writeFile(arquivoComum, "x"));
    c.danfe.SetPathPDF(arquivoComum + QStringLiteral("/sub/"));
    EXPECT_EQ(evento::MensagemDe([&] { c.motor.ImprimirInutilizacaoPDF(); }),
              texto("Erro ao gerar PDF. Diretório: ") + arquivoComum + texto("/sub/ não pode ser criado"));
    EXPECT_TRUE(c.danfe.ArquivoPDF().isEmpty());
}

TEST(InutilizacaoImpressao, UmTrabalhoComOTitulo)
{
    Cena c;
    ASSERT_TRUE(c.motor.InutNFe.LerXMLFromString(evento::InutilizacaoProcessada()));
    QStringList nomes;
    QString conteudo;
    QTemporaryDir dir;
    TMotorNFeDANFeRL::DefineImpressaoFormaSubstituta(
        [&](QPrinter &printer, const std::function<int(QPagedPaintDevice &)> &desenhar) {
            nomes << printer.docName();
            const QString arquivo = dir.filePath(QStringLiteral("trabalho.pdf"));
            {
                QPdfWriter pdf(arquivo);
                pdf.setPageLayout(printer.pageLayout());
                EXPECT_EQ(desenhar(pdf), 1);
            }
            conteudo = apoio::TextoPDF(arquivo);
        });
    c.motor.ImprimirInutilizacao();
    TMotorNFeDANFeRL::DefineImpressaoFormaSubstituta({});
    EXPECT_EQ(nomes, QStringList{texto("Inutilização")});
    EXPECT_TRUE(conteudo.contains(QStringLiteral("10 a 20")));
}

} // namespace
