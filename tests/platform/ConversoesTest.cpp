/*
 * Checks the Brazilian-locale text conversions: number masks, integer and float parsing, numbers
 * typed into a grid, amounts in reais, and date and time texts. Each table-driven suite runs one
 * gtest case per row and names the case after the row's first field. Refused input must throw
 * EConvertError, whose English message quotes the rejected text.
 */
#include "platform/Conversoes.h"
#include "platform/Excecao.h"
#include "platform/Formatos.h"

#include <gtest/gtest.h>

namespace
{

// The mask uses "." as the decimal point and "," as the grouping mark, while the expected text
// swaps them.
struct CasoMascara {
    const char *nome;
    const char *mascara;
    double valor;
    const char *texto;
};

class FormatFloatMascaras : public ::testing::TestWithParam<CasoMascara>
{
};

TEST_P(FormatFloatMascaras, BrazilianSeparators)
{
    const CasoMascara c = GetParam();
    EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mascara), c.valor), QString::fromUtf8(c.texto));
}

// Rows worth tracing: under ",0.00", 999.999 first rounds to 1000.00 and is only then grouped,
// giving "1.000,00". 2.675 is held in binary slightly below the half, yet it still gives "2,68".
// "#.##" drops the integer zero, so 0.5 prints as ",5". A second section serves negatives with no
// minus sign, and a third section replaces zero.
INSTANTIATE_TEST_SUITE_P(Tabela, FormatFloatMascaras,
                         ::testing::Values(CasoMascara{"duas_casas", "0.00", 12.5, "12,50"},
                                           CasoMascara{"milhar", ",0.00", 1234.5, "1.234,50"},
                                           CasoMascara{"milhoes_negativo", ",0.00", -1234567.891, "-1.234.567,89"},
                                           CasoMascara{"milhar_abaixo_de_mil", ",0.00", 999.999, "1.000,00"},
                                           CasoMascara{"zeros_agrupados", "000,000,000", 123456, "000.123.456"},
                                           CasoMascara{"meio_binario_sobe", "0.00", 2.675, "2,68"},
                                           CasoMascara{"meio_sobe", "0", 2.5, "3"},
                                           CasoMascara{"zero", "#,##0.00", 0, "0,00"},
                                           CasoMascara{"decimais_opcionais", "0.##", 1.5, "1,5"},
                                           CasoMascara{"inteiro_opcional", "#.##", 0.5, ",5"},
                                           CasoMascara{"sufixo", "0.00%", 17.5, "17,50%"},
                                           CasoMascara{"prefixo", "R$ ,0.00", 10, "R$ 10,00"},
                                           CasoMascara{"secao_negativa", "0.00;(0.00)", -3.2, "(3,20)"},
                                           CasoMascara{"secao_zero", "0.00;-0.00;zero", 0, "zero"}),
                         [](const auto &caso) { return std::string(caso.param.nome); });

TEST(StrToInt, AcceptsWhatTheOriginalAcceptsAndNamesTheTextOtherwise)
{
    EXPECT_EQ(StrToInt(QStringLiteral("123")), 123);
    // Leading blanks and a "+" are accepted, and a "$" prefix means hexadecimal, so "$1F" is
    // 1*16+15 = 31.
    EXPECT_EQ(StrToInt(QStringLiteral(" -7")), -7);
    EXPECT_EQ(StrToInt(QStringLiteral("+7")), 7);
    EXPECT_EQ(StrToInt(QStringLiteral("$1F")), 31);
    // The lowest int is written as -2147483647 - 1 because the literal 2147483648 does not fit an
    // int. The rows below refuse 2147483648 itself.
    EXPECT_EQ(StrToInt(QStringLiteral("-2147483648")), -2147483647 - 1);
}

TEST(StrToInt, ConversionErrors)
{
    // A trailing blank, a decimal point, an exponent, a doubled sign and one past the int maximum
    // are all refused. ADD_FAILURE flags a row that parsed instead of throwing.
    for (const char *texto : {"", "abc", "12 ", "1.5", "2147483648", "--1", "1e3"}) {
        try {
            StrToInt(QString::fromUtf8(texto));
            ADD_FAILURE() << "accepted " << texto;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.mensagem(), QStringLiteral("'%1' is not a valid integer value").arg(QString::fromUtf8(texto)));
            EXPECT_EQ(e.className(), QStringLiteral("EConvertError"));
        }
    }
    // The Def variant returns the fallback instead of throwing. The Try variant reports overflow
    // as an empty optional.
    EXPECT_EQ(StrToIntDef(QStringLiteral("x"), 5), 5);
    EXPECT_FALSE(TryStrToInt(QStringLiteral("9999999999")).has_value());
}

