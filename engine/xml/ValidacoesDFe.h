#pragma once
// Checks the NF-e writer runs on the values it writes. None of them raises: each answers true or
// false (or, for GTIN, the text of the problem) and the writer turns a failure into an alert.

#include <QString>

namespace dfe
{

// Characters 0..9 of a text, in order.
QString SomenteDigitos(const QString &texto);

// Standard check digits of a CNPJ (14 digits) and a CPF (11 digits). A number made of one repeated
// digit (such as fourteen zeros) is not valid.
bool ValidarCNPJ(const QString &cnpj);
bool ValidarCPF(const QString &cpf);

// UF abbreviation of an IBGE state code (90 and 91 count as "DF"); empty when not a state code.
QString UFparaCodigo(int codigoUF);
// IBGE code of a UF abbreviation; 0 when unknown.
int CodigoParaUF(const QString &uf);
// One of the 27 state codes, or 90 or 91.
bool ValidarCodigoUF(int codigoUF);
// One of the 27 state abbreviations, or "EX".
bool ValidarUF(const QString &uf);
// IBGE municipality code: 9999999 (abroad), one of the codes registered with an irregular check
// digit, or seven digits with a valid state prefix and the IBGE check digit.
bool ValidarCodigoMunicipio(int codigo);
// A code of the Central Bank's country table.
bool ValidarCodigoPais(int codigo);
// Period YYMM: four digits with a month from 01 to 12.
bool ValidarAAMM(const QString &aamm);
// Nomenclature NVE: two ASCII letters followed by four digits.
bool ValidarNVE(const QString &nve);

// GTIN check of cEAN/cEANTrib: empty when valid, otherwise the alert text.
QString ValidarGTIN(const QString &gtin);

// Modulo-11 check digit of a string of digits (weights 2..9 from the right, restarting at 2; a
// remainder of 0 or 1 gives 0). A character that is not a digit counts as 0.
int Modulo11(const QString &digitos);

// Import declaration, drawback, export registration and RECOPI numbers. The checks that depend on
// the current year read it from the program clock (platform/Relogio.h).
bool ValidarNumeroDI(const QString &nDI);
bool ValidarDrawback(const QString &nDraw);
bool ValidarRE(const QString &nRE);
bool ValidarRECOPI(const QString &nRECOPI);

} // namespace dfe
