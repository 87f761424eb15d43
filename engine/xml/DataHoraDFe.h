#pragma once
// Dates of the NF-e engine: the day-count date-time of the document model and the
// "yyyy-mm-ddThh:nn:ss±hh:mm" form with the time-zone rule of the configuration (`TTimeZoneConf`).
// "Now" (the system offset, the current year) comes from the program clock (platform/Relogio.h),
// which tests replace.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace dfe
{

// Date-time of the model: days since 1899-12-30 with the time of day as fraction; 0 means not set.
// It is a wall time (date and time as written), without zone: ParaQDateTime gives it as a UTC
// QDateTime so that no zone of the machine (its summer-time gaps) can move it; DeQDateTime takes the
// date and time of `dt` as they read in dt's own zone.
QDateTime ParaQDateTime(double dataHora);
double DeQDateTime(const QDateTime &dt);
double DeDataHora(int ano, int mes, int dia, int hora = 0, int minuto = 0, int segundo = 0);

// "±hh:mm" of an offset in seconds.
QString FormatarFuso(int segundos);
// Seconds of a "±hh:mm" offset (also "Z"); false when the text is not one.
bool LerFuso(const QString &texto, int &segundos);

// The official time zone of a state (from the system's time-zone database: SP America/Sao_Paulo,
// AM America/Manaus, AC America/Rio_Branco...); an unknown UF counts as DF. When the database lacks the
// zone, a fixed offset of the state's standard time.
QTimeZone FusoOficialDaUF(const QString &uf);
// Offset "±hh:mm" of the wall time `dataHora` in `fuso` (a wall time inside a summer-time gap takes
// the offset in force just before it).
QString FusoNaDataHora(const QTimeZone &fuso, double dataHora);
// An instant expressed in `fuso`, to the whole second: the model's wall time and its offset "±hh:mm"
// (0 and empty for an invalid instant).
void ExpressarNoFuso(const QDateTime &instante, const QTimeZone &fuso, double &dataHora, QString &offset);
// The wall time `dataHora` with its offset text as the instant it names (invalid when dataHora is 0 or
// the offset is not one).
QDateTime InstanteDe(double dataHora, const QString &offset);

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

// The zone in which the documents of state `codigoUF` express their times: the manual offset when one
// is configured, else the official zone of the state (a code without a UF counts as DF).
QTimeZone FusoDosDocumentos(int codigoUF, const TTimeZoneConf &conf);
// The current instant (program clock) in the zone of the documents of state `codigoUF`.
QDateTime AgoraDosDocumentos(int codigoUF, const TTimeZoneConf &conf);

// Offset "±hh:mm" that applies to a date-time of a document of state `codigoUF` under `conf`:
// tzManual the configured offset; tzPCN the fixed rule of the state table; tzSistema the offset of
// that date-time in the state's official zone.
QString GetUTC(int codigoUF, double dataHora, const TTimeZoneConf &conf);
// Offset "±hh:mm" of a state by the fixed rule of the state table (with summer time when it applied).
QString GetUTCdaUF(const QString &uf, double dataHora);
// "yyyy-mm-ddThh:nn:ss" followed by the offset (25 characters).
QString DateTimeTodh(double dataHora);
// With `offsetLido` (the offset the date-time was read or stamped with) that offset; else the rule.
QString DateTimeTodhComFuso(double dataHora, int codigoUF, const TTimeZoneConf &conf,
                            const QString &offsetLido = QString());
