/*
 * Validates identifiers and codes written into electronic fiscal documents. CNPJ and CPF are
 * reduced to digits, screened for length and repetition, then passed to the platform check-digit
 * validators. State, municipality and country codes are checked against fixed tables, and
 * municipalities also get a weighted check digit. Import and export numbers (DI, drawback, RE,
 * RECOPI) share one modulo-11 routine, and several depend on a two-digit year being close to the
 * current clock year from Agora(). All functions are stateless, so results can vary only with the
 * date.
 */
#include "engine/xml/ValidacoesDFe.h"

#include "platform/Relogio.h"
#include "platform/Validacao.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace dfe
{

namespace
{

struct ParUF {
    int codigo;
    const char *uf;
};

// IBGE state codes; 90 and 91 (national services) count as the Federal District.
constexpr std::array<ParUF, 29> kUFs{{{12, "AC"}, {27, "AL"}, {16, "AP"}, {13, "AM"}, {29, "BA"}, {23, "CE"},
                                      {53, "DF"}, {32, "ES"}, {52, "GO"}, {21, "MA"}, {51, "MT"}, {50, "MS"},
                                      {31, "MG"}, {15, "PA"}, {25, "PB"}, {41, "PR"}, {26, "PE"}, {22, "PI"},
                                      {33, "RJ"}, {24, "RN"}, {43, "RS"}, {11, "RO"}, {14, "RR"}, {42, "SC"},
                                      {35, "SP"}, {28, "SE"}, {17, "TO"}, {90, "DF"}, {91, "DF"}}};

// Municipalities registered by IBGE with a check digit that does not follow the rule.
constexpr std::array<int, 9> kMunicipiosExcecao{2201919, 2202251, 2201988, 2611533, 3117836,
                                                3152131, 4305871, 5203939, 5203962};

// Country codes of the Central Bank's country table (Tabela de Países), as used by NF-e cPais.
constexpr int kPaises[] = {
    132,  153,  175,  230,  310,  370,  400,  418,  420,  434,  477,  531,  590,  639,  647,  655,  698,  728,  736,
    779,  809,  817,  833,  850,  876,  884,  906,  930,  973,  981,  990,  1015, 1023, 1058, 1082, 1112, 1155, 1198,
    1279, 1376, 1414, 1457, 1490, 1504, 1508, 1511, 1538, 1546, 1600, 1619, 1635, 1651, 1694, 1732, 1775, 1830, 1872,
    1902, 1937, 1953, 1961, 1988, 1996, 2003, 2291, 2321, 2356, 2399, 2402, 2437, 2445, 2453, 2461, 2470, 2496, 2518,
    2534, 2550, 2585, 2607, 2712, 2755, 2810, 2852, 2895, 2917, 2925, 2933, 2976, 3018, 3050, 3093, 3131, 3174, 3255,
    3298, 3310, 3344, 3379, 3417, 3433, 3450, 3514, 3557, 3573, 3595, 3611, 3654, 3697, 3727, 3751, 3794, 3832, 3867,
    3913, 3964, 3999, 4030, 4111, 4200, 4235, 4260, 4278, 4316, 4340, 4383, 4405, 4421, 4456, 4472, 4499, 4502, 4525,
    4553, 4588, 4618, 4642, 4677, 4723, 4740, 4766, 4774, 4855, 4880, 4885, 4901, 4936, 4944, 4952, 4979, 4985, 4995,
    5010, 5053, 5070, 5088, 5118, 5177, 5215, 5258, 5282, 5312, 5355, 5380, 5428, 5452, 5487, 5517, 5568, 5665, 5738,
    5754, 5762, 5780, 5800, 5860, 5894, 5932, 5991, 6033, 6076, 6114, 6238, 6254, 6289, 6408, 6475, 6602, 6653, 6700,
    6750, 6769, 6777, 6781, 6858, 6874, 6904, 6912, 6939, 6955, 6971, 6980, 6998, 7005, 7056, 7102, 7153, 7200, 7285,
    7315, 7358, 7370, 7412, 7447, 7480, 7501, 7544, 7552, 7560, 7595, 7600, 7641, 7676, 7706, 7722, 7765, 7803, 7811,
    7820, 7838, 7889, 7919, 7951, 8001, 8052, 8109, 8150, 8206, 8230, 8249, 8273, 8281, 8311, 8338, 8451, 8478, 8486,
    8508, 8583, 8630, 8664, 8702, 8737, 8885, 8907, 8958,
};

bool todosIguais(const QString &s)
{
    // An empty string yields true, because all_of on an empty range never calls the lambda and so
    // never reads s.front().
    return std::all_of(s.cbegin(), s.cend(), [&](QChar c) { return c == s.front(); });
}

bool soDigitos(const QString &s)
{
    return !s.isEmpty() &&
           std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

int dig(QChar c)
{
    // A non-digit maps to 0 instead of failing, so callers rely on soDigitos or QString::number to
    // guarantee digits.
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : 0;
}

bool anoProximo(int yy, int tolerancia)
{
    // Compares two-digit years only. With tolerance 1 and a current year ending in 25, 24 through
    // 26 pass and 23 fails.
    const int atual = ::Agora().date().year() % 100;
    int d = std::abs(yy - atual);
    d = std::min(d, 100 - d); // 99 and 00 are one year apart
    return d <= tolerancia;
}

} // namespace

QString SomenteDigitos(const QString &texto)
{
    QString r;
    r.reserve(texto.size());
    for (QChar c : texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r += c;
    return r;
}

// The check digits are the program's own validators (platform/Validacao.h); the writer also refuses a
// number made of one repeated digit, such as the fourteen zeros of an empty required CNPJ.
bool ValidarCNPJ(const QString &cnpj)
{
    const QString d = SomenteDigitos(cnpj);
    return d.size() == 14 && !todosIguais(d) && ValidaCNPJ(d);
}

bool ValidarCPF(const QString &cpf)
{
    const QString d = SomenteDigitos(cpf);
    return d.size() == 11 && !todosIguais(d) && ValidaCPF(d);
}

QString UFparaCodigo(int codigoUF)
{
    for (const ParUF &p : kUFs)
        if (p.codigo == codigoUF)
            return QLatin1String(p.uf);
    return {};
}

// Input is trimmed and uppercased, and the first match wins, so "DF" returns 53 and never 90 or
// 91.
int CodigoParaUF(const QString &uf)
{
    const QString u = uf.trimmed().toUpper();
    for (const ParUF &p : kUFs)
        if (u == QLatin1String(p.uf))
            return p.codigo;
    return 0;
}

bool ValidarCodigoUF(int codigoUF)
{
    return !UFparaCodigo(codigoUF).isEmpty();
}

bool ValidarUF(const QString &uf)
{
    // "EX" is accepted here but has no numeric code. Unlike CodigoParaUF, this comparison is
    // case-sensitive and untrimmed.
    if (uf == QLatin1String("EX"))
        return true;
    for (const ParUF &p : kUFs)
        if (uf == QLatin1String(p.uf))
            return true;
    return false;
}

bool ValidarCodigoMunicipio(int codigo)
{
    // This code is accepted before any table or check-digit test.
    if (codigo == 9999999)
        return true;
    for (int excecao : kMunicipiosExcecao)
        if (codigo / 10 == excecao / 10)
            return codigo == excecao;
    const QString s = QString::number(codigo);
    if (codigo < 0 || s.size() != 7)
        return false;
    // The first two digits must be a known state code, including 90 and 91, and digits three to
    // six must not all be zero.
    if (!ValidarCodigoUF(s.left(2).toInt()) || s.mid(2, 4) == QLatin1String("0000"))
        return false;
    int soma = 0;
    for (int i = 0; i < 6; ++i) {
        // Weights alternate 1,2,1,2,1,2, and two-digit products are summed digit by digit. For
        // 3550308 this gives 3+(1+0)+5+0+3+0 = 12, so dv = 8, which matches the last digit.
        const int p = dig(s[i]) * (i % 2 == 0 ? 1 : 2);
        soma += p / 10 + p % 10;
    }
    const int dv = soma % 10 == 0 ? 0 : 10 - soma % 10;
    return dig(s[6]) == dv;
}

bool ValidarCodigoPais(int codigo)
{
    // This is a linear search, and the table's order does not matter.
    return std::find(std::begin(kPaises), std::end(kPaises), codigo) != std::end(kPaises);
}

bool ValidarAAMM(const QString &aamm)
{
    // Only the month (the last two digits) is range-checked; any year passes.
    if (aamm.size() != 4 || !soDigitos(aamm))
        return false;
    const int mes = aamm.mid(2, 2).toInt();
    return mes >= 1 && mes <= 12;
}

bool ValidarNVE(const QString &nve)
{
    // Expects two ASCII letters of either case followed by four digits.
    if (nve.size() != 6)
        return false;
    for (int i = 0; i < 2; ++i) {
        const QChar c = nve[i];
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))))
            return false;
    }
    return soDigitos(nve.mid(2));
}

