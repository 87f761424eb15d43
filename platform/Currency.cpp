/*
 * Handles text conversion for Currency. escrever formats the raw four-decimal integer into a
 * caller buffer, and toString wraps that result in a QString. tryParse reads decimal text into a
 * raw value. Both directions work on integers only, so no binary rounding enters.
 */
#include "platform/Currency.h"

#include <charconv>

QString Currency::toString(int decimals) const
{
    char buf[kTamanhoTexto];
    return QString::fromLatin1(buf, escrever(buf, decimals));
}

int Currency::escrever(char *buf, int decimals) const
{
    // decimals is clamped to 0..4. div then drops the 4 - decimals unwanted digits.
    if (decimals < 0)
        decimals = 0;
    if (decimals > 4)
        decimals = 4;
    std::uint64_t div = 1;
    for (int i = decimals; i < 4; ++i)
        div *= 10;
    // Unsigned magnitude: the most negative value has no positive counterpart in int64.
    const bool neg = m_raw < 0;
    std::uint64_t v = neg ? 0 - std::uint64_t(m_raw) : std::uint64_t(m_raw);
    // Example: raw 12345 (1.2345) at 2 decimals gives div 100 and 12345 / 100 = 123. The remainder
    // 45 is below 50, so the text is 1.23. Raw 12350 gives 124 instead.
    v = v / div + (v % div >= (div + 1) / 2 && div > 1 ? 1 : 0); // half away from zero
    std::uint64_t unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    // At most a sign, 20 digits, the point and 4 decimals.
    char *p = buf;
    // A value that rounds to zero prints with no sign, so raw -4 at 2 decimals becomes "0.00".
    if (neg && v != 0)
        *p++ = '-';
    p = std::to_chars(p, buf + kTamanhoTexto, v / unit).ptr;
    if (decimals > 0) {
        *p++ = '.';
        std::uint64_t f = v % unit;
        // The fraction is written from its last digit backwards, which keeps leading zeros: f = 5
        // at 2 decimals gives "05".
        for (int i = decimals - 1; i >= 0; --i) {
            p[i] = char('0' + f % 10);
            f /= 10;
        }
        p += decimals;
    }
    return int(p - buf);
}

bool Currency::tryParse(const QString &text, Currency *out)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty())
        return false;
    bool neg = false;
    int i = 0;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
        neg = t[0] == QLatin1Char('-');
        i = 1;
    }
    std::int64_t whole = 0, frac = 0;
    int fracDigits = 0;
    bool dot = false, any = false;
    int roundDigit = -1;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('.')) {
            if (dot)
                return false;
            dot = true;
            continue;
        }
        if (!c.isDigit())
            return false;
        any = true;
        const int d = c.digitValue();
        if (!dot) {
            // Keeps whole * Escala, plus the fraction and the rounding unit, within int64.
            if (whole > (INT64_MAX / Escala - 9) / 10)
                return false;
            whole = whole * 10 + d;
        } else if (fracDigits < 4) {
            frac = frac * 10 + d;
            ++fracDigits;
        } else if (roundDigit < 0) {
            // Only the fifth fraction digit decides rounding. Later digits are checked as digits
            // but otherwise ignored: "0.00005" gives raw 1 and "0.000049" gives raw 0.
            roundDigit = d;
        }
    }
    // A lone sign, or a text made only of ".", sets no digit and is refused.
    if (!any)
        return false;
    // Pads the fraction to four digits, so ".5" becomes frac 5000.
    while (fracDigits < 4) {
        frac *= 10;
        ++fracDigits;
    }
    // The sign is applied after the magnitude is rounded, so "-0.00005" gives raw -1 (half away
    // from zero).
    std::int64_t raw = whole * Escala + frac + (roundDigit >= 5 ? 1 : 0);
    if (out)
        *out = fromRaw(neg ? -raw : raw);
    return true;
}
