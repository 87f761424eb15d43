// Item values of PreencheProdutos on hand-made grids: discounts, surcharges, unit prices, freight and
// other-expense shares with their rounding remainders, the ICMS base; the item limit of one note; the
// numeric code; the payment types.

#include "AmbienteEmissao.h"

#include "app/uTipos.h"
#include "engine/core/TMotorDFe.h"
#include "engine/core/TNotasFiscais.h"
#include "issuing/uConstroiNFe.h"
#include "issuing/uEspelhoNotaDados.h"
#include "issuing/uPergunta.h"
#include "issuing/uTiposEmissao.h"
#include "platform/Funcoes.h"
#include "platform/RunLog.h"

#include <QSqlField>
#include <QTemporaryDir>

#include <ostream>

namespace
{

// One grid row's inputs as the grid holds them, mostly as text. BaseCalculo defaults to "100" with
// rate 18. In base_de_calculo_percentual, base 61.11 on a value of 100 gives vBC 61.11 and ICMS
// 61.11 × 0.18 = 10.9998, which rounds to 11.00. Both "100" and "0" give the full base of 100.
struct Entrada {
    double quantidade;
    const char *total;    // gross
    const char *totVenda; // net
    const char *cst = "000";
    const char *icms = "18";
    const char *baseCalculo = "100";
};

// Builds a QSqlRecord shaped like one item row. Every field is declared as a QString type even
// when it holds an int, a double or a null. Codigo is 1000+n, and NCM, unit and CFOP are fixed.
// Origem is null, so the origin comes from the CST column unless a test sets it.
QSqlRecord linha(const Entrada &e, int n)
{
    QSqlRecord r;
    const auto campo = [&](const char *nome, const QVariant &v) {
        r.append(QSqlField(QLatin1String(nome), QMetaType(QMetaType::QString)));
        r.setValue(QLatin1String(nome), v);
    };
    campo("Codigo", QString::number(1000 + n));
    campo("cEan", QString());
    campo("cEantrib", QString());
    campo("Produto", QStringLiteral("PRODUTO %1").arg(n));
    campo("NCM", QStringLiteral("96081000"));
    campo("ICMS", QString::fromLatin1(e.icms));
    campo("Unidade", QStringLiteral("UN"));
    campo("CST", QString::fromLatin1(e.cst));
    campo("CEST", QString());
    campo("Origem", QVariant());
    campo("BaseCalculo", QString::fromLatin1(e.baseCalculo));
    campo("LkEst3b", n);
    campo("LkProduto", n);
    campo("CFOPProd", QStringLiteral("5102"));
    campo("TotVenda", QString::fromLatin1(e.totVenda));
    campo("Quantidade", e.quantidade);
    campo("Total", QString::fromLatin1(e.total));
    return r;
}

// Parses a decimal literal into Currency. A bad literal fails the test but still returns the
// default Currency.
Currency M(const char *t)
{
    Currency c;
    EXPECT_TRUE(Currency::tryParse(QString::fromLatin1(t), &c)) << t;
    return c;
}

// Process-wide records reset, normal regime, 2 decimals, no IBPT table, boxes recorded.
class ComRegistrosLimpos : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    RespondedorRoteirizado respostas;
    RespondedorInstalado instalado{&respostas};

    // Resets the global records first, then points RAVENDO_PROGDATA and the run log at the
    // temporary directory, so every test reads only its own log. Emitter and configuration values
    // are set last, on top of the reset.
    void SetUp() override
    {
        ReiniciaEstadoGlobal();
        ReiniciaEmissao();
        LimpaDados(QStringLiteral("4.0.0"));
        LimpaDadosEtapa2();
        qputenv("RAVENDO_PROGDATA", dir.path().toUtf8());
        // Closes any log left open by an earlier test before reopening it in this test's
        // directory.
        runlog::Fecha();
        runlog::Abre(dir.path() + QStringLiteral("/Ravendo.log"));
        DadosEmitente.CRT = crtRegimeNormal;
        DadosEmitente.UF = QStringLiteral("SP");
        Configuracoes.nCasasDecimais = 2;
        Configuracoes.VersaoNFe = ve400;
        DefineCasasDecimais(2);
        // Recipient freight is the default; cases override it with their own modFrete.
        EmissaoAtual.DadosTransporte.modFrete = QStringLiteral("1");
    }
    void TearDown() override
    {
        runlog::Fecha();
        ReiniciaEstadoGlobal();
        ReiniciaEmissao();
        LimpaDadosEtapa2();
    }
};

