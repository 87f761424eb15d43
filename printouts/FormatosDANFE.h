#pragma once
// Value formats shared by every printout (DANFE layouts, event and voiding printouts). They never
// follow the system's locale: decimal comma, thousands point, "/" and ":" as date and time separators.

#include "platform/Currency.h"

#include <QString>

namespace danfe
{

// Money and other two-decimal values: "1.234,56" (mask ",0.00").
QString FormatarValor(Currency valor);
QString FormatarValor(double valor);
// Number by a mask of the original tool chain (see FormatFloat): "0.000" places, "," grouping.
QString FormatarMascara(const QString &mascara, double valor);
// Mask ",0." + `casas` zeros (",0" for none): quantities and unit values with fixed decimals.
QString MascaraCasas(int casas);
// Weights: three decimals.
QString FormatarPeso(Currency peso);

// Model date-times (days since 1899-12-30, 0 = not set): "DD/MM/YYYY", "DD/MM/YYYY hh:nn:ss",
// "hh:nn:ss". A date-time that is not set gives the empty text.
QString FormatarData(double dataHora);
QString FormatarDataHora(double dataHora);
QString FormatarHora(double dataHora);
// "dd/mm/yyyy hh:nn:ss" of the program clock's instant in the official zone of the state `codigoUF`
// (the zone the document's own times are written in).
QString FormatarAgora(int codigoUF);

// A CNPJ (14 digits) as 99.999.999/9999-99, any other value as a CPF 999.999.999-99, left-padded with
// zeros to 11 digits. Empty when there are no digits.
QString FormatarCNPJouCPF(const QString &documento);
// CEP 99999-999: a 5-digit value is padded with zeros on the right, any other on the left, to 8
// digits. 0 or an empty text gives the empty text.
QString FormatarCEP(const QString &cep);
QString FormatarCEP(int cep);
// Telephone by the number of digits: 8 "9999-9999", 9 "99999-9999", 10 "(99)9999-9999",
// 11 "(99)99999-9999", 12 "+99(99)9999-9999", 13 "+99(99)99999-9999"; other lengths as the digits.
QString FormatarFone(const QString &fone);
// The access key's digits in groups of four separated by single spaces.
QString FormatarChaveAcesso(const QString &chave);
// A note number with the mask "000,000,000": 123 -> "000.000.123".
QString FormatarNumeroNota(int numero);

} // namespace danfe
