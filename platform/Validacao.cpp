/*
 * Pure checks of Brazilian identifiers, with no side effects. Each public function normalises its
 * input, then recomputes check digits or looks the value up in a constant range table. The CNPJ,
 * CPF and GTIN checks share `digito`. The CEP and GTIN checks compare a three-digit prefix with
 * the tables in the anonymous namespace. The IE check does its own trimming and length limits,
 * then hands the per-state rule to ValidaDigitosIE.
 */
#include "platform/Validacao.h"

#include "platform/Conversoes.h"
#include "platform/Texto.h"

#include <QList>

#include <utility>

namespace
{

// Value of the digit at position i, taken as its code distance from '0'; the string must hold an
// ASCII digit at that position.
int digito(const QString &s, qsizetype i)
{
    return s.at(i).unicode() - '0';
}

// Modulus-11 digit of the first `n` digits with weights running down from `pesoInicial` to 2 and
// back to 9 (the CNPJ pattern): remainder below 2 gives 0, else 11 minus the remainder.
int digitoCNPJ(const QString &d, int n)
{
    int soma = 0;
    int peso = n - 7; // 5 for 12 digits, 6 for 13
    for (int i = 0; i < n; ++i) {
        soma += digito(d, i) * peso;
        // Weights count down to 2 and restart at 9. For 12 digits they run
        // 5,4,3,2,9,8,7,6,5,4,3,2; for 13 digits an extra 6 comes first.
        peso = peso == 2 ? 9 : peso - 1;
    }
    const int r = soma % 11;
    // Example: a sum of 220 leaves remainder 0 and a sum of 221 leaves remainder 1, so both give
    // digit 0; a sum of 230 leaves remainder 10 and gives digit 1.
    return r < 2 ? 0 : 11 - r;
}

struct FaixaCEP {
    const char *uf;
    int de, ate;
};

// Inclusive three-digit CEP prefix ranges per UF. A UF may own several rows, and ValidaCEP accepts
// a match on any of them.
constexpr FaixaCEP kFaixasCEP[] = {
    {"SP", 10, 199},  {"RJ", 200, 289}, {"ES", 290, 299}, {"MG", 300, 399}, {"BA", 400, 489}, {"SE", 490, 499},
    {"PE", 500, 569}, {"AL", 570, 579}, {"PB", 580, 589}, {"RN", 590, 599}, {"CE", 600, 639}, {"PI", 640, 649},
    {"MA", 650, 659}, {"PA", 660, 688}, {"AP", 689, 689}, {"AM", 690, 692}, {"AM", 694, 698}, {"RR", 693, 693},
    {"AC", 699, 699}, {"DF", 700, 727}, {"DF", 730, 736}, {"GO", 728, 729}, {"GO", 737, 767}, {"RO", 768, 769},
    {"TO", 770, 779}, {"MT", 780, 788}, {"MS", 790, 799}, {"PR", 800, 879}, {"SC", 880, 899}, {"RS", 900, 999},
};

// GS1 prefixes that are not assigned to a member organisation (or are reserved).
constexpr std::pair<int, int> kPrefixosGS1Invalidos[] = {
    {20, 29},   {40, 59},   {140, 299}, {381, 381}, {382, 382}, {384, 384}, {386, 386}, {388, 388}, {390, 399},
    {441, 449}, {472, 473}, {483, 483}, {510, 519}, {522, 527}, {532, 534}, {536, 538}, {550, 559}, {561, 568},
    {580, 589}, {591, 593}, {595, 598}, {602, 602}, {605, 607}, {610, 610}, {612, 612}, {614, 614}, {617, 617},
    {620, 620}, {623, 623}, {630, 639}, {650, 689}, {696, 699}, {710, 728}, {747, 749}, {751, 753}, {756, 758},
    {772, 772}, {774, 774}, {776, 776}, {781, 783}, {785, 785}, {787, 788}, {791, 799}, {851, 857}, {861, 864},
    {866, 866}, {881, 883}, {886, 887}, {889, 889}, {891, 892}, {894, 895}, {897, 898}, {920, 929}, {952, 954},
    {956, 957}, {959, 959}, {970, 976}, {980, 999},
};

} // namespace

// Defined in InscricaoEstadual.cpp.
bool ValidaDigitosIE(const QString &digitos, const QString &uf, bool produtorRuralSP);

bool ValidaCNPJ(const QString &cnpj)
{
    const QString formatado = FormataCNPJ(cnpj);
    // Only an 18-character formatted result passes. The all-zero number is refused by name because
    // its check digits compute as 0 and would otherwise match.
    if (formatado.size() != 18 || formatado == QLatin1String("00.000.000/0000-00"))
        return false;
    const QString d = SomenteNumeros(formatado);
    // The first check digit comes from the first 12 digits; the second comes from the first 13,
    // which include the first check digit.
    return digitoCNPJ(d, 12) == digito(d, 12) && digitoCNPJ(d, 13) == digito(d, 13);
}

