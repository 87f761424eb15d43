// The portrait DANFE as PDF, checked with what poppler (pdfinfo, pdftotext) and zbar read back: pages,
// barcodes, metadata and the page plan. Its whole text, case by case, is in DanfeOuroTest.
#include "ApoioDANFE.h"

#include "NotasTesteCobertura.h"
#include "engine/xml/DataHoraDFe.h"
#include "platform/Texto.h"
#include "printouts/TMotorNFeDANFeRL.h"
#include "printouts/TfrlDANFeRLRetrato.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

namespace
{

const QString kChave = QStringLiteral("35240311222333000181550010000001231102030404");

class PdfRetrato : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    TMotorNFeDANFeRL danfe;
    void SetUp() override
    {
        // The program's settings (ConfiguraDANFE): address font 8, code column 65, no credit line.
        danfe.Fonte.TamanhoFonteEndereco = 8;
        danfe.LarguraCodProd = 65;
        danfe.Sistema.clear();
        danfe.Site = QStringLiteral("www.empresateste.com.br");
        danfe.Email = QStringLiteral("nfe@empresateste.com.br");
    }
    QString pdf(const TNFe &nfe) { return apoio::GerarPDF(danfe, nfe, dir.path()); }
};

TEST_F(PdfRetrato, NotaAutorizadaTemUmaPaginaOCodigoDeBarrasDaChaveEOsMetadados)
{
    TNFe nfe;
    apoio::LerNota(nfe);
    ASSERT_EQ(nfe.infNFe.ID, QStringLiteral("NFe") + kChave);
    const QString arquivo = pdf(nfe);
    ASSERT_FALSE(arquivo.isEmpty());
    EXPECT_EQ(apoio::PaginasPDF(arquivo), 1); // its whole text is the golden case data/danfe/autorizada
    EXPECT_EQ(apoio::CodigosDeBarras(arquivo), kChave);
    const QString info = apoio::InfoPDF(arquivo, true);
    EXPECT_TRUE(info.contains(QStringLiteral("DANFE - Nota fiscal nº 000.000.123"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Número:000.000.123; Data de emissão: 10/03/2024; Destinatário: NF-E "
                                             "EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL; CNPJ: "
                                             "44555666000181; Valor total: 100,00")))
        << info.toStdString();
    // The XMP packet opens with a real byte-order mark, not its UTF-8 bytes read as Latin-1 ("ï»¿").
    EXPECT_TRUE(info.contains(QStringLiteral("begin=\"\uFEFF\""))) << info.toStdString();
    EXPECT_FALSE(info.contains(QStringLiteral("\u00EF\u00BB\u00BF"))) << info.toStdString();
}

TEST_F(PdfRetrato, NotaNaoEnviadaTemOCodigoDeBarrasNaFrenteDaSituacao)
{
    TNFe nfe;
    apoio::LerNota(nfe, {}, false);
    const QString arquivo = pdf(nfe);
    // The status text without protocol is the golden case data/danfe/nao_enviada. The barcode is drawn in front of the
    // status text and still reads.
    EXPECT_EQ(apoio::CodigosDeBarras(arquivo), kChave);
}

TEST_F(PdfRetrato, ContingenciaFSTemSegundoCodigoDeBarrasComOsDadosDaNFe)
{
    TNFe nfe;
    apoio::LerNota(
        nfe,
        [](TNFe &n) {
            n.Ide.tpEmis = teContingencia;
            n.Ide.dhCont = dfe::DeDataHora(2024, 3, 10, 13, 0, 0);
            n.Ide.xJust = QStringLiteral("SEFAZ FORA DO AR POR TEMPO INDETERMINADO");
        },
        false);
    const QString arquivo = pdf(nfe);
    // The contingency texts are the golden case data/danfe/contingencia_fs; the second barcode is
    // also printed as text.
    const QString t = apoio::TextoPDF(arquivo);
    const QStringList codigos = apoio::CodigosDeBarras(arquivo).split(QLatin1Char('\n'));
    ASSERT_EQ(codigos.size(), 2);
    EXPECT_TRUE(codigos.contains(SomenteNumeros(nfe.infNFe.ID)));
    const auto outro = codigos.at(0).size() == 36 ? codigos.at(0) : codigos.at(1);
    EXPECT_EQ(outro.size(), 36);
    QString compacto = t;
    EXPECT_TRUE(compacto.remove(QLatin1Char(' ')).contains(outro));
}

