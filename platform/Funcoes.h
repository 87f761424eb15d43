#pragma once
// Conversions between state abbreviations, IBGE codes and names, the value rounding of every tax and
// total computation, and the approximate-tax (IBPT) lookup.

#include "platform/Currency.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// IBGE code of the state (RO 11 ... DF 53), any case; 0 for an unknown UF. Both outcomes are logged.
int UFParaCodigo(const QString &uf);
// The state's name ("São Paulo"); empty for an unknown UF. Both outcomes are logged.
QString UFPorExtenso(const QString &uf);
// The UF of an IBGE state code; empty when unknown.
QString CodigoParaUF(int codigo);

// Decimal places ArredondaValor uses when asked for 0 (the host INI's "CasasDecimais", default 2).
void DefineCasasDecimais(int casas);
int CasasDecimais();
// Rounds to `casas` decimals (0: CasasDecimais()). Only what lies above an exact half rounds up:
// 0.125 -> 0.12, 0.1251 -> 0.13, -0.126 -> -0.13. The digits are those of the value's 15-digit
// decimal form, so binary noise decides nothing.
double ArredondaValor(int casas, double valor);
Currency ArredondaValor(int casas, Currency valor);

// Federal rate for national goods of the NCM (digits only are used) from the lines of the IBPT
// table: the first line starting with the NCM whose 5th ";" field is a positive number. When none
// is found 0 is returned, with the text of the error box the screens show in *erro.
double AliquotaIBPT(const QStringList &linhas, const QString &ncm, QString *erro = nullptr);
// Lines of the IBPT CSV file (Windows-1252); empty when it cannot be read.
QStringList CarregaTabelaIBPT(const QString &arquivo);

// Looks up the IBGE codes of a city in the host's IBGE table: municipality (upper case, no
// accents) and state name (no accents) in, CODIGO values of the matching rows out; nothing on a
// failure, with its text in *erro. The host database layer provides it.
using ConsultaCodigoCidade =
    std::function<std::optional<QStringList>(const QString &municipio, const QString &unidadeFe, QString *erro)>;
// IBGE code of the city, or 0. Logs every step, including the query text. More than one match sets
// *ultimoErro to "Foram encontradas N cidades com o nome ...".
int ConverteCidadeEmCodigo(const QString &cidade, const QString &uf, const ConsultaCodigoCidade &consulta,
                           QString *ultimoErro = nullptr);
