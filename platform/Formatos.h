#pragma once
// Fixed Brazilian formats (the program's frozen locale settings): short date "dd/MM/yyyy", long
// time "HH:mm:ss", "," as decimal and "." as thousands separator, currency "R$ " with 2 decimals.
// They never follow the system locale.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace formatos
{
inline constexpr QChar kSeparadorDecimal = QLatin1Char(',');
inline constexpr QChar kSeparadorMilhar = QLatin1Char('.');
inline const QString kDataCurta = QStringLiteral("dd/MM/yyyy");
inline const QString kHoraLonga = QStringLiteral("HH:mm:ss");
inline const QString kSimboloMoeda = QStringLiteral("R$");
} // namespace formatos

// "dd/MM/yyyy HH:mm:ss"; the time is left out when it is exactly midnight.
QString DateTimeToStr(const QDateTime &dataHora);
// "dd/MM/yyyy".
QString DateToStr(const QDate &data);
// "HH:mm:ss".
QString TimeToStr(const QTime &hora);