// The page plan of a note, laid out on a PDF writer as the PDF job does.
QList<TfrlDANFeRLRetrato::Pagina> plano(const TMotorNFeDANFeRL &danfe, const TNFe &nfe, TfrlDANFeRLRetrato *&saida,
                                        std::unique_ptr<TfrlDANFeRLRetrato> &form)
{
    form = std::make_unique<TfrlDANFeRLRetrato>(danfe, nfe);
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    QPdfWriter w(&b);
    w.setResolution(600);
    w.setPageLayout(form->LayoutPagina());
    QPainter p(&w);
    form->Renderizar(p, w);
    p.end();
    saida = form.get();
    return form->Plano();
}

TEST_F(PdfRetrato, NotaDe990ItensOcupaAsPaginasCheiasComContinuacaoDaPagina2EmDiante)
{
    TNFe nfe;
    apoio::LerNota(nfe, [](TNFe &n) {
        notasteste::PreencherNotaComItens(n, 990);
        apoio::Autorizar(n);
    });
    ASSERT_EQ(nfe.Det.Count(), 990);

    // Every page but the last is full: the next item would not fit.
    TfrlDANFeRLRetrato *form = nullptr;
    std::unique_ptr<TfrlDANFeRLRetrato> dono;
    const auto paginas = plano(danfe, nfe, form, dono);
    ASSERT_GT(paginas.size(), 10);
    int esperado = 0;
    for (int i = 0; i < paginas.size(); ++i) {
        const auto &p = paginas.at(i);
        EXPECT_EQ(p.primeiroItem, esperado);
        esperado = p.fimItens;
        if (i + 1 < paginas.size()) {
            const double espaco = i == 0 ? form->EspacoItensPrimeiraPagina() : form->EspacoItensDemaisPaginas();
            EXPECT_LE(p.alturaItens, espaco + 0.01);
            EXPECT_GT(p.alturaItens + form->AlturasItens().at(p.fimItens), espaco) << "page " << i + 1 << " not full";
        }
    }
    EXPECT_EQ(esperado, 990);

    const QString arquivo = pdf(nfe);
    const int n = apoio::PaginasPDF(arquivo);
    EXPECT_EQ(n, paginas.size());
    // The first and the last page's text is the golden case data/danfe/retrato_990_itens. No item is
    // lost or repeated in between, and the pages in between are continuation pages too.
    const QString todo = apoio::TextoPDF(arquivo);
    for (int i = 1; i <= 990; ++i)
        ASSERT_EQ(apoio::Ocorrencias(todo, QStringLiteral("P%1 ").arg(i, 5, 10, QLatin1Char('0'))), 1) << "item " << i;
    for (int p : {2, n / 2}) {
        const QString pagina = apoio::TextoPDF(arquivo, p);
        EXPECT_TRUE(pagina.contains(QStringLiteral("CONTINUAÇÃO DOS DADOS DO PRODUTO / SERVIÇOS"))) << p;
        EXPECT_TRUE(pagina.contains(QStringLiteral("fl. %1/%2").arg(p).arg(n))) << p;
        EXPECT_FALSE(pagina.contains(QStringLiteral("DADOS ADICIONAIS"))) << p;
        EXPECT_FALSE(pagina.contains(QStringLiteral("DESTINATÁRIO / REMETENTE"))) << p;
    }
}

TEST_F(PdfRetrato, CanhotoNoRodapeEComCodigoDeBarras)
{
    TNFe nfe;
    apoio::LerNota(nfe);
    danfe.PosCanhoto = prRodape;
    danfe.PosCanhotoLayout = prlBarra;
    const QString arquivo = pdf(nfe);
    // The stub after the additional data is the golden case data/danfe/canhoto_no_rodape.
    // The header's barcode in the top half, the stub's in the bottom quarter of the page (300 dpi).
    EXPECT_EQ(apoio::CodigosDeBarrasNaFaixa(arquivo, 0, 1750), kChave);
    EXPECT_EQ(apoio::CodigosDeBarrasNaFaixa(arquivo, 2630, 878), kChave);
}

} // namespace
