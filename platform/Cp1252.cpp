/*
 * Converts between Windows-1252 bytes and Qt strings using one 32-entry table for 0x80..0x9F.
 * Every other byte maps to the code point of the same value. Decoding indexes the table directly,
 * while encoding searches it linearly for the characters outside Latin-1.
 */
#include "platform/Cp1252.h"

namespace
{
// Characters of bytes 0x80..0x9F; 0 marks a byte the code page leaves unassigned.
constexpr char16_t kFaixa80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

QString DeCp1252(const QByteArray &bytes)
{
    QString texto;
    texto.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Example: byte 0x80 reads as U+20AC. Byte 0x81 has table entry 0, so it falls to the else
        // branch and reads as U+0081.
        if (b >= 0x80 && b <= 0x9F && kFaixa80[b - 0x80] != 0)
            texto += QChar(kFaixa80[b - 0x80]);
        else
            texto += QChar(char16_t(b));
    }
    return texto;
}

QByteArray ParaCp1252(const QString &texto)
{
    QByteArray bytes;
    bytes.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t u = texto.at(i).unicode();
        // A surrogate pair is one character outside the BMP, so it becomes a single "?" and both
        // code units are consumed.
        if (QChar::isHighSurrogate(u) && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate()) {
            bytes += '?';
            ++i;
            continue;
        }
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes += char(u);
            continue;
        }
        char saida = '?';
        for (int k = 0; k < 32; ++k) {
            // The second test lets U+0081, U+008D, U+008F, U+0090 and U+009D be written back as
            // their own byte, matching how DeCp1252 reads those bytes.
            if (kFaixa80[k] == u || (kFaixa80[k] == 0 && u == 0x80 + k)) {
                saida = char(0x80 + k);
                break;
            }
        }
        bytes += saida;
    }
    return bytes;
}
