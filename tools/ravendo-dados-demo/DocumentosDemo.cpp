/*
 * Computes check digits for CNPJ, CPF and the São Paulo and Rio de Janeiro state registrations by
 * appending weighted-sum digits to a base, and punctuates CNPJ and CPF for display. CompletaCNPJ
 * and CompletaCPF each call dvMod11 twice, and the second call weighs the first check digit as
 * well, so the two appends must stay in that order.
 */
#include "DocumentosDemo.h"

#include <initializer_list>

namespace demo
{
namespace
{

int digito(const QString &s, qsizetype i)
{
    // Precondition: position i holds a decimal digit. A non-digit gives -1 from digitValue and
    // silently skews the sum.
    return s.at(i).digitValue();
}

// Modulo 11 with the usual rule: remainders 0 and 1 give 0, others 11 - remainder.
int dvMod11(const QString &numeros, std::initializer_list<int> pesos)
{
    // Each weight is paired with the digit at the same position, so the string needs at least as
    // many digits as there are weights. Any extra trailing digits are ignored.
    int soma = 0;
    qsizetype i = 0;
    for (int p : pesos)
        soma += digito(numeros, i++) * p;
    const int resto = soma % 11;
    // Worked example: CPF base 111444777 with weights 10..2 sums to 162, and 162 mod 11 = 8, so
    // the digit is 11 - 8 = 3.
    return resto < 2 ? 0 : 11 - resto;
}

} // namespace

QString CompletaCNPJ(const QString &base12)
{
    QString n = base12;
    n += QString::number(dvMod11(n, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    // Uses 13 weights, covering the 12 base digits plus the check digit just appended.
    n += QString::number(dvMod11(n, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    return n;
}

QString CompletaCPF(const QString &base9)
{
    QString n = base9;
    n += QString::number(dvMod11(n, {10, 9, 8, 7, 6, 5, 4, 3, 2}));
    n += QString::number(dvMod11(n, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    return n;
}

QString CompletaIESP(const QString &base8, const QString &meio2)
{
    // Each check digit is the last digit of (weighted sum mod 11).
    QString n = base8;
    int soma = 0;
    const int pesos1[] = {1, 3, 4, 5, 6, 7, 8, 10};
    for (int i = 0; i < 8; ++i)
        soma += digito(n, i) * pesos1[i];
    // The outer % 10 turns a remainder of 10 into 0.
    n += QString::number((soma % 11) % 10);
    // The two middle digits go between the check digits, and the second sum weighs all 11 digits
    // before it, including the first check digit.
    n += meio2;
    soma = 0;
    const int pesos2[] = {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    for (int i = 0; i < 11; ++i)
        soma += digito(n, i) * pesos2[i];
    n += QString::number((soma % 11) % 10);
    return n;
}

QString CompletaIERJ(const QString &base7)
{
    int soma = 0;
    const int pesos[] = {2, 7, 6, 5, 4, 3, 2};
    for (int i = 0; i < 7; ++i)
        soma += digito(base7, i) * pesos[i];
    const int resto = soma % 11;
    // A remainder of 0 or 1 gives 0, the same rule as dvMod11, but with this state's own weights.
    return base7 + QString::number(resto <= 1 ? 0 : 11 - resto);
}

QString FormataCNPJ(const QString &c)
{
    // Expects 14 digits. A shorter input still gets the separators, with short or empty groups,
    // because mid past the end returns an empty string.
    return c.mid(0, 2) + QLatin1Char('.') + c.mid(2, 3) + QLatin1Char('.') + c.mid(5, 3) + QLatin1Char('/') +
           c.mid(8, 4) + QLatin1Char('-') + c.mid(12, 2);
}

QString FormataCPF(const QString &c)
{
    return c.mid(0, 3) + QLatin1Char('.') + c.mid(3, 3) + QLatin1Char('.') + c.mid(6, 3) + QLatin1Char('-') +
           c.mid(9, 2);
}

} // namespace demo
