// The sale without its window on a demo host database: line entry by code, name and scale label,
// the line checks, totals and their rounding, numbers typed as an operator types them, sale by value,
// discount and budgets.

#include "ApoioVenda.h"

#include "platform/Mensagens.h"

using namespace pos;
using vendatest::AmbienteVenda;

namespace
{

const std::string kProduto = "Produto";

} // namespace

// Test fixture that adds nothing to AmbienteVenda, so each TEST_F on VendaDados gets its demo
// database, its answer queues and helpers such as inicia, textos and log from that base.
class VendaDados : public AmbienteVenda
{
};

// Each line is entered as an operator does: Enter on the quantity moves focus to the product, and
// Enter on a product that is found moves focus back to the quantity of the next line.
TEST_F(VendaDados, ProductByCodeOrByItsNameInAnyCase)
{
    TVendaDados v;
    inicia(v);
    EXPECT_EQ(v.EnterNaLinha(colQuantidade, QStringLiteral("2")), FocoVenda::Produto);
    EXPECT_EQ(v.EnterNaLinha(colProduto, QStringLiteral("1001")), FocoVenda::Quantidade);
    // Surrounding spaces are ignored and the comma is read as the decimal separator, so " 12,5 "
    // becomes 12.5.
    EXPECT_EQ(v.EnterNaLinha(colQuantidade, QStringLiteral(" 12,5 ")), FocoVenda::Produto);
    EXPECT_EQ(v.EnterNaLinha(colProduto, QStringLiteral("caderno Universitario 96 folhas")), FocoVenda::Quantidade);
    // QuantidadeEtiquetaPeso is not involved here; linhas().quantidade() counts the trailing blank
    // row, while QuantidadeLinhas counts only filled lines.
    ASSERT_EQ(v.linhas().quantidade(), 3); // two lines and the new empty one
    EXPECT_EQ(v.QuantidadeLinhas(), 2);
    const auto l0 = v.linhas().linha(0), l1 = v.linhas().linha(1);
    // Column 4 holds the product key, 1 for code 1001 and 2 for the notebook. The other columns
    // used are 0 for quantity, 1 for name, 2 for unit price and 3 for line total.
    EXPECT_EQ(ValorInteiro(l0[4]), 1);
    EXPECT_EQ(ValorTexto(l0[1]), "CANETA ESFEROGRAFICA AZUL");
    // 2 × 2.50 = 5.00.
    EXPECT_DOUBLE_EQ(ValorReal(l0[3]), 5.0);
    EXPECT_EQ(ValorInteiro(l1[4]), 2);
    EXPECT_DOUBLE_EQ(ValorReal(l1[0]), 12.5);
    EXPECT_DOUBLE_EQ(ValorReal(l1[3]), 198.75); // 12.5 × 15.90
    // The sale total is the sum of the line totals: 5.00 + 198.75 = 203.75.
    EXPECT_EQ(v.Total(), Currency::fromDouble(203.75));
    // No message may appear; on failure the stream prints every text that was shown.
    EXPECT_TRUE(inicio->respondedor().textos().isEmpty()) << textos().join(QLatin1Char('\n')).toStdString();
    // The name lookup compares the upper-cased code column with the upper-cased typed text, which
    // is why a different case still matches.
    EXPECT_TRUE(log().contains(QStringLiteral("Upper(tabest1.codigo)=\"CADERNO UNIVERSITARIO 96 FOLHAS\"")));
}