TEST(StrToFloat, CommaIsTheDecimalSeparator)
{
    // Only the comma is a decimal mark here: "12.5" and the grouped "1.234,5" are refused.
    // Surrounding blanks, an exponent and a missing integer part are accepted.
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("12,5")), 12.5);
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral(" -3 ")), -3);
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("1,5E2")), 150);
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral(",5")), 0.5);
    for (const char *texto : {"12.5", "1.234,5", "", "abc", "1,2,3"}) {
        try {
            StrToFloat(QString::fromUtf8(texto));
            ADD_FAILURE() << "accepted " << texto;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.mensagem(),
                      QStringLiteral("'%1' is not a valid floating point value").arg(QString::fromUtf8(texto)));
        }
    }
    EXPECT_DOUBLE_EQ(StrToFloatDef(QStringLiteral("x"), 1.5), 1.5);
    // 0.1 + 0.2 is held as 0.30000000000000004 but prints as "0,3", so FloatToStr does not write
    // every binary digit.
    EXPECT_EQ(FloatToStr(12.5), QStringLiteral("12,5"));
    EXPECT_EQ(FloatToStr(0.1 + 0.2), QStringLiteral("0,3"));
}

// Numbers as an operator types them into a grid: the Brazilian form first, the keypad's "." too.
struct CasoDigitado {
    const char *nome;
    const char *texto;
    std::optional<double> valor;
};

class NumeroDigitado : public ::testing::TestWithParam<CasoDigitado>
{
};

TEST_P(NumeroDigitado, ReadsTheOperatorsForm)
{
    const CasoDigitado &c = GetParam();
    const std::optional<double> v = LeNumeroDigitado(QString::fromUtf8(c.texto));
    ASSERT_EQ(v.has_value(), c.valor.has_value()) << c.texto;
    if (v) {
        EXPECT_DOUBLE_EQ(*v, *c.valor) << c.texto;
    }
}

// In these rows a "." separates thousands in "1.234,56" and "1.234.567", but in "12.5" it acts as
// the keypad's decimal point. "1.23,4" fails on its two-digit group, and "1,234.56" fails because
// the two separators have swapped roles. A trailing comma is allowed, but a lone comma is not.
INSTANTIATE_TEST_SUITE_P(
    Tabela, NumeroDigitado,
    ::testing::Values(CasoDigitado{"virgula", "12,5", 12.5}, CasoDigitado{"milhar_e_virgula", "1.234,56", 1234.56},
                      CasoDigitado{"milhoes", "1.234.567", 1234567}, CasoDigitado{"ponto_do_teclado", "12.5", 12.5},
                      CasoDigitado{"inteiro", "18", 18}, CasoDigitado{"com_brancos", "  7,00 ", 7},
                      CasoDigitado{"so_decimais", ",5", 0.5}, CasoDigitado{"virgula_no_fim", "12,", 12},
                      CasoDigitado{"negativo", "-3,5", -3.5}, CasoDigitado{"vazio", "", std::nullopt},
                      CasoDigitado{"so_virgula", ",", std::nullopt}, CasoDigitado{"letras", "abc", std::nullopt},
                      CasoDigitado{"duas_virgulas", "12,5,0", std::nullopt},
                      CasoDigitado{"grupo_errado", "1.23,4", std::nullopt},
                      CasoDigitado{"percentual", "12%", std::nullopt},
                      CasoDigitado{"espaco_no_meio", "1 234", std::nullopt},
                      CasoDigitado{"ponto_e_virgula_trocados", "1,234.56", std::nullopt}),
    [](const auto &caso) { return std::string(caso.param.nome); });

