#pragma once
// One UTF-8 sequence decoded and checked, for the direct reader and the direct text writer of
// XmlLibXml2 (both meet bytes beyond ASCII one sequence at a time).

#include <QtGlobal>

namespace xmllib
{

// The length of the well-formed UTF-8 sequence at u (its lead byte 0x80 or above, `resto` bytes
// available) with its code point in *cp; 0 when it is none: a stray or truncated byte, an overlong
// form, a surrogate, a code point beyond U+10FFFF.
inline int SequenciaUtf8(const unsigned char *u, qsizetype resto, char32_t *cp)
{
    int n;
    char32_t c;
    if ((u[0] & 0xE0) == 0xC0) {
        n = 2;
        c = u[0] & 0x1Fu;
    } else if ((u[0] & 0xF0) == 0xE0) {
        n = 3;
        c = u[0] & 0x0Fu;
    } else if ((u[0] & 0xF8) == 0xF0) {
        n = 4;
        c = u[0] & 0x07u;
    } else {
        return 0;
    }
    if (resto < n)
        return 0;
    for (int k = 1; k < n; ++k) {
        if ((u[k] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (u[k] & 0x3Fu);
    }
    const char32_t minimo = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
    if (c < minimo || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *cp = c;
    return n;
}

} // namespace xmllib
