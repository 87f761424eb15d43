/*
 * Formats dates and times with the fixed patterns in formatos, never the system locale. A
 * date-time at exactly midnight prints its date only.
 */
#include "platform/Formatos.h"

QString DateTimeToStr(const QDateTime &dataHora)
{
    const QString data = dataHora.date().toString(formatos::kDataCurta);
    if (dataHora.time() == QTime(0, 0))
        return data;
    return data + QLatin1Char(' ') + dataHora.time().toString(formatos::kHoraLonga);
}

QString DateToStr(const QDate &data)
{
    return data.toString(formatos::kDataCurta);
}

QString TimeToStr(const QTime &hora)
{
    return hora.toString(formatos::kHoraLonga);
}