// With ChkQuantidade the quantity is filled with 1 in advance and the cursor starts on the
// product. Enter on an empty product in a sale with no lines then goes to payment and shows no
// message.
TEST_F(VendaDados, EnterOnAnEmptyProductWithQuantityPrefilledGoesToPayment)
{
    TVendaDados v;
    TConfigPV c;
    c.ChkQuantidade = true;
    inicia(v, c);
    EXPECT_DOUBLE_EQ(v.linhas().real("Quantidade"), 1.0);
    EXPECT_EQ(v.ColunaInicial(), colProduto);
    EXPECT_EQ(v.EnterNaLinha(colProduto, QString()), FocoVenda::Pagamento);
    EXPECT_TRUE(v.linhas().vazio());
    EXPECT_TRUE(textos().isEmpty());
    // Without the setting, Enter on an empty quantity of a sale with no lines asks for it.
    TVendaDados w;
    inicia(w);
    // The focus stays on the quantity and exactly one prompt is shown.
    EXPECT_EQ(w.EnterNaLinha(colQuantidade, QString()), FocoVenda::Quantidade);
    EXPECT_EQ(textos(), QStringList{QStringLiteral("Digite a quantidade.")});
}

TEST_F(VendaDados, ScaleLabels)
{
    // Each case gives the label mode, the scanned label and the quantity expected on the line.
    struct Caso {
        int modo;
        const char *etiqueta;
        double quantidade;
    } casos[] = {
        {2, "2100100012345", 12.34}, // weight, two decimals: "01234" -> 12.34
        {1, "2100100012345", 4.936}, // price: R$ 12,34 ÷ R$ 2,50
        {1, "2100100000015", 0.004}, // R$ 0,01 ÷ 2,50 = 0.004
    };
    for (const Caso &c : casos) {
        TVendaDados v;
        TConfigPV config;
        // The configuration uses four code digits and two weight decimals for every case; only the
        // mode changes.
        config.LeEtiBal = c.modo;
        config.EtiBalTamCod = 4;
        config.EtiBalDecPeso = 2;
        inicia(v, config);
        // Quantity 1 is typed first, yet the line ends up with the quantity read from the label.
        v.EnterNaLinha(colQuantidade, QStringLiteral("1"));
        EXPECT_EQ(v.EnterNaLinha(colProduto, QString::fromLatin1(c.etiqueta)), FocoVenda::Quantidade) << c.etiqueta;
        const auto l = v.linhas().linha(0);
        // Every label here resolves to product key 1, whose price is 2.50.
        EXPECT_EQ(ValorInteiro(l[4]), 1) << c.etiqueta;
        // The price mode divides, so 4.936 and 0.004 are not exact doubles; a tolerance is used
        // instead of equality.
        EXPECT_NEAR(ValorReal(l[0]), c.quantidade, 1e-9) << c.modo << " " << c.etiqueta;
    }
    // With three decimals the same digits "01234" give 1.234 instead of 12.34.
    EXPECT_EQ(QuantidadeEtiquetaPeso(QStringLiteral("01234"), 3), 1.234);
    // A non-digit among the weight digits yields an empty result rather than a partial number.
    EXPECT_FALSE(QuantidadeEtiquetaPeso(QStringLiteral("01a34"), 2));
    EXPECT_FALSE(LeEtiquetaBalanca(QStringLiteral("1100100012345"), 4)); // must start with "2"
    EXPECT_FALSE(LeEtiquetaBalanca(QStringLiteral("210010001234"), 4));  // 12 characters
}

TEST_F(VendaDados, LineTotalsRoundAnExactHalfDownAndPricesTypedTheBrazilianWay)
{
    TVendaDados v;
    // The arguments after the configuration are the level and the price-change right, as the cost
    // test's comments show.
    inicia(v, {}, 2, true); // may change prices
    v.EnterNaLinha(colQuantidade, QStringLiteral("0,05"));
    // With the price-change right, Enter on the product moves to the unit price instead of the
    // quantity.
    EXPECT_EQ(v.EnterNaLinha(colProduto, QStringLiteral("1001")), FocoVenda::ValorUnitario);
    // 0.05 × 2.50 = 0.125, an exact half, which goes down to 0.12.
    EXPECT_DOUBLE_EQ(v.linhas().real("ValorTotal"), 0.12); // 0.125 -> 0.12
    // Four decimals are accepted: 0.05 × 2.502 = 0.1251, which is above the half and goes up to
    // 0.13.
    EXPECT_EQ(v.EnterNaLinha(colValorUnitario, QStringLiteral("2,5020")), FocoVenda::Quantidade);
    EXPECT_DOUBLE_EQ(ValorReal(v.linhas().linha(0)[3]), 0.13); // 0.12510 -> 0.13
    v.EnterNaLinha(colQuantidade, QStringLiteral("1"));
    v.EnterNaLinha(colProduto, QStringLiteral("1004"));
    // A dot groups thousands and a comma marks decimals, so "1.234,56" is 1234.56.
    EXPECT_EQ(v.EnterNaLinha(colValorUnitario, QStringLiteral("1.234,56")), FocoVenda::Quantidade);
    EXPECT_DOUBLE_EQ(ValorReal(v.linhas().linha(1)[2]), 1234.56);
    // 0.13 + 1234.56 = 1234.69.
    EXPECT_EQ(v.Total(), Currency::fromDouble(1234.69));
}

