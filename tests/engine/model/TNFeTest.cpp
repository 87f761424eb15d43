// The document model: defaults of a new document, the version attribute, the fuel descriptions and
// deep copies.

#include "engine/model/TNFe.h"

#include <gtest/gtest.h>

namespace
{

// A new document fills both the emitter and recipient addresses with country 1058 and BRASIL. It
// leaves Retirada at zero and starts with empty item and payment lists, zero change and no
// protocol.
TEST(TNFeNovo, PadroesDoDocumento)
{
    TNFe nfe;
    EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe.Emit.EnderEmit.xPais, QStringLiteral("BRASIL"));
    EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1058);
    EXPECT_EQ(nfe.Dest.EnderDest.xPais, QStringLiteral("BRASIL"));
    EXPECT_EQ(nfe.Retirada.cPais, 0);
    EXPECT_EQ(nfe.Det.Count(), 0);
    EXPECT_EQ(nfe.pag.Count(), 0);
    EXPECT_TRUE(nfe.pag.vTroco.isZero());
    EXPECT_EQ(nfe.Ide.tpAmb, taProducao);
    EXPECT_EQ(nfe.Ide.indPag, ipVista);
    EXPECT_EQ(nfe.Ide.dEmi, 0.0);
    EXPECT_TRUE(nfe.procNFe.nProt.isEmpty());
    EXPECT_EQ(nfe.procNFe.cStat, 0);

    // Items and payments created through the collections also start with defaults: no scale
    // indicator, empty CST and CSOSN, counted in the total, and cash payment.
    TDetCollectionItem *item = nfe.Det.New();
    EXPECT_EQ(item->Prod.indEscala, ieNenhum);
    EXPECT_EQ(item->Imposto.ICMS.CST, cstVazio);
    EXPECT_EQ(item->Imposto.ICMS.CSOSN, csosnVazio);
    EXPECT_EQ(item->Prod.IndTot, itSomaTotalNFe);

    TpagCollectionItem *pagamento = nfe.pag.Add();
    EXPECT_EQ(pagamento->indPag, ipNenhum);
    EXPECT_EQ(pagamento->tPag, fpDinheiro);
    EXPECT_EQ(pagamento->tpIntegra, tiNaoInformado);
}

// A version of zero, as on a new object, or a negative version reads as 2.0. VersaoStr always
// prints two decimals, so SetVersao(3.1) gives "3.10".
TEST(TNFeVersao, ZeroLeComoDoisEAtributoComDuasDecimais)
{
    TInfNFe inf;
    EXPECT_DOUBLE_EQ(inf.Versao(), 2.0);
    EXPECT_EQ(inf.VersaoStr(), QStringLiteral("versao=\"2.00\""));
    inf.SetVersao(-1);
    EXPECT_DOUBLE_EQ(inf.Versao(), 2.0);
    inf.SetVersao(4);
    EXPECT_DOUBLE_EQ(inf.Versao(), 4.0);
    EXPECT_EQ(inf.VersaoStr(), QStringLiteral("versao=\"4.00\""));
    // The writer takes characters 9 to 12 of the attribute as the version text.
    EXPECT_EQ(inf.VersaoStr().mid(8, 4), QStringLiteral("4.00"));
    inf.SetVersao(3.1);
    EXPECT_EQ(inf.VersaoStr(), QStringLiteral("versao=\"3.10\""));
}

struct CasoComb {
    const char *nome;
    const char *tpComb;
    const char *descricao;
};

class TveicProdCombDescricao : public ::testing::TestWithParam<CasoComb>
{
};

// CombDescricao reads the code as a number and pads it to two digits, so "2" gives "02 -
// GASOLINA". A code outside the table, including "00", a non-number or an empty one, comes back
// unchanged.
TEST_P(TveicProdCombDescricao, DescricaoDoCombustivel)
{
    TveicProd v;
    v.tpComb = QString::fromUtf8(GetParam().tpComb);
    EXPECT_EQ(v.CombDescricao(), QString::fromUtf8(GetParam().descricao));
}

