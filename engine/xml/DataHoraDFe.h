#pragma once
// Dates of the NF-e engine: the day-count date-time of the document model and the
// "yyyy-mm-ddThh:nn:ss±hh:mm" form with the time-zone rule of the configuration (`TTimeZoneConf`).
// "Now" (the system offset, the current year) comes from the program clock (platform/Relogio.h),
// which tests replace.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace dfe
{

// Date-time of the model: days since 1899-12-30 with the time of day as fraction; 0 means not set.
QDateTime ParaQDateTime(double dataHora);
double DeQDateTime(const QDateTime &dt);
double DeDataHora(int ano, int mes, int dia, int hora = 0, int minuto = 0, int segundo = 0);

// "±hh:mm" of an offset in seconds.
QString FormatarFuso(int segundos);

// Easter Sunday of a year (Gregorian calendar).
QDate DomingoDePascoa(int ano);
// True when Brazilian summer time (as it was applied before 2019) is in force on that date.
bool HorarioDeVerao(const QDate &data);

} // namespace dfe

enum TTimeZoneModoDeteccao { tzSistema, tzPCN, tzManual };

// Time-zone rule of the date-time-with-offset elements (dhEmi, dhSaiEnt, dhCont, dhRecbto).
class TTimeZoneConf
{
public:
    TTimeZoneModoDeteccao ModoDeteccao() const { return m_modo; }
    // Leaving the manual mode clears `TimeZoneStr`.
    void setModoDeteccao(TTimeZoneModoDeteccao modo);

    QString TimeZoneStr() const { return m_timeZoneStr; }
    // "±hh:mm" with the signed hour from -11 to +14; an empty value takes the system offset.
    // Raises EMotorDFeException with the format's message on a malformed value.
    void setTimeZoneStr(const QString &valor);

    void Assign(const TTimeZoneConf &outro) { *this = outro; }

private:
    TTimeZoneModoDeteccao m_modo = tzSistema;
    QString m_timeZoneStr;
};

// Offset "±hh:mm" that applies to a date-time of a document of state `codigoUF` under `conf`.
QString GetUTC(int codigoUF, double dataHora, const TTimeZoneConf &conf);
// Offset "±hh:mm" of a state by the fixed rule of the state table (with summer time when it applied).
QString GetUTCdaUF(const QString &uf, double dataHora);
// "yyyy-mm-ddThh:nn:ss" followed by the offset (25 characters).
QString DateTimeTodh(double dataHora);
QString DateTimeTodhComFuso(double dataHora, int codigoUF, const TTimeZoneConf &conf);
