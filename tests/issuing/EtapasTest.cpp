// Steps 1 and 2 without their windows: the header read from the order, the copy into the step
// records, the item grid prepared for the regime, the item checks and the product list.

#include "AmbienteEmissao.h"
#include "issuing/uMotorNFe.h"

#include "app/uTipos.h"
#include "issuing/uEspelhoNotaDados.h"
#include "issuing/uListaProdutosDados.h"
#include "issuing/uTiposEmissao.h"
#include "platform/Excecao.h"
#include "platform/Relogio.h"

#include <QSqlField>

namespace
{

// The screen's CFOP list is checked for its size, its first and last codes, the two default
// positions used for sales inside and outside the emitter's state, and for having no repeated
// code.
TEST(ListaCFOP, HasTheScreensCodesWithTheDefaultsInPlace)
{
    const QStringList &l = ListaCFOP();
    EXPECT_EQ(l.size(), 264);
    EXPECT_EQ(l.at(kIndiceCFOPDentroEstado), QStringLiteral("5102"));
    EXPECT_EQ(l.at(kIndiceCFOPForaEstado), QStringLiteral("6102"));
    EXPECT_EQ(l.first(), QStringLiteral("5101"));
    EXPECT_EQ(l.last(), QStringLiteral("7949"));
    // removeDuplicates cannot run on the const reference, so it runs on a copy; it returns how
    // many entries it removed, so 0 means every code in the list appears once.
    QStringList copia = l;
    EXPECT_EQ(copia.removeDuplicates(), 0);
}

class Etapa1 : public AmbienteEmissao
{
protected:
    // Each step 1 test starts from the demo data in the normal tax regime.
    void SetUp() override { Prepara(demo::Regime::Normal); }
};

TEST_F(Etapa1, FillsTheScreenFromACompanyOrder)
{
    TCamposEspelhoNota c;
    // Order 2 of the demo data belongs to a company; ExibeEtapa1 fills the screen fields into c
    // and returns false when the order cannot be read (see the missing-order test).
    ASSERT_TRUE(ExibeEtapa1(2, c));
    EXPECT_EQ(c.RazaoSocial, QStringLiteral("Comercial Paulista de Papéis Ltda"));
    EXPECT_EQ(c.CEP, QStringLiteral("13015001"));
    EXPECT_EQ(c.UF, QStringLiteral("SP"));
    EXPECT_EQ(c.IE.size(), 12);
    // The freight is shown as text with a comma decimal and is also kept as a Currency value in
    // the step 1 record.
    EXPECT_EQ(c.ValorFrete, QStringLiteral("15,00"));
    EXPECT_EQ(EmissaoAtual.DadosEtapa1.FretePedido, Currency::fromInt(15));
    EXPECT_EQ(c.NaturezaOP, QStringLiteral("Venda a prazo"));
    EXPECT_EQ(EmissaoAtual.IdentificacaoNFE.TipoPagamento, 1);
    EXPECT_EQ(c.CFOP(), QStringLiteral("5102"));
    EXPECT_EQ(c.TipoMovimento, QStringLiteral("Venda p/ dentro do estado"));
    EXPECT_EQ(c.NumeroNF, QStringLiteral("1"));
    EXPECT_EQ(EmissaoAtual.DadosEtapa1.LkReceb, 3);
    EXPECT_EQ(EmissaoAtual.DadosDestinatario.LkCli, 2);
    EXPECT_EQ(EmissaoAtual.IdentificacaoNFE.DFeTipo, DFeNenhum);
    EXPECT_TRUE(Log().contains(QStringLiteral("frmEspelhoNota - Concluído o preenchimento da tela.")));
}

TEST_F(Etapa1, APersonWithoutRegistrationIsIsentoAndAnotherStateGets6102)
{
    TCamposEspelhoNota c;
    // Order 1 belongs to a customer with no state registration, so the IE box gets the literal
    // "ISENTO" and the payment type differs from order 2's.
    ASSERT_TRUE(ExibeEtapa1(1, c));
    EXPECT_EQ(c.IE, QStringLiteral("ISENTO"));
    EXPECT_EQ(EmissaoAtual.IdentificacaoNFE.TipoPagamento, 0);
    // The same c is filled again from order 3, whose customer is in another state.
    ASSERT_TRUE(ExibeEtapa1(3, c));
    EXPECT_EQ(c.CFOP(), QStringLiteral("6102"));
    EXPECT_EQ(c.TipoMovimento, QStringLiteral("Venda p/ fora do estado"));
    c.UF = QStringLiteral("sp"); // changing the UF box runs the choice again
    // The test expects the lower-case "sp" to count as the emitter's state, so the CFOP goes back
    // to the in-state default.
    AtualizaTipoMovimento(c);
    EXPECT_EQ(c.CFOP(), QStringLiteral("5102"));
}

TEST_F(Etapa1, AMissingOrderIsShownAndClosesTheScreen)
{
    TCamposEspelhoNota c;
    // No order 999 exists in the demo data: the read fails, exactly one message is shown and the
    // function returns false.
    EXPECT_FALSE(ExibeEtapa1(999, c));
    ASSERT_EQ(respostas.textos().size(), 1);
    EXPECT_EQ(
        respostas.textos().first(),
        QStringLiteral("Ocorreu um erro na leitura dos dados: ERRO: Registro 999 não localizado no banco de dados"));
}

TEST_F(Etapa1, TodaysEmissionTakesTheMomentTheScreenWasShown)
{
    // The moment carries 456 milliseconds and the emitter's time zone, so the assertions below
    // also show that milliseconds are dropped.
    const QDateTime aberta(QDate::currentDate(), QTime(10, 15, 30, 456), FusoDoEmitente());
    QDateTime agora = aberta;
    // The lambda captures agora by reference, so the change made at the "Continuar" line is seen
    // by the next clock read.
    DefineRelogio([&] { return agora; });
    TCamposEspelhoNota c;
    ASSERT_TRUE(ExibeEtapa1(2, c));
    // The exit time shown is one minute after the screen was shown: 10:15:30 plus 60 seconds gives
    // 10:16:30.
    EXPECT_EQ(c.HoraSaida, QStringLiteral("10:16:30"));
    agora = aberta.addSecs(600); // "&Continuar" ten minutes later
    c.Frete = freteEmitente;
    c.MemoOBS = {QStringLiteral("linha 1"), QStringLiteral("linha 2")};
    c.PesoBruto = QStringLiteral("12,5");
    c.QuantVolumes = 2;
    PreencheNfe(c);
    // The real clock is put back once PreencheNfe has read it, before the checks run.
    DefineRelogio({});
    // The issue time is the moment the screen was shown, 10:15:30 with the milliseconds dropped,
    // and not the 10:25:30 of the "Continuar" click.
    EXPECT_EQ(EmissaoAtual.IdentificacaoNFE.DataHoraEmissao,
              QDateTime(aberta.date(), QTime(10, 15, 30), FusoDoEmitente()));
    EXPECT_EQ(EmissaoAtual.IdentificacaoNFE.DataHoraSaida,
              QDateTime(aberta.date(), QTime(10, 16, 30), FusoDoEmitente()));
    // The observation lines are joined with ';'.
    EXPECT_EQ(EmissaoAtual.IdentificacaoNFE.DadosAdicionais, QStringLiteral("linha 1;linha 2"));
    EXPECT_EQ(EmissaoAtual.IdentificacaoNFE.CodigoUF, 35);
    EXPECT_EQ(EmissaoAtual.IdentificacaoNFE.CodMunicipio, 3550308);
    EXPECT_EQ(EmissaoAtual.IdentificacaoNFE.VersaoSoftEmitente, QStringLiteral("4.0.0"));
    EXPECT_EQ(EmissaoAtual.DadosDestinatario.CodMunicipio, 3509502); // Campinas
    EXPECT_EQ(EmissaoAtual.DadosDestinatario.CEP, 13015001);
    EXPECT_EQ(EmissaoAtual.DadosTransporte.modFrete, QStringLiteral("0"));
    // The gross weight typed with a comma decimal, "12,5", is read as 12.5; the untouched net
    // weight gives 0.
    EXPECT_DOUBLE_EQ(EmissaoAtual.DadosTransporte.pesoBruto, 12.5);
    EXPECT_DOUBLE_EQ(EmissaoAtual.DadosTransporte.pesoLiquido, 0);
    EXPECT_DOUBLE_EQ(EmissaoAtual.DadosEtapa1.FreteInformado, 15);
    EXPECT_TRUE(Log().contains(QStringLiteral("PreencheNfe: Ambiente Homologação")));
}

TEST_F(Etapa1, AnEarlierEmissionDateStartsAtMidnightAndABadNumberIsRaised)
{
    TCamposEspelhoNota c;
    ASSERT_TRUE(ExibeEtapa1(2, c));
    // An issue date three days in the past, typed in the screen's dd/MM/yyyy format.
    c.DataEmissao = QDate::currentDate().addDays(-3).toString(QStringLiteral("dd/MM/yyyy"));
    PreencheNfe(c);
    EXPECT_EQ(EmissaoAtual.IdentificacaoNFE.DataHoraEmissao,
              QDateTime(QDate::currentDate().addDays(-3), QTime(0, 0), FusoDoEmitente()));
    // A number field that is not all digits makes PreencheNfe throw Excecao; FAIL is reached only
    // when nothing is thrown.
    c.NumeroNF = QStringLiteral("12a");
    try {
        PreencheNfe(c);
        FAIL() << "no exception";
    } catch (const Excecao &e) {
        EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Erro: ")));
    }
    EXPECT_TRUE(Log().contains(QStringLiteral("Ocorreu um erro na função TfrmEspelhoNota.PreencheNfe: ")));
}

class Etapa2 : public AmbienteEmissao
{
};

TEST_F(Etapa2, SimplesNacionalClearsANormalRegimeCSTAndRefusesToIssueUntilChosen)
{
    Prepara(demo::Regime::SimplesNacional);
    // Product 2 is given CST 000 to see what the Simples Nacional preparation does with it.
    ExecutaSQL(QStringLiteral("UPDATE TabEst1 SET CST='000' WHERE Controle=2"));
    TItensEtapa2 itens = ItensParaEtapa2(1, QStringLiteral("5.102"), false, true);
    ASSERT_EQ(itens.size(), 2);
    // The first item keeps a Simples Nacional CST, while the second item's 000 is cleared; the
    // dotted CFOP passed in reaches the item as "5102".
    EXPECT_EQ(itens[0].value(QStringLiteral("CST")).toString(), QStringLiteral("102"));
    EXPECT_TRUE(itens[1].value(QStringLiteral("CST")).toString().isEmpty());
    EXPECT_EQ(itens[1].value(QStringLiteral("CFOPProd")).toString(), QStringLiteral("5102"));

    // Starts at -1 so the check below shows that VerificaItensEtapa2 wrote the index of the
    // failing item: 1 is the second item, whose CST is blank.
    int falha = -1;
    EXPECT_FALSE(VerificaItensEtapa2(itens, true, &falha));
    EXPECT_EQ(falha, 1);
    EXPECT_TRUE(Log().contains(QStringLiteral("ERRO: Campo CST está em branco (TfrmProdutosNota.btEmitirNFeClick)")));
    EXPECT_EQ(respostas.textos().last(),
              QStringLiteral("Você deve informar todos os dados dos produtos corretamente."));

    // Once RepeteValor has given the items CST 500, the same check passes; here no failing index
    // is asked for.
    RepeteValor(itens, QStringLiteral("CST"), QStringLiteral("500"));
    EXPECT_TRUE(VerificaItensEtapa2(itens, true));
}

TEST_F(Etapa2, ChecksICMSByRegimeNCMDigitsAndCleansTheCFOP)
{
    Prepara(demo::Regime::Normal);
    TItensEtapa2 itens = ItensParaEtapa2(1, QStringLiteral("5102"), false, false);
    // An NCM written with dots is accepted, since it still has 8 digits; the dotted CFOP of the
    // second item is cleaned in place because the items are passed by reference.
    itens[0].setValue(QStringLiteral("NCM"), QStringLiteral("9608.10.00"));
    itens[1].setValue(QStringLiteral("CFOPProd"), QStringLiteral("5.102"));
    EXPECT_TRUE(VerificaItensEtapa2(itens, false));
    EXPECT_EQ(itens[1].value(QStringLiteral("CFOPProd")).toString(), QStringLiteral("5102"));

    // A null ICMS rate on the first item.
    itens[0].setValue(QStringLiteral("ICMS"), QVariant());
    EXPECT_FALSE(VerificaItensEtapa2(itens, false)); // normal regimes need the rate
    EXPECT_TRUE(VerificaItensEtapa2(itens, true));   // Simples Nacional does not

    itens[0].setValue(QStringLiteral("NCM"), QStringLiteral("960810"));
    // Earlier messages are cleared so that first() is the message of this check.
    respostas.limpa();
    EXPECT_FALSE(VerificaItensEtapa2(itens, true));
    EXPECT_EQ(respostas.textos().first(),
              QStringLiteral("O código NCM \"960810\" está incorreto, pois não tem 8 dígitos."));

    itens[0].setValue(QStringLiteral("NCM"), QStringLiteral("96081000"));
    // The NCM is valid again, so only the CFOP, which the test expects to be refused, makes the
    // check fail.
    itens[0].setValue(QStringLiteral("CFOPProd"), QStringLiteral("1102"));
    respostas.limpa();
    EXPECT_FALSE(VerificaItensEtapa2(itens, true));
    EXPECT_TRUE(respostas.textos().first().contains(QStringLiteral("não pode ser utilizado")));
}

// Builds a product record with the eight text fields the product list reads; maker, unit, NCM and
// weights are the same for every product.
QSqlRecord produto(const QString &codigo, const QString &ean, const QString &descricao)
{
    QSqlRecord r;
    for (const char *c : {"Codigo", "cEan", "Produto", "Fabricante", "Unidade", "NCM", "PesoBruto", "PesoLiq"})
        r.append(QSqlField(QLatin1String(c), QMetaType(QMetaType::QString)));
    r.setValue(QStringLiteral("Codigo"), codigo);
    r.setValue(QStringLiteral("cEan"), ean);
    r.setValue(QStringLiteral("Produto"), descricao);
    r.setValue(QStringLiteral("Fabricante"), QStringLiteral("ACME"));
    r.setValue(QStringLiteral("Unidade"), QStringLiteral("UN"));
    r.setValue(QStringLiteral("NCM"), QStringLiteral("96081000"));
    // Stored as "0.2500" and expected in the list as "0.25", so trailing zeros of the weight are
    // dropped.
    r.setValue(QStringLiteral("PesoBruto"), QStringLiteral("0.2500"));
    r.setValue(QStringLiteral("PesoLiq"), QStringLiteral("0"));
    return r;
}

TEST(ListaProdutos, TakesProductsWhoseCodeIsAValidGTINAndPadsEveryColumn)
{
    // The product code is what must be a GTIN; the EAN column does not decide.
    const QString gtin = QStringLiteral("7891234567895");
    const QString semEan;
    TItensEtapa2 itens = {
        produto(gtin, semEan, QStringLiteral("CANETA AZUL")),
        produto(QStringLiteral("1001"), gtin, QStringLiteral("CANETA VERMELHA")),            // EAN valid, code is not
        produto(QStringLiteral("2000000000015"), gtin, QStringLiteral("PRODUTO DA LOJA")),   // in-store code
        produto(QStringLiteral("7891234567901"), semEan, QStringLiteral("teste de caneta")), // a test product
        produto(QStringLiteral("7891234567918"), semEan, QStringLiteral("LAPIS")),           // description too short
        produto(QStringLiteral("7891234567890"), semEan, QStringLiteral("CADERNO GRANDE")),  // wrong check digit
    };
    // Of the six products only the first ends up in the list, as one fixed-width line: 20 + 120 +
    // 60 + 6 + 10 + 10 + 10 gives 236 characters.
    const QString lista = MontaListaProdutos(itens);
    const QString esperado = gtin.leftJustified(20) + QStringLiteral("CANETA AZUL").leftJustified(120) +
                             QStringLiteral("ACME").leftJustified(60) + QStringLiteral("UN").leftJustified(6) +
                             QStringLiteral("96081000").leftJustified(10) + QStringLiteral("0.25").leftJustified(10) +
                             QStringLiteral("0").leftJustified(10);
    EXPECT_EQ(lista, esperado);
}

} // namespace