INSTANTIATE_TEST_SUITE_P(Codigos, TveicProdCombDescricao,
                         ::testing::Values(CasoComb{"alcool", "01", "01 - ALCOOL"},
                                           CasoComb{"sem_zero", "2", "02 - GASOLINA"},
                                           CasoComb{"gas_natural", "10", "10 - DIESEL/GAS NATURAL COMBUSTIVEL"},
                                           CasoComb{"eletrico", "18", "18 - GASOLINA/ELETRICO"},
                                           CasoComb{"fora_da_tabela", "19", "19"}, CasoComb{"zero", "00", "00"},
                                           CasoComb{"nao_numero", "XX", "XX"}, CasoComb{"vazio", "", ""}),
                         [](const ::testing::TestParamInfo<CasoComb> &caso) { return std::string(caso.param.nome); });

// Fills collections at each depth (items, each item's rastro, payments), along with the signature
// and protocol, so that a copy can be checked at every level.
TNFe documentoDeTresItens()
{
    TNFe nfe;
    nfe.Ide.natOp = QStringLiteral("VENDA");
    for (int i = 1; i <= 3; ++i) {
        TDetCollectionItem *det = nfe.Det.New();
        det->Prod.nItem = i;
        det->Prod.xProd = QStringLiteral("Produto %1").arg(i);
        det->Prod.qCom = Currency::fromInt(i);
        det->Prod.rastro.Add()->nLote = QStringLiteral("L%1").arg(i);
    }
    nfe.pag.Add()->vPag = Currency::fromInt(10);
    nfe.pag.Add()->tPag = fpCartaoCredito;
    nfe.pag.vTroco = Currency::fromInt(2);
    nfe.signature.DigestValue = QStringLiteral("abc=");
    nfe.procNFe.nProt = QStringLiteral("135240000000001");
    return nfe;
}

// Assign first drops the copy's own item, then copies deeply. After the copy's nested items are
// edited, an item is added and a payment is changed, the origin still has its old values and three
// items.
TEST(TNFeAssign, CopiaIndependente)
{
    const TNFe origem = documentoDeTresItens();
    TNFe copia;
    copia.Det.New(); // existing items are replaced, not kept
    copia.Assign(origem);

    ASSERT_EQ(copia.Det.Count(), 3);
    ASSERT_EQ(copia.pag.Count(), 2);
    EXPECT_EQ(copia.pag.vTroco, Currency::fromInt(2));
    EXPECT_EQ(copia.Det[2].Prod.xProd, QStringLiteral("Produto 3"));
    EXPECT_EQ(copia.Det[1].Prod.rastro[0].nLote, QStringLiteral("L2"));
    EXPECT_EQ(copia.pag[1].tPag, fpCartaoCredito);
    EXPECT_EQ(copia.signature.DigestValue, QStringLiteral("abc="));
    EXPECT_EQ(copia.procNFe.nProt, QStringLiteral("135240000000001"));

    copia.Det[0].Prod.xProd = QStringLiteral("Alterado");
    copia.Det[0].Prod.rastro[0].nLote = QStringLiteral("X");
    copia.Det.New();
    copia.pag[0].vPag = Currency::fromInt(99);
    EXPECT_EQ(origem.Det[0].Prod.xProd, QStringLiteral("Produto 1"));
    EXPECT_EQ(origem.Det[0].Prod.rastro[0].nLote, QStringLiteral("L1"));
    EXPECT_EQ(origem.Det.Count(), 3);
    EXPECT_EQ(origem.pag[0].vPag, Currency::fromInt(10));
}

// Pointers returned by Add stay valid after 100 more additions. Items throws std::out_of_range for
// 101, one past the last index of the 101 items, and for -1. The sum of 7 shows that the other
// items kept nItem 0.
TEST(TColecao, ItensMantemEnderecoAoCrescerEForaDoIntervaloFalha)
{
    TDetCollection lista;
    TDetCollectionItem *primeiro = lista.Add();
    primeiro->Prod.nItem = 7;
    for (int i = 0; i < 100; ++i)
        lista.Add();
    EXPECT_EQ(&lista.Items(0), primeiro);
    EXPECT_EQ(lista.Items(0).Prod.nItem, 7);
    EXPECT_THROW(lista.Items(101), std::out_of_range);
    EXPECT_THROW(lista.Items(-1), std::out_of_range);

    int soma = 0;
    for (const TDetCollectionItem &item : lista)
        soma += item.Prod.nItem;
    EXPECT_EQ(soma, 7);

    lista.Clear();
    EXPECT_EQ(lista.Count(), 0);
}

} // namespace