// Expected values of one item as decimal text. vUnCom is checked as a double against both the
// commercial and the taxable unit price.
struct Esperado {
    const char *vProd, *vDesc, *vFrete, *vOutro, *vBC, *vICMS;
    double vUnCom;
};

// One named case: the grid rows, the note-level freight, freight mode and other expenses, and the
// expected values of each item in order.
struct CasoItens {
    std::string nome;
    std::vector<Entrada> itens;
    double frete;
    const char *modFrete; // "0" emitter, "1" recipient
    const char *outras;
    std::vector<Esperado> esperado;
};
// Makes gtest print only the case name instead of the struct's bytes.
void PrintTo(const CasoItens &c, std::ostream *os)
{
    *os << c.nome;
}

class ValoresDosItens : public ComRegistrosLimpos, public ::testing::WithParamInterface<CasoItens>
{
};

// Fills the grid, applies the note-level freight and expenses, then checks every item.
// TotalLiquido must equal the sum of ValorProduto + ValorOutros, and also TotalProdutos −
// TotalDesconto + OutrasDespesas. The freight added on both sides cancels.
TEST_P(ValoresDosItens, FollowTheRulesOfTheItemTable)
{
    const CasoItens &c = GetParam();
    TItensEtapa2 grade;
    for (size_t i = 0; i < c.itens.size(); ++i)
        grade << linha(c.itens[i], int(i) + 1);
    EmissaoAtual.DadosEtapa1.FreteInformado = c.frete;
    EmissaoAtual.DadosTransporte.modFrete = QString::fromLatin1(c.modFrete);
    EmissaoAtual.OutrasDespesas = M(c.outras);

    ASSERT_TRUE(PreencheProdutos(grade));
    ASSERT_EQ(EmissaoAtual.TabelaProdutos.Count(), int(c.esperado.size()));
    Currency liquido;
    for (int n = 1; n <= EmissaoAtual.TabelaProdutos.Count(); ++n) {
        SCOPED_TRACE(n);
        const TDadosProduto &p = EmissaoAtual.TabelaProdutos.Item(n);
        const Esperado &e = c.esperado.at(size_t(n - 1));
        EXPECT_EQ(p.nItem, n);
        // Gross totals round half down at two places: 0.125 gives 0.12 and 0.1251 gives 0.13. A
        // net of 10 over a gross of 9 gives vProd 10 with no discount.
        EXPECT_EQ(p.ValorProdutoOrig, M(e.vProd));
        EXPECT_EQ(p.ValorDesconto, M(e.vDesc));
        EXPECT_EQ(p.ValorFrete, M(e.vFrete));
        EXPECT_EQ(p.ValorOutros, M(e.vOutro));
        EXPECT_EQ(p.ValorBCICMS, M(e.vBC));
        EXPECT_EQ(p.ValorICMS, M(e.vICMS));
        // The unit price is the gross total over the quantity, unrounded: 12/2 = 6 and 10/3 stays
        // 3.333….
        EXPECT_DOUBLE_EQ(p.ValorUnidadeComercializada, e.vUnCom);
        EXPECT_DOUBLE_EQ(p.ValorUnitarioTributavel, e.vUnCom);
        liquido += p.ValorProduto + p.ValorOutros;
    }
    EXPECT_EQ(EmissaoAtual.TotaisNota.TotalLiquido, liquido);
    EXPECT_EQ(EmissaoAtual.TotaisNota.TotalLiquido + Currency::fromDouble(c.frete),
              EmissaoAtual.TotaisNota.TotalProdutos - EmissaoAtual.TotaisNota.TotalDesconto +
                  EmissaoAtual.OutrasDespesas + Currency::fromDouble(c.frete));
}

