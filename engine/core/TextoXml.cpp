/*
 * Text helpers for the engine's XML held as plain QString, with no parser. They find, add and
 * remove the XML declaration, spot a signature element, search fast for an ASCII mark, and cut
 * elements out with regular expressions. ExtrairNFe builds on ObtemDeclaracaoXML, PosicaoMarca and
 * the regex-based element search. DecodificarEntidades and DecodificarEntidadesAcentos share one
 * table of named accent entities. No function keeps state between calls.
 */
#include "engine/core/TextoXml.h"

#include <QRegularExpression>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

bool XmlEhUTF8(const QString &xml)
{
    // Only the first 50 characters are looked at. In <?xml version="1.0" encoding="UTF-8"?>
    // "encoding" sits at 20 and "utf-8" at 30, so the result is true; a declaration pushed past
    // that window by leading text reads as not UTF-8.
    const QString inicio = xml.left(50).toLower();
    const int enc = inicio.indexOf(QLatin1String("encoding"));
    return enc >= 0 && inicio.indexOf(QLatin1String("utf-8"), enc) > enc;
}

QString ConverteXMLtoUTF8(const QString &xml)
{
    if (XmlEhUTF8(xml))
        return xml;
    // Of the exact size: a whole note is copied here, and a grown buffer would be up to twice the text.
    const QString declaracao = CUTF8DeclaracaoXML();
    QString r;
    r.reserve(declaracao.size() + xml.size());
    r += declaracao;
    r += xml;
    return r;
}

QString ObtemDeclaracaoXML(const QString &xml)
{
    const QString t = xml;
    // A leading byte-order mark (U+FEFF) and white space are skipped, so a text read with its BOM
    // still yields its declaration.
    int i = 0;
    while (i < t.size() && (t.at(i).isSpace() || t.at(i) == QChar(0xFEFF)))
        ++i;
    if (!t.mid(i, 5).startsWith(QLatin1String("<?xml"), Qt::CaseInsensitive))
        return {};
    // Without a closing "?>" no declaration is returned, even when the text starts with "<?xml".
    const int fim = t.indexOf(QLatin1String("?>"), i);
    return fim < 0 ? QString() : t.mid(i, fim + 2 - i);
}

QString RemoverDeclaracaoXML(const QString &xml)
{
    const QString decl = ObtemDeclaracaoXML(xml);
    if (decl.isEmpty())
        return xml;
    // The declaration is the first occurrence of its own text, so everything before it (the
    // skipped white space and BOM) is dropped along with it.
    const int i = xml.indexOf(decl);
    return xml.mid(i + decl.size());
}

QString ConverteXMLtoNativeString(const QString &xml)
{
    if (!XmlEhUTF8(xml))
        return xml;
    return RemoverDeclaracaoXML(xml);
}

bool XmlEstaAssinado(const QString &xml)
{
    // The text is walked in blocks with no early exit inside a block (a loop the compiler turns into
    // vector code), and only a block where "<s" or "<S" stands is looked at closely: a note has a '<'
    // every few characters, so a library search per '<' (or a case-insensitive substring search)
    // costs several times more.
    static const QLatin1String nome("signature");
    // The UTF-16 units are read directly. fim stops at n - 1, so d[p + 1] is always inside the
    // text, and a "<s" pair that straddles two blocks is seen by the block holding its '<'.
    const auto *d = reinterpret_cast<const char16_t *>(xml.utf16());
    const qsizetype n = xml.size();
    constexpr qsizetype kBloco = 64;
    for (qsizetype inicio = 0; inicio + 1 < n; inicio += kBloco) {
        const qsizetype fim = std::min(n - 1, inicio + kBloco);
        unsigned candidato = 0;
        for (qsizetype p = inicio; p < fim; ++p)
            candidato |= unsigned(d[p] == u'<') & unsigned((d[p + 1] | 0x20) == u's');
        if (!candidato)
            continue;
        // Near the end the nine-character slice is shorter than "signature" and the compare fails,
        // so a text ending in "<sign" counts as unsigned.
        for (qsizetype p = inicio; p < fim; ++p)
            if (d[p] == u'<' && (d[p + 1] | 0x20) == u's' &&
                QStringView(xml).mid(p + 1, nome.size()).compare(nome, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

qsizetype PosicaoMarca(QStringView texto, QLatin1String marca, qsizetype de)
{
    const qsizetype m = marca.size();
    const qsizetype n = texto.size();
    // Marks of fewer than two characters go to the library search, since the fast path pairs the
    // first two characters.
    if (m < 2)
        return texto.indexOf(marca, de);
    // A negative start, or fewer than m characters left, can hold no mark.
    if (de < 0 || n - de < m)
        return -1;
    const auto *d = reinterpret_cast<const char16_t *>(texto.utf16());
    const char16_t c0 = marca[0].unicode(), c1 = marca[1].unicode();
    const qsizetype ultimo = n - m; // last position where the mark fits
    qsizetype p = de;
    // Each candidate is checked in full, and only where the whole mark fits, since a lane near the
    // end can match the first two characters of a mark that would run past the text.
    const auto confere = [&](qsizetype q) { return q <= ultimo && texto.sliced(q, m) == marca; };
#if defined(__SSE2__)
    // Eight positions at a time: where the first two characters of the mark stand.
    const __m128i v0 = _mm_set1_epi16(short(c0)), v1 = _mm_set1_epi16(short(c1));
    // The loop needs p + 9 <= n because the second load reads units p + 1 to p + 8. For n = 100
    // the vector loop covers p = 0, 8, ..., 88 and the scalar loop below takes what is left.
    for (; p + 9 <= n; p += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + p + 1));
        // Equal 16-bit lanes become 0xFFFF and the byte mask gives two bits per lane, so lane k
        // (position p + k) shows as bits 2k and 2k + 1.
        unsigned candidatos =
            unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, v0), _mm_cmpeq_epi16(b, v1))));
        while (candidatos) {
            // The lowest set bit is the leftmost candidate, so the position returned is the first
            // one in the text.
            const int bit = __builtin_ctz(candidatos);
            if (confere(p + bit / 2))
                return p + bit / 2;
            candidatos &= ~(3u << bit);
        }
    }
