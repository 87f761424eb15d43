#pragma once
// Checks of Brazilian document numbers and codes.

#include <QString>

// CNPJ: 14 digits (punctuation ignored), not all zeros, both modulus-11 check digits right.
bool ValidaCNPJ(const QString &cnpj);
// CPF: at least 11 characters, not starting with a blank, not "000.000.000-00"; the 11 digits
// (blanks, "/", "-", "." skipped) must carry the right modulus-11 check digits.
bool ValidaCPF(const QString &cpf);
// State registration of the UF. "ISENTO" (any case) is valid when not strict, and when strict only
// for RJ. Otherwise 6 to 14 digits that pass the UF's published check-digit rule (SP rural
// producers: "P" followed by 12 digits).
bool ValidaIE(const QString &ie, bool estrito, const QString &uf);
// CEP of the UF: 0 when its first three digits fall in the UF's ranges, 1 when malformed (not 8
// digits, or not above 01000000), 2 when it belongs to another state.
int ValidaCEP(const QString &cep, const QString &uf);
// CFOP of a sale: 4 digits (blanks and / \ . ; : , - removed) starting with 5, 6 or 7. A failure
// puts in *erro the text the screens show as an error box.
bool ValidaCFOP(const QString &cfop, QString *erro = nullptr);
// Rough e-mail check: an "@", the first "." not the first character, more than 5 characters, no blanks.
bool ValidaEmail(const QString &email);
// GTIN-13 with the right check digit and an assigned GS1 prefix.
bool ValidaGTIN(const QString &gtin);
// A date in the short format "dd/MM/yyyy".
bool ValidaData(const QString &data);
