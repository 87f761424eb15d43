// The landscape and simplified DANFE forms as PDF: page size, pages, the barcode, the fonts. Their
// whole text, case by case, is in DanfeOuroTest (data/danfe/paisagem*, data/danfe/simplificado*).
#include "ApoioDANFE.h"

#include "NotasTesteCobertura.h"
#include "printouts/TMotorNFeDANFeRL.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace
{

const QString kChave = QStringLiteral("35240311222333000181550010000001231102030404");

QString tamanhoPagina(const QString &pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+ x [0-9.]+) pts")).match(apoio::InfoPDF(pdf));
    return m.captured(1);
}

class Formas : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    TMotorNFeDANFeRL danfe;
    void SetUp() override
    {
        danfe.Sistema.clear();
        danfe.LarguraCodProd = 65;
    }
    QString pdf(const TNFe &nfe, const QString &nome) { return apoio::GerarPDF(danfe, nfe, dir.path(), nome); }
};

TEST_F(Formas, PaisagemTemOsMesmosBlocosEmA4Deitado)
{
    danfe.SetTipoDANFE(tiPaisagem);
    TNFe nfe;
    apoio::LerNota(nfe);
    const QString arquivo = pdf(nfe, QStringLiteral("paisagem.pdf"));
    ASSERT_FALSE(arquivo.isEmpty());
    EXPECT_EQ(tamanhoPagina(arquivo), QStringLiteral("842 x 595"));
    // Its blocks' text is the golden case data/danfe/paisagem.
    EXPECT_EQ(apoio::CodigosDeBarras(arquivo), kChave);
}

TEST_F(Formas, PaisagemCom990ItensContinuaNasPaginasSeguintes)
{
    danfe.SetTipoDANFE(tiPaisagem);
    TNFe nfe;
    apoio::LerNota(nfe, [](TNFe &n) {
        notasteste::PreencherNotaComItens(n, 990);
        apoio::Autorizar(n);
    });
    const QString arquivo = pdf(nfe, QStringLiteral("paisagem990.pdf"));
    const int n = apoio::PaginasPDF(arquivo);
    ASSERT_GT(n, 10);
    // The first and last pages' text is the golden case data/danfe/paisagem_990_itens; no item is lost
    // or repeated between them.
    const QString todo = apoio::TextoPDF(arquivo);
    for (int i = 1; i <= 990; i += 7)
        ASSERT_EQ(apoio::Ocorrencias(todo, QStringLiteral("P%1 ").arg(i, 5, 10, QLatin1Char('0'))), 1) << i;
}

TEST_F(Formas, SimplificadoEmRoloDe90mm)
{
    danfe.SetTipoDANFE(tiSimplificado);
    TNFe nfe;
    apoio::LerNota(nfe);
    const QString arquivo = pdf(nfe, QStringLiteral("simplificado.pdf"));
    ASSERT_FALSE(arquivo.isEmpty());
    EXPECT_EQ(tamanhoPagina(arquivo), QStringLiteral("255 x 794"));
    // Its text is the golden case data/danfe/simplificado.
    EXPECT_EQ(apoio::CodigosDeBarras(arquivo), kChave);
    // Fonts: Courier New, served by Liberation Mono.
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {arquivo});
    p.waitForFinished(60000);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("LiberationMono")));
}

TEST_F(Formas, SimplificadoComMuitosItensCortaEmPaginasDe280mm)
{
    danfe.SetTipoDANFE(tiSimplificado);
    TNFe nfe;
    apoio::LerNota(nfe, [](TNFe &n) {
        notasteste::PreencherNotaComItens(n, 50);
        apoio::Autorizar(n);
    });
    const QString arquivo = pdf(nfe, QStringLiteral("simplificado50.pdf"));
    // Its text, item 1 to 50, is the golden case data/danfe/simplificado_50_itens.
    EXPECT_GT(apoio::PaginasPDF(arquivo), 1);
}

} // namespace