bool ValidaCPF(const QString &cpf)
{
    // Cheap rejections come before any digit is read, since fewer than 11 characters cannot hold
    // 11 digits.
    if (cpf.isEmpty() || cpf == QLatin1String("000.000.000-00") || cpf.startsWith(QLatin1Char(' ')) || cpf.size() < 11)
        return false;
    QString d;
    for (const QChar c : cpf) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.'))
            continue;
        // Any character other than a digit or one of the four skipped separators makes the whole
        // CPF invalid.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        d += c;
    }
    if (d.size() != 11)
        return false;
    int soma = 0;
    for (int i = 0; i < 9; ++i)
        soma += digito(d, i) * (10 - i);
    // A result of 10 or 11 (remainder 1 or 0) becomes 0. Example 111.444.777-35: the weighted sum
    // is 162 and 162 % 11 = 8, so d1 = 3.
    int d1 = 11 - soma % 11;
    if (d1 >= 10)
        d1 = 0;
    soma = 0;
    for (int i = 0; i < 9; ++i)
        soma += digito(d, i) * (11 - i);
    // The second digit weighs the nine digits from 11 down to 3 and the first check digit by 2. In
    // the example the sum is 198 + 6 = 204, and 204 % 11 = 6, so d2 = 5.
    soma += 2 * d1;
    int d2 = 11 - soma % 11;
    if (d2 >= 10)
        d2 = 0;
    return d1 == digito(d, 9) && d2 == digito(d, 10);
}

bool ValidaIE(const QString &ie, bool estrito, const QString &uf)
{
    const QString texto = ie.trimmed();
    const QString sigla = uf.trimmed().toUpper();
    if (texto.compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0)
        return !estrito || sigla == QLatin1String("RJ");
    const QString digitos = SomenteNumeros(texto);
    if (digitos.size() < 6 || digitos.size() > 14)
        return false;
    // The rural-producer flag is set only for SP with a leading P in either case, and it is passed
    // to the digit rule with the digits.
    const bool rural = sigla == QLatin1String("SP") && texto.startsWith(QLatin1Char('P'), Qt::CaseInsensitive);
    return ValidaDigitosIE(digitos, sigla, rural);
}

int ValidaCEP(const QString &cep, const QString &uf)
{
    const QString d = SomenteNumeros(cep);
    if (d.size() != 8)
        return 1;
    bool ok = false;
    const int numero = d.toInt(&ok);
    // The 8-digit number must exceed 1000000, so 01000000 counts as malformed. Example 01310-100:
    // the prefix 013 is 13, which is inside SP's 10–199, giving 0; the same CEP with UF RJ gives
    // 2.
    if (!ok || numero <= 1000000)
        return 1;
    const int prefixo = d.left(3).toInt();
    const QString sigla = uf.trimmed().toUpper();
    for (const FaixaCEP &f : kFaixasCEP)
        if (sigla == QLatin1String(f.uf) && prefixo >= f.de && prefixo <= f.ate)
            return 0;
    return 2;
}

bool ValidaCFOP(const QString &cfop, QString *erro)
{
    const QString limpo = RemovePontuacao(cfop).trimmed();
    // Every refusal goes through here, so a message is stored only when the caller passed
    // somewhere to put it.
    auto recusa = [&](const QString &texto) {
        if (erro)
            *erro = texto;
        return false;
    };
    if (limpo.size() != 4)
        return recusa(QStringLiteral("O CFOP ") + cfop +
                      QStringLiteral(" é inválido. Este campo é composto por 4 números."));
    if (SomenteNumeros(limpo) != limpo)
        return recusa(QStringLiteral("O CFOP ") + cfop + QStringLiteral(" é inválido."));
    const QChar primeiro = limpo.at(0);
    // Only the first digit is restricted; the other three may be any digits.
    if (primeiro != QLatin1Char('5') && primeiro != QLatin1Char('6') && primeiro != QLatin1Char('7'))
        return recusa(QStringLiteral("O CFOP ") + cfop +
                      QStringLiteral(" não pode ser utilizado para emissão de uma NFe de venda."));
    return true;
}

bool ValidaEmail(const QString &email)
{
    // The positions of '@' and of the first '.' are not compared with each other; the first '.'
    // only has to exist and not be the first character.
    return email.contains(QLatin1Char('@')) && email.indexOf(QLatin1Char('.')) >= 1 && email.size() > 5 &&
           !email.contains(QLatin1Char(' '));
}

bool ValidaGTIN(const QString &gtin)
{
    if (gtin.size() != 13 || SomenteNumeros(gtin) != gtin)
        return false;
    int soma = 0;
    for (int i = 0; i < 12; ++i)
        soma += digito(gtin, i) * ((11 - i) % 2 == 0 ? 3 : 1);
    // The outer % 10 turns a 10 into 0: a sum of 90 needs check digit 0, and a sum of 87 needs 3.
    const int verificador = (10 - soma % 10) % 10;
    if (verificador != digito(gtin, 12))
        return false;
    // Even with a correct check digit, a three-digit prefix inside any listed range makes the code
    // invalid.
    const int prefixo = gtin.left(3).toInt();
    for (const auto &[de, ate] : kPrefixosGS1Invalidos)
        if (prefixo >= de && prefixo <= ate)
            return false;
    return true;
}

bool ValidaData(const QString &data)
{
    // Valid exactly when TryStrToDate yields a value.
    return TryStrToDate(data).has_value();
}
