/*
 * Numbers are laid out from decimal digit strings, not binary values. decompoe splits a double
 * into integer and fraction digits from its 15-significant-digit form, arredonda cuts the fraction
 * with incrementa carrying, and FormatFloat and FormataMoeda add grouping (agrupa), separators and
 * the currency symbol. Parsing is hand-written: leInteiro checks characters and range for the
 * integer readers, regular expressions guard the real-number readers, and TryStrToDate splits on
 * "/". The Str* functions throw EConvertError through erroConversao where the Try* ones give
 * nullopt.
 */
#include "platform/Conversoes.h"

#include "platform/Excecao.h"
#include "platform/Formatos.h"
#include "platform/Relogio.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace
{

// A non-negative value as decimal text: integer digits (at least "0") and fraction digits, taken
// from its 15-significant-digit form so that binary noise (2.675 stored as 2.67499999...) does not
// decide a rounding.
struct Decimal {
    QString inteiro;
    QString fracao;
};

// The sign is dropped; zero, infinity and NaN give inteiro "0" with no fraction. For 2.675,
// "2.67500000000000e+00" gives digitos "267500000000000" and expoente 1, so inteiro is "2" and
// fracao is "675" once trailing zeros go. For 0.005 the exponent is -2, so fracao is "00" plus the
// digits and ends as "005".
Decimal decompoe(double valor)
{
    Decimal d;
    const double a = std::fabs(valor);
    if (a == 0 || !std::isfinite(a)) {
        d.inteiro = QStringLiteral("0");
        return d;
    }
    const QString e = QString::number(a, 'e', 14); // d.dddddddddddddde+XX
    const qsizetype posE = e.indexOf(QLatin1Char('e'));
    QString digitos = e.left(posE);
    digitos.remove(QLatin1Char('.'));
    const int expoente = e.mid(posE + 1).toInt() + 1; // value = 0.digitos x 10^expoente
    if (expoente <= 0) {
        d.inteiro = QStringLiteral("0");
        d.fracao = QString(-expoente, QLatin1Char('0')) + digitos;
    } else if (expoente >= digitos.size()) {
        d.inteiro = digitos + QString(expoente - digitos.size(), QLatin1Char('0'));
    } else {
        d.inteiro = digitos.left(expoente);
        d.fracao = digitos.mid(expoente);
    }
    while (d.fracao.endsWith(QLatin1Char('0')))
        d.fracao.chop(1);
    return d;
}

// Adds one unit at the last digit of "inteiro.fracao" (fracao of fixed length).
void incrementa(Decimal &d)
{
    // Carries through the joined digits from the right. "1"+"99" becomes "200" and splits back to
    // "2" and "00". "9"+"9" runs past the first digit, gets a leading "1" and splits to "10" and
    // "0", because the fraction keeps its length.
    QString todos = d.inteiro + d.fracao;
    qsizetype i = todos.size() - 1;
    while (i >= 0) {
        if (todos[i] == QLatin1Char('9')) {
            todos[i] = QLatin1Char('0');
            --i;
        } else {
            todos[i] = QChar(todos[i].unicode() + 1);
            break;
        }
    }
    if (i < 0)
        todos.prepend(QLatin1Char('1'));
    d.inteiro = todos.left(todos.size() - d.fracao.size());
    d.fracao = todos.right(d.fracao.size());
}

enum class Regra { MetadeParaCima, MetadeParaBaixo };

// Cuts to `casas` decimals (padding with zeros), rounding by the rule.
Decimal arredonda(Decimal d, int casas, Regra regra)
{
    if (d.fracao.size() <= casas) {
        d.fracao += QString(casas - d.fracao.size(), QLatin1Char('0'));
        return d;
    }
    // The first dropped digit decides. Half-up: 2.675 at two places sees "5" and goes from "67" to
    // "68". Half-down: 0.125 stays 0.12, while 0.1251 becomes 0.13.
    const QChar seguinte = d.fracao.at(casas);
    bool sobe = false;
    if (regra == Regra::MetadeParaCima) {
        sobe = seguinte >= QLatin1Char('5');
    } else {
        // Above a half only: "5" followed by any non-zero digit, or a digit above 5.
        sobe = seguinte > QLatin1Char('5') ||
               (seguinte == QLatin1Char('5') &&
                d.fracao.mid(casas + 1).contains(QRegularExpression(QStringLiteral("[1-9]"))));
    }
    d.fracao = d.fracao.left(casas);
    if (sobe)
        incrementa(d);
    return d;
}

// True when every digit is "0" after rounding, so -0.001 under "0.00" counts as zero and prints no
// minus sign.
bool ehZero(const Decimal &d)
{
    for (const QChar c : d.inteiro + d.fracao)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

// Puts the thousands separator before each digit that has a multiple of three digits from it to
// the end: "1234567" gives "1.234.567".
QString agrupa(const QString &inteiro)
{
    QString saida;
    const qsizetype n = inteiro.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            saida += formatos::kSeparadorMilhar;
        saida += inteiro.at(i);
    }
    return saida;
}

[[noreturn]] void erroConversao(const QString &texto, const char *tipo)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(texto, QLatin1String(tipo)));
}

