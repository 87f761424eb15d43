// The line table on its own: states, current row, the check before a row is stored, cancel and
// delete, field conversions.

#include "pos/MemDataset.h"

#include <gtest/gtest.h>

using namespace pos;

namespace
{

MemDataset tabela()
{
    return MemDataset({{"Quantidade", TipoCampo::Real},
                       {"Produto", TipoCampo::Texto, 5},
                       {"Valor", TipoCampo::Moeda},
                       {"Chave", TipoCampo::Inteiro}});
}

} // namespace

TEST(MemDataset, AppendPostEditCancelAndDelete)
{
    MemDataset d = tabela();
    EXPECT_TRUE(d.vazio());
    EXPECT_EQ(d.atual(), -1);
    ASSERT_TRUE(d.append());
    EXPECT_EQ(d.estado(), EstadoDataset::Insert);
    d.define("quantidade", 2.0); // field names in any case
    d.define("Produto", std::string("CANETA AZUL"));
    EXPECT_EQ(d.texto("Produto"), "CANET"); // cut to the field's size
    ASSERT_TRUE(d.post());
    EXPECT_EQ(d.estado(), EstadoDataset::Browse);

    ASSERT_TRUE(d.append());
    d.define("Quantidade", 3.0);
    d.cancel(); // a row being inserted disappears
    EXPECT_EQ(d.quantidade(), 1);
    EXPECT_EQ(d.atual(), 0);

    ASSERT_TRUE(d.edit());
    d.define("Quantidade", 9.0);
    d.cancel(); // an edit goes back to the stored values
    EXPECT_DOUBLE_EQ(d.real("Quantidade"), 2.0);

    d.define("Chave", 7.6); // Browse: the row goes to Edit first; integers round
    EXPECT_EQ(d.estado(), EstadoDataset::Edit);
    EXPECT_EQ(d.inteiro("Chave"), 8);
    ASSERT_TRUE(d.post());

    ASSERT_TRUE(d.insert()); // before the current row
    EXPECT_EQ(d.atual(), 0);
    d.define("Quantidade", 1.0);
    ASSERT_TRUE(d.post());
    EXPECT_EQ(d.quantidade(), 2);
    EXPECT_DOUBLE_EQ(ValorReal(d.valor(1, 0)), 2.0);
    d.apaga();
    EXPECT_EQ(d.quantidade(), 1);
    EXPECT_DOUBLE_EQ(d.real("Quantidade"), 2.0);
    d.limpa();
    EXPECT_TRUE(d.vazio());
    EXPECT_TRUE(d.nulo("Quantidade"));
}

TEST(MemDataset, TheCheckRefusesChangesOrRemovesTheRow)
{
    MemDataset d = tabela();
    int chamadas = 0;
    d.antesDeGravar = [&](MemDataset &t) {
        ++chamadas;
        if (t.real("Quantidade") <= 0)
            return false;
        if (t.real("Quantidade") > 100) {
            t.apaga();
            return false;
        }
        t.define("Valor", 1.0);
        return true;
    };
    ASSERT_TRUE(d.append());
    EXPECT_FALSE(d.post()); // refused: the row stays in Insert
    EXPECT_EQ(d.estado(), EstadoDataset::Insert);
    EXPECT_FALSE(d.append()); // a pending refused row blocks a new one
    EXPECT_EQ(d.quantidade(), 1);
    d.define("Quantidade", 5.0);
    EXPECT_TRUE(d.post());
    EXPECT_DOUBLE_EQ(d.real("Valor"), 1.0);

    ASSERT_TRUE(d.append());
    d.define("Quantidade", 500.0);
    EXPECT_FALSE(d.vaiPara(0)); // moving posts first; the check removed the row
    EXPECT_EQ(d.quantidade(), 1);
    EXPECT_EQ(d.estado(), EstadoDataset::Browse);
    EXPECT_EQ(chamadas, 4);
}

TEST(MemDataset, MoneyIsKeptToFourDecimalsHalfToEven)
{
    struct Caso {
        double entrada, guardado;
    } casos[] = {{2.00005, 2.0}, {2.00015, 2.0002}, {0.12345, 0.1234}, {1.23456, 1.2346}, {-0.00005, -0.0}};
    for (const Caso &c : casos) {
        MemDataset d = tabela();
        d.append();
        d.define("Valor", c.entrada);
        EXPECT_DOUBLE_EQ(d.real("Valor"), c.guardado) << c.entrada;
    }
}

TEST(MemDataset, FieldChangeHookSeesTheEditedRow)
{
    MemDataset d = tabela();
    d.aoMudarCampo = [](MemDataset &t, int campo) {
        if (campo == 0)
            t.define("Valor", t.real("Quantidade") * 2);
    };
    int avisos = 0;
    d.aoMudar = [&] { ++avisos; };
    d.append();
    d.define("Quantidade", 1.5);
    EXPECT_DOUBLE_EQ(d.real("Valor"), 3.0);
    EXPECT_GT(avisos, 0);
}