const CasoItens kCasos[] = {
    {"frete_10_em_3_itens_o_ultimo_leva_o_centavo",
     {{1, "10", "10"}, {1, "10", "10"}, {1, "10", "10"}},
     10,
     "1",
     "0",
     {{"10", "0", "3.33", "0", "10", "1.80", 10},
      {"10", "0", "3.33", "0", "10", "1.80", 10},
      {"10", "0", "3.34", "0", "10", "1.80", 10}}},
    {"frete_do_emitente_entra_na_base_sem_o_resto",
     {{1, "10", "10"}, {1, "10", "10"}, {1, "10", "10"}},
     10,
     "0",
     "0",
     {{"10", "0", "3.33", "0", "13.33", "2.40", 10},
      {"10", "0", "3.33", "0", "13.33", "2.40", 10},
      {"10", "0", "3.34", "0", "13.33", "2.40", 10}}},
    {"outras_despesas_10_em_3_itens",
     {{1, "10", "10"}, {1, "10", "10"}, {1, "10", "10"}},
     0,
     "1",
     "10",
     {{"10", "0", "0", "3.33", "10", "1.80", 10},
      {"10", "0", "0", "3.33", "10", "1.80", 10},
      {"10", "0", "0", "3.34", "10", "1.80", 10}}},
    {"quantidade_3_preco_unitario_sem_arredondar",
     {{3, "10", "10"}, {1, "10", "10"}},
     0,
     "1",
     "0",
     {{"10", "0", "0", "0", "10", "1.80", 10.0 / 3}, {"10", "0", "0", "0", "10", "1.80", 10}}},
    {"desconto_e_acrescimo",
     {{2, "12", "10"}, {1, "9", "10"}, {1, "0", "7.5"}},
     0,
     "1",
     "0",
     {{"12", "2", "0", "0", "10", "1.80", 6},
      {"10", "0", "0", "0", "10", "1.80", 10},
      {"7.5", "0", "0", "0", "7.5", "1.35", 7.5}}},
    {"base_de_calculo_percentual",
     {{1, "100", "100", "000", "18", "61.11"},
      {1, "100", "100", "000", "18", "100"},
      {1, "100", "100", "000", "18", "0"}},
     0,
     "1",
     "0",
     {{"100", "0", "0", "0", "61.11", "11.00", 100},
      {"100", "0", "0", "0", "100", "18", 100},
      {"100", "0", "0", "0", "100", "18", 100}}},
    {"cst_40_41_60_e_aliquota_zero_sem_icms",
     {{1, "10", "10", "040"}, {1, "10", "10", "041"}, {1, "10", "10", "060"}, {1, "10", "10", "000", "0"}},
     0,
     "1",
     "0",
     {{"10", "0", "0", "0", "0", "0", 10},
      {"10", "0", "0", "0", "0", "0", 10},
      {"10", "0", "0", "0", "0", "0", 10},
      {"10", "0", "0", "0", "0", "0", 10}}},
    {"meio_centavo_arredonda_para_baixo",
     {{1, "0.125", "0.125"}, {1, "0.1251", "0.1251"}},
     0,
     "1",
     "0",
     {{"0.12", "0", "0", "0", "0.12", "0.02", 0.12}, {"0.13", "0", "0", "0", "0.13", "0.02", 0.13}}},
};

// Case names become test names, so each must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Casos, ValoresDosItens, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<CasoItens> &i) { return i.param.nome; });

