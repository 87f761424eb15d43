// The access key: composition, check digit, extraction, validation and the random numeric code.
#include "engine/xml/ChaveAcesso.h"
#include "engine/xml/DataHoraDFe.h"

#include "ImpressaoQt.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

// One composition case: the arguments to GerarChaveAcesso and the 44-digit key expected. The first
// key reads 35|2403|11222333000181|55|001|000000123|1|12345678|8, which is state, year and month,
// document, model, series, number, emission type, code and check digit.
struct CasoChave {
    const char *nome;
    int uf;
    int ano, mes;
    const char *documento;
    int modelo, serie, numero, tpEmis, codigo;
    const char *chave;
};
// Makes gtest print only the case name instead of the raw bytes of the struct.
void PrintTo(const CasoChave &c, std::ostream *os)
{
    *os << c.nome;
}

class ComposicaoChave : public ::testing::TestWithParam<CasoChave>
{
};

// Day 15 and 10:00 are fixed because only the year and month reach the key. A punctuated CNPJ is
// reduced to its digits. A CPF such as 111.444.777-35 is left-padded to 00011144477735 so the
// document field keeps 14 digits.
TEST_P(ComposicaoChave, ComDigitoVerificador)
{
    const CasoChave &c = GetParam();
    const QString chave =
        dfe::GerarChaveAcesso(c.uf, dfe::DeDataHora(c.ano, c.mes, 15, 10, 0, 0), QString::fromUtf8(c.documento),
                              c.serie, c.numero, c.tpEmis, c.codigo, c.modelo);
    EXPECT_EQ(chave, QString::fromLatin1(c.chave));
    // The digit read back must equal the key's last character. The code read back from a key with
    // an "NFe" prefix must equal the code given, except that any code below -1 is stored as
    // 00000000.
    EXPECT_EQ(dfe::ExtrairDigitoChaveAcesso(chave), QString::fromLatin1(c.chave).right(1).toInt());
    EXPECT_EQ(dfe::ExtrairCodigoChaveAcesso(QStringLiteral("NFe") + chave), c.codigo < -1 ? 0 : c.codigo);
}

// Check digits worked out by hand (weights 2..9 from the right, remainder 0 or 1 gives 0).
INSTANTIATE_TEST_SUITE_P(Chaves, ComposicaoChave,
                         ::testing::Values(CasoChave{"SaoPauloCNPJPontuado", 35, 2024, 3, "11.222.333/0001-81", 55, 1,
                                                     123, 1, 12345678, "35240311222333000181550010000001231123456788"},
                                           CasoChave{"RestoUmDaZero", 35, 2024, 3, "11222333000181", 55, 1, 123, 1,
                                                     12345601, "35240311222333000181550010000001231123456010"},
                                           CasoChave{"RestoZeroDaZero", 35, 2024, 3, "11222333000181", 55, 1, 123, 1,
                                                     12345606, "35240311222333000181550010000001231123456060"},
                                           CasoChave{"CodigoAbaixoDeMenosUmViraZero", 35, 2024, 3, "11222333000181", 55,
                                                     1, 123, 1, -2, "35240311222333000181550010000001231000000000"},
                                           CasoChave{"CPFPreenchidoA14", 41, 2024, 1, "111.444.777-35", 55, 920, 1, 1,
                                                     1, "41240100011144477735559200000000011000000016"}));

// A code of 0 or -1 asks for a drawn code. The drawn code must pass ValidarCodigoDFe against the
// number 123, and the key must still be 44 digits with a valid check digit.
TEST(ChaveAcesso, CodigoZeroOuMenosUmESorteado)
{
    for (int codigo : {0, -1}) {
        const QString chave =
            dfe::GerarChaveAcesso(35, dfe::DeDataHora(2024, 3, 1), QStringLiteral("11222333000181"), 1, 123, 1, codigo);
        ASSERT_EQ(chave.size(), 44);
        EXPECT_TRUE(dfe::ValidarCodigoDFe(dfe::ExtrairCodigoChaveAcesso(chave), 123));
        EXPECT_TRUE(dfe::ValidarChave(chave));
    }
}

