/*
 * Checks Currency, an amount stored as a 64-bit count of ten-thousandths. The tests cover parsing
 * text that uses either separator, formatting to a chosen number of decimals, and conversion from
 * double.
 */
#include "platform/Currency.h"

#include <gtest/gtest.h>

#include <limits>

struct ParseCase {
    const char *name;
    const char *text;
    bool ok;
    std::int64_t raw;
};

class CurrencyParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(CurrencyParse, ReadsTextAsFourDecimals)
{
    const ParseCase c = GetParam();
    Currency v;
    EXPECT_EQ(Currency::tryParse(QString::fromUtf8(c.text), &v), c.ok);
    if (c.ok) {
        EXPECT_EQ(v.raw(), c.raw);
    }
}

// "0.00005" is half of one raw unit and rounds up to 1. When a row fails to parse, its raw value
// is not checked.
INSTANTIATE_TEST_SUITE_P(
    Tabela, CurrencyParse,
    ::testing::Values(ParseCase{"inteiro", "12", true, 120000}, ParseCase{"ponto", "12.34", true, 123400},
                      ParseCase{"virgula", "12,3456", true, 123456},
                      ParseCase{"quinta_casa_arredonda", "0.00005", true, 1},
                      ParseCase{"negativo", "-1.5", true, -15000}, ParseCase{"vazio", "", false, 0},
                      ParseCase{"dois_separadores", "1.2.3", false, 0}, ParseCase{"letra", "1a", false, 0}),
    [](const auto &caso) { return std::string(caso.param.name); });

TEST(Currency, FormatsWithFixedDecimalsRoundingHalfAwayFromZero)
{
    // Raw 123450 is 12.3450, so two decimals give 12.35, and its negative gives -12.35. Raw -4
    // rounds to zero and prints with no minus sign. Raw 99995 carries over to "10.000".
    EXPECT_EQ(Currency::fromRaw(123450).toString(2), QStringLiteral("12.35"));
    EXPECT_EQ(Currency::fromRaw(-123450).toString(2), QStringLiteral("-12.35"));
    EXPECT_EQ(Currency::fromRaw(5).toString(4), QStringLiteral("0.0005"));
    EXPECT_EQ(Currency::fromRaw(-4).toString(2), QStringLiteral("0.00"));
    EXPECT_EQ(Currency::fromInt(7).toString(0), QStringLiteral("7"));
    EXPECT_EQ(Currency::fromRaw(-5000).toString(0), QStringLiteral("-1"));
    EXPECT_EQ(Currency::fromRaw(99995).toString(3), QStringLiteral("10.000"));
    EXPECT_EQ(Currency::fromRaw(-99994).toString(3), QStringLiteral("-9.999"));
    // The extremes of the range format without overflow.
    EXPECT_EQ(Currency::fromRaw(std::numeric_limits<std::int64_t>::max()).toString(4),
              QStringLiteral("922337203685477.5807"));
    EXPECT_EQ(Currency::fromRaw(std::numeric_limits<std::int64_t>::min()).toString(2),
              QStringLiteral("-922337203685477.58"));
    // fromDouble rounds to the nearest raw unit, so 0.30000000000000004 gives 3000 and -2.00005
    // gives -20001.
    EXPECT_EQ(Currency::fromDouble(0.1 + 0.2).raw(), 3000);
    EXPECT_EQ(Currency::fromDouble(-2.00005).raw(), -20001);
}