// The loop checks that each shown form parses back to the same value, so the two functions must
// agree on separators. Passing 0 decimals rounds 2.5 half up to "3".
TEST(NumeroDigitado, ShownInTheOperatorsFormAndReadBack)
{
    EXPECT_EQ(FormataNumeroDigitado(12.5), QStringLiteral("12,5"));
    EXPECT_EQ(FormataNumeroDigitado(1234.56), QStringLiteral("1.234,56"));
    EXPECT_EQ(FormataNumeroDigitado(18), QStringLiteral("18"));
    EXPECT_EQ(FormataNumeroDigitado(0.1234), QStringLiteral("0,1234"));
    EXPECT_EQ(FormataNumeroDigitado(2.5, 0), QStringLiteral("3"));
    for (const double v : {0.0, 7.0, 12.5, 17.25, 1234.56, 1234567.5})
        EXPECT_DOUBLE_EQ(LeNumeroDigitado(FormataNumeroDigitado(v)).value_or(-1), v);
}

TEST(Moeda, RealsWithSymbolAndGrouping)
{
    // Currency keeps four implied decimals, so raw 125000 is 12.50. The minus goes before "R$".
    // CurrToStr drops the symbol and trailing zeros.
    EXPECT_EQ(FormataMoeda(Currency::fromRaw(125000)), QStringLiteral("R$ 12,50"));
    EXPECT_EQ(FormataMoeda(1234567.891), QStringLiteral("R$ 1.234.567,89"));
    EXPECT_EQ(FormataMoeda(-12.5), QStringLiteral("-R$ 12,50"));
    EXPECT_EQ(FormataMoeda(0.0), QStringLiteral("R$ 0,00"));
    EXPECT_EQ(CurrToStr(Currency::fromRaw(125000)), QStringLiteral("12,5"));
    EXPECT_EQ(CurrToStr(Currency::fromRaw(-10000)), QStringLiteral("-1"));
}

// The midnight value shows that a time of exactly 00:00:00 is left out. The 45 ms must be padded
// to "045" by "zzz".
TEST(Datas, DateTimeTextsAndPatterns)
{
    const QDateTime meiaNoite(QDate(2021, 3, 15), QTime(0, 0));
    const QDateTime tarde(QDate(2021, 3, 5), QTime(14, 7, 9, 45));
    EXPECT_EQ(DateTimeToStr(meiaNoite), QStringLiteral("15/03/2021"));
    EXPECT_EQ(DateTimeToStr(tarde), QStringLiteral("05/03/2021 14:07:09"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), tarde), QStringLiteral("05/03/2021 14:07:09"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyymmddhhnnss"), tarde), QStringLiteral("20210305140709"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("hh:nn:ss:zzz"), tarde), QStringLiteral("14:07:09:045"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("hh:mm"), tarde), QStringLiteral("14:07")) << "mm after an hour is minutes";
    EXPECT_EQ(FormatDateTime(QStringLiteral("mmmm/yy"), tarde), QStringLiteral("março/21"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("dddd, d 'de' mmmm"), tarde), QStringLiteral("sexta-feira, 5 de março"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), meiaNoite), QStringLiteral("15/03/2021"));
}

TEST(Datas, ShortDateText)
{
    EXPECT_EQ(StrToDate(QStringLiteral("15/03/2021")), QDate(2021, 3, 15));
    EXPECT_EQ(StrToDate(QStringLiteral("1/2/2021")), QDate(2021, 2, 1));
    // Two-digit years are split by a pivot: "21" becomes 2021 and "51" becomes 1951. A missing
    // year is taken from the current date.
    EXPECT_EQ(StrToDate(QStringLiteral("15/03/21")), QDate(2021, 3, 15));
    EXPECT_EQ(StrToDate(QStringLiteral("15/03/51")), QDate(1951, 3, 15));
    EXPECT_EQ(StrToDate(QStringLiteral("15/03")), QDate(QDate::currentDate().year(), 3, 15));
    // An impossible day, another separator, a trailing time, empty text and non-digits all throw.
    // The catch below also pins the message for 31 February.
    for (const char *texto : {"31/02/2021", "15-03-2021", "15/03/2021 10:00", "", "aa/bb/cccc"})
        EXPECT_THROW(StrToDate(QString::fromUtf8(texto)), EConvertError) << texto;
    try {
        StrToDate(QStringLiteral("31/02/2021"));
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("'31/02/2021' is not a valid date"));
    }
}

} // namespace
