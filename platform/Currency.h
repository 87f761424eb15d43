#pragma once
// Money: a fixed-point value with four decimals (int64 × 10⁻⁴), as the host suite keeps it.
// Arithmetic between Currency values is exact; products and quotients with reals round half away
// from zero to the fourth decimal.

#include <QString>

#include <cmath>
#include <compare>
#include <cstdint>

class Currency
{
public:
    static constexpr std::int64_t Escala = 10000;

    constexpr Currency() = default;
    // From a real value, rounded half away from zero to four decimals.
    static Currency fromDouble(double v)
    {
        const double scaled = v * double(Escala);
        return fromRaw(std::int64_t(scaled < 0 ? std::ceil(scaled - 0.5 - 1e-7) : std::floor(scaled + 0.5 + 1e-7)));
    }
    static constexpr Currency fromRaw(std::int64_t raw)
    {
        Currency c;
        c.m_raw = raw;
        return c;
    }
    static constexpr Currency fromInt(std::int64_t units) { return fromRaw(units * Escala); }
    // Parses "123.45", "-0.5" or "123,45" (either separator; no thousands separators). False on bad text.
    static bool tryParse(const QString &text, Currency *out);

    constexpr std::int64_t raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / double(Escala); }
    constexpr bool isZero() const { return m_raw == 0; }

    // Text with a "." separator and exactly `decimals` digits (0..4), rounded half away from zero.
    QString toString(int decimals = 2) const;
    // The same text written into buf (room for kTamanhoTexto characters); returns its length.
    static constexpr int kTamanhoTexto = 32;
    int escrever(char *buf, int decimals = 2) const;

    constexpr Currency operator-() const { return fromRaw(-m_raw); }
    constexpr Currency operator+(Currency o) const { return fromRaw(m_raw + o.m_raw); }
    constexpr Currency operator-(Currency o) const { return fromRaw(m_raw - o.m_raw); }
    Currency operator*(double f) const { return fromDouble(toDouble() * f); }
    Currency operator/(double f) const { return fromDouble(toDouble() / f); }
    constexpr Currency &operator+=(Currency o)
    {
        m_raw += o.m_raw;
        return *this;
    }
    constexpr Currency &operator-=(Currency o)
    {
        m_raw -= o.m_raw;
        return *this;
    }
    constexpr auto operator<=>(const Currency &) const = default;

private:
    std::int64_t m_raw = 0;
};