TEST_F(VendaDados, CostCheckByLevel)
{
    // Level 1 with the price-change right: a price at the cost is refused and the line deleted.
    {
        TVendaDados v;
        inicia(v, {}, 1, true);
        v.EnterNaLinha(colQuantidade, QStringLiteral("1"));
        v.EnterNaLinha(colProduto, QStringLiteral("1001")); // cost 0.80, price 2.50
        // At level 1 a price equal to the cost of 0.80 is already refused, not only a price below
        // it.
        v.EnterNaLinha(colValorUnitario, QStringLiteral("0,80"));
        EXPECT_EQ(v.QuantidadeLinhas(), 0);
        EXPECT_EQ(textos(), QStringList{QStringLiteral(
                                "Este produto não pode ser vendido por um preço inferior ao preço de custo.")});
    }
    // Level 2 is asked: No deletes the line, Yes keeps it.
    for (const int resposta : {IDNO, IDYES}) {
        // The queue is cleared before each answer so that exactly one question is recorded per
        // pass.
        inicio->respondedor().limpa();
        inicio->respondedor().enfileira(resposta);
        TVendaDados v;
        inicia(v, {}, 2, true);
        v.EnterNaLinha(colQuantidade, QStringLiteral("1"));
        v.EnterNaLinha(colProduto, QStringLiteral("1001"));
        // 0.79 is below the cost of 0.80, which triggers the question.
        v.EnterNaLinha(colValorUnitario, QStringLiteral("0,79"));
        EXPECT_EQ(v.QuantidadeLinhas(), resposta == IDYES ? 1 : 0);
        ASSERT_EQ(inicio->respondedor().registros().size(), 1);
        EXPECT_EQ(inicio->respondedor().registros().first().texto,
                  QStringLiteral("ATENÇÃO! Este produto está sendo vendido por um valor menor ou igual ao preço de "
                                 "custo. Deseja continuar?"));
        // The second button, No, is the default, so a bare Enter deletes the line.
        EXPECT_EQ(inicio->respondedor().registros().first().estilo & MB_DEFMASK, MB_DEFBUTTON2);
    }
}

TEST_F(VendaDados, MaximumDiscountOfALineRestoresThePrice)
{
    TVendaDados v;
    // The fifth argument is the maximum discount, 5 percent in this test.
    inicia(v, {}, 2, true, 5);
    v.EnterNaLinha(colQuantidade, QStringLiteral("1"));
    v.EnterNaLinha(colProduto, QStringLiteral("1002"));                                          // 15.90
    // (15.90 − 15) ÷ 15.90 ≈ 5.66 %, which is above 5 %: the message appears, the price goes back
    // to 15.90 and the focus stays on the unit price.
    EXPECT_EQ(v.EnterNaLinha(colValorUnitario, QStringLiteral("15")), FocoVenda::ValorUnitario); // 5.66 %
    EXPECT_EQ(textos(), QStringList{QStringLiteral("O desconto máximo permitido foi ultrapassado.")});
    EXPECT_DOUBLE_EQ(v.linhas().real("ValorUnitario"), 15.90);
    // (15.90 − 15.11) ÷ 15.90 ≈ 4.97 %, which is within the limit, so the line is kept and the
    // focus moves on.
    EXPECT_EQ(v.EnterNaLinha(colValorUnitario, QStringLiteral("15,11")), FocoVenda::Quantidade); // 4.97 %
    EXPECT_EQ(v.QuantidadeLinhas(), 1);
}

