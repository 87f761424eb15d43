// Check-digit rules of the state registrations (inscrição estadual), one per UF, as each state
// publishes them (the SINTEGRA summary "Conferência de Inscrições Estaduais").

#include <QList>
#include <QString>

#include <functional>
#include <map>

namespace
{

using Digitos = QList<int>;

// Maps each character to its code minus '0', without checking that it is a digit.
Digitos paraDigitos(const QString &texto)
{
    Digitos d;
    for (const QChar c : texto)
        d << (c.unicode() - '0');
    return d;
}

// Sums only over the length of the weights, so trailing digits such as check digits are left out.
// d needs at least as many entries as pesos.
int somaPonderada(const Digitos &d, const QList<int> &pesos)
{
    int soma = 0;
    for (qsizetype i = 0; i < pesos.size(); ++i)
        soma += d.at(i) * pesos.at(i);
    return soma;
}

// Weights n+1 down to 2 for the first n digits.
QList<int> decrescentes(int n)
{
    QList<int> pesos;
    // Example: decrescentes(8) gives 9, 8, 7, 6, 5, 4, 3, 2.
    for (int p = n + 1; p >= 2; --p)
        pesos << p;
    return pesos;
}

// 11 - remainder; 10 and 11 give 0.
int onzeMenosResto(int soma)
{
    // Example: sum 100 gives 100 % 11 = 1, and 11 - 1 = 10, which becomes 0.
    const int d = 11 - soma % 11;
    return d >= 10 ? 0 : d;
}

// Remainder 0 or 1 gives 0, else 11 - remainder.
int restoMenorQueDois(int soma)
{
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

// 11 - remainder; 10 and 11 become 0 and 1.
int onzeMenosRestoMenosDez(int soma)
{
    const int d = 11 - soma % 11;
    return d >= 10 ? d - 10 : d;
}

bool tamanho(const Digitos &d, qsizetype n)
{
    return d.size() == n;
}

// The digit at `pos` equals the modulus-11 digit of the digits before it, weights n+1..2.
bool simples(const Digitos &d, qsizetype n, int (*regra)(int))
{
    // The weights cover only the first n - 1 digits, so the check digit itself is never weighted.
    // For n 9, weights 9..2 apply to the first 8 digits.
    return tamanho(d, n) && regra(somaPonderada(d, decrescentes(int(n - 1)))) == d.at(n - 1);
}

bool acre(const Digitos &d)
{
    if (!tamanho(d, 13))
        return false;
    // Acre, and DF through distritoFederal, has two check digits. The first is computed over 11
    // digits; the second over 12, which include the first check digit.
    const int d1 = onzeMenosResto(somaPonderada(d, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    const int d2 = onzeMenosResto(somaPonderada(d, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    return d1 == d.at(11) && d2 == d.at(12);
}

bool alagoas(const Digitos &d)
{
    if (!tamanho(d, 9))
        return false;
    // Alagoas multiplies the weighted sum by 10 before taking the remainder modulo 11, and a
    // result of 10 becomes 0.
    int v = somaPonderada(d, decrescentes(8)) * 10 % 11;
    if (v == 10)
        v = 0;
    return v == d.at(8);
}

bool amapa(const Digitos &d)
{
    if (!tamanho(d, 9))
        return false;
    int numero = 0;
    for (int i = 0; i < 8; ++i)
        numero = numero * 10 + d.at(i);
    int p = 0, dd = 0;
    // The number range sets p, which is added to the sum, and dd, which is used when the result is
    // 11. Outside both ranges, both stay 0.
    if (numero >= 3000001 && numero <= 3017000) {
        p = 5;
    } else if (numero >= 3017001 && numero <= 3019022) {
        p = 9;
        dd = 1;
    }
    int v = 11 - (p + somaPonderada(d, decrescentes(8))) % 11;
    if (v == 10)
        v = 0;
    else if (v == 11)
        v = dd;
    return v == d.at(8);
}

bool amazonas(const Digitos &d)
{
    if (!tamanho(d, 9))
        return false;
    const int soma = somaPonderada(d, decrescentes(8));
    // A sum below 11 gives 11 - sum directly; otherwise the remainder rule applies.
    const int v = soma < 11 ? 11 - soma : restoMenorQueDois(soma);
    return v == d.at(8);
}

bool bahia(const Digitos &d)
{
    if (!tamanho(d, 8) && !tamanho(d, 9))
        return false;
    const int n = int(d.size());
    const int base = n - 2; // digits before the two check digits
    // The digit that chooses the modulus is the first for 8 digits and the second for 9. Values
    // 0..5 and 8 select modulus 10, while 6, 7 and 9 select modulus 11.
    const int indicador = n == 8 ? d.at(0) : d.at(1);
    const bool modulo10 = indicador <= 5 || indicador == 8;
    auto calcula = [&](int soma) {
        if (modulo10) {
            const int r = soma % 10;
            return r == 0 ? 0 : 10 - r;
        }
        return restoMenorQueDois(soma);
    };
    // The second check digit comes first, from the base digits alone.
    const int d2 = calcula(somaPonderada(d, decrescentes(base)));
    // The first check digit's sum takes the base digits followed by d2, with weights base+2 down
    // to 2.
    Digitos comD2 = d.mid(0, base);
    comD2 << d2;
    const int d1 = calcula(somaPonderada(comD2, decrescentes(base + 1)));
    return d1 == d.at(base) && d2 == d.at(base + 1);
}

bool distritoFederal(const Digitos &d)
{
    return acre(d);
}

bool goias(const Digitos &d)
{
    if (!tamanho(d, 9))
        return false;
    int numero = 0;
    for (int i = 0; i < 8; ++i)
        numero = numero * 10 + d.at(i);
    const int r = somaPonderada(d, decrescentes(8)) % 11;
    int v;
    // This single number is accepted with check digit 0 or 1, before any other test.
    if (numero == 11094402)
        return d.at(8) == 0 || d.at(8) == 1;
    if (r == 0)
        v = 0;
    else if (r == 1)
        v = (numero >= 10103105 && numero <= 10119997) ? 1 : 0;
    else
        v = 11 - r;
    return v == d.at(8);
}

bool matoGrosso(Digitos d)
{
    // Short numbers are padded with leading zeros to 11 digits, while longer ones fail the size
    // test.
    while (d.size() < 11)
        d.prepend(0);
    return tamanho(d, 11) && restoMenorQueDois(somaPonderada(d, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2})) == d.at(10);
}

bool matoGrossoDoSul(const Digitos &d)
{
    if (!tamanho(d, 9))
        return false;
    const int r = somaPonderada(d, decrescentes(8)) % 11;
    int v = r == 0 ? 0 : 11 - r;
    if (v > 9)
        v = 0;
    return v == d.at(8);
}

bool minasGerais(const Digitos &d)
{
    if (!tamanho(d, 13))
        return false;
    // First digit: a 0 goes in after the municipality code; weights 1,2,1,2... and the digits of
    // each product are added; the digit is what is missing to the next multiple of ten.
    Digitos base = d.mid(0, 3);
    base << 0;
    base << d.mid(3, 8);
    int soma = 0;
    for (qsizetype i = 0; i < base.size(); ++i) {
        // Example: digit 7 at an odd index gets weight 2 and gives 14, which adds 1 + 4 = 5 to the
        // sum.
        const int produto = base.at(i) * (i % 2 == 0 ? 1 : 2);
        soma += produto / 10 + produto % 10;
    }
    // The outer % 10 makes a sum that is already a multiple of ten give 0, not 10.
    const int d1 = (10 - soma % 10) % 10;
    // The second check digit weights all 12 digits before it, including the first check digit at
    // index 11.
    const int d2 = restoMenorQueDois(somaPonderada(d, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    return d1 == d.at(11) && d2 == d.at(12);
}

bool parana(const Digitos &d)
{
    if (!tamanho(d, 10))
        return false;
    // Two check digits: the first is computed over 8 digits, and the second over 9, which include
    // the first.
    const int d1 = restoMenorQueDois(somaPonderada(d, {3, 2, 7, 6, 5, 4, 3, 2}));
    const int d2 = restoMenorQueDois(somaPonderada(d, {4, 3, 2, 7, 6, 5, 4, 3, 2}));
    return d1 == d.at(8) && d2 == d.at(9);
}

bool pernambuco(const Digitos &d)
{
    if (tamanho(d, 9)) {
        // The first check digit weights the first 7 digits 8..2. The second weights 8 digits 9..2,
        // including the first check digit.
        const int d1 = restoMenorQueDois(somaPonderada(d, decrescentes(7)));
        const int d2 = restoMenorQueDois(somaPonderada(d, decrescentes(8)));
        return d1 == d.at(7) && d2 == d.at(8);
    }
    if (tamanho(d, 14)) {
        // Former registration (CACEPE).
        const int v = onzeMenosRestoMenosDez(somaPonderada(d, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2}));
        return v == d.at(13);
    }
    return false;
}

bool rioDeJaneiro(const Digitos &d)
{
    return tamanho(d, 8) && restoMenorQueDois(somaPonderada(d, {2, 7, 6, 5, 4, 3, 2})) == d.at(7);
}

bool rioGrandeDoNorte(const Digitos &d)
{
    if (!tamanho(d, 9) && !tamanho(d, 10))
        return false;
    const int n = int(d.size()) - 1;
    // n is the index of the check digit: 8 for 9 digits and 9 for 10.
    int v = somaPonderada(d, decrescentes(n)) * 10 % 11;
    if (v == 10)
        v = 0;
    return v == d.at(n);
}

bool rioGrandeDoSul(const Digitos &d)
{
    return tamanho(d, 10) && onzeMenosResto(somaPonderada(d, {2, 9, 8, 7, 6, 5, 4, 3, 2})) == d.at(9);
}

bool rondonia(const Digitos &d)
{
    if (tamanho(d, 14))
        return onzeMenosRestoMenosDez(somaPonderada(d, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})) == d.at(13);
    if (tamanho(d, 9)) {
        // Former registration: municipality (3 digits), company (5), check digit.
        const int v = onzeMenosRestoMenosDez(somaPonderada(d.mid(3), {6, 5, 4, 3, 2}));
        return v == d.at(8);
    }
    return false;
}

bool roraima(const Digitos &d)
{
    // Modulus 9 with ascending weights 1..8, where the remainder itself must equal the check
    // digit.
    return tamanho(d, 9) && somaPonderada(d, {1, 2, 3, 4, 5, 6, 7, 8}) % 9 == d.at(8);
}

bool saoPaulo(const Digitos &d, bool rural)
{
    if (!tamanho(d, 12))
        return false;
    // The first check digit is the 9th digit (index 8). Only the last digit of the remainder is
    // kept, so a remainder of 10 gives 0.
    const int d1 = somaPonderada(d, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10;
    if (d1 != d.at(8))
        return false;
    if (rural)
        return true; // rural producers carry a single check digit
    // The second check digit weights 11 digits, including the first check digit.
    const int d2 = somaPonderada(d, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}) % 11 % 10;
    return d2 == d.at(11);
}

bool tocantins(const Digitos &d)
{
    Digitos base = d;
    if (tamanho(d, 11)) {
        // Former registration: the 3rd and 4th digits (company type) are left out of the check.
        base = d.mid(0, 2);
        base << d.mid(4);
    }
    // Any length other than 9 or 11 fails, because base is then not 9 long.
    return tamanho(base, 9) && restoMenorQueDois(somaPonderada(base, decrescentes(8))) == base.at(8);
}

} // namespace

bool ValidaDigitosIE(const QString &digitos, const QString &uf, bool produtorRuralSP)
{
    const Digitos d = paraDigitos(digitos);
    // The map is built once, on the first call. Keys are exact upper-case UFs, so "sp" or " SP"
    // finds no rule.
    static const std::map<QString, std::function<bool(const Digitos &)>> regras = {
        {QStringLiteral("AC"), acre},
        {QStringLiteral("AL"), alagoas},
        {QStringLiteral("AP"), amapa},
        {QStringLiteral("AM"), amazonas},
        {QStringLiteral("BA"), bahia},
        {QStringLiteral("CE"), [](const Digitos &x) { return simples(x, 9, onzeMenosResto); }},
        {QStringLiteral("DF"), distritoFederal},
        {QStringLiteral("ES"), [](const Digitos &x) { return simples(x, 9, restoMenorQueDois); }},
        {QStringLiteral("GO"), goias},
        {QStringLiteral("MA"), [](const Digitos &x) { return simples(x, 9, restoMenorQueDois); }},
        {QStringLiteral("MT"), matoGrosso},
        {QStringLiteral("MS"), matoGrossoDoSul},
        {QStringLiteral("MG"), minasGerais},
        {QStringLiteral("PA"), [](const Digitos &x) { return simples(x, 9, restoMenorQueDois); }},
        {QStringLiteral("PB"), [](const Digitos &x) { return simples(x, 9, onzeMenosResto); }},
        {QStringLiteral("PR"), parana},
        {QStringLiteral("PE"), pernambuco},
        {QStringLiteral("PI"), [](const Digitos &x) { return simples(x, 9, onzeMenosResto); }},
        {QStringLiteral("RJ"), rioDeJaneiro},
        {QStringLiteral("RN"), rioGrandeDoNorte},
        {QStringLiteral("RS"), rioGrandeDoSul},
        {QStringLiteral("RO"), rondonia},
        {QStringLiteral("RR"), roraima},
        {QStringLiteral("SC"), [](const Digitos &x) { return simples(x, 9, restoMenorQueDois); }},
        {QStringLiteral("SE"), [](const Digitos &x) { return simples(x, 9, onzeMenosResto); }},
        {QStringLiteral("TO"), tocantins},
    };
    // SP is handled separately because its rule takes the extra rural-producer flag.
    if (uf == QLatin1String("SP"))
        return saoPaulo(d, produtorRuralSP);
    const auto it = regras.find(uf);
    // An unknown UF gives false.
    return it != regras.end() && it->second(d);
}