// CST "020" gives cst20 with national origin. "260" gives cst60 with origin from its first
// character. "7" and "" are unknown and give cst00. Row index 4 ("051") has Origem set to "3",
// which overrides the CST's first character. Empty EAN fields become "SEM GTIN".
TEST_F(ComRegistrosLimpos, TheCSTColumnGivesTheCodeAndTheOriginColumnWins)
{
    TItensEtapa2 grade;
    const char *csts[] = {"020", "260", "7", "", "051"};
    for (int i = 0; i < 5; ++i) {
        Entrada e{1, "10", "10", csts[i]};
        grade << linha(e, i + 1);
    }
    grade[4].setValue(QStringLiteral("Origem"), QStringLiteral("3"));
    ASSERT_TRUE(PreencheProdutos(grade));
    EXPECT_EQ(EmissaoAtual.TabelaProdutos.Item(1).CST, cst20);
    EXPECT_EQ(EmissaoAtual.TabelaProdutos.Item(1).OrigemProduto, oeNacional);
    EXPECT_EQ(EmissaoAtual.TabelaProdutos.Item(2).CST, cst60);
    EXPECT_EQ(EmissaoAtual.TabelaProdutos.Item(2).OrigemProduto, oeEstrangeiraAdquiridaBrasil); // first character "2"
    EXPECT_EQ(EmissaoAtual.TabelaProdutos.Item(3).CST, cst00);                                  // unknown codes are 00
    EXPECT_EQ(EmissaoAtual.TabelaProdutos.Item(4).CST, cst00);
    EXPECT_EQ(EmissaoAtual.TabelaProdutos.Item(5).CST, cst51);
    EXPECT_EQ(EmissaoAtual.TabelaProdutos.Item(5).OrigemProduto, oeNacionalConteudoImportacaoSuperior40);
    EXPECT_EQ(EmissaoAtual.TabelaProdutos.Item(1).EAN, QStringLiteral("SEM GTIN"));
    EXPECT_EQ(EmissaoAtual.TabelaProdutos.Item(1).EANTributavel, QStringLiteral("SEM GTIN"));
    // Without the IBPT table the note goes without the approximate tax, and the user is told once.
    ASSERT_EQ(respostas.registros().size(), 1);
    EXPECT_TRUE(respostas.textos().first().contains(QStringLiteral("SEM O VALOR APROXIMADO DOS TRIBUTOS")));
}

// 990 rows fill the table. With 991 the whole call fails and leaves the table and totals empty.
// limpa() drops earlier messages so exactly one message is checked: the excess message for 991.
// The table also refuses a 991st Adiciona and numbers items 1 to 990.
TEST_F(ComRegistrosLimpos, AnOrderOfMoreThan990ItemsIsRefusedBeforeTheTableFills)
{
    TItensEtapa2 grade;
    for (int i = 0; i < 990; ++i)
        grade << linha({1, "1", "1"}, i + 1);
    ASSERT_TRUE(PreencheProdutos(grade));
    EXPECT_EQ(EmissaoAtual.TabelaProdutos.Count(), 990);
    EXPECT_EQ(EmissaoAtual.TotaisNota.TotalProdutos, Currency::fromInt(990));

    grade << linha({1, "1", "1"}, 991);
    respostas.limpa();
    EXPECT_FALSE(PreencheProdutos(grade));
    EXPECT_EQ(EmissaoAtual.TabelaProdutos.Count(), 0);
    EXPECT_TRUE(EmissaoAtual.TotaisNota.TotalProdutos.isZero());
    ASSERT_EQ(respostas.registros().size(), 1);
    EXPECT_EQ(respostas.registros().first().tipo, 1);
    EXPECT_EQ(respostas.textos().first(), TTabelaProdutos::MensagemExcesso(991));
    EXPECT_TRUE(respostas.textos().first().contains(QStringLiteral("991 itens")));

    // The table itself never takes a 991st item.
    TTabelaProdutos t;
    for (int i = 0; i < 990; ++i)
        ASSERT_TRUE(t.Adiciona(TDadosProduto()));
    EXPECT_FALSE(t.Adiciona(TDadosProduto()));
    EXPECT_EQ(t.Count(), 990);
    EXPECT_EQ(t.Item(990).nItem, 990);
}

struct CasoPagamento {
    const char *nome;
    const char *texto;
    const char *uf;
    TFormaPagamento esperado;
};
void PrintTo(const CasoPagamento &c, std::ostream *os)
{
    *os << c.nome;
}
class TipoDePagamento : public ::testing::TestWithParam<CasoPagamento>
{
};