// Gives nullopt for anything invalid or outside [minimo, maximo]. Only leading whitespace is
// removed, then one optional sign, then "$" or "0x"/"0X" for hexadecimal, so "-$1F" is -31.
// toULongLong fails on a magnitude over 64 bits.
std::optional<qint64> leInteiro(const QString &texto, qint64 minimo, qint64 maximo)
{
    QString t = texto;
    while (!t.isEmpty() && t.front().isSpace())
        t.remove(0, 1);
    bool negativo = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negativo = t.front() == QLatin1Char('-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty())
        return std::nullopt;
    // isDigit also accepts non-ASCII digits; the check for code points above 127 rejects them.
    for (const QChar c : std::as_const(t)) {
        const bool ok = base == 10
                            ? (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                            : (c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')));
        if (!ok || c.unicode() > 127)
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong magnitude = t.toULongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    // Unsigned hex for an int: values up to 0xFFFFFFFF are taken as a 32-bit pattern, so
    // "$80000000" is INT_MIN. A larger value falls through to the range check and fails. For
    // qint64, any 64-bit value is cast the same way.
    if (base == 16 && !negativo) {
        // Hexadecimal spells the bit pattern: $FFFFFFFF is -1 for a 32-bit integer.
        if (maximo == std::numeric_limits<int>::max() && magnitude <= 0xFFFFFFFFULL)
            return qint64(qint32(quint32(magnitude)));
        if (maximo == std::numeric_limits<qint64>::max())
            return qint64(magnitude);
    }
    if (negativo) {
        // -(minimo+1)+1 is minimo's magnitude without overflow: 2147483648 for int, 2^63 for
        // qint64. The result below subtracts 1 before negating for the same reason.
        if (magnitude > qulonglong(-(minimo + 1)) + 1)
            return std::nullopt;
        return magnitude == 0 ? 0 : -qint64(magnitude - 1) - 1;
    }
    if (magnitude > qulonglong(maximo))
        return std::nullopt;
    return qint64(magnitude);
}

} // namespace

int StrToInt(const QString &texto)
{
    const auto v = leInteiro(texto, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!v)
        erroConversao(texto, "integer value");
    return int(*v);
}

qint64 StrToInt64(const QString &texto)
{
    const auto v = leInteiro(texto, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    if (!v)
        erroConversao(texto, "integer value");
    return *v;
}

std::optional<int> TryStrToInt(const QString &texto)
{
    const auto v = leInteiro(texto, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return v ? std::optional<int>(int(*v)) : std::nullopt;
}

int StrToIntDef(const QString &texto, int padrao)
{
    return TryStrToInt(texto).value_or(padrao);
}

std::optional<double> TryStrToFloat(const QString &texto)
{
    static const QRegularExpression forma(QStringLiteral("^[+-]?(\\d+(,\\d*)?|,\\d+)([eE][+-]?\\d+)?$"));
    const QString t = texto.trimmed();
    if (!forma.match(t).hasMatch())
        return std::nullopt;
    QString c = t;
    c.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = c.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

double StrToFloat(const QString &texto)
{
    const auto v = TryStrToFloat(texto);
    if (!v)
        erroConversao(texto, "floating point value");
    return *v;
}

double StrToFloatDef(const QString &texto, double padrao)
{
    return TryStrToFloat(texto).value_or(padrao);
}

std::optional<double> LeNumeroDigitado(const QString &texto)
{
    // Brazilian form: optional thousands groups, an optional "," and decimals; or a single "." as
    // the decimal point with no ",".
    static const QRegularExpression brasileira(QStringLiteral("^[+-]?(\\d{1,3}(\\.\\d{3})+|\\d*)(,\\d*)?$"));
    static const QRegularExpression ponto(QStringLiteral("^[+-]?\\d*\\.\\d*$"));
    const QString t = texto.trimmed();
    // Without a digit nothing is a number, so "", "+", "," and "." give nullopt.
    if (!t.contains(QRegularExpression(QStringLiteral("\\d"))))
        return std::nullopt;
    QString c;
    // The single-dot branch is tried first, so "1.234" reads as 1.234. "1.234.567" and "1.234,56"
    // take the Brazilian branch and become 1234567 and 1234.56.
    if (!t.contains(QLatin1Char(',')) && t.count(QLatin1Char('.')) == 1 && ponto.match(t).hasMatch()) {
        c = t;
    } else if (brasileira.match(t).hasMatch()) {
        c = t;
        c.remove(QLatin1Char('.'));
        c.replace(QLatin1Char(','), QLatin1Char('.'));
    } else {
        return std::nullopt;
    }
    // A trailing separator, as in "12," or "12.", leaves a final point, which is dropped here.
    if (c.endsWith(QLatin1Char('.')))
        c.chop(1);
    bool ok = false;
    const double v = c.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The mask ",0.####" groups thousands, keeps at least one integer digit and shows up to decimais
// decimals, dropping trailing zeros. With decimais at zero or below, the mask ",0" rounds to whole
// units.
QString FormataNumeroDigitado(double valor, int decimais)
{
    if (decimais <= 0)
        return FormatFloat(QStringLiteral(",0"), valor);
    return FormatFloat(QStringLiteral(",0.") + QString(decimais, QLatin1Char('#')), valor);
}

QString FloatToStr(double valor)
{
    QString s = QString::number(valor, 'g', 15);
    s.replace(QLatin1Char('.'), formatos::kSeparadorDecimal);
    return s;
}

QString FormatFloat(const QString &mascara, double valor)
{
    if (mascara.isEmpty())
        return FloatToStr(valor);

    // Sections "positive;negative;zero", with ";" inside quotes not splitting.
    QStringList secoes{QString()};
    // Quote characters stay in the section text and analisa strips them later; only a ";" outside
    // quotes opens a new section.
    QChar aspas;
    for (const QChar c : mascara) {
        if (!aspas.isNull()) {
            if (c == aspas)
                aspas = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            aspas = c;
        } else if (c == QLatin1Char(';')) {
            secoes << QString();
            continue;
        }
        secoes.last() += c;
    }

    struct Forma {
        QString prefixo, sufixo;
        int minimoInteiro = 0, minimoDecimais = 0, maximoDecimais = 0;
        bool milhar = false;
    };
    // Literal text goes to prefixo until the first "0", "#" or ".", and to sufixo after that. Each
    // "0" before the point raises minimoInteiro. Each place after the point raises maximoDecimais,
    // and minimoDecimais becomes the position of the last "0" there, so ".#0" needs two decimals.
    // After the point, "," and a second "." are literal.
    auto analisa = [](const QString &secao) {
        Forma f;
        bool decimal = false;
        QString *literal = &f.prefixo;
        QChar q;
        for (const QChar c : secao) {
            if (!q.isNull()) {
                if (c == q)
                    q = QChar();
                else
                    *literal += c;
                continue;
            }
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                q = c;
            } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
                literal = &f.sufixo;
                if (decimal) {
                    ++f.maximoDecimais;
                    if (c == QLatin1Char('0'))
                        f.minimoDecimais = f.maximoDecimais;
                } else if (c == QLatin1Char('0')) {
                    ++f.minimoInteiro;
                }
            } else if (c == QLatin1Char('.') && !decimal) {
                decimal = true;
                literal = &f.sufixo;
            } else if (c == QLatin1Char(',') && !decimal) {
                f.milhar = true;
            } else {
                *literal += c;
            }
        }
        return f;
    };

    const bool negativo = valor < 0;
    QString secao = secoes.at(0);
    bool usaSinal = negativo;
    // A non-empty negative section replaces the first and carries its own sign text, so no "-" is
    // added; the digits still come from the absolute value.
    if (negativo && secoes.size() > 1 && !secoes.at(1).isEmpty()) {
        secao = secoes.at(1);
        usaSinal = false;
    }
    Forma f = analisa(secao);
    Decimal d = arredonda(decompoe(valor), f.maximoDecimais, Regra::MetadeParaCima);
    // The zero section is chosen on the rounded value, so 0.004 under "0.00;;zero" prints "zero".
    if (ehZero(d)) {
        usaSinal = false;
        if (secoes.size() > 2 && !secoes.at(2).isEmpty()) {
            f = analisa(secoes.at(2));
            d = arredonda(decompoe(0), f.maximoDecimais, Regra::MetadeParaCima);
        }
    }
    QString fracao = d.fracao;
    // Trailing zeros beyond the "0" places are dropped: 1.5 under "0.##" prints "1,5".
    while (fracao.size() > f.minimoDecimais && fracao.endsWith(QLatin1Char('0')))
        fracao.chop(1);
    QString inteiro = d.inteiro;
    while (inteiro.size() > 1 && inteiro.startsWith(QLatin1Char('0')))
        inteiro.remove(0, 1);
    // With no "0" before the point, an integer part of zero vanishes: 0.5 under "#.##" prints
    // ",5".
    if (inteiro == QLatin1String("0") && f.minimoInteiro == 0)
        inteiro.clear();
    if (inteiro.size() < f.minimoInteiro)
        inteiro.prepend(QString(f.minimoInteiro - inteiro.size(), QLatin1Char('0')));
    // Grouping comes after zero padding, so 5 under ",00000" prints "00.005".
    if (f.milhar)
        inteiro = agrupa(inteiro);
    QString saida = f.prefixo + inteiro;
    if (!fracao.isEmpty())
        saida += formatos::kSeparadorDecimal + fracao;
    saida += f.sufixo;
    return usaSinal ? QLatin1Char('-') + saida : saida;
}

// Splits the two-decimal text at its point and groups the integer part: "-1234.50" becomes "-R$
// 1.234,50", with the minus before the symbol.
QString FormataMoeda(Currency valor)
{
    QString texto = valor.toString(2); // "-1234.50"
    const bool negativo = texto.startsWith(QLatin1Char('-'));
    if (negativo)
        texto.remove(0, 1);
    const qsizetype ponto = texto.indexOf(QLatin1Char('.'));
    const QString numero = agrupa(texto.left(ponto)) + formatos::kSeparadorDecimal + texto.mid(ponto + 1);
    return (negativo ? QStringLiteral("-") : QString()) + formatos::kSimboloMoeda + QLatin1Char(' ') + numero;
}

QString FormataMoeda(double valor)
{
    return FormataMoeda(Currency::fromDouble(valor));
}

// Strips trailing zeros and then a bare point from the four-decimal text: "12.5000" gives "12,5"
// and "3.0000" gives "3".
QString CurrToStr(Currency valor)
{
    QString texto = valor.toString(4);
    while (texto.endsWith(QLatin1Char('0')))
        texto.chop(1);
    if (texto.endsWith(QLatin1Char('.')))
        texto.chop(1);
    texto.replace(QLatin1Char('.'), formatos::kSeparadorDecimal);
    return texto;
}

// The parts are day, month and an optional year, ASCII digits only: one or two digits for day and
// month, up to four for the year.
std::optional<QDate> TryStrToDate(const QString &texto)
{
    const QStringList partes = texto.trimmed().split(QLatin1Char('/'));
    if (partes.size() < 2 || partes.size() > 3)
        return std::nullopt;
    int numeros[3] = {0, 0, 0};
    for (qsizetype i = 0; i < partes.size(); ++i) {
        const QString &p = partes.at(i);
        if (p.isEmpty() || p.size() > (i == 2 ? 4 : 2))
            return std::nullopt;
        for (const QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        numeros[i] = p.toInt();
    }
    int ano = numeros[2];
    // With two parts the year comes from Agora(). A one- or two-digit year goes in the 1950 to
    // 2049 window ("49" is 2049, "50" is 1950); three or four digits are used as written.
    if (partes.size() == 2) {
        ano = Agora().date().year();
    } else if (partes.at(2).size() <= 2) {
        ano += ano < 50 ? 2000 : 1900;
    }
    // QDate rejects impossible dates, so "31/02" gives nullopt.
    const QDate data(ano, numeros[1], numeros[0]);
    if (!data.isValid())
        return std::nullopt;
    return data;
}

QDate StrToDate(const QString &texto)
{
    const auto d = TryStrToDate(texto);
    if (!d)
        erroConversao(texto, "date");
    return *d;
}

// Walks the pattern from left to right. Each letter takes its whole run, case ignored, except h, n
// and s, which take at most two, so "hhh" prints a padded hour and then an unpadded one.
QString FormatDateTime(const QString &padrao, const QDateTime &dataHora)
{
    static const char *const kDias[] = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                        "quinta-feira", "sexta-feira",   "sábado"};
    static const char *const kMeses[] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                         "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
    const QDate data = dataHora.date();
    const QTime hora = dataHora.time();
    QString saida;
    // Set right after an hour run and cleared by year, day, month, n and s runs. Separators and
    // quoted text leave it as is, so in "hh:mm" the "mm" is minutes, but in "hh dd mm" it is the
    // month.
    bool depoisDeHora = false;
    qsizetype i = 0;
    const qsizetype n = padrao.size();
    auto repeticoes = [&](QChar c) {
        qsizetype k = i;
        while (k < n && padrao.at(k).toLower() == c)
            ++k;
        return int(k - i);
    };
    while (i < n) {
        const QChar c = padrao.at(i);
        const QChar l = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype fim = padrao.indexOf(c, i + 1);
            const qsizetype ate = fim < 0 ? n : fim;
            saida += padrao.mid(i + 1, ate - i - 1);
            i = ate + 1;
            continue;
        }
        if (l == QLatin1Char('y')) {
            const int k = repeticoes(l);
            saida += k <= 2 ? QStringLiteral("%1").arg(data.year() % 100, 2, 10, QLatin1Char('0'))
                            : QStringLiteral("%1").arg(data.year(), 4, 10, QLatin1Char('0'));
            i += k;
            depoisDeHora = false;
        } else if (l == QLatin1Char('d')) {
            const int k = repeticoes(l);
            // QDate numbers weekdays 1 (Monday) to 7 (Sunday), and the modulo maps Sunday to 0,
            // the first name.
            if (k == 1)
                saida += QString::number(data.day());
            else if (k == 2)
                saida += QStringLiteral("%1").arg(data.day(), 2, 10, QLatin1Char('0'));
            else if (k == 3)
                saida += QString::fromUtf8(kDias[data.dayOfWeek() % 7]).left(3);
            else if (k == 4)
                saida += QString::fromUtf8(kDias[data.dayOfWeek() % 7]);
            else
                saida += DateToStr(data);
            i += k;
            depoisDeHora = false;
        } else if (l == QLatin1Char('m')) {
            const int k = repeticoes(l);
            // Only one or two m's become minutes after an hour; "mmm" there still gives the
            // month's short name.
            if (depoisDeHora && k <= 2) {
                saida += k == 1 ? QString::number(hora.minute())
                                : QStringLiteral("%1").arg(hora.minute(), 2, 10, QLatin1Char('0'));
            } else if (k == 1) {
                saida += QString::number(data.month());
            } else if (k == 2) {
                saida += QStringLiteral("%1").arg(data.month(), 2, 10, QLatin1Char('0'));
            } else if (k == 3) {
                saida += QString::fromUtf8(kMeses[data.month() - 1]).left(3);
            } else {
                saida += QString::fromUtf8(kMeses[data.month() - 1]);
            }
            i += k;
            depoisDeHora = false;
        } else if (l == QLatin1Char('h') || l == QLatin1Char('n') || l == QLatin1Char('s')) {
            const int k = std::min(repeticoes(l), 2);
            const int v = l == QLatin1Char('h') ? hora.hour() : l == QLatin1Char('n') ? hora.minute() : hora.second();
            saida += k == 1 ? QString::number(v) : QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
            i += k;
            depoisDeHora = l == QLatin1Char('h');
        } else if (l == QLatin1Char('z')) {
            const int k = repeticoes(l);
            saida +=
                k >= 3 ? QStringLiteral("%1").arg(hora.msec(), 3, 10, QLatin1Char('0')) : QString::number(hora.msec());
            i += k;
        } else if (l == QLatin1Char('c') && repeticoes(l) == 1) {
            saida += DateTimeToStr(dataHora);
            ++i;
        } else {
            // "/" and ":" are the date and time separators, which are themselves here.
            saida += c;
            ++i;
        }
    }
    return saida;
}