#endif
    // The remaining positions (all of them without SSE2) are checked one by one; since m >= 2, p +
    // 1 stays inside the text.
    for (; p <= ultimo; ++p)
        if (d[p] == c0 && d[p + 1] == c1 && confere(p))
            return p;
    return -1;
}

namespace
{

QRegularExpression abertura(const QString &nome)
{
    // Matches an opening tag with any namespace prefix, the escaped name, then either '>' or white
    // space and attributes up to '>'. For "NFe", the tags <NFe>, <ns:nfe Id="x"> and <NFe />
    // match, while <NFeX> does not.
    return QRegularExpression(QStringLiteral("<(?:[A-Za-z_][\\w.-]*:)?") + QRegularExpression::escape(nome) +
                                  QStringLiteral("(\\s[^>]*)?>"),
                              QRegularExpression::CaseInsensitiveOption);
}

QRegularExpression fechamento(const QString &nome)
{
    return QRegularExpression(QStringLiteral("</(?:[A-Za-z_][\\w.-]*:)?") + QRegularExpression::escape(nome) +
                                  QStringLiteral("\\s*>"),
                              QRegularExpression::CaseInsensitiveOption);
}

// Start and end of the n-th element (tags included) and of its content; false when absent.
bool localizar(const QString &xml, const QString &nome, int ocorrencia, qsizetype *ini, qsizetype *iniConteudo,
               qsizetype *fimConteudo, qsizetype *fim)
{
    const QRegularExpression abre = abertura(nome);
    const QRegularExpression fecha = fechamento(nome);
    qsizetype pos = 0;
    // Each occurrence is searched from the end of the previous one, so an element of the same name
    // nested inside an earlier match is never counted. The closing tag taken is the first one
    // after the opening tag.
    for (int n = 1; n <= ocorrencia; ++n) {
        const QRegularExpressionMatch a = abre.match(xml, pos);
        if (!a.hasMatch())
            return false;
        *ini = a.capturedStart();
        *iniConteudo = a.capturedEnd();
        // A self-closing tag has empty content and ends where the tag ends.
        if (a.captured(0).endsWith(QLatin1String("/>"))) {
            *fimConteudo = *iniConteudo;
            *fim = *iniConteudo;
        } else {
            const QRegularExpressionMatch f = fecha.match(xml, *iniConteudo);
            if (!f.hasMatch())
                return false;
            *fimConteudo = f.capturedStart();
            *fim = f.capturedEnd();
        }
        pos = *fim;
    }
    return true;
}

} // namespace

QString ExtrairConteudoElemento(const QString &xml, const QString &nome, bool *achou)
{
    qsizetype ini, iniC, fimC, fim;
    const bool ok = localizar(xml, nome, 1, &ini, &iniC, &fimC, &fim);
    if (achou)
        *achou = ok;
    return ok ? xml.mid(iniC, fimC - iniC) : QString();
}

QString ExtrairElemento(const QString &xml, const QString &nome, int ocorrencia)
{
    qsizetype ini, iniC, fimC, fim;
    if (!localizar(xml, nome, ocorrencia, &ini, &iniC, &fimC, &fim))
        return {};
    return xml.mid(ini, fim - ini);
}

