// The checks behind the writer's "Conteúdo inválido" alerts.
#include "engine/xml/ValidacoesDFe.h"
#include "platform/Relogio.h"

#include "ImpressaoQt.h"

#include <gtest/gtest.h>

namespace
{

TEST(Validacoes, CNPJeCPF)
{
    // ValidarCNPJ accepts the digits with or without the dots, slash and dash. It refuses a
    // changed last digit, a body of one repeated digit, and a 13-digit string.
    EXPECT_TRUE(dfe::ValidarCNPJ(QStringLiteral("11222333000181")));
    EXPECT_TRUE(dfe::ValidarCNPJ(QStringLiteral("11.222.333/0001-81")));
    EXPECT_FALSE(dfe::ValidarCNPJ(QStringLiteral("11222333000182")));
    EXPECT_FALSE(dfe::ValidarCNPJ(QStringLiteral("00000000000000")));
    EXPECT_FALSE(dfe::ValidarCNPJ(QStringLiteral("1122233300018")));
    // ValidarCPF follows the same pattern: punctuation is allowed, and a changed last digit or
    // eleven equal digits is refused.
    EXPECT_TRUE(dfe::ValidarCPF(QStringLiteral("11144477735")));
    EXPECT_TRUE(dfe::ValidarCPF(QStringLiteral("123.456.789-09")));
    EXPECT_FALSE(dfe::ValidarCPF(QStringLiteral("11144477736")));
    EXPECT_FALSE(dfe::ValidarCPF(QStringLiteral("11111111111")));
}

TEST(Validacoes, CodigosDeUFMunicipioEPais)
{
    // UFparaCodigo turns a numeric state code into its two-letter abbreviation, and an unknown
    // code gives an empty string. CodigoParaUF goes the other way and accepts lower case.
    EXPECT_EQ(dfe::UFparaCodigo(35), QStringLiteral("SP"));
    EXPECT_EQ(dfe::UFparaCodigo(91), QStringLiteral("DF"));
    EXPECT_EQ(dfe::UFparaCodigo(36), QString());
    EXPECT_EQ(dfe::CodigoParaUF(QStringLiteral("rs")), 43);
    EXPECT_TRUE(dfe::ValidarUF(QStringLiteral("EX")));
    EXPECT_FALSE(dfe::ValidarUF(QStringLiteral("XX")));
    // The same checks apply to a municipality code, and the "<< m" names the failing code in the
    // test output.
    for (int m : {3550308, 4106902, 5300108, 9999999, 2201919, 5203962})
        EXPECT_TRUE(dfe::ValidarCodigoMunicipio(m)) << m;
    // Wrong check digit; the irregular codes only as registered; unknown state; "0000" body.
    for (int m : {3550307, 2201910, 3650308, 3500000, 355030})
        EXPECT_FALSE(dfe::ValidarCodigoMunicipio(m)) << m;
    // Country codes of three and four digits are accepted, while 0 and a code off the list are
    // refused.
    EXPECT_TRUE(dfe::ValidarCodigoPais(1058));
    EXPECT_TRUE(dfe::ValidarCodigoPais(2496));
    EXPECT_TRUE(dfe::ValidarCodigoPais(639));
    EXPECT_FALSE(dfe::ValidarCodigoPais(1059));
    EXPECT_FALSE(dfe::ValidarCodigoPais(0));
}

TEST(Validacoes, PeriodoNVEGTIN)
{
    // An AAMM period is refused when the month is above 12 or a character is not a digit.
    EXPECT_TRUE(dfe::ValidarAAMM(QStringLiteral("2412")));
    EXPECT_FALSE(dfe::ValidarAAMM(QStringLiteral("2413")));
    EXPECT_FALSE(dfe::ValidarAAMM(QStringLiteral("24a1")));
    // A valid NVE has two letters followed by four digits, so a digit in the second place or a
    // fifth character missing fails.
    EXPECT_TRUE(dfe::ValidarNVE(QStringLiteral("AB1234")));
    EXPECT_FALSE(dfe::ValidarNVE(QStringLiteral("A11234")));
    EXPECT_FALSE(dfe::ValidarNVE(QStringLiteral("AB123")));
    // ValidarGTIN gives an empty string when the code is valid and the alert text otherwise. A
    // non-digit is reported before the check digit, and a bad length has its own message.
    EXPECT_TRUE(dfe::ValidarGTIN(QStringLiteral("7891000000014")).isEmpty());
    EXPECT_TRUE(dfe::ValidarGTIN(QStringLiteral("96385074")).isEmpty());
    EXPECT_TRUE(dfe::ValidarGTIN(QStringLiteral("036000291452")).isEmpty());
    EXPECT_EQ(dfe::ValidarGTIN(QStringLiteral("7891000000015")), QString::fromUtf8("Código GTIN inválido."));
    EXPECT_EQ(dfe::ValidarGTIN(QStringLiteral("78910000A0014")),
              QString::fromUtf8("Código GTIN inválido, o código GTIN deve conter somente números."));
    EXPECT_EQ(dfe::ValidarGTIN(QStringLiteral("123456789")),
              QString::fromUtf8("Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres."));
}

TEST(Validacoes, NumerosDeComercioExterior)
{
    // The clock is fixed so that the year-bound RE and drawback checks give the same result on any
    // run date.
    DefineRelogio([] { return QDateTime(QDate(2026, 6, 15), QTime(12, 0)); });
    EXPECT_TRUE(dfe::ValidarRE(QString()));
    EXPECT_TRUE(dfe::ValidarRE(QStringLiteral("000000000000")));
    EXPECT_TRUE(dfe::ValidarRE(QStringLiteral("260000000001")));
    EXPECT_FALSE(dfe::ValidarRE(QStringLiteral("240000000001"))); // two years back
    EXPECT_FALSE(dfe::ValidarRE(QStringLiteral("260000000000"))); // sequence 000
    EXPECT_TRUE(dfe::ValidarRECOPI(QStringLiteral("12345678901234567898")));
    EXPECT_FALSE(dfe::ValidarRECOPI(QStringLiteral("12345678901234567897")));
    EXPECT_TRUE(dfe::ValidarDrawback(QStringLiteral("261234560")));
    EXPECT_TRUE(dfe::ValidarDrawback(QStringLiteral("00261234560")));
    EXPECT_FALSE(dfe::ValidarDrawback(QStringLiteral("261234561")));
    EXPECT_FALSE(dfe::ValidarDrawback(QStringLiteral("201234564"))); // year 20: too far
    EXPECT_TRUE(dfe::ValidarNumeroDI(QStringLiteral("260000000001")));
    EXPECT_TRUE(dfe::ValidarNumeroDI(QStringLiteral("12345678900")));
    EXPECT_FALSE(dfe::ValidarNumeroDI(QStringLiteral("12345678901")));
    // Clears the clock set above so later tests do not see the fixed date.
    DefineRelogio({});
}

} // namespace
