/*
 * Converts between the model's day-count date-time and QDateTime, writes and reads "±hh:mm"
 * offsets, and turns a date into "yyyy-MM-ddTHH:mm:ss" text. A state's zone comes either from the
 * system time-zone database or from a fixed table with the former Brazilian summer-time rule.
 * TTimeZoneConf keeps the detection mode and the manual offset. GetUTC and FusoDosDocumentos
 * dispatch on it: a parseable manual offset first, the fixed table for tzPCN, otherwise the
 * state's official zone. Wall times travel as UTC QDateTime values, so the machine's zone never
 * shifts them.
 */
#include "engine/xml/DataHoraDFe.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/xml/ValidacoesDFe.h"
#include "platform/Relogio.h"

#include <cmath>
#include <cstdio>

namespace dfe
{

namespace
{
// 1899-12-30, day 0 of the model's date-time (a function: it is used during static initialisation).
QDate dataBase()
{
    return QDate::fromJulianDay(2415019);
}

// n-th Sunday (1-based) of a month.
QDate enesimoDomingo(int ano, int mes, int n)
{
    // Walks forward to the month's first Sunday and then adds whole weeks. For October 2017 with n
    // = 3 this gives the 15th, since the 1st was a Sunday. The result is not checked to stay
    // inside the month.
    QDate d(ano, mes, 1);
    while (d.dayOfWeek() != Qt::Sunday)
        d = d.addDays(1);
    return d.addDays(7 * (n - 1));
}
} // namespace

QDateTime ParaQDateTime(double dataHora)
{
    // Truncation toward zero plus the absolute fraction means the fraction is always time after
    // the day mark. So 1.5 is 1899-12-31 12:00 and -1.25 is 1899-12-29 06:00.
    const double dias = std::trunc(dataHora);
    const double fracao = std::fabs(dataHora - dias);
    qint64 ms = qint64(std::llround(fracao * 86400000.0));
    QDate data = dataBase().addDays(qint64(dias));
    // For example, 0.9999999999 rounds to 86400000 ms and becomes 1899-12-31 00:00 instead of an
    // invalid time.
    if (ms >= 86400000) { // rounding reached the next day
        ms -= 86400000;
        data = data.addDays(1);
    }
    return QDateTime(data, QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

double DeQDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0;
    const double dias = double(dataBase().daysTo(dt.date()));
    const double fracao = double(dt.time().msecsSinceStartOfDay()) / 86400000.0;
    // Mirrors ParaQDateTime for days before the base: 1899-12-29 06:00 gives -1 - 0.25 = -1.25.
    return dias >= 0 ? dias + fracao : dias - fracao;
}

double DeDataHora(int ano, int mes, int dia, int hora, int minuto, int segundo)
{
    return DeQDateTime(QDateTime(QDate(ano, mes, dia), QTime(hora, minuto, segundo), Qt::UTC));
}

QString FormatarFuso(int segundos)
{
    const QChar sinal = segundos < 0 ? QLatin1Char('-') : QLatin1Char('+');
    // Seconds are dropped after dividing into minutes: -10800 gives 180 minutes and "-03:00".
    const int a = std::abs(segundos) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(sinal)
        .arg(a / 60, 2, 10, QLatin1Char('0'))
        .arg(a % 60, 2, 10, QLatin1Char('0'));
}

bool LerFuso(const QString &texto, int &segundos)
{
    if (texto == QLatin1String("Z")) {
        segundos = 0;
        return true;
    }
    if (texto.size() != 6 || (texto[0] != QLatin1Char('+') && texto[0] != QLatin1Char('-')) ||
        texto[3] != QLatin1Char(':') || !texto[1].isDigit() || !texto[2].isDigit() || !texto[4].isDigit() ||
        !texto[5].isDigit())
        return false;
    const int hora = texto.mid(1, 2).toInt(), minuto = texto.mid(4, 2).toInt();
    // Hours are limited to 14 for either sign; the tighter range of the configuration is enforced
    // only in setTimeZoneStr.
    if (hora > 14 || minuto > 59)
        return false;
    segundos = (hora * 3600 + minuto * 60) * (texto[0] == QLatin1Char('-') ? -1 : 1);
    return true;
}

QTimeZone FusoOficialDaUF(const QString &uf)
{
    struct Estado {
        const char *uf;
        const char *zona;
        int horas; // standard offset, used only when the database lacks the zone
    };
    static const Estado estados[] = {
        {"AC", "America/Rio_Branco", -5}, {"AL", "America/Maceio", -3},    {"AM", "America/Manaus", -4},
        {"AP", "America/Belem", -3},      {"BA", "America/Bahia", -3},     {"CE", "America/Fortaleza", -3},
        {"DF", "America/Sao_Paulo", -3},  {"ES", "America/Sao_Paulo", -3}, {"GO", "America/Sao_Paulo", -3},
        {"MA", "America/Fortaleza", -3},  {"MG", "America/Sao_Paulo", -3}, {"MS", "America/Campo_Grande", -4},
        {"MT", "America/Cuiaba", -4},     {"PA", "America/Belem", -3},     {"PB", "America/Fortaleza", -3},
        {"PE", "America/Recife", -3},     {"PI", "America/Fortaleza", -3}, {"PR", "America/Sao_Paulo", -3},
        {"RJ", "America/Sao_Paulo", -3},  {"RN", "America/Fortaleza", -3}, {"RO", "America/Porto_Velho", -4},
        {"RR", "America/Boa_Vista", -4},  {"RS", "America/Sao_Paulo", -3}, {"SC", "America/Sao_Paulo", -3},
        {"SE", "America/Maceio", -3},     {"SP", "America/Sao_Paulo", -3}, {"TO", "America/Araguaina", -3},
    };
    const QString sigla = uf.trimmed().toUpper();
    const Estado *achado = &estados[6]; // DF
    for (const Estado &e : estados)
        if (sigla == QLatin1String(e.uf))
            achado = &e;
    // The search falls back to DF (entry 6) when no abbreviation matches.
    QTimeZone zona(QByteArray(achado->zona));
    if (!zona.isValid())
        zona = QTimeZone(achado->horas * 3600);
    return zona;
}

QString FusoNaDataHora(const QTimeZone &fuso, double dataHora)
{
    // The offsets in force half a day before and after; the first under which the wall time names an
    // instant that has that same offset is the one (a wall time lived twice takes the earlier; one
    // skipped by a summer-time start takes the offset before it).
    const QDateTime parede = ParaQDateTime(dataHora);
    // The wall time is read as if it were UTC. Sampling 14 hours on each side covers any offset,
    // so a transition near the wall time shows up as two different candidates. For São Paulo, the
    // wall time 2018-11-04 00:30 fell in the gap: candidate -03:00 maps to 03:30 UTC, which is
    // already -02:00, and candidate -02:00 maps to 02:30 UTC, which is still -03:00. Neither
    // matches, so the earlier offset is returned.
    const int antes = fuso.offsetFromUtc(parede.addSecs(-14 * 3600));
    const int depois = fuso.offsetFromUtc(parede.addSecs(14 * 3600));
    for (const int candidato : {antes, depois})
        if (fuso.offsetFromUtc(parede.addSecs(-candidato)) == candidato)
            return FormatarFuso(candidato);
    return FormatarFuso(antes);
}

void ExpressarNoFuso(const QDateTime &instante, const QTimeZone &fuso, double &dataHora, QString &offset)
{
    if (!instante.isValid()) {
        dataHora = 0;
        offset.clear();
        return;
    }
    // Whole seconds, as the documents write them.
    const QDateTime noFuso = instante.addMSecs(-(instante.time().msec())).toTimeZone(fuso);
    dataHora = DeQDateTime(noFuso);
    offset = FormatarFuso(noFuso.offsetFromUtc());
}

QDateTime InstanteDe(double dataHora, const QString &offset)
{
    int segundos = 0;
    // A zero date-time is the unset value and yields an invalid instant.
    if (dataHora == 0 || !LerFuso(offset, segundos))
        return QDateTime();
    // Subtracting the offset gives UTC: 10:00 at -03:00 is 13:00 UTC, then shown in a fixed -03:00
    // zone.
    return ParaQDateTime(dataHora).addSecs(-segundos).toTimeZone(QTimeZone(segundos));
}

QDate DomingoDePascoa(int ano)
{
    // Anonymous Gregorian algorithm (Meeus/Jones/Butcher).
    const int a = ano % 19, b = ano / 100, c = ano % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int mes = (h + l - 7 * m + 114) / 31, dia = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(ano, mes, dia);
}

bool HorarioDeVerao(const QDate &data)
{
    // A season is named by the year it ends in: dates from October on belong to the next one.
    const int temporada = data.month() >= 10 ? data.year() + 1 : data.year();
    const int anoInicio = temporada - 1;
    QDate inicio;
    // Seasons starting before 2018 begin on the third Sunday of October. The 2018 start is the
    // first Sunday of November, and no later season starts.
    if (anoInicio < 2018)
        inicio = enesimoDomingo(anoInicio, 10, 3);
    else if (anoInicio == 2018)
        inicio = enesimoDomingo(2018, 11, 1);
    else
        return false;
    if (temporada >= 2020)
        return false;
    QDate fim = enesimoDomingo(temporada, 2, 3);
    // In 2012 Easter fell on 8 April, so Carnival Sunday was 19 February, which is also the third
    // Sunday. The end moves to the 26th.
    if (fim == DomingoDePascoa(temporada).addDays(-49)) // Carnival Sunday: one week later
        fim = fim.addDays(7);
    // Both ends are inclusive and compared by date only.
    return data >= inicio && data <= fim;
}

} // namespace dfe

void TTimeZoneConf::setModoDeteccao(TTimeZoneModoDeteccao modo)
{
    if (modo == m_modo)
        return;
    m_modo = modo;
    // A change to either non-manual mode clears the manual offset.
    if (m_modo != tzManual)
        m_timeZoneStr.clear();
}

void TTimeZoneConf::setTimeZoneStr(const QString &valor)
{
    // The early return runs before the blank check, so an empty value on an already empty string
    // leaves it empty instead of taking the system offset.
    if (valor == m_timeZoneStr)
        return;
    if (valor.trimmed().isEmpty()) {
        // A blank value stores the program clock's offset at the time of the call.
        m_timeZoneStr = dfe::FormatarFuso(::Agora().offsetFromUtc());
        return;
    }
    if (valor.size() != 6)
        throw EMotorDFeException(QStringLiteral("Tamanho de TimeZone deve ser 6. Ex: -03:00"));
    if (valor[0] != QLatin1Char('+') && valor[0] != QLatin1Char('-'))
        throw EMotorDFeException(QStringLiteral("Primeiro caractere deve ser \"+,-\". Ex: -03:00"));
    if (valor[3] != QLatin1Char(':'))
        throw EMotorDFeException(QStringLiteral("Quarto caractere deve ser \":\". Ex: -03:00"));
    bool okH = false, okM = false;
    const int hora = valor.mid(1, 2).toInt(&okH);
    const int minuto = valor.mid(4, 2).toInt(&okM);
    // The sign is applied before the range check: "-12:00" is refused and "+14:00" accepted.
    const int horaComSinal = valor[0] == QLatin1Char('-') ? -hora : hora;
    // The isDigit checks demand exactly two digits even where toInt would accept other text.
    if (!okH || !valor[1].isDigit() || !valor[2].isDigit() || horaComSinal < -11 || horaComSinal > 14)
        throw EMotorDFeException(QStringLiteral("Hora deve estar entre -11 a +14. Ex: -03:00"));
    if (!okM || !valor[4].isDigit() || !valor[5].isDigit() || minuto < 0 || minuto > 59)
        throw EMotorDFeException(QStringLiteral("Minuto deve estar entre 0 a 59. Ex: -03:00"));
    m_timeZoneStr = valor;
}

QString GetUTCdaUF(const QString &uf, double dataHora)
{
    static const QStringList menos4 = {QStringLiteral("AM"), QStringLiteral("RR"), QStringLiteral("RO"),
                                       QStringLiteral("MT"), QStringLiteral("MS")};
    static const QStringList menos3 = {
        QStringLiteral("AP"), QStringLiteral("PA"), QStringLiteral("MA"), QStringLiteral("PI"), QStringLiteral("TO"),
        QStringLiteral("GO"), QStringLiteral("CE"), QStringLiteral("RN"), QStringLiteral("PB"), QStringLiteral("PE"),
        QStringLiteral("AL"), QStringLiteral("SE"), QStringLiteral("BA"), QStringLiteral("MG"), QStringLiteral("ES"),
        QStringLiteral("RJ"), QStringLiteral("SP"), QStringLiteral("PR"), QStringLiteral("SC"), QStringLiteral("RS"),
        QStringLiteral("DF")};
    static const QStringList comVerao = {QStringLiteral("MT"), QStringLiteral("MS"), QStringLiteral("GO"),
                                         QStringLiteral("MG"), QStringLiteral("ES"), QStringLiteral("RJ"),
                                         QStringLiteral("SP"), QStringLiteral("PR"), QStringLiteral("SC"),
                                         QStringLiteral("RS"), QStringLiteral("DF")};
    // The abbreviation is compared exactly, without the trimming or upper-casing that
    // FusoOficialDaUF does. MT on 2018-12-01 is in summer time and gets "-03:00".
    const bool verao = comVerao.contains(uf) && dfe::HorarioDeVerao(dfe::ParaQDateTime(dataHora).date());
    if (menos4.contains(uf))
        return verao ? QStringLiteral("-03:00") : QStringLiteral("-04:00");
    if (menos3.contains(uf))
        return verao ? QStringLiteral("-02:00") : QStringLiteral("-03:00");
    if (uf == QLatin1String("AC"))
        return QStringLiteral("-05:00");
    // Abbreviations found in no list get "-03:00".
    return QStringLiteral("-03:00");
}

namespace
{
QString ufDoCodigo(int codigoUF)
{
    const QString uf = dfe::UFparaCodigo(codigoUF);
    // A code with no known state is treated as DF.
    return uf.isEmpty() ? QStringLiteral("DF") : uf;
}
} // namespace

QTimeZone FusoDosDocumentos(int codigoUF, const TTimeZoneConf &conf)
{
    int segundos = 0;
    // The manual offset is used only when its text parses. An empty or malformed stored value
    // falls back to the state's official zone.
    if (conf.ModoDeteccao() == tzManual && dfe::LerFuso(conf.TimeZoneStr(), segundos))
        return QTimeZone(segundos);
    return dfe::FusoOficialDaUF(ufDoCodigo(codigoUF));
}

QDateTime AgoraDosDocumentos(int codigoUF, const TTimeZoneConf &conf)
{
    return ::Agora().toTimeZone(FusoDosDocumentos(codigoUF, conf));
}

QString GetUTC(int codigoUF, double dataHora, const TTimeZoneConf &conf)
{
    // In manual mode the zone has a fixed offset, so FusoNaDataHora returns that offset for any
    // date.
    if (conf.ModoDeteccao() == tzPCN)
        return GetUTCdaUF(ufDoCodigo(codigoUF), dataHora);
    return dfe::FusoNaDataHora(FusoDosDocumentos(codigoUF, conf), dataHora);
}

QString DateTimeTodh(double dataHora)
{
    const QDateTime dt = dfe::ParaQDateTime(dataHora);
    const QDate d = dt.date();
    // Years outside 1-9999 are left to QDateTime's own formatting.
    if (!dt.isValid() || d.year() < 1 || d.year() > 9999)
        return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // Written by hand: a format string is read again for every date of every note.
    const QTime t = dt.time();
    char b[24];
    // With the year in range every field has a fixed width, so the text is always 19 characters.
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                  t.second());
    return QString::fromLatin1(b, 19);
}

QString DateTimeTodhComFuso(double dataHora, int codigoUF, const TTimeZoneConf &conf, const QString &offsetLido)
{
    int segundos = 0;
    // A readable offset read with the date wins over the rule. "Z" is written as "+00:00".
    if (dfe::LerFuso(offsetLido, segundos))
        return DateTimeTodh(dataHora) + dfe::FormatarFuso(segundos);
    return DateTimeTodh(dataHora) + GetUTC(codigoUF, dataHora, conf);
}
