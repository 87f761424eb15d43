#pragma once
// Check digits of the Brazilian registration numbers the demo data uses, so that every CNPJ, CPF and
// state registration it writes passes the program's validators.

#include <QString>

namespace demo
{

// 12 digits -> the 14-digit CNPJ.
QString CompletaCNPJ(const QString &base12);
// 9 digits -> the 11-digit CPF.
QString CompletaCPF(const QString &base9);
// São Paulo state registration: 8 digits, check digit, 2 digits, check digit (12 digits).
QString CompletaIESP(const QString &base8, const QString &meio2);
// Rio de Janeiro state registration: 7 digits -> 8 digits.
QString CompletaIERJ(const QString &base7);

QString FormataCNPJ(const QString &cnpj); // 99.999.999/9999-99
QString FormataCPF(const QString &cpf);   // 999.999.999-99

} // namespace demo