TEST_F(VendaDados, UnknownProductAndSearchCancelledKeepTheCursorOnTheProduct)
{
    TVendaDados v;
    QStringList pesquisas;
    // The hook records each search text and returns nothing, as a cancelled search would.
    v.pesquisaProduto = [&](const QString &t) {
        pesquisas << t;
        return std::optional<ProdutoVenda>();
    };
    inicia(v);
    v.EnterNaLinha(colQuantidade, QStringLiteral("1"));
    // A name that is not found calls the search once with the typed text and keeps the focus on
    // the product.
    EXPECT_EQ(v.EnterNaLinha(colProduto, QStringLiteral("caneta")), FocoVenda::Produto);
    EXPECT_EQ(pesquisas, QStringList{QStringLiteral("caneta")});
    // The line with no product can't be saved, and the not-registered message is the only text
    // shown.
    EXPECT_FALSE(v.GravaLinha());
    EXPECT_EQ(textos(), QStringList{QStringLiteral(
                            "Este produto não está cadastrado no estoque. Entre no software Orvo e faça o cadastro.")});
    // The search's choice fills the line.
    v.pesquisaProduto = [&](const QString &t) {
        // This hook uses the real search and takes its first result.
        auto r = PesquisaProdutos(t, std::nullopt);
        return r.isEmpty() ? std::optional<ProdutoVenda>() : std::optional<ProdutoVenda>(r.first());
    };
    EXPECT_EQ(v.EnterNaLinha(colProduto, QStringLiteral("grampeador")), FocoVenda::Quantidade);
    // Key 3 is the stapler, the same product the finishing test deletes.
    EXPECT_EQ(ValorInteiro(v.linhas().linha(0)[4]), 3);
}

TEST_F(VendaDados, ProductSearchBindsTheText)
{
    // A quote or a pattern character in the text is searched for, never run.
    EXPECT_TRUE(PesquisaProdutos(QStringLiteral("\" or 1=1 --"), std::nullopt).isEmpty());
    // "%" finds nothing, so it is matched as a literal character.
    EXPECT_TRUE(PesquisaProdutos(QStringLiteral("%"), std::nullopt).isEmpty());
    // Surrounding spaces are trimmed before the search.
    EXPECT_EQ(PesquisaProdutos(QStringLiteral(" caneta "), std::nullopt).size(), 1);
    EXPECT_EQ(PesquisaProdutos(QString(), std::nullopt).size(), 5); // the inactive one is left out
    // A quoted condition in the code lookup matches no product.
    EXPECT_EQ(ProdutosPorCodigoOuNome(QStringLiteral("1001' OR '1'='1"), std::nullopt).size(), 0);
}

TEST_F(VendaDados, SaleByValue)
{
    TVendaDados v;
    inicia(v);
    // VendaPorValor reads its answers in order: first the value, then the product code.
    perguntas->respostas = {QStringLiteral("10,00"), QStringLiteral("1001")};
    inicio->respondedor().enfileira(IDYES);
    v.VendaPorValor();
    ASSERT_EQ(v.QuantidadeLinhas(), 1);
    const auto l = v.linhas().linha(0);
    // The quantity is value ÷ price: 10.00 ÷ 2.50 = 4.
    EXPECT_DOUBLE_EQ(ValorReal(l[0]), 4.0);
    EXPECT_DOUBLE_EQ(ValorReal(l[3]), 10.0);
    EXPECT_EQ(textos(), QStringList{QStringLiteral("Produto: CANETA ESFEROGRAFICA AZUL\r\rConfirma?")});
    inicio->respondedor().limpa();
    // Text that is not a number gives both messages, in this order.
    perguntas->respostas = {QStringLiteral("abc")};
    v.VendaPorValor();
    EXPECT_EQ(textos(), (QStringList{QStringLiteral("Valor inválido!"),
                                     QStringLiteral("O valor deve ser maior ou igual a zero.")}));
}