// ValidarCodigoDFe refuses every code in the set, which holds 0, repeated digits and ascending
// runs. It also refuses a code equal to the number it is checked against, as 4242 against 4242
// shows, while 4243 passes.
TEST(ChaveAcesso, CodigoSorteadoNuncaEExcluido)
{
    const std::set<int> excluidos{0,        11111111, 22222222, 33333333, 44444444, 55555555, 66666666,
                                  77777777, 88888888, 99999999, 12345678, 23456789, 34567890, 45678901,
                                  56789012, 67890123, 78901234, 89012345, 90123456, 1234567};
    for (int codigo : excluidos)
        EXPECT_FALSE(dfe::ValidarCodigoDFe(codigo, 5)) << codigo;
    EXPECT_FALSE(dfe::ValidarCodigoDFe(4242, 4242));
    EXPECT_TRUE(dfe::ValidarCodigoDFe(4242, 4243));
    // Over 200000 draws with numbers 0 to 6, each GerarCodigoDFe result must lie in 0..99999998,
    // avoid the excluded set and differ from the number passed in.
    for (int i = 0; i < 200000; ++i) {
        const int numero = i % 7;
        const int c = dfe::GerarCodigoDFe(numero);
        ASSERT_GE(c, 0);
        ASSERT_LE(c, 99999998);
        ASSERT_EQ(excluidos.count(c), 0u) << c;
        ASSERT_NE(c, numero);
    }
}

// One validation case: a name, the text given to ValidarChave and the expected verdict.
struct CasoValidacao {
    const char *nome;
    const char *chave;
    bool valida;
};
void PrintTo(const CasoValidacao &c, std::ostream *os)
{
    *os << c.nome;
}

class ValidacaoChave : public ::testing::TestWithParam<CasoValidacao>
{
};

TEST_P(ValidacaoChave, Valida)
{
    EXPECT_EQ(dfe::ValidarChave(QString::fromLatin1(GetParam().chave)), GetParam().valida);
}

// Blanks between digit groups are ignored. A wrong check digit, 43 digits, state code 99, month 13
// and a CNPJ with a wrong check digit are each refused.
INSTANTIATE_TEST_SUITE_P(
    Chaves, ValidacaoChave,
    ::testing::Values(CasoValidacao{"Valida", "35240311222333000181550010000001231123456788", true},
                      CasoValidacao{"ValidaComEspacos", "3524 0311 2223 3300 0181 5500 1000 0001 2311 2345 6788", true},
                      CasoValidacao{"DigitoErrado", "35240311222333000181550010000001231123456787", false},
                      CasoValidacao{"Curta", "3524031122233300018155001000000123112345678", false},
                      CasoValidacao{"SerieDeCPF", "41240100011144477735559200000000011000000016", true},
                      // Same key with a state code that does not exist (99) and its own right check digit.
                      CasoValidacao{"UFInexistente", "99240311222333000181550010000001231123456785", false},
                      CasoValidacao{"MesTreze", "35241311222333000181550010000001231123456780", false},
                      CasoValidacao{"CNPJInvalido", "35240311222333000182550010000001231123456780", false}));

// Only the plain 44 digits may name a file: a valid key with blanks, or digits padded with a path,
// must not reach one.
TEST(ChaveParaArquivo, AcceptsOnlyFortyFourDigits)
{
    // Unlike ValidarChave, ChaveParaArquivo accepts only the bare 44-character ASCII form.
    const QString chave = QStringLiteral("35240311222333000181550010000001231123456788");
    EXPECT_TRUE(dfe::ChaveParaArquivo(chave));
    const QString recusadas[] = {
        QStringLiteral("3524 0311 2223 3300 0181 5500 1000 0001 2311 2345 6788"), // ValidarChave takes it
        QStringLiteral("../../") + chave,
        chave + QStringLiteral("/../x"),
        chave.left(43) + QStringLiteral("/"),
        chave.left(43),
        chave + QLatin1Char('1'),
        QStringLiteral("\u0663") + chave.mid(1), // an Arabic-Indic three is a digit, not an ASCII one
        QString(),
    };
    // Each refused text is printed on failure, so the entry that got through can be identified.
    for (const QString &r : recusadas)
        EXPECT_FALSE(dfe::ChaveParaArquivo(r)) << r.toStdString();
}

} // namespace
