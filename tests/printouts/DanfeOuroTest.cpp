// The DANFE's text, in each form, against golden files: every folder of data/danfe holds `entrada`,
// whose first line names a case of the table below (the rest of the file says what the case shows),
// and `esperado`, the exact `pdftotext -layout` text of the PDF (of its first and last pages for the
// 990-item notes). The notes carry their own dates, so the text holds under every machine zone.
#include "ApoioDANFE.h"

#include "NotasTesteCobertura.h"
#include "engine/xml/DataHoraDFe.h"
#include "printouts/TMotorNFeDANFeRL.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <map>

namespace
{

struct DanfeOuro {
    std::function<void(TNFe &)> nota = {}; // changes over the base note
    bool autorizada = true;
    std::function<void(TMotorNFeDANFeRL &)> opcoes = {}; // over the program's settings
    // Long notes keep only the first and the last page's text (each ends with its form feed); the
    // last page's "fl. N/N" fixes the page count.
    bool primeiraEUltimaPagina = false;
};

// A note of many numbered items (P00001...), authorised.
std::function<void(TNFe &)> ComItens(int quantidade)
{
    return [quantidade](TNFe &n) {
        notasteste::PreencherNotaComItens(n, quantidade);
        apoio::Autorizar(n);
    };
}

QString TextoLongo(int palavras)
{
    QStringList p;
    for (int i = 1; i <= palavras; ++i)
        p << QStringLiteral("PALAVRA%1").arg(i, 4, 10, QLatin1Char('0'));
    return p.join(QLatin1Char(' '));
}

const std::map<std::string, DanfeOuro> &Casos()
{
    static const std::map<std::string, DanfeOuro> casos = {
        {"autorizada", {}},
        {"cancelada", {{}, true, [](TMotorNFeDANFeRL &d) { d.Cancelada = true; }}},
        {"nao_enviada", {{}, false}},
        {"denegada", {[](TNFe &n) {
             n.procNFe.cStat = 302;
             n.procNFe.xMotivo = QStringLiteral("Uso Denegado");
         }}},
        {"contingencia_fs",
         {[](TNFe &n) {
              n.Ide.tpEmis = teContingencia;
              n.Ide.dhCont = dfe::DeDataHora(2024, 3, 10, 13, 0, 0);
              n.Ide.xJust = QStringLiteral("SEFAZ FORA DO AR POR TEMPO INDETERMINADO");
          },
          false}},
        {"sessenta_e_uma_duplicatas", {[](TNFe &n) {
             n.Cobr.Fat.nFat = QStringLiteral("123");
             n.Cobr.Fat.vOrig = Currency::fromInt(61);
             n.Cobr.Fat.vLiq = Currency::fromInt(61);
             for (int i = 1; i <= 61; ++i) {
                 TDupCollectionItem *d = n.Cobr.Dup.New();
                 d->nDup = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
                 d->dVenc = dfe::DeDataHora(2024, 4, 1) + i;
                 d->vDup = Currency::fromInt(1);
             }
         }}},
        {"dados_adicionais_longos", {[](TNFe &n) { n.InfAdic.infCpl = TextoLongo(400); }}},
        {"continuacao_na_primeira_pagina",
         {[](TNFe &n) { n.InfAdic.infCpl = TextoLongo(150); }, true,
          [](TMotorNFeDANFeRL &d) { d.ImprimeContinuacaoDadosAdicionaisPrimeiraPagina = true; }}},
        {"dados_adicionais_expandidos",
         {[](TNFe &n) { n.InfAdic.infCpl = TextoLongo(150); }, true,
          [](TMotorNFeDANFeRL &d) { d.ExpandirDadosAdicionaisAuto = true; }}},
        {"canhoto_no_rodape",
         {{},
          true,
          [](TMotorNFeDANFeRL &d) {
              d.PosCanhoto = prRodape;
              d.PosCanhotoLayout = prlBarra;
          }}},
        {"retirada_e_pagamentos_no_quadro",
         {[](TNFe &n) {
              n.Retirada.CNPJCPF = QStringLiteral("11222333000181");
              n.Retirada.xLgr = QStringLiteral("RUA DO DEPOSITO");
              n.Retirada.nro = QStringLiteral("7");
              n.Retirada.xBairro = QStringLiteral("INDUSTRIAL");
              n.Retirada.cMun = 3550308;
              n.Retirada.xMun = QStringLiteral("SAO PAULO");
              n.Retirada.UF = QStringLiteral("SP");
          },
          true, [](TMotorNFeDANFeRL &d) { d.ExibeCampoDePagamento = eipQuadro; }}},
        {"retrato_990_itens", {ComItens(990), true, {}, true}},
        {"paisagem", {{}, true, [](TMotorNFeDANFeRL &d) { d.SetTipoDANFE(tiPaisagem); }}},
        {"paisagem_990_itens", {ComItens(990), true, [](TMotorNFeDANFeRL &d) { d.SetTipoDANFE(tiPaisagem); }, true}},
        {"simplificado", {{}, true, [](TMotorNFeDANFeRL &d) { d.SetTipoDANFE(tiSimplificado); }}},
        {"simplificado_50_itens", {ComItens(50), true, [](TMotorNFeDANFeRL &d) { d.SetTipoDANFE(tiSimplificado); }}},
    };
    return casos;
}

QString PastaOuro()
{
    return QStringLiteral(RAVENDO_TEST_DATA_DIR "/danfe");
}

std::string NomeDaEntrada(const std::string &pasta)
{
    return testsupport::goldenCaseName(PastaOuro(), QString::fromStdString(pasta)).toStdString();
}

// The text the golden file holds: the whole PDF's, or its first and last pages'.
QString Texto(const QString &arquivo, bool primeiraEUltimaPagina)
{
    if (!primeiraEUltimaPagina)
        return apoio::TextoPDF(arquivo);
    return apoio::TextoPDF(arquivo, 1) + apoio::TextoPDF(arquivo, apoio::PaginasPDF(arquivo));
}

class DanfeOuroTeste : public ::testing::TestWithParam<std::string>
{
};

TEST_P(DanfeOuroTeste, TextoIgualAoEsperadoEmQualquerFuso)
{
    const std::string nome = NomeDaEntrada(GetParam());
    const auto it = Casos().find(nome);
    ASSERT_NE(it, Casos().end()) << "entrada names no case of the table: " << nome;

    TMotorNFeDANFeRL danfe;
    // The program's settings (ConfiguraDANFE): address font 8, code column 65, no credit line.
    danfe.Fonte.TamanhoFonteEndereco = 8;
    danfe.LarguraCodProd = 65;
    danfe.Sistema.clear();
    danfe.Site = QStringLiteral("www.empresateste.com.br");
    danfe.Email = QStringLiteral("nfe@empresateste.com.br");
    if (it->second.opcoes)
        it->second.opcoes(danfe);
    TNFe nfe;
    apoio::LerNota(nfe, it->second.nota, it->second.autorizada);
    QTemporaryDir dir;
    const QString arquivo = apoio::GerarPDF(danfe, nfe, dir.path());
    ASSERT_FALSE(arquivo.isEmpty());
    const QString diferenca = testsupport::goldenDiff(
        PastaOuro() + QLatin1Char('/') + QString::fromStdString(GetParam()) + QStringLiteral("/esperado"),
        Texto(arquivo, it->second.primeiraEUltimaPagina).toUtf8(), false);
    EXPECT_TRUE(diferenca.isEmpty()) << diferenca.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Casos, DanfeOuroTeste, ::testing::ValuesIn(testsupport::goldenCaseParams(PastaOuro())),
                         [](const ::testing::TestParamInfo<std::string> &i) { return i.param; });

TEST(DanfeOuro, TodoCasoDaTabelaTemPasta)
{
    const std::vector<std::string> pastas = testsupport::goldenCaseParams(PastaOuro());
    for (const auto &[nome, caso] : Casos()) {
        bool usado = false;
        for (const std::string &p : pastas)
            usado = usado || NomeDaEntrada(p) == nome;
        EXPECT_TRUE(usado) << "no golden folder uses the case " << nome;
    }
}

} // namespace
