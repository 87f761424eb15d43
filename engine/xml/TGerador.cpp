/*
 * Builds an XML document as one QString in ArquivoFormatoXML. wGrupo writes opening and closing
 * group tags, wCampo turns a typed ValorCampo into a leaf element, and wTexto appends raw text.
 * Each field is checked against its minimum and maximum sizes and its occurrence rule, and each
 * failure is formatted through Opcoes.FormatoAlerta into ListaDeAlertas. The chain of open groups,
 * kept in m_tagNivel, reaches those alerts as %TAGNIVEL%. Indentation depth lives in
 * Opcoes.NivelIdentacao and moves as groups open and close, so it stays right only when groups
 * close in the reverse order they were opened. Decimals are rounded as text, and SalvarArquivo
 * writes the result as UTF-8.
 */
#include "engine/xml/TGerador.h"

#include "engine/xml/DataHoraDFe.h"
#include "engine/xml/ValidacoesDFe.h"
#include "platform/Cp1252.h"

#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace
{

// Plain letter for a Latin-1 byte from 192 up (accent removal).
char semAcento(unsigned char b)
{
    // Every result is a single printable ASCII byte, so the printable check in FiltrarTextoXML
    // always keeps it.
    if (b >= 192 && b <= 198)
        return 'A';
    if (b == 199)
        return 'C';
    if (b >= 200 && b <= 203)
        return 'E';
    if (b >= 204 && b <= 207)
        return 'I';
    if (b == 208)
        return 'D';
    if (b == 209)
        return 'N';
    if (b >= 210 && b <= 214)
        return 'O';
    if (b == 215)
        return 'x';
    if (b == 216 || b == 248)
        return '0';
    if (b >= 217 && b <= 220)
        return 'U';
    if (b == 221)
        return 'Y';
    if (b == 222 || b == 254)
        return 'b';
    if (b == 223)
        return 'B';
    if (b >= 224 && b <= 230)
        return 'a';
    if (b == 231)
        return 'c';
    if (b >= 232 && b <= 235)
        return 'e';
    if (b >= 236 && b <= 239)
        return 'i';
    if (b == 241)
        return 'n';
    if (b == 247)
        return '/';
    if (b >= 249 && b <= 252)
        return 'u';
    if (b == 253 || b == 255)
        return 'y';
    return 'o'; // 240, 242..246
}

// Shortest decimal text that reads back as the same double, in fixed notation.
QString decimalCurto(double v)
{
    // 400 bytes hold the fixed form of any double, including the largest (309 integer digits) and
    // the smallest subnormals (over 320 characters). With no precision given, to_chars writes the
    // shortest digits that read back: 0.1 gives "0.1".
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

// Rounds a decimal text ("-12.345") to `n` decimals, halves away from zero. Worked in one character
// buffer: this runs for every decimal field of a note.
std::string arredondarTexto(std::string_view s, int n)
{
    bool negativo = false;
    if (!s.empty() && s.front() == '-') {
        negativo = true;
        s.remove_prefix(1);
    }
    const size_t ponto = s.find('.');
    std::string_view inteira = ponto == std::string_view::npos ? s : s.substr(0, ponto);
    std::string_view fracao = ponto == std::string_view::npos ? std::string_view() : s.substr(ponto + 1);
    // A text such as ".5" gets the integer part "0", so the result always starts with a digit.
    if (inteira.empty())
        inteira = "0";
    const auto casas = static_cast<size_t>(n);
    bool sobe = false;
    if (fracao.size() > casas) {
        // Only the first dropped digit decides. For "-12.345" with n=2, '5' sets sobe and fracao
        // becomes "34", so the result is "-12.35". For "0.1249", '4' keeps "0.12". The sign was
        // removed, so halves round away from zero.
        sobe = fracao[casas] >= '5';
        fracao = fracao.substr(0, casas);
    }
    // digitos[0] is room for a carry out of the leading digit.
    std::string digitos(1 + inteira.size() + casas, '0');
    // A short fraction leaves the '0' fill in place: "1.5" with n=3 gives digitos "01500".
    inteira.copy(digitos.data() + 1, inteira.size());
    fracao.copy(digitos.data() + 1 + inteira.size(), fracao.size());
    size_t inicio = 1;
    if (sobe) {
        size_t i = digitos.size();
        // The carry runs right to left and stops before digitos[0]. i reaches 1 only when every
        // digit was 9: "9.99" with n=1 gives digitos "099", then "000", then a leading '1', so the
        // result is "10.0".
        for (; i > 1; --i) {
            char &c = digitos[i - 1];
            if (c == '9') {
                c = '0';
            } else {
                c = static_cast<char>(c + 1);
                break;
            }
        }
        if (i == 1) {
            digitos[0] = '1';
            inicio = 0;
        }
    }
    const std::string_view d = std::string_view(digitos).substr(inicio);
    // A result of all zeros loses its sign: "-0.004" with n=2 gives "0.00", not "-0.00".
    const bool zero = d.find_first_not_of('0') == std::string_view::npos;
    std::string r;
    r.reserve(d.size() + 2);
    if (negativo && !zero)
        r += '-';
    // The integer part is every digit but the last casas. With n=0 no point is written.
    r.append(d.substr(0, d.size() - casas));
    if (n > 0) {
        r += '.';
        r.append(d.substr(d.size() - casas));
    }
    return r;
}

// An amount with exactly `decimais` decimals (up to 10) into buf: four at most from the amount, zeros
// after them. Returns the length.
constexpr int kTamanhoDecimalCurrency = Currency::kTamanhoTexto + 8;
// The eight extra bytes of kTamanhoDecimalCurrency cover the zeros added beyond four decimals, at
// most six for decimais=10.
int decimalCurrency(Currency valor, int decimais, char *buf)
{
    Q_ASSERT(decimais <= 10);
    // With decimais=6, escrever writes four decimals and the loop adds two zeros (i=4 and i=5).
    int n = valor.escrever(buf, std::min(decimais, 4));
    for (int i = 4; i < decimais; ++i)
        buf[n++] = '0';
    return n;
}

// A number with exactly `decimais` decimals as FormatarDecimal writes it, in Latin-1.
std::string decimalLatin1(double valor, int decimais)
{
    // NaN and infinities would make to_chars write letters, so they are formatted as zero instead.
    if (!std::isfinite(valor))
        valor = 0;
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::fixed);
    return arredondarTexto(std::string_view(buf, size_t(r.ptr - buf)), decimais);
}

QString padEsquerda(const QString &s, int tamanho)
{
    // A longer text is returned whole and never cut: padEsquerda("12345", 3) is "12345".
    return s.size() >= tamanho ? s : QString(tamanho - s.size(), QLatin1Char('0')) + s;
}

// True when the text is one complete CDATA section.
bool ehCDATA(const QString &s)
{
    static const QString abre = QStringLiteral("<![CDATA["), fecha = QStringLiteral("]]>");
    // The indexOf test requires the first "]]>" after the opener to be the final one, so
    // "<![CDATA[a]]>b]]>" is not one section and gets escaped.
    return s.startsWith(abre) && s.endsWith(fecha) && s.size() >= abre.size() + fecha.size() &&
           s.indexOf(fecha, abre.size()) == s.size() - fecha.size();
}

// Pieces of the document appended in one step (one size check and one growth at most, instead of one
// out-of-line append per piece): single characters, Latin-1 names and UTF-16 texts.
qsizetype tamanho(char16_t)
{
    return 1;
}
qsizetype tamanho(QStringView v)
{
    return v.size();
}
qsizetype tamanho(QLatin1String v)
{
    return v.size();
}
void copiar(char16_t *&p, char16_t c)
{
    *p++ = c;
}
void copiar(char16_t *&p, QStringView v)
{
    if (v.isEmpty())
        return;
    // An empty view may have a null data pointer, so memcpy is never reached for it.
    std::memcpy(p, v.utf16(), size_t(v.size()) * sizeof(char16_t));
    p += v.size();
}
void copiar(char16_t *&p, QLatin1String v)
{
    // Each Latin-1 byte becomes the code unit of the same value. unsigned char keeps bytes from
    // 128 up from turning negative.
    for (const char c : v)
        *p++ = static_cast<unsigned char>(c);
}

template <typename... Pecas> void acrescentar(QString &s, const Pecas &...pecas)
{
    // The fold adds one size per piece, the same count that copiar writes for that piece type, so
    // p ends exactly at the new size.
    const qsizetype n = (tamanho(pecas) + ...);
    const qsizetype antes = s.size();
    // Growth at least doubles the capacity, so a document built from many small appends
    // reallocates only a logarithmic number of times.
    if (s.capacity() - antes < n)
        s.reserve(std::max(antes + n, 2 * s.capacity()));
    // resize sets the new length first, and the copies then fill that tail through p, which starts
    // at the old end.
    s.resize(antes + n);
    char16_t *p = reinterpret_cast<char16_t *>(s.data()) + antes;
    (copiar(p, pecas), ...);
}

// Position of the first c in v from `de` on, or -1: a plain loop, for the short texts of the tag level
// and the lists of names, where a library call per search costs more than the search.
qsizetype posicao(QStringView v, char16_t c, qsizetype de = 0)
{
    const char16_t *d = v.utf16();
    // A start at or past the end returns -1 without reading anything.
    for (qsizetype i = de; i < v.size(); ++i)
        if (d[i] == c)
            return i;
    return -1;
}

} // namespace