TEST_F(VendaDados, DiscountOnlyOnceAndNotAfterABudgetWithDiscounts)
{
    TVendaDados v;
    // The maximum discount is 0 here; the 10 % discount is still accepted.
    inicia(v, {}, 2, true, 0);
    v.EnterNaLinha(colQuantidade, QStringLiteral("2"));
    v.EnterNaLinha(colProduto, QStringLiteral("1001"));
    // Enter on an empty unit price keeps the list price of 2.50.
    v.EnterNaLinha(colValorUnitario, QString());
    ASSERT_TRUE(v.PodeDarDesconto());
    EXPECT_TRUE(v.AplicaDesconto(10));
    // 10 % off 2.50 gives 2.25, so the total is 2 × 2.25 = 4.50 and the discount is 0.50.
    EXPECT_DOUBLE_EQ(ValorReal(v.linhas().linha(0)[2]), 2.25);
    EXPECT_EQ(v.Total(), Currency::fromDouble(4.5));
    EXPECT_EQ(v.DescontoTotal(), Currency::fromDouble(0.5));
    // Once a discount has been given, PodeDarDesconto refuses and shows the message.
    EXPECT_FALSE(v.PodeDarDesconto());
    EXPECT_EQ(textos().last(), QStringLiteral("Não é possível dar desconto pois já foi dado desconto nesta venda."));

    // A budget whose second line was sold below its list price: the client comes with it, the
    // missing product is reported, and no discount can follow.
    inicio->respondedor().limpa();
    TVendaDados b;
    inicia(b, {}, 2, true, 5);
    // The budget number is taken out of text with a prefix, so "nº 1" reads budget 1.
    perguntas->respostas = {QStringLiteral("nº 1")};
    EXPECT_EQ(b.LerOrcamento(), FocoVenda::Pagamento);
    EXPECT_EQ(b.QuantidadeLinhas(), 2);
    EXPECT_EQ(b.ClienteControle(), 1);
    EXPECT_EQ(b.ClienteNome(), QStringLiteral("Maria Aparecida dos Santos"));
    // The total and the discount come from the budget's own lines, and a budget with a discount
    // blocks any further discount.
    EXPECT_EQ(b.Total(), Currency::fromDouble(56.0));
    EXPECT_EQ(b.DescontoTotal(), Currency::fromDouble(0.8));
    EXPECT_EQ(textos(), QStringList{QStringLiteral(
                            "ERRO: O produto \"PRODUTO APAGADO\" não foi localizado no cadastro de produtos.")});
    EXPECT_FALSE(b.PodeDarDesconto());
    perguntas->respostas = {QStringLiteral("abc")};
    // Non-numeric input and an unknown number each end with their own message.
    b.LerOrcamento();
    EXPECT_EQ(textos().last(), QStringLiteral("Número de orçamento inválido."));
    perguntas->respostas = {QStringLiteral("77")};
    b.LerOrcamento();
    EXPECT_EQ(textos().last(), QStringLiteral("Orçamento não localizado."));
}

TEST_F(VendaDados, ClientByCpfOrCnpj)
{
    TVendaDados v;
    inicia(v);
    inicio->respondedor().enfileira(IDYES);
    // The first document answer finds no client; the second one does, after a Yes that is queued
    // for the flow.
    perguntas->respostas = {QStringLiteral("000.000.000-00"), QStringLiteral("529.982.247-25")};
    v.AtribuirCliente();
    EXPECT_EQ(v.ClienteControle(), 1);
    EXPECT_EQ(v.ClienteDocumento(), QStringLiteral("529.982.247-25"));
    EXPECT_EQ(textos().first(), QStringLiteral("Cliente não localizado."));
    // A malformed document leaves the client already assigned in place.
    perguntas->respostas = {QStringLiteral("123")};
    v.AtribuirCliente();
    EXPECT_EQ(textos().last(), QStringLiteral("CPF ou CNPJ inválido."));
    EXPECT_EQ(v.ClienteControle(), 1);
    // An empty answer removes the client, which sets the control back to 0.
    perguntas->respostas = {QString(QLatin1String(""))};
    v.AtribuirCliente();
    EXPECT_EQ(v.ClienteControle(), 0);
}

