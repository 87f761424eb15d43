#include "platform/Currency.h"

QString Currency::toString(int decimals) const
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 4)
        decimals = 4;
    std::int64_t div = 1;
    for (int i = decimals; i < 4; ++i)
        div *= 10;
    std::int64_t v = m_raw;
    const bool neg = v < 0;
    if (neg)
        v = -v;
    v = (v + div / 2) / div; // half away from zero
    std::int64_t unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    QString s = QString::number(v / unit);
    if (decimals > 0)
        s += QLatin1Char('.') + QStringLiteral("%1").arg(v % unit, decimals, 10, QLatin1Char('0'));
    if (neg && v != 0)
        s.prepend(QLatin1Char('-'));
    return s;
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
            if (whole > (INT64_MAX / Escala - 9) / 10)
                return false;
            whole = whole * 10 + d;
        } else if (fracDigits < 4) {
            frac = frac * 10 + d;
            ++fracDigits;
        } else if (roundDigit < 0) {
            roundDigit = d;
        }
    }
    if (!any)
        return false;
    while (fracDigits < 4) {
        frac *= 10;
        ++fracDigits;
    }
    std::int64_t raw = whole * Escala + frac + (roundDigit >= 5 ? 1 : 0);
    if (out)
        *out = fromRaw(neg ? -raw : raw);
    return true;
}