// ---- ValorCampo ---------------------------------------------------------------------------------

QString ValorCampo::texto() const
{
    if (auto s = std::get_if<QString>(&m_v))
        return *s;
    if (auto i = std::get_if<std::int64_t>(&m_v))
        return QString::number(*i);
    if (auto d = std::get_if<double>(&m_v))
        return decimalCurto(*d);
    if (auto c = std::get_if<Currency>(&m_v)) {
        // Trailing zeros and a bare point are cut: 12.5000 becomes "12.5" and 3.0000 becomes "3".
        QString t = c->toString(4);
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
        return t;
    }
    if (auto b = std::get_if<bool>(&m_v))
        return *b ? QStringLiteral("True") : QStringLiteral("False");
    if (auto dt = std::get_if<QDateTime>(&m_v))
        return dt->toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    return {};
}

std::int64_t ValorCampo::inteiro(bool *ok) const
{
    *ok = true;
    // *ok stays true for every numeric and boolean value. Only a string can fail to parse, and a
    // value holding none of these types sets it false.
    if (auto i = std::get_if<std::int64_t>(&m_v))
        return *i;
    // llround sends halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (auto d = std::get_if<double>(&m_v))
        return std::int64_t(std::llround(*d));
    if (auto c = std::get_if<Currency>(&m_v))
        return std::int64_t(std::llround(c->toDouble()));
    // true converts to -1, not 1.
    if (auto b = std::get_if<bool>(&m_v))
        return *b ? -1 : 0;
    if (auto s = std::get_if<QString>(&m_v)) {
        const qlonglong v = s->trimmed().toLongLong(ok);
        return *ok ? v : 0;
    }
    *ok = false;
    return 0;
}

