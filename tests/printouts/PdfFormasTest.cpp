// The landscape and simplified DANFE forms as PDF: page size, the same contents, the barcode.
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
    const QString t = apoio::TextoPDF(arquivo);
    for (const char *esperado :
         {"DANFE", "Nº 000.000.123", "SÉRIE 001", "fl. 1/1", "3524 0311 2223 3300 0181 5500 1000 0001 2311 0203 0404",
          "PROTOCOLO DE AUTORIZAÇÃO DE USO", "135240000012345 10/03/2024 14:05:00", "44.555.666/0001-81",
          "VALOR TOTAL DA NOTA", "PARAFUSO SEXTAVADO", "INFORMAÇÕES COMPLEMENTARES", "DOCUMENTO DE TESTE",
          "AMBIENTE DE HOMOLOGAÇÃO - NF-E SEM VALOR FISCAL"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado;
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
    const QString todo = apoio::TextoPDF(arquivo);
    for (int i = 1; i <= 990; i += 7)
        ASSERT_EQ(apoio::Ocorrencias(todo, QStringLiteral("P%1 ").arg(i, 5, 10, QLatin1Char('0'))), 1) << i;
    EXPECT_TRUE(apoio::TextoPDF(arquivo, n).contains(QStringLiteral("fl. %1/%1").arg(n)));
}

TEST_F(Formas, SimplificadoEmRoloDe90mm)
{
    danfe.SetTipoDANFE(tiSimplificado);
    TNFe nfe;
    apoio::LerNota(nfe);
    const QString arquivo = pdf(nfe, QStringLiteral("simplificado.pdf"));
    ASSERT_FALSE(arquivo.isEmpty());
    EXPECT_EQ(tamanhoPagina(arquivo), QStringLiteral("255 x 794"));
    const QString t = apoio::TextoPDF(arquivo);
    for (const char *esperado : {"DANFE Simplificado da NF-e",
                                 "CHAVE DE ACESSO",
                                 "3524 0311 2223 3300 0181 5500 1000 0001 2311 0203 0404",
                                 "Protocolo de Autorização:",
                                 "135240000012345 10/03/2024 14:05:00",
                                 "EMPRESA TESTE LTDA",
                                 "EMISSÃO NORMAL",
                                 "0 - ENTRADA / 1 - SAÍDA",
                                 "9 - Sem Frete",
                                 "DESTINATÁRIO",
                                 "HOMOLOGACAO - SEM VALOR FISCAL",
                                 "Item",
                                 "Descrição do Produto",
                                 "Und",
                                 "Qtd",
                                 "V.Unit. (R$)",
                                 "V.Item (R$)",
                                 "Codigo",
                                 "Cfop",
                                 "Cst",
                                 "PARAFUSO SEXTAVADO",
                                 "VALOR TOTAL DA NF-E"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado;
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
    EXPECT_GT(apoio::PaginasPDF(arquivo), 1);
    const QString t = apoio::TextoPDF(arquivo);
    EXPECT_TRUE(t.contains(QStringLiteral("PRODUTO DE TESTE NUMERO 1\n")) ||
                t.contains(QStringLiteral("PRODUTO DE TESTE NUMERO 1 ")));
    EXPECT_TRUE(t.contains(QStringLiteral("PRODUTO DE TESTE NUMERO 50")));
    EXPECT_TRUE(t.contains(QStringLiteral("P00050")));
}

} // namespace
