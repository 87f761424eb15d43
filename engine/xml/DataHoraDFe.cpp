#include "engine/xml/DataHoraDFe.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/xml/ValidacoesDFe.h"
#include "platform/Relogio.h"

#include <cmath>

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
    QDate d(ano, mes, 1);
    while (d.dayOfWeek() != Qt::Sunday)
        d = d.addDays(1);
    return d.addDays(7 * (n - 1));
}
} // namespace

QDateTime ParaQDateTime(double dataHora)
{
    const double dias = std::trunc(dataHora);
    const double fracao = std::fabs(dataHora - dias);
    qint64 ms = qint64(std::llround(fracao * 86400000.0));
    QDate data = dataBase().addDays(qint64(dias));
    if (ms >= 86400000) { // rounding reached the next day
        ms -= 86400000;
        data = data.addDays(1);
    }
    return QDateTime(data, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

double DeQDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0;
    const double dias = double(dataBase().daysTo(dt.date()));
    const double fracao = double(dt.time().msecsSinceStartOfDay()) / 86400000.0;
    return dias >= 0 ? dias + fracao : dias - fracao;
}

double DeDataHora(int ano, int mes, int dia, int hora, int minuto, int segundo)
{
    return DeQDateTime(QDateTime(QDate(ano, mes, dia), QTime(hora, minuto, segundo)));
}

QString FormatarFuso(int segundos)
{
    const QChar sinal = segundos < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int a = std::abs(segundos) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(sinal)
        .arg(a / 60, 2, 10, QLatin1Char('0'))
        .arg(a % 60, 2, 10, QLatin1Char('0'));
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
    if (anoInicio < 2018)
        inicio = enesimoDomingo(anoInicio, 10, 3);
    else if (anoInicio == 2018)
        inicio = enesimoDomingo(2018, 11, 1);
    else
        return false;
    if (temporada >= 2020)
        return false;
    QDate fim = enesimoDomingo(temporada, 2, 3);
    if (fim == DomingoDePascoa(temporada).addDays(-49)) // Carnival Sunday: one week later
        fim = fim.addDays(7);
    return data >= inicio && data <= fim;
}

} // namespace dfe

void TTimeZoneConf::setModoDeteccao(TTimeZoneModoDeteccao modo)
{
    if (modo == m_modo)
        return;
    m_modo = modo;
    if (m_modo != tzManual)
        m_timeZoneStr.clear();
}

void TTimeZoneConf::setTimeZoneStr(const QString &valor)
{
    if (valor == m_timeZoneStr)
        return;
    if (valor.trimmed().isEmpty()) {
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
    const int horaComSinal = valor[0] == QLatin1Char('-') ? -hora : hora;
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
    const bool verao = comVerao.contains(uf) && dfe::HorarioDeVerao(dfe::ParaQDateTime(dataHora).date());
    if (menos4.contains(uf))
        return verao ? QStringLiteral("-03:00") : QStringLiteral("-04:00");
    if (menos3.contains(uf))
        return verao ? QStringLiteral("-02:00") : QStringLiteral("-03:00");
    if (uf == QLatin1String("AC"))
        return QStringLiteral("-05:00");
    return QStringLiteral("-03:00");
}

QString GetUTC(int codigoUF, double dataHora, const TTimeZoneConf &conf)
{
    switch (conf.ModoDeteccao()) {
    case tzManual:
        if (!conf.TimeZoneStr().isEmpty())
            return conf.TimeZoneStr();
        return dfe::FormatarFuso(::Agora().offsetFromUtc());
    case tzPCN: {
        QString uf = dfe::UFparaCodigo(codigoUF);
        if (uf.isEmpty())
            uf = QStringLiteral("DF");
        return GetUTCdaUF(uf, dataHora);
    }
    case tzSistema:
        break;
    }
    return dfe::FormatarFuso(::Agora().offsetFromUtc());
}

QString DateTimeTodh(double dataHora)
{
    return dfe::ParaQDateTime(dataHora).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QString DateTimeTodhComFuso(double dataHora, int codigoUF, const TTimeZoneConf &conf)
{
    return DateTimeTodh(dataHora) + GetUTC(codigoUF, dataHora, conf);
}