double ValorCampo::real(bool *ok) const
{
    *ok = true;
    if (auto d = std::get_if<double>(&m_v))
        return *d;
    if (auto i = std::get_if<std::int64_t>(&m_v))
        return double(*i);
    if (auto c = std::get_if<Currency>(&m_v))
        return c->toDouble();
    if (auto s = std::get_if<QString>(&m_v)) {
        const double v = s->trimmed().toDouble(ok);
        return *ok ? v : 0;
    }
    *ok = false;
    return 0;
}

QDateTime ValorCampo::dataHora() const
{
    if (auto dt = std::get_if<QDateTime>(&m_v))
        return *dt;
    bool ok = false;
    const double d = real(&ok);
    // A number whose whole part is 0, such as 0.75, counts as no date and gives an invalid
    // QDateTime. Other numbers go through dfe::ParaQDateTime.
    if (!ok || std::trunc(d) == 0)
        return {};
    return dfe::ParaQDateTime(d);
}

// ---- text helpers -------------------------------------------------------------------------------

QString EscaparXML(const QString &texto)
{
    QString r;
    r.reserve(texto.size() + 8);
    // The loop walks UTF-16 code units, so surrogate pairs pass through untouched. The apostrophe
    // uses a numeric reference.
    for (QChar c : texto) {
        switch (c.unicode()) {
        case '&':
            r += QLatin1String("&amp;");
            break;
        case '<':
            r += QLatin1String("&lt;");
            break;
        case '>':
            r += QLatin1String("&gt;");
            break;
        case '"':
            r += QLatin1String("&quot;");
            break;
        case '\'':
            r += QLatin1String("&#39;");
            break;
        default:
            r += c;
        }
    }
    return r;
}

namespace
{

// True when filtering would hand the text back as it is: printable ASCII only, nothing to escape, no
// run of spaces to fold (when folding) and nothing to trim. Most values of a note are like this.
bool filtroNaoMuda(const QString &texto, bool retirarEspacos)
{
    if (texto.isEmpty())
        return true;
    // FiltrarTextoXML would trim a leading or trailing space, so the text can't be handed back
    // unchanged.
    if (texto.front() == QLatin1Char(' ') || texto.back() == QLatin1Char(' '))
        return false;
    char16_t anterior = 0;
    for (const QChar q : texto) {
        const char16_t c = q.unicode();
        // Tab, line breaks and anything else outside printable ASCII send the text through the
        // full filter.
        if (c < 0x20 || c > 0x7E || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'')
            return false;
        if (retirarEspacos && c == ' ' && anterior == ' ')
            return false;
        anterior = c;
    }
    return true;
}

} // namespace