QString ValidarGTIN(const QString &gtin)
{
    if (!soDigitos(gtin))
        return QStringLiteral("Código GTIN inválido, o código GTIN deve conter somente números.");
    const int n = gtin.size();
    if (n != 8 && n != 12 && n != 13 && n != 14)
        return QStringLiteral("Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.");
    int soma = 0;
    // Weights run 3,1,3… leftward from the digit just before the check digit. For 12345670:
    // 7·3+6+5·3+4+3·3+2+1·3 = 60, so dv = 0, which matches.
    for (int i = n - 2, peso = 3; i >= 0; --i, peso = peso == 3 ? 1 : 3)
        soma += dig(gtin[i]) * peso;
    const int dv = (10 - soma % 10) % 10;
    if (dig(gtin[n - 1]) != dv)
        return QStringLiteral("Código GTIN inválido.");
    // An empty result means valid; otherwise the text is the error message.
    return {};
}

int Modulo11(const QString &digitos)
{
    int soma = 0, peso = 2;
    // Weights cycle 2..9 starting at the rightmost digit. For "123": 3·2+2·3+1·4 = 16, r = 5,
    // result 6. A remainder of 0 or 1 gives 0.
    for (int i = digitos.size() - 1; i >= 0; --i) {
        soma += dig(digitos[i]) * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

bool ValidarNumeroDI(const QString &nDI)
{
    const QString n = nDI.trimmed();
    if (!soDigitos(n))
        return false;
    // A twelve-digit number whose leading year is within one of the current year is accepted with
    // no check digit. Any other length must end in the modulo-11 digit of the preceding digits.
    if (n.size() == 12 && anoProximo(n.left(2).toInt(), 1))
        return true;
    return n.size() >= 2 && Modulo11(n.left(n.size() - 1)) == dig(n.back());
}

bool ValidarDrawback(const QString &nDraw)
{
    const QString n = nDraw.trimmed();
    if (n.size() < 9)
        return false;
    // Only the last nine characters are examined, and anything before them is ignored: a year
    // within two, then the check digit over the first eight.
    const QString u = n.right(9);
    return soDigitos(u) && anoProximo(u.left(2).toInt(), 2) && Modulo11(u.left(8)) == dig(u[8]);
}

bool ValidarRE(const QString &nRE)
{
    const QString n = nRE.trimmed();
    // Blank or twelve zeros counts as an absent RE and passes.
    if (n.isEmpty() || n == QLatin1String("000000000000"))
        return true;
    if (n.size() != 12 || !soDigitos(n))
        return false;
    // Digits ten to twelve form a sequence of 001 to 999. Digits three to nine are not checked.
    const int seq = n.mid(9, 3).toInt();
    return anoProximo(n.left(2).toInt(), 1) && seq >= 1 && seq <= 999;
}

bool ValidarRECOPI(const QString &nRECOPI)
{
    const QString n = nRECOPI.trimmed();
    if (n.size() != 20 || !soDigitos(n))
        return false;
    // The second check digit is computed over the first nineteen digits, so it covers the first
    // check digit too.
    return Modulo11(n.left(18)) == dig(n[18]) && Modulo11(n.left(19)) == dig(n[19]);
}

} // namespace dfe