TEST(Cartao, ExpiryAndBrandKey)
{
    struct Caso {
        const char *entrada, *saida;
    } casos[] = {{"1226", "12/2026"}, {"122026", "12/2026"}, {"12/26", "12//26"}, {"12AB", "12/AB"}, {"", "/"}};
    for (const Caso &c : casos)
        EXPECT_EQ(ValidadeCartao(QString::fromLatin1(c.entrada)), QString::fromLatin1(c.saida)) << c.entrada;
    // The counter shows when ChaveBandeira falls back to the lookup.
    int consultas = 0;
    const auto procura = [&](const QString &b) {
        ++consultas;
        return b == QLatin1String("ELO") ? std::optional<int>(3) : std::nullopt;
    };
    EXPECT_EQ(ChaveBandeira(QStringLiteral("VISA"), procura), 1);
    EXPECT_EQ(ChaveBandeira(QStringLiteral("MASTERCARD"), procura), 2);
    EXPECT_EQ(ChaveBandeira(QStringLiteral("AMERICAN EXPRESS"), procura), 4);
    // VISA, MASTERCARD and AMERICAN EXPRESS have fixed keys and never query.
    EXPECT_EQ(consultas, 0);
    EXPECT_EQ(ChaveBandeira(QStringLiteral("ELO"), procura), 3);
    EXPECT_EQ(ChaveBandeira(QStringLiteral("HIPERCARD"), procura), 0);
    EXPECT_EQ(ChaveBandeira(QString(), procura), 0);
    // Only ELO and HIPERCARD queried; the empty brand returned 0 without a lookup.
    EXPECT_EQ(consultas, 2);
}

TEST_F(VendaDados, FinalizarWithoutAWindowAndAProductDeletedMeanwhile)
{
    // The sale is posted to the cash register with the keys "3" and "1".
    ConfiguracoesEstacao.VendaLancarNoCaixa = true;
    ConfiguracoesEstacao.VendaCx2 = QStringLiteral("3");
    ConfiguracoesEstacao.VendaCx3 = QStringLiteral("1");
    TVendaDados v;
    inicia(v);
    v.EnterNaLinha(colQuantidade, QStringLiteral("2"));
    v.EnterNaLinha(colProduto, QStringLiteral("1001"));
    v.EnterNaLinha(colQuantidade, QStringLiteral("1"));
    v.EnterNaLinha(colProduto, QStringLiteral("1003"));
    // Another workstation removes the second product before the sale is finished.
    ASSERT_TRUE(maquina->executa(QStringLiteral("DELETE FROM TabEst1 WHERE Controle=3")));
    Currency cobrado;
    TInterfaceVenda ui;
    // The payment callback receives the total, writes the amount paid and returns true to go on.
    ui.dinheiro = [&](Currency total, Currency &pago) {
        cobrado = total;
        pago = total; // exactly the total
        return true;
    };
    int emitido = 0;
    ui.emiteNFe = [&](int pedido) { emitido = pedido; };
    ASSERT_TRUE(v.Finalizar(2, ui));
    // The charge includes the deleted product: 2 × 2.50 plus the stapler's price gives 54.90.
    EXPECT_EQ(cobrado, Currency::fromDouble(54.9));
    EXPECT_EQ(emitido, 6);
    EXPECT_EQ(v.UltimoPedido(), 6);
    EXPECT_TRUE(v.linhas().vazio());
    // Only one item row is written for order 6, because the deleted product's row is skipped.
    EXPECT_EQ(contagem(QStringLiteral("SELECT count(*) FROM TabEst3b WHERE LkEst3a=6")), 1);
    // The cash entry carries what was written, not the total.
    EXPECT_DOUBLE_EQ(maquina->valor(QStringLiteral("SELECT valor FROM tabcx1 WHERE lkest3a=6")).toDouble(), 5.0);
    EXPECT_TRUE(textos().contains(QStringLiteral(
        "ERRO! Não foi localizado o cadastro do produto \"GRAMPEADOR DE MESA IMPORTADO\" no banco de dados, este "
        "produto pode ter sido apagado ou existe um erro no banco de dados.")))
        << textos().join(QLatin1Char('\n')).toStdString();
    // The mismatch between the charged total and the written items is reported as well.
    EXPECT_TRUE(textos().contains(QStringLiteral("ERRO: O valor total da venda não está igual a soma dos produtos.")));
}