QString FiltrarTextoXML(const QString &texto, bool retirarEspacos, bool retirarAcentos, const QString &quebraLinha)
{
    if (filtroNaoMuda(texto, retirarEspacos))
        return texto;
    // 1-2. Through the ANSI code page (Windows-1252), with accents replaced by plain letters when
    //      asked. Control characters that XML 1.0 cannot carry become spaces in both paths.
    const QByteArray ansi = ParaCp1252(texto);
    // The fast path returns the caller's own text, with no copy of the content.
    QString r;
    r.reserve(ansi.size());
    if (retirarAcentos) {
        for (const char byte : ansi) {
            const auto b = static_cast<unsigned char>(byte);
            // Bytes from 192 up become plain letters. Whatever is then neither printable ASCII nor
            // CR/LF becomes a space, including tab and bytes 128 to 191.
            char c = b >= 192 ? semAcento(b) : byte;
            const auto u = static_cast<unsigned char>(c);
            if (!(u == '\n' || u == '\r' || (u >= 32 && u <= 126)))
                c = ' ';
            r += QLatin1Char(c);
        }
    } else {
        // This path keeps tab, while the accent-removal path turns it into a space.
        for (QChar c : DeCp1252(ansi))
            r += (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
                     ? QLatin1Char(' ')
                     : c;
    }
    // Escaping comes after the code page round trip, so entity text is never altered by it. Space
    // folding runs on the escaped text.
    r = EscaparXML(r);
    // 3. Runs of spaces become one.
    if (retirarEspacos)
        while (r.contains(QLatin1String("  ")))
            r.replace(QLatin1String("  "), QLatin1String(" "));
    // 4. Line breaks become the configured separator.
    if (!r.trimmed().isEmpty()) {
        // CRLF is folded first, so a Windows line break becomes one separator, not two.
        r.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        r.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (quebraLinha != QLatin1String("\n"))
            r.replace(QLatin1Char('\n'), quebraLinha);
    }
    // Trimming comes after the separator is put in, so "\n" breaks at either end are dropped when
    // the separator is "\n".
    return r.trimmed();
}

QString FormatarDecimal(double valor, int decimais)
{
    const std::string r = decimalLatin1(valor, decimais);
    return QString::fromLatin1(r.data(), qsizetype(r.size()));
}

QString FormatarDecimal(Currency valor, int decimais)
{
    // FormatarDecimal(c, 12) writes ten decimals and then two more zeros.
    if (decimais > 10) // beyond any field of the layouts: the zeros added as text
        return FormatarDecimal(valor, 10) + QString(decimais - 10, QLatin1Char('0'));
    char buf[kTamanhoDecimalCurrency];
    return QString::fromLatin1(buf, decimalCurrency(valor, decimais, buf));
}

// ---- NomeGrupo ----------------------------------------------------------------------------------

NomeGrupo::NomeGrupo(bool fecha, QLatin1String base, QLatin1String sufixo)
{
    // The slash, base and sufixo must fit the fixed m_texto array. A closing name starts with '/',
    // the form escreverGrupo treats as a closing tag.
    Q_ASSERT(1 + base.size() + sufixo.size() <= qsizetype(std::size(m_texto)));
    if (fecha)
        m_texto[m_tamanho++] = u'/';
    for (const QLatin1String parte : {base, sufixo})
        for (const char c : parte)
            m_texto[m_tamanho++] = static_cast<unsigned char>(c);
}

// ---- TGerador -----------------------------------------------------------------------------------

TGerador::TGerador() = default;

QString TGerador::Atributo(const QString &nome, const QString &valor)
{
    // Only the value is escaped; the name goes in as given. Atributo("Id", "a&b") gives
    // Id="a&amp;b".
    return nome + QStringLiteral("=\"") + EscaparXML(valor) + QLatin1Char('"');
}

void TGerador::identar()
{
    // The indent is level times width: level 3 with width 2 gives six spaces. Nothing is written
    // at level 0.
    if (Opcoes.NivelIdentacao > 0)
        ArquivoFormatoXML += QString(Opcoes.NivelIdentacao * Opcoes.TamanhoIdentacao, QLatin1Char(' '));
}

bool TGerador::ListaPrefixos::comecaComAlgum(QStringView texto, const QString &lista)
{
    // Called for every group written: the list is split once, and again only when it was replaced.
    // The same data (a literal has no shared block, so the data itself is compared): m_fonte holds
    // a reference, so a list changed in place or replaced has data of its own.
    if (lista.constData() != m_fonte.constData() || lista.size() != m_fonte.size()) {
        m_fonte = lista;
        m_prefixos.clear();
        const QStringView l(m_fonte);
        // Empty entries, from "||" or a trailing '|', are skipped, so "det|prod|" yields two
        // prefixes.
        for (qsizetype i = 0; i < l.size();) {
            qsizetype fim = posicao(l, u'|', i);
            if (fim < 0)
                fim = l.size();
            if (fim > i)
                m_prefixos.push_back(l.sliced(i, fim - i));
            i = fim + 1;
        }
    }
    for (const QStringView prefixo : m_prefixos)
        if (texto.size() >= prefixo.size() && texto.front() == prefixo.front() && texto.startsWith(prefixo))
            return true;
    return false;
}

// First position in the tag level where "<" + nome + terminador starts, or -1 (the level is a short
// text: a walk over its '<' is cheaper than a substring search).
static qsizetype abertura(const QString &nivel, QStringView nome, QChar terminador)
{
    const QStringView v(nivel);
    for (qsizetype p = posicao(v, u'<'); p >= 0; p = posicao(v, u'<', p + 1))
        if (p + 1 + nome.size() < v.size() && v.mid(p + 1, nome.size()) == nome && v[p + 1 + nome.size()] == terminador)
            return p;
    return -1;
}

void TGerador::wGrupo(QStringView tag, const QString &id, bool identarGrupo)
{
    // The id is stored uppercased, for the alerts of this group.
    IDNivel = id.toUpper();
    escreverGrupo(tag, identarGrupo);
}

void TGerador::wGrupo(QStringView tag, QLatin1String id, bool identarGrupo)
{
    // Written over the last id in place: its block is used again from group to group.
    IDNivel.resize(id.size());
    QChar *d = IDNivel.data();
    for (qsizetype i = 0; i < id.size(); ++i) {
        const char c = id[i].toLatin1();
        // Only a to z are uppercased. Every other byte is copied as it is.
        d[i] = QLatin1Char(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
    }
    escreverGrupo(tag, identarGrupo);
}

void TGerador::escreverGrupo(QStringView tag, bool identarGrupo)
{
    const bool fecha = tag.startsWith(QLatin1Char('/'));
    const QStringView semBarra = fecha ? tag.mid(1) : tag;

    // A group matching TagsIgnorarNivel is still written, but it never enters or leaves the level
    // text used by alerts.
    if (!m_ignorarNivel.comecaComAlgum(semBarra, TagsIgnorarNivel)) {
        if (!fecha) {
            m_tagNivel += QLatin1Char('<');
            // The whole tag text, attributes included, goes into the level: "det nItem=\"1\"" adds
            // <det nItem="1">.
            m_tagNivel += semBarra;
            m_tagNivel += QLatin1Char('>');
        } else {
            // With no space, indexOf gives -1, and left(-1) keeps the whole name.
            const QStringView nome = semBarra.left(semBarra.indexOf(QLatin1Char(' ')));
            if (nome == QLatin1String("det")) {
                const qsizetype p = m_tagNivel.indexOf(QLatin1String("<det"));
                // Closing det cuts the level at the first "<det", dropping it and every group
                // opened inside it.
                if (p >= 0)
                    m_tagNivel.truncate(p);
            } else {
                qsizetype p = abertura(m_tagNivel, nome, QLatin1Char('>'));
                if (p >= 0) {
                    // This removes "<" + nome + ">", which is nome.size() + 2 characters, at its
                    // first place. Groups opened after it stay in the level.
                    m_tagNivel.remove(p, nome.size() + 2);
                } else if ((p = abertura(m_tagNivel, nome, QLatin1Char(' '))) >= 0) {
                    const qsizetype fim = m_tagNivel.indexOf(QLatin1Char('>'), p);
                    // Otherwise the first opening with attributes is removed up to its '>'. When
                    // neither form is found the level is left as it is.
                    m_tagNivel.remove(p, fim < 0 ? m_tagNivel.size() - p : fim - p + 1);
                }
            }
        }
    }

    const auto escreverTag = [&] {
        if (fecha)
            acrescentar(ArquivoFormatoXML, u'<', u'/', Prefixo, semBarra, u'>');
        else
            acrescentar(ArquivoFormatoXML, u'<', Prefixo, semBarra, u'>');
    };
    if (Opcoes.IdentarXML && identarGrupo) {
        const bool ignorar = m_ignorarIdentacao.comecaComAlgum(semBarra, TagsIgnorarIdentacao);
        // Closing tags and tags matching TagsIgnorarIdentacao lower the level before they are
        // written, never below 0. Only other opening tags raise it afterwards, so a plain group's
        // closing tag lines up with its opening.
        if (fecha || ignorar)
            Opcoes.NivelIdentacao = std::max(0, Opcoes.NivelIdentacao - 1);
        identar();
        escreverTag();
        ArquivoFormatoXML += QLatin1String("\r\n");
        if (!fecha && !ignorar)
            ++Opcoes.NivelIdentacao;
    } else {
        // Without indentation no line break follows the tag.
        escreverTag();
    }
}

template <typename Tag, typename Rotulos>
void TGerador::escreverCampo(TTipoCampo tipo, Tag nomeTag, int minimo, int maximo, int ocorrencias,
                             const ValorCampo &valor, bool parseTextoXML, QStringView atributo, const Rotulos &rotulos)
{
    // A negative ocorrencias skips the field entirely, with no checks and no alerts.
    if (ocorrencias < 0)
        return;
    // The id, tag and description are made into text only for an alert.
    const auto alertar = [&](const QString &mensagem) {
        const auto [id, descricao] = rotulos();
        QString tag = Prefixo;
        // The alert tag carries the prefix: Prefixo "ds:" with nomeTag "Id" gives "ds:Id".
        tag += nomeTag;
        wAlerta(id, tag, mensagem, descricao);
    };

    QString conteudo;
    bool vazio = false;
    bool ok = false;
    // A decimal written with "." goes from a character buffer straight into the document (no text
    // object per amount, and digits need no filtering): numero is that text when usaNumero.
    char numeroBuf[kTamanhoDecimalCurrency];
    // numeroLongo owns the text of a double so that numero can view it until the element is
    // written.
    std::string numeroLongo;
    QLatin1String numero;
    bool usaNumero = false;
    switch (tipo) {
    case tcStr:
        conteudo = valor.texto().trimmed();
        vazio = conteudo.isEmpty();
        break;
    case tcStrOrig:
        // tcStrOrig keeps leading and trailing spaces.
        conteudo = valor.texto();
        vazio = conteudo.isEmpty();
        break;
    case tcInt: {
        const std::int64_t v = valor.inteiro(&ok);
        // The value is zero-padded on the left to minimo: 7 with minimo 3 gives "007". An
        // unreadable value writes 0.
        conteudo = padEsquerda(QString::number(ok ? v : 0), minimo);
        // Zero counts as empty only for an optional field (ocorrencias 0).
        vazio = (ok ? v : 0) == 0 && ocorrencias == 0;
        break;
    }
    case tcNumStr:
        conteudo = valor.texto().trimmed();
        vazio = conteudo.isEmpty();
        // Emptiness is judged before padding, so a blank value stays empty even though padding
        // turns it into minimo zeros.
        conteudo = padEsquerda(conteudo, minimo);
        break;
    case tcEsp: {
        conteudo = valor.texto().trimmed();
        // Emptiness tests the untrimmed text, so a value of only spaces counts as present. Empty
        // or non-digit content raises the invalid-content alert.
        vazio = valor.texto().isEmpty();
        const bool soNumeros = !conteudo.isEmpty() && std::all_of(conteudo.cbegin(), conteudo.cend(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        if (!soNumeros)
            alertar(QString::fromUtf8(MSG_CONTEUDO_INVALIDO));
        break;
    }
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe6:
    case tcDe8:
    case tcDe10: {
        const int decimais = tipo == tcDe2   ? 2
                             : tipo == tcDe3 ? 3
                             : tipo == tcDe4 ? 4
                             : tipo == tcDe6 ? 6
                             : tipo == tcDe8 ? 8
                                             : 10;
        // Only "." takes the direct buffer path. Any other separator builds conteudo and has its
        // point replaced below.
        const bool ponto = Opcoes.DecimalChar == QLatin1String(".");
        bool zero = true;
        if (valor.ehCurrency()) {
            const Currency c = valor.currency();
            zero = c.isZero();
            // With SuprimirDecimais, a Currency whose raw value is a multiple of Escala is written
            // as raw / Escala, with no point.
            if (Opcoes.SuprimirDecimais && c.raw() % Currency::Escala == 0) {
                conteudo = QString::number(c.raw() / Currency::Escala);
            } else if (ponto) {
                numero = QLatin1String(numeroBuf, decimalCurrency(c, decimais, numeroBuf));
                usaNumero = true;
            } else {
                conteudo = FormatarDecimal(c, decimais);
            }
        } else {
            const double d = valor.real(&ok);
            if (!ok) {
                // An unreadable value writes "0.00" whatever the decimals, and zero stays true.
                conteudo = QStringLiteral("0.00");
            } else {
                zero = d == 0;
                // The 1e15 bound keeps the qint64 conversion within range.
                if (Opcoes.SuprimirDecimais && std::trunc(d) == d && std::fabs(d) < 1e15) {
                    conteudo = QString::number(qint64(d));
                } else if (ponto) {
                    numeroLongo = decimalLatin1(d, decimais);
                    numero = QLatin1String(numeroLongo.data(), qsizetype(numeroLongo.size()));
                    usaNumero = true;
                } else {
                    conteudo = FormatarDecimal(d, decimais);
                }
            }
        }
        if (!ponto)
            conteudo.replace(QLatin1Char('.'), Opcoes.DecimalChar);
        // The point counts toward the size limits unless decimals are suppressed. tcDe2 with
        // minimo 3 and maximo 15 checks 4 to 16 characters, such as "1.25".
        if (!Opcoes.SuprimirDecimais) {
            ++minimo;
            ++maximo;
        }
        // Padding needs a text object, so a number shorter than minimo is moved into conteudo.
        if (usaNumero && numero.size() < minimo) { // zero-filled on the left: as text
            conteudo = numero;
            usaNumero = false;
        }
        if (!usaNumero)
            conteudo = padEsquerda(conteudo, minimo);
        // An optional zero amount is left out. A required one is written as its digits.
        vazio = zero && ocorrencias == 0;
        break;
    }
    case tcDat:
    case tcDatCFe:
    case tcDatVcto: {
        const QDateTime dt = valor.dataHora();
        // dataHora gives an invalid value for unreadable input or a zero day, and that makes the
        // field empty.
        vazio = !dt.isValid();
        if (!vazio)
            conteudo = dt.date().toString(tipo == tcDat      ? QStringLiteral("yyyy-MM-dd")
                                          : tipo == tcDatCFe ? QStringLiteral("yyyyMMdd")
                                                             : QStringLiteral("dd/MM/yyyy"));
        break;
    }
    case tcHor:
    case tcHorCFe: {
        bool okr = false;
        const double d = valor.real(&okr);
        const QTime t =
            valor.dataHora().isValid() ? valor.dataHora().time() : (okr ? dfe::ParaQDateTime(d).time() : QTime(0, 0));
        // Midnight counts as empty, so 00:00:00 is never written as a value.
        vazio = t.hour() == 0 && t.minute() == 0 && t.second() == 0;
        if (!vazio)
            conteudo = t.toString(tipo == tcHor ? QStringLiteral("HH:mm:ss") : QStringLiteral("HHmmss"));
        break;
    }
    case tcDatHor: {
        const QDateTime dt = valor.dataHora();
        vazio = !dt.isValid();
        if (!vazio)
            conteudo = dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        break;
    }
    case tcBoolStr: {
        // The "True" and "False" of texto() become "true" and "false".
        const QString t = valor.texto().trimmed().toLower();
        conteudo = t;
        vazio = conteudo.isEmpty();
        break;
    }
    case tcDatHorCFe:
        // tcDatHorCFe always counts as empty. A required one is written as an empty element, with
        // the no-value alert when minimo is 1 or more.
        vazio = true;
        break;
    }

    // Size and presence alerts.
    const qsizetype tamanhoConteudo = usaNumero ? numero.size() : conteudo.size();
    QString alerta;
    // An empty required field with minimo of 1 or more gets the no-value alert, and a short
    // non-empty one gets the minimum alert. A value over maximo overrides either.
    if (ocorrencias == 1 && vazio && minimo >= 1)
        alerta = QString::fromUtf8(MSG_NENHUM_VALOR);
    else if (tamanhoConteudo < minimo && tamanhoConteudo > 0)
        alerta = QStringLiteral("Tamanho menor que o mínimo permitido");
    if (tamanhoConteudo > maximo)
        alerta = QStringLiteral("Tamanho maior que o máximo permitido");
    // Every alert except no-value gets the value appended in brackets, for example "... [123]".
    if (!alerta.isEmpty() && alerta != QString::fromUtf8(MSG_NENHUM_VALOR) && !vazio)
        alerta += QStringLiteral(" [") + valor.texto() + QLatin1Char(']');
    if (!alerta.isEmpty())
        alertar(alerta);

    // SomenteValidar stops after the alerts, so nothing is appended to the document.
    if (Opcoes.SomenteValidar)
        return;
    // An empty field is written only when ocorrencias is exactly 1, as an empty element.
    if (vazio && ocorrencias != 1)
        return;

    // Written piece by piece straight into the document.
    if (Opcoes.IdentarXML)
        identar();
    // The space is written only with an attribute, so no stray space follows the tag name.
    const QStringView espaco = atributo.isEmpty() ? QStringView() : QStringView(u" ");
    if (vazio) {
        // An empty field takes the short form <tag attr/> or the long form <tag attr></tag>.
        if (Opcoes.TagVaziaNoFormatoResumido)
            acrescentar(ArquivoFormatoXML, u'<', Prefixo, nomeTag, espaco, atributo, QLatin1String("/>"));
        else
            acrescentar(ArquivoFormatoXML, u'<', Prefixo, nomeTag, espaco, atributo, QLatin1String("></"), Prefixo,
                        nomeTag, u'>');
    } else if (usaNumero) {
        acrescentar(ArquivoFormatoXML, u'<', Prefixo, nomeTag, espaco, atributo, u'>', numero, QLatin1String("</"),
                    Prefixo, nomeTag, u'>');
    } else {
        // CDATA passes unescaped only in unfiltered fields. FiltrarTextoXML escapes it like any
        // other text.
        const QString texto =
            parseTextoXML ? FiltrarTextoXML(conteudo, Opcoes.RetirarEspacos, Opcoes.RetirarAcentos, Opcoes.QuebraLinha)
            : ehCDATA(conteudo) ? conteudo
                                : EscaparXML(conteudo);
        acrescentar(ArquivoFormatoXML, u'<', Prefixo, nomeTag, espaco, atributo, u'>', texto, QLatin1String("</"),
                    Prefixo, nomeTag, u'>');
    }
    if (Opcoes.IdentarXML)
        ArquivoFormatoXML += QLatin1String("\r\n");
}

void TGerador::wCampo(TTipoCampo tipo, const QString &idBruto, const QString &tagBruta, int minimo, int maximo,
                      int ocorrencias, const ValorCampo &valor, const QString &descricao, bool parseTextoXML,
                      const QString &atributoBruto)
{
    // Tag and attribute are trimmed views into the caller's strings. The id is trimmed, and the
    // description used, only when an alert is built.
    escreverCampo(tipo, QStringView(tagBruta).trimmed(), minimo, maximo, ocorrencias, valor, parseTextoXML,
                  QStringView(atributoBruto).trimmed(),
                  [&] { return std::pair<QString, QString>(idBruto.trimmed(), descricao); });
}

void TGerador::wCampo(TTipoCampo tipo, const char *id, const char *tag, int minimo, int maximo, int ocorrencias,
                      const ValorCampo &valor, const char *descricao, bool parseTextoXML)
{
    // The tag and id are read as Latin-1, and the description as UTF-8.
    escreverCampo(
        tipo, QLatin1String(tag).trimmed(), minimo, maximo, ocorrencias, valor, parseTextoXML, QStringView(), [&] {
            return std::pair<QString, QString>(QLatin1String(id).trimmed().toString(), QString::fromUtf8(descricao));
        });
}

void TGerador::wCampoCNPJCPF(const QString &id1, const QString &id2, const QString &valor, bool obrigatorio,
                             bool preencheZeros)
{
    // Only digits are kept, so punctuation such as dots, slashes and dashes in the value is
    // dropped first.
    QString doc = dfe::SomenteDigitos(valor.trimmed());
    const int l = doc.size();
    const int ocorrencias = obrigatorio ? 1 : 0;
    // More than 11 digits, or none, is treated as a CNPJ. With preencheZeros, 12 digits become
    // "00" plus the 12, and an empty value becomes 14 zeros only when required.
    if (l > 11 || l == 0) {
        if (preencheZeros && (obrigatorio || l > 0) && l != 14)
            doc = padEsquerda(doc, 14);
        wCampo(tcStr, id1, QStringLiteral("CNPJ"), 0, 14, ocorrencias, doc, QStringLiteral("CNPJ"));
        // CNPJ check digits are verified only for a non-empty document.
        if (!doc.isEmpty() && !dfe::ValidarCNPJ(doc))
            wAlerta(id1, QStringLiteral("CNPJ"), QString::fromUtf8(MSG_CONTEUDO_INVALIDO), QStringLiteral("CNPJ"));
    } else {
        // One to 11 digits are a CPF, padded to 11 when preencheZeros is set.
        if (preencheZeros && l != 11)
            doc = padEsquerda(doc, 11);
        wCampo(tcStr, id2, QStringLiteral("CPF"), 0, 11, ocorrencias, doc, QStringLiteral("CPF"));
        if (!dfe::ValidarCPF(doc))
            wAlerta(id2, QStringLiteral("CPF"), QString::fromUtf8(MSG_CONTEUDO_INVALIDO), QStringLiteral("CPF"));
    }
    // Lengths left uneven raise an alert under the joined id1-id2 id, such as 12 digits without
    // preencheZeros.
    if (doc.size() != 0 && doc.size() != 11 && doc.size() != 14)
        wAlerta(id1 + QLatin1Char('-') + id2, QStringLiteral("CNPJ-CPF"), QString::fromUtf8(MSG_CONTEUDO_INVALIDO),
                QStringLiteral("CNPJ/CPF"));
}

void TGerador::wCampoCNPJ(const QString &id, const QString &valor, bool obrigatorio, int codigoPais)
{
    // Only country code 1058 writes and checks a CNPJ. The tcEsp limits demand exactly 14 digits.
    if (codigoPais == 1058) {
        const QString doc = dfe::SomenteDigitos(valor.trimmed());
        wCampo(tcEsp, id, QStringLiteral("CNPJ"), 14, 14, obrigatorio ? 1 : 0, doc, QStringLiteral("CNPJ(MF)"));
        if (!doc.isEmpty() && !dfe::ValidarCNPJ(doc))
            wAlerta(id, QStringLiteral("CNPJ"), QString::fromUtf8(MSG_CONTEUDO_INVALIDO), QStringLiteral("CNPJ(MF)"));
    } else if (obrigatorio) {
        // For other countries, a required CNPJ is written as an empty element with no alert, since
        // minimo is 0.
        wCampo(tcStr, id, QStringLiteral("CNPJ"), 0, 0, 1, QString(), QStringLiteral("CNPJ"));
    }
}

void TGerador::wAlerta(const QString &id, const QString &tag, const QString &mensagem, const QString &descricao)
{
    // Blank messages are dropped without an entry.
    if (mensagem.trimmed().isEmpty())
        return;
    QString formato = Opcoes.FormatoAlerta;
    // %TAGNIVEL% gives the text of the open groups, such as "<a><b>". A placeholder missing from
    // FormatoAlerta leaves its value unused.
    formato.replace(QLatin1String("%TAGNIVEL%"), m_tagNivel);
    formato.replace(QLatin1String("%TAG%"), tag);
    formato.replace(QLatin1String("%ID%"), id);
    formato.replace(QLatin1String("%MSG%"), mensagem);
    formato.replace(QLatin1String("%DESCRICAO%"), descricao.trimmed());
    ListaDeAlertas.append(formato);
}

void TGerador::wTexto(const QString &texto)
{
    // The text is appended as given, with no escaping, filtering or indentation.
    ArquivoFormatoXML += texto;
}

bool TGerador::SalvarArquivo(const QString &caminho, QString *erro) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves any existing file as it was.
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly)) {
        if (erro)
            *erro = f.errorString();
        return false;
    }
    const QByteArray dados = ArquivoFormatoXML.toUtf8();
    // A short write and a failed commit both return false, with the file's errorString as the
    // message.
    if (f.write(dados) != dados.size() || !f.commit()) {
        if (erro)
            *erro = f.errorString();
        return false;
    }
    return true;
}