QString ExtrairNFe(const QString &xml)
{
    const QString decl = ObtemDeclaracaoXML(xml);
    // The fast path needs the exact, case-sensitive "<NFe xmlns"; a prefixed or attribute-free NFe
    // takes the regex path below.
    const int inicio = xml.indexOf(QLatin1String("<NFe xmlns"));
    if (inicio >= 0) {
        // 6 is the length of "</NFe>", so fim + 6 is the position just after the closing tag.
        const qsizetype fim = PosicaoMarca(xml, QLatin1String("</NFe>"), inicio);
        if (fim < 0)
            return {};
        // The whole text already (a signed note as it is kept): shared, not copied.
        if (inicio == decl.size() && fim + 6 == xml.size())
            return xml;
        // For a nfeProc text with its declaration, the result is the declaration followed by the
        // NFe element alone, without the wrapper and protocol around it.
        return decl + xml.mid(inicio, fim + 6 - inicio);
    }
    bool achou = false;
    const QString conteudo = ExtrairConteudoElemento(xml, QStringLiteral("NFe"), &achou);
    if (!achou)
        return {};
    // Here the opening tag's prefix and attributes are not kept: the content is wrapped in a bare
    // <NFe> pair.
    return decl + QStringLiteral("<NFe>") + conteudo + QStringLiteral("</NFe>");
}

namespace
{

struct Entidade {
    const char *nome;
    char16_t caractere;
};

// Named entities of the accented letters, used by both decoders. Matching is exact, so "&AACUTE;"
// is not decoded.
const Entidade kAcentos[] = {{"&aacute;", u'á'}, {"&Aacute;", u'Á'}, {"&acirc;", u'â'},  {"&Acirc;", u'Â'},
                             {"&atilde;", u'ã'}, {"&Atilde;", u'Ã'}, {"&agrave;", u'à'}, {"&Agrave;", u'À'},
                             {"&eacute;", u'é'}, {"&Eacute;", u'É'}, {"&ecirc;", u'ê'},  {"&Ecirc;", u'Ê'},
                             {"&iacute;", u'í'}, {"&Iacute;", u'Í'}, {"&oacute;", u'ó'}, {"&Oacute;", u'Ó'},
                             {"&otilde;", u'õ'}, {"&Otilde;", u'Õ'}, {"&ocirc;", u'ô'},  {"&Ocirc;", u'Ô'},
                             {"&uacute;", u'ú'}, {"&Uacute;", u'Ú'}, {"&uuml;", u'ü'},   {"&Uuml;", u'Ü'},
                             {"&ccedil;", u'ç'}, {"&Ccedil;", u'Ç'}};

} // namespace

QString DecodificarEntidadesAcentos(const QString &texto)
{
    if (!texto.contains(QLatin1Char('&')))
        return texto;
    QString r = texto;
    // Each entity is replaced over the whole text in turn; XML entities such as &amp; are left as
    // they are.
    for (const Entidade &e : kAcentos)
        r.replace(QLatin1String(e.nome), QString(QChar(e.caractere)));
    return r;
}

QString DecodificarEntidades(const QString &texto)
{
    if (!texto.contains(QLatin1Char('&')))
        return texto;
    QString r;
    r.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c != QLatin1Char('&')) {
            r += c;
            continue;
        }
        const qsizetype fim = texto.indexOf(QLatin1Char(';'), i);
        // An '&' with no ';', or with the ';' more than ten characters on, is kept as a literal
        // character and the scan goes on from the next character.
        if (fim < 0 || fim - i > 10) {
            r += c;
            continue;
        }
        const QString ent = texto.mid(i, fim - i + 1);
        QString valor;
        if (ent == QLatin1String("&amp;"))
            valor = QStringLiteral("&");
        else if (ent == QLatin1String("&lt;"))
            valor = QStringLiteral("<");
        else if (ent == QLatin1String("&gt;"))
            valor = QStringLiteral(">");
        else if (ent == QLatin1String("&quot;"))
            valor = QStringLiteral("\"");
        else if (ent == QLatin1String("&#39;") || ent == QLatin1String("&apos;"))
            valor = QStringLiteral("'");
        else if (ent.startsWith(QLatin1String("&#"))) {
            bool ok = false;
            // The digits are the text between "&#" (or "&#x") and the ';'. "&#xE1;" reads E1 in
            // base 16 (225) and "&#233;" reads 233 in base 10.
            const uint cp = ent.at(2) == QLatin1Char('x') || ent.at(2) == QLatin1Char('X')
                                ? ent.mid(3, ent.size() - 4).toUInt(&ok, 16)
                                : ent.mid(2, ent.size() - 3).toUInt(&ok, 10);
            // Zero and values above U+10FFFF are rejected; a value above U+FFFF becomes a
            // surrogate pair.
            if (ok && cp > 0 && cp <= 0x10FFFF)
                valor = QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1);
        } else {
            for (const Entidade &e : kAcentos)
                if (ent == QLatin1String(e.nome))
                    valor = QString(QChar(e.caractere));
        }
        // An unknown entity such as "&nbsp;" is left as it is: only its '&' is copied here, and
        // the rest follows character by character.
        if (valor.isNull()) {
            r += c;
            continue;
        }
        r += valor;
        // The scan resumes after the ';', so decoded text is not read again: "&amp;lt;" gives
        // "&lt;", not "<".
        i = fim;
    }
    return r;
}