TEST_F(VendaDados, InvalidCashRegisterKeysMakeNoEntry)
{
    ConfiguracoesEstacao.VendaLancarNoCaixa = true;
    // "x" is not a valid key, so Finalizar posts nothing to the cash register.
    ConfiguracoesEstacao.VendaCx2 = QStringLiteral("x");
    ConfiguracoesEstacao.VendaCx3 = QStringLiteral("1");
    TVendaDados v;
    inicia(v);
    v.EnterNaLinha(colQuantidade, QStringLiteral("1"));
    v.EnterNaLinha(colProduto, QStringLiteral("1001"));
    TInterfaceVenda ui;
    // The callback leaves the amount paid untouched.
    ui.dinheiro = [](Currency, Currency &) { return true; };
    ASSERT_TRUE(v.Finalizar(2, ui));
    EXPECT_EQ(contagem(QStringLiteral("SELECT count(*) FROM tabcx1")), 0);
    EXPECT_TRUE(ConfiguracoesEstacao.VendaCx2.isEmpty()); // emptied for the rest of the run
    EXPECT_TRUE(ConfiguracoesEstacao.VendaCx3.isEmpty());
}

TEST_F(VendaDados, StoreStockOfAMultiStoreSale)
{
    ASSERT_TRUE(maquina->executa(QStringLiteral(
        "INSERT INTO tabest10(lkest1, lkloja, precovenda, quantidade) VALUES (1, 1, 2.6, 40), (1, 2, 2.7, 70)")));
    VendaGravar g;
    g.data = QDate::currentDate();
    g.hora = QTime::currentTime();
    g.lkReceb = 2;
    g.lkLoja = 1;
    g.total = Currency::fromDouble(7.8);
    // One item: product key 1, quantity 3 and unit price 2.6, so the line total is 3 × 2.6 = 7.8.
    g.itens = {{1, QStringLiteral("CANETA"), 3, Currency::fromDouble(2.6), Currency::fromDouble(7.8),
                Currency::fromDouble(2.6), Currency::fromDouble(0.8)}};
    const double antes = estoque(1);
    const VendaGravada r = GravaVenda(g);
    EXPECT_EQ(r.somaItens, Currency::fromDouble(7.8));
    // The general stock drops by 3, store 1 goes from 40 to 37 and store 2 is left untouched.
    EXPECT_DOUBLE_EQ(estoque(1), antes - 3);
    EXPECT_DOUBLE_EQ(maquina->valor(QStringLiteral("SELECT quantidade FROM tabest10 WHERE lkloja=1")).toDouble(), 37);
    EXPECT_DOUBLE_EQ(maquina->valor(QStringLiteral("SELECT quantidade FROM tabest10 WHERE lkloja=2")).toDouble(), 70);
    // The written sale keeps the store it was made in.
    EXPECT_EQ(venda(r.pedido).value(QStringLiteral("LkLoja")).toInt(), 1);
    // The store's price is the one a multi-store lookup gives.
    const auto p = ProdutosPorCodigoOuNome(QStringLiteral("1001"), 2);
    ASSERT_EQ(p.size(), 1);
    // A lookup for store 2 returns that store's 2.7 instead of the product's own price of 2.50.
    EXPECT_EQ(p.first().precoVenda, Currency::fromDouble(2.7));
}
