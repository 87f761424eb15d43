#pragma once
// Conversions between text and numbers or dates with the program's fixed Brazilian formats (see
// Formatos.h), behaving as the original tool chain's routines of the same names: the texts of their
// conversion errors reach message boxes, so they are kept.

#include "platform/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// Whole number; blanks around it, a sign and "$"/"0x" hexadecimal accepted. Throws EConvertError
// "'<text>' is not a valid integer value" otherwise (also when out of range).
int StrToInt(const QString &texto);
qint64 StrToInt64(const QString &texto);
int StrToIntDef(const QString &texto, int padrao);
std::optional<int> TryStrToInt(const QString &texto);

// Real number with "," as decimal separator (no thousands separators), optional exponent. Throws
// EConvertError "'<text>' is not a valid floating point value" otherwise.
double StrToFloat(const QString &texto);
double StrToFloatDef(const QString &texto, double padrao);
std::optional<double> TryStrToFloat(const QString &texto);

// A number as an operator types it: "12,5" and "1.234,56" (Brazilian form: "," for decimals, "." for
// thousands in groups of three), "1.234.567", and also "12.5" (a single "." with no "," is the decimal
// point, as the numeric keypad gives it); a sign and blanks around it allowed. Nothing for an empty
// text or anything else ("12,5,0", "1.23,4", "abc", "12%").
std::optional<double> LeNumeroDigitado(const QString &texto);
// A number in the operator's form with up to `decimais` decimals, as few as needed:
// 12.5 -> "12,5", 1234.56 -> "1.234,56", 18 -> "18".
QString FormataNumeroDigitado(double valor, int decimais = 4);

// Shortest text of a real with "," as decimal separator (15 significant digits): 12.5 -> "12,5".
QString FloatToStr(double valor);
// Number by a format mask: "0" and "#" digit places, "." the decimal point, "," anywhere before it
// turns on thousands grouping, other characters (or quoted text) copied; "pos;neg;zero" sections.
// Output uses "," for decimals and "." for thousands: FormatFloat(",0.00", 1234.5) = "1.234,50".
// Halves round away from zero on the value's 15-digit decimal form.
QString FormatFloat(const QString &mascara, double valor);
// Money text with the currency symbol and 2 decimals: "R$ 1.234,50", "-R$ 12,50".
QString FormataMoeda(Currency valor);
QString FormataMoeda(double valor);
// Money without symbol or grouping, as few decimals as needed: 12.5 -> "12,5".
QString CurrToStr(Currency valor);

// Date in the short format "dd/MM/yyyy" (day and month of one or two digits, two-digit years in the
// 1950..2049 window, a missing year is the current one). Throws EConvertError
// "'<text>' is not a valid date" otherwise.
QDate StrToDate(const QString &texto);
std::optional<QDate> TryStrToDate(const QString &texto);

// Date and time by a pattern of the original tool chain: yyyy yy mmmm mmm mm m dddd ddd dd d hh h
// nn n ss s zzz, "mm"/"m" right after an hour meaning minutes; "/" and ":" are the date and time
// separators; text in quotes is copied. Example: "dd/mm/yyyy hh:nn:ss".
QString FormatDateTime(const QString &padrao, const QDateTime &dataHora);