// The cases expect spaces, case and accents to be ignored. "A prazo" depends on the state: boleto
// in SP, duplicata in CE. "Cobrança bancária" in MT is a duplicata, and an unknown name such as
// Pix is fpOutro.
TEST_P(TipoDePagamento, ComesFromThePaymentMethodName)
{
    const CasoPagamento &c = GetParam();
    EXPECT_EQ(FormaPagamentoDoTexto(QString::fromUtf8(c.texto), QString::fromLatin1(c.uf)), c.esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Nomes, TipoDePagamento,
    ::testing::Values(CasoPagamento{"dinheiro", " dinheiro ", "SP", fpDinheiro},
                      CasoPagamento{"a_prazo_em_SP_boleto", "A PRAZO", "SP", fpBoletoBancario},
                      CasoPagamento{"a_prazo_no_CE_duplicata", "A prazo", "CE", fpDuplicataMercantil},
                      CasoPagamento{"cobranca_no_MT_duplicata", "Cobrança bancária", "MT", fpDuplicataMercantil},
                      CasoPagamento{"cheque", "Cheque", "SP", fpCheque},
                      CasoPagamento{"cartao_de_credito", "Cartão de crédito", "SP", fpCartaoCredito},
                      CasoPagamento{"cartao", "CARTAO", "SP", fpCartaoCredito},
                      CasoPagamento{"cartao_de_debito", "Cartão de débito", "SP", fpCartaoDebito},
                      CasoPagamento{"vale", "Vale", "SP", fpCreditoLoja},
                      CasoPagamento{"vale_refeicao", "VALE REFEIÇÃO", "SP", fpValeRefeicao},
                      CasoPagamento{"vale_combustivel", "vale combustivel", "SP", fpValeCombustivel},
                      CasoPagamento{"outro", "Pix", "SP", fpOutro}),
    [](const ::testing::TestParamInfo<CasoPagamento> &i) { return std::string(i.param.nome); });

// Fuel and non-fuel codes are listed side by side, including neighbours of listed codes. A dotted
// code is accepted, while an empty code and a three-digit code are refused.
TEST(CFOPCombustivel, CoversTheFuelRangesOnly)
{
    for (const char *c :
         {"5656", "5651", "5667", "6651", "6667", "7651", "7654", "7667", "1653", "2658", "3651", "5.656"})
        EXPECT_TRUE(EhCFOPCombustivel(QString::fromLatin1(c))) << c;
    for (const char *c : {"5102", "5650", "5668", "7652", "3658", "1665", "", "565"})
        EXPECT_FALSE(EhCFOPCombustivel(QString::fromLatin1(c))) << c;
}

// The numeric code of the access key: the order key, unless it is the note number or a code SEFAZ
// refuses.
class CodigoNumerico : public AmbienteEmissao
{
};

// Each ConstroiNFe must follow ExibeEtapa1, PreencheNfe and PreencheProdutos. Order keys 12345678,
// 0 and 99999999 must each be replaced by a value in 0..99999998, logged three times in all. A key
// equal to the note number is replaced as well, and 4711 is kept.
TEST_F(CodigoNumerico, ReplacesForbiddenCodesAndTheNoteNumber)
{
    Prepara(demo::Regime::Normal);
    TCamposEspelhoNota campos;
    ASSERT_TRUE(ExibeEtapa1(1, campos));
    campos.Frete = freteSemFrete;
    PreencheNfe(campos);
    ASSERT_TRUE(PreencheProdutos(ItensParaEtapa2(1, EmissaoAtual.DadosEtapa1.CFOP, false, false)));

    TMotorDFe motor;
    TNotasFiscais notas(&motor);
    for (int pedido : {12345678, 0, 99999999}) {
        EmissaoAtual.DadosEtapa1.ControleEst3a = pedido;
        NotaFiscal *n = ConstroiNFe(notas);
        EXPECT_NE(n->NFe.Ide.cNF, pedido);
        EXPECT_GE(n->NFe.Ide.cNF, 0);
        EXPECT_LE(n->NFe.Ide.cNF, 99999998);
        // The emission record takes the cNF actually written into the note.
        EXPECT_EQ(EmissaoAtual.IdentificacaoNFE.cNF, n->NFe.Ide.cNF);
    }
    EXPECT_EQ(Log().count(QStringLiteral("ERRO: cNF está com valor não permitido, alterando para ")), 3);

    EmissaoAtual.DadosEtapa1.ControleEst3a = EmissaoAtual.IdentificacaoNFE.NumeroNF;
    EXPECT_NE(ConstroiNFe(notas)->NFe.Ide.cNF, EmissaoAtual.IdentificacaoNFE.NumeroNF);
    EXPECT_TRUE(Log().contains(QStringLiteral("ERRO: cNF está igual ao número da nota, alterando para ")));

    EmissaoAtual.DadosEtapa1.ControleEst3a = 4711;
    EXPECT_EQ(ConstroiNFe(notas)->NFe.Ide.cNF, 4711);
}

// With the contingency box ticked, the note gets tpEmis SVCAN with its justification and dhCont
// equal to dSaiEnt. The engine's own configuration switches to SVCAN too, and "no freight" maps to
// mfSemFrete.
TEST_F(CodigoNumerico, ContingencySwitchesTheNoteAndTheEngineToSvcAn)
{
    Prepara(demo::Regime::Normal);
    TCamposEspelhoNota campos;
    campos.Contingencia = true; // ticked by the service check before step 1
    ASSERT_TRUE(ExibeEtapa1(1, campos));
    EXPECT_TRUE(campos.Contingencia);
    campos.Frete = freteSemFrete;
    PreencheNfe(campos);
    ASSERT_TRUE(PreencheProdutos(ItensParaEtapa2(1, EmissaoAtual.DadosEtapa1.CFOP, false, false)));
    TMotorDFe motor;
    TNotasFiscais notas(&motor);
    const TNFe &nfe = ConstroiNFe(notas)->NFe;
    EXPECT_EQ(nfe.Ide.tpEmis, teSVCAN);
    EXPECT_EQ(nfe.Ide.xJust, QStringLiteral("Indisponibilidade do serviço na SEFAZ de origem."));
    EXPECT_DOUBLE_EQ(nfe.Ide.dhCont, nfe.Ide.dSaiEnt);
    EXPECT_EQ(motor.Configuracoes().Geral.FormaEmissao, teSVCAN);
    EXPECT_EQ(nfe.Transp.modFrete, mfSemFrete);
}

TEST_F(CodigoNumerico, AFiscalCouponIsReferencedWithThePrinterNumberAsked)
{
    Prepara(demo::Regime::Normal);
    // Marks order 1 as fiscal coupon 4567 so step 1 references an ECF document.
    ExecutaSQL(QStringLiteral("UPDATE TabEst3a SET TipoDOC='cf', NumCF=4567 WHERE Controle=1"));
    QStringList perguntas;
    // The first answer, "1234", is refused as a four-digit number. The second, "7", is expected
    // padded to "007" in the reference. The recorded titles count how many times the question was
    // asked.
    DefinePerguntaTexto([&](const QString &titulo, const QString &, QString &valor) {
        perguntas << titulo;
        valor = perguntas.size() == 1 ? QStringLiteral("1234") : QStringLiteral("7");
        return true;
    });
    TCamposEspelhoNota campos;
    ASSERT_TRUE(ExibeEtapa1(1, campos));
    EXPECT_EQ(EmissaoAtual.IdentificacaoNFE.DFeTipo, DFeECF);
    EXPECT_EQ(EmissaoAtual.IdentificacaoNFE.DFeRef, QStringLiteral("4567"));
    campos.Frete = freteSemFrete;
    PreencheNfe(campos);
    ASSERT_TRUE(PreencheProdutos(ItensParaEtapa2(1, EmissaoAtual.DadosEtapa1.CFOP, false, false)));
    TMotorDFe motor;
    TNotasFiscais notas(&motor);
    const TNFe &nfe = ConstroiNFe(notas)->NFe;
    ASSERT_EQ(nfe.Ide.NFref.Count(), 1);
    EXPECT_EQ(nfe.Ide.NFref[0].RefECF.modelo, ECFModRef2D);
    EXPECT_EQ(nfe.Ide.NFref[0].RefECF.nECF, QStringLiteral("007"));
    EXPECT_EQ(nfe.Ide.NFref[0].RefECF.nCOO, QStringLiteral("4567"));
    // A number of 4 digits is refused and asked again.
    EXPECT_EQ(perguntas.size(), 2);
    EXPECT_TRUE(respostas.textos().contains(QStringLiteral("Número da ECF inválido!")));
}

} // namespace
