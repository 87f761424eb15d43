#include "engine/security/XmlLibXml2.h"

#include "engine/model/TamanhoDocumento.h"
#include "engine/security/SequenciaUtf8.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>

#include <QStringConverter>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace xmllib
{

namespace
{

void IniciarBiblioteca()
{
    static std::once_flag uma;
    std::call_once(uma, [] { xmlInitParser(); });
}

} // namespace

namespace
{

// xmlReadMemory would first copy the whole text into a buffer of its own; read as a stream (as a file
// is read), the parser takes the caller's bytes in small pieces into a buffer it keeps small.
struct Trecho {
    const char *p;
    qsizetype resto;
};

int LerPedaco(void *contexto, char *destino, int tamanho)
{
    auto *t = static_cast<Trecho *>(contexto);
    const qsizetype n = std::min<qsizetype>(tamanho, t->resto);
    if (n > 0)
        std::memcpy(destino, t->p, size_t(n));
    t->p += n;
    t->resto -= n;
    return int(n);
}

DocPtr LerEmPedacos(const QByteArray &xml, int opcoes)
{
    Trecho t{xml.constData(), xml.size()};
    return DocPtr(xmlReadIO(LerPedaco, nullptr, &t, nullptr, nullptr, opcoes));
}

// What the parsers' callers get: no document without a root element, and none with a DOCTYPE.
DocPtr Verificado(DocPtr doc, QString *erro)
{
    if (!doc || !xmlDocGetRootElement(doc.get())) {
        if (erro)
            *erro = QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\"");
        return nullptr;
    }
    // NF-e, event and voiding documents never carry a DOCTYPE, and the schemas do not allow one.
    if (doc->intSubset || doc->extSubset) {
        if (erro)
            *erro = QStringLiteral("Erro: Documento com DOCTYPE não é aceito");
        return nullptr;
    }
    return doc;
}

} // namespace

DocPtr Interpretar(const QByteArray &xml, QString *erro, bool compacto)
{
    IniciarBiblioteca();
    if (xml.size() > kTamanhoMaximoXML) {
        if (erro)
            *erro = TextoXMLGrandeDemais(xml.size());
        return nullptr;
    }
    if (DocPtr doc = InterpretarDireto(xml.constData(), xml.size(), compacto))
        return doc;
    // No NOENT, DTDLOAD or DTDATTR: entities stay unexpanded and no external subset is read.
    int opcoes = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    if (compacto)
        opcoes |= XML_PARSE_COMPACT;
    return Verificado(LerEmPedacos(xml, opcoes), erro);
}

namespace
{

// Counts the UTF-8 bytes of a text (one, two or three per unit) and whether it holds surrogates.
qsizetype BytesUtf8(QStringView texto, bool *substitutos)
{
    const char16_t *d = texto.utf16();
    const qsizetype n = texto.size();
    qsizetype bytes = n;
    unsigned achou = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i];
        bytes += (c >= 0x80) + (c >= 0x800);
        achou |= unsigned((c & 0xF800) == 0xD800);
    }
    *substitutos = achou != 0;
    return bytes;
}

// A text without surrogates read as UTF-8 by the parser, converted in the pieces it asks for (every
// unit takes one to three bytes; the bytes of a unit that do not fit wait for the next piece).
struct LeituraTexto {
    QStringView resto;
    QStringEncoder codificador{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    char pendente[4] = {};
    int nPendente = 0;
    int iPendente = 0;
};

int LerTexto(void *contexto, char *destino, int tamanho)
{
    auto *t = static_cast<LeituraTexto *>(contexto);
    int escritos = 0;
    while (t->iPendente < t->nPendente && escritos < tamanho)
        destino[escritos++] = t->pendente[t->iPendente++];
    const qsizetype unidades = std::min<qsizetype>(t->resto.size(), (tamanho - escritos) / 3);
    if (unidades > 0) {
        char *fim = t->codificador.appendToBuffer(destino + escritos, t->resto.first(unidades));
        escritos = int(fim - destino);
        t->resto = t->resto.sliced(unidades);
    } else if (!t->resto.isEmpty() && escritos < tamanho) {
        char *fim = t->codificador.appendToBuffer(t->pendente, t->resto.first(1));
        t->resto = t->resto.sliced(1);
        t->nPendente = int(fim - t->pendente);
        t->iPendente = 0;
        while (t->iPendente < t->nPendente && escritos < tamanho)
            destino[escritos++] = t->pendente[t->iPendente++];
    }
    return escritos;
}

} // namespace

DocPtr InterpretarTexto(QStringView texto, QString *erro, bool compacto)
{
    bool substitutos = false;
    const qsizetype bytes = BytesUtf8(texto, &substitutos);
    // Surrogates (rare in a note) go through Utf8, which converts them as toUtf8 does.
    if (substitutos || bytes > kTamanhoMaximoXML)
        return Interpretar(Utf8(texto), erro, compacto);
    IniciarBiblioteca();
    int opcoes = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    if (compacto)
        opcoes |= XML_PARSE_COMPACT;
    LeituraTexto leitura;
    leitura.resto = texto;
    DocPtr doc(xmlReadIO(LerTexto, nullptr, &leitura, nullptr, nullptr, opcoes));
    return Verificado(std::move(doc), erro);
}

QByteArray Utf8(QStringView texto)
{
    // Counted first: one, two or three bytes per unit. Text with surrogates (rare in a note) goes
    // through toUtf8, which also decides what a lone one becomes, and is cut to its size.
    bool substitutos = false;
    const qsizetype bytes = BytesUtf8(texto, &substitutos);
    if (substitutos) {
        QByteArray r = texto.toUtf8();
        r.squeeze();
        return r;
    }
    QByteArray r(bytes, Qt::Uninitialized);
    QStringEncoder codificador(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    char *fim = codificador.appendToBuffer(r.data(), texto);
    r.truncate(fim - r.constData());
    return r;
}

namespace
{

struct Subconjunto {
    xmlNode *alvo;
    xmlNode *excluir;
};

bool DentroDe(xmlNode *no, xmlNode *topo)
{
    for (xmlNode *n = no; n; n = n->parent)
        if (n == topo)
            return true;
    return false;
}

int Visivel(void *dados, xmlNodePtr no, xmlNodePtr pai)
{
    const auto *s = static_cast<const Subconjunto *>(dados);
    // Namespace and attribute nodes belong to the element they sit on.
    xmlNode *elemento = no;
    if (no && (no->type == XML_NAMESPACE_DECL || no->type == XML_ATTRIBUTE_NODE))
        elemento = pai;
    if (!elemento)
        return 0;
    if (s->excluir && DentroDe(elemento, s->excluir))
        return 0;
    if (s->alvo && !DentroDe(elemento, s->alvo))
        return 0;
    return 1;
}

} // namespace

namespace
{

// The bytes at which an escaper's scan stops: the end of the text (0) and the characters it replaces.
// One look-up per byte: a note's text is mostly digits and letters, which a chain of comparisons
// would test one by one.
struct Paradas {
    bool em[256];
};

constexpr Paradas ParadasDe(const char *lista)
{
    Paradas r{};
    r.em[0] = true;
    for (const char *c = lista; *c; ++c)
        r.em[static_cast<unsigned char>(*c)] = true;
    return r;
}

// Canonical XML 1.0 (inclusive, without comments) of one element written straight from the tree, for
// the documents this system builds and reads: elements and attributes without prefixes, default
// namespace declarations only, no xml:* attributes, no processing instructions or entity references.
// Anything else makes it give up (false) and the library's general routine does the work.
// Writes into a QByteArray through a cursor, growing it by half; fechar() cuts it to what was written.
class EscritaDireta
{
protected:
    // escoar, when given, takes the bytes each time the buffer fills and at the end: the buffer is
    // then reused and never grows past what one piece needs.
    explicit EscritaDireta(QByteArray *saida, const Receptor *escoar = nullptr) : m_b(*saida), m_escoar(escoar) {}

    // Reserved first: resize alone would round the block up to a power of two.
    void abrir(qsizetype reserva)
    {
        m_b.reserve(reserva);
        m_b.resize(reserva);
        m_p = m_b.data();
        m_fim = m_p + m_b.size();
    }
    void fechar()
    {
        if (m_escoar)
            escoar();
        m_b.resize(m_p - m_b.data());
    }
    static bool invalido() { return false; }

    void escoar()
    {
        (*m_escoar)(m_b.constData(), m_p - m_b.data());
        m_p = m_b.data();
    }

    void garantir(size_t n)
    {
        if (size_t(m_fim - m_p) >= n)
            return;
        if (m_escoar) {
            escoar();
            if (size_t(m_fim - m_p) >= n)
                return;
        }
        // Grown by half, reserved exactly (resize alone would round up to a power of two).
        const qsizetype usado = m_p - m_b.data();
        const qsizetype novo = std::max<qsizetype>(m_b.size() + m_b.size() / 2, usado + qsizetype(n) + 4096);
        m_b.reserve(novo);
        m_b.resize(novo);
        m_p = m_b.data() + usado;
        m_fim = m_b.data() + m_b.size();
    }
    void poe(const char *t, size_t n)
    {
        garantir(n);
        std::memcpy(m_p, t, n);
        m_p += n;
    }
    void poe(const char *t) { poe(t, std::strlen(t)); }
    void poe(const xmlChar *t) { poe(reinterpret_cast<const char *>(t)); }
    void poe(char c)
    {
        garantir(1);
        *m_p++ = c;
    }

    QByteArray &m_b;
    const Receptor *m_escoar;
    char *m_p = nullptr;
    char *m_fim = nullptr;
};

// The same cursor over UTF-16 text: the UTF-8 bytes put are decoded on the way, and CR and LF are left
// out. A byte sequence that is not UTF-8 (never in a parsed tree, whose texts the parser checked)
// marks the writing as failed (invalido()), and the caller takes the general way.
class EscritaUtf16
{
protected:
    explicit EscritaUtf16(QString *saida) : m_s(*saida) {}

    void abrir(qsizetype reserva)
    {
        m_s.reserve(reserva);
        m_s.resize(reserva);
        m_p = reinterpret_cast<char16_t *>(m_s.data());
        m_fim = m_p + m_s.size();
    }
    void fechar() { m_s.resize(m_p - reinterpret_cast<const char16_t *>(m_s.constData())); }
    bool invalido() const { return m_invalido; }

    // Room for n more units (n bytes of UTF-8 never make more than n units).
    void garantir(size_t n)
    {
        if (size_t(m_fim - m_p) >= n)
            return;
        const qsizetype usado = m_p - reinterpret_cast<const char16_t *>(m_s.constData());
        const qsizetype novo = std::max<qsizetype>(m_s.size() + m_s.size() / 2, usado + qsizetype(n) + 4096);
        m_s.reserve(novo);
        m_s.resize(novo);
        m_p = reinterpret_cast<char16_t *>(m_s.data()) + usado;
        m_fim = reinterpret_cast<char16_t *>(m_s.data()) + m_s.size();
    }
    void poe(const char *t, size_t n)
    {
        garantir(n);
        const auto *u = reinterpret_cast<const unsigned char *>(t);
        // ASCII without line breaks (nearly every piece): widened and checked in one loop the compiler
        // turns into vector code; anything else is written again below, byte by byte.
        unsigned outro = 0;
        for (size_t i = 0; i < n; ++i) {
            const unsigned char c = u[i];
            m_p[i] = c;
            outro |= unsigned(c >= 0x80) | unsigned(c == '\r') | unsigned(c == '\n');
        }
        if (!outro) {
            m_p += n;
            return;
        }
        const unsigned char *const fim = u + n;
        while (u < fim) {
            const unsigned char c = *u;
            if (c < 0x80) {
                if (c != '\r' && c != '\n')
                    *m_p++ = c;
                ++u;
                continue;
            }
            char32_t cp = 0;
            const int tamanho = SequenciaUtf8(u, fim - u, &cp);
            if (tamanho == 0) {
                m_invalido = true;
                return;
            }
            if (cp >= 0x10000) {
                *m_p++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
                *m_p++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                *m_p++ = static_cast<char16_t>(cp);
            }
            u += tamanho;
        }
    }
    void poe(const char *t) { poe(t, std::strlen(t)); }
    void poe(const xmlChar *t) { poe(reinterpret_cast<const char *>(t)); }
    void poe(char c)
    {
        garantir(1);
        if (c != '\r' && c != '\n')
            *m_p++ = static_cast<unsigned char>(c);
    }

    QString &m_s;
    char16_t *m_p = nullptr;
    char16_t *m_fim = nullptr;
    bool m_invalido = false;
};

class EscritorCanonico : private EscritaDireta
{
public:
    EscritorCanonico(QByteArray *saida, const xmlNode *excluir, const Receptor *escoar = nullptr)
        : EscritaDireta(saida, escoar), m_excluir(excluir)
    {
    }

    bool escrever(const xmlNode *apice, qsizetype reserva)
    {
        // What the apex inherits: the default namespace in scope. A prefixed declaration or an xml:*
        // attribute on an ancestor would be rendered on the apex as well: those go the general way.
        const xmlChar *herdado = nullptr;
        bool achou = false;
        for (const xmlNode *a = apice->parent; a && a->type == XML_ELEMENT_NODE; a = a->parent) {
            for (const xmlNs *ns = a->nsDef; ns; ns = ns->next) {
                if (ns->prefix)
                    return false;
                if (!achou) {
                    herdado = ns->href;
                    achou = true;
                }
            }
            for (const xmlAttr *at = a->properties; at; at = at->next)
                if (at->ns)
                    return false;
        }
        abrir(std::max<qsizetype>(reserva, 8 * 1024));
        const bool ok = elemento(apice, vazio(herdado), nullptr);
        fechar();
        return ok;
    }

private:
    static const xmlChar *vazio(const xmlChar *uri) { return uri ? uri : reinterpret_cast<const xmlChar *>(""); }

    // Text and attribute values with the escapes of Canonical XML: in text & < > and CR; in attribute
    // values & < " and TAB, LF, CR.
    template <bool atributo> void escapado(const xmlChar *t)
    {
        static constexpr Paradas paradas = atributo ? ParadasDe("&<\"\t\n\r") : ParadasDe("&<>\r");
        const char *p = reinterpret_cast<const char *>(t);
        const char *inicio = p;
        for (;; ++p) {
            while (!paradas.em[static_cast<unsigned char>(*p)])
                ++p;
            const char c = *p;
            const char *troca;
            if (c == 0)
                break;
            switch (c) {
            case '&':
                troca = "&amp;";
                break;
            case '<':
                troca = "&lt;";
                break;
            case '>':
                if (atributo)
                    continue;
                troca = "&gt;";
                break;
            case '"':
                if (!atributo)
                    continue;
                troca = "&quot;";
                break;
            case '\t':
                if (!atributo)
                    continue;
                troca = "&#x9;";
                break;
            case '\n':
                if (!atributo)
                    continue;
                troca = "&#xA;";
                break;
            case '\r':
                troca = "&#xD;";
                break;
            default:
                continue;
            }
            poe(inicio, size_t(p - inicio));
            poe(troca);
            inicio = p + 1;
        }
        poe(inicio, size_t(p - inicio));
    }

    // escopoPai: the default namespace in scope on the parent ("" for none); pai null for the apex.
    bool elemento(const xmlNode *e, const xmlChar *escopoPai, const xmlNode *pai)
    {
        if ((e->ns && e->ns->prefix) || std::strchr(reinterpret_cast<const char *>(e->name), ':'))
            return false;
        const xmlChar *escopo = escopoPai;
        for (const xmlNs *ns = e->nsDef; ns; ns = ns->next) {
            if (ns->prefix)
                return false;
            escopo = vazio(ns->href);
        }
        poe('<');
        poe(e->name);
        // The default namespace is rendered where it differs from the parent's, and on the apex when set.
        if (pai ? !xmlStrEqual(escopo, escopoPai) : *escopo != 0) {
            poe(" xmlns=\"");
            escapado<true>(escopo);
            poe('"');
        }
        if (e->properties) {
            // Attributes without a namespace, in the order of their names.
            std::vector<const xmlAttr *> &atributos = m_atributos;
            atributos.clear();
            for (const xmlAttr *at = e->properties; at; at = at->next) {
                if (at->ns || (at->children && (at->children->type != XML_TEXT_NODE || at->children->next)))
                    return false;
                atributos.push_back(at);
            }
            if (atributos.size() > 1)
                std::sort(atributos.begin(), atributos.end(),
                          [](const xmlAttr *a, const xmlAttr *b) { return xmlStrcmp(a->name, b->name) < 0; });
            for (const xmlAttr *at : atributos) {
                poe(' ');
                poe(at->name);
                poe("=\"", 2);
                if (at->children && at->children->content)
                    escapado<true>(at->children->content);
                poe('"');
            }
        }
        poe('>');
        for (const xmlNode *f = e->children; f; f = f->next) {
            if (f == m_excluir)
                continue;
            switch (f->type) {
            case XML_ELEMENT_NODE:
                if (!elemento(f, escopo, e))
                    return false;
                break;
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                if (f->content)
                    escapado<false>(f->content);
                break;
            case XML_COMMENT_NODE:
                break;
            default:
                return false;
            }
        }
        poe("</", 2);
        poe(e->name);
        poe('>');
        return true;
    }

    const xmlNode *m_excluir;
    std::vector<const xmlAttr *> m_atributos;
};

// The document as libxml2's saver writes it in UTF-8 with XML_SAVE_NO_EMPTY and no formatting, written
// straight from the tree for the documents this system builds: one root element and nothing else at
// the top, names and attributes without prefixes, default namespace declarations only, attribute
// values of plain text, element content of elements and plain text only. Anything else (CDATA,
// comments, processing instructions, entity references, a declaration other than version 1.0 without
// standalone) makes it give up and the saver does the work. Escrita: EscritaDireta (UTF-8 bytes) or
// EscritaUtf16 (text without line breaks).
template <typename Escrita> class EscritorSerial : private Escrita
{
public:
    template <typename Saida> explicit EscritorSerial(Saida *saida) : Escrita(saida) {}

    bool escrever(const xmlDoc *doc, bool declaracao, qsizetype reserva)
    {
        const xmlNode *raiz = doc->children;
        if (!raiz || raiz->type != XML_ELEMENT_NODE || raiz->next || doc->intSubset || doc->extSubset)
            return false;
        if (declaracao && (doc->standalone >= 0 || (doc->version && !xmlStrEqual(doc->version, X("1.0")))))
            return false;
        abrir(std::max<qsizetype>(reserva, 8 * 1024));
        if (declaracao)
            poe("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
        const bool ok = elemento(raiz);
        poe('\n');
        fechar();
        return ok && !invalido();
    }

private:
    using Escrita::abrir;
    using Escrita::fechar;
    using Escrita::invalido;
    using Escrita::poe;

    static const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

    // The saver's escapes: in text & < > and CR; in attribute values also " and TAB, LF, CR, as
    // decimal character references.
    template <bool atributo> void escapado(const xmlChar *t)
    {
        static constexpr Paradas paradas = atributo ? ParadasDe("&<>\"\t\n\r") : ParadasDe("&<>\r");
        const char *p = reinterpret_cast<const char *>(t);
        const char *inicio = p;
        for (;; ++p) {
            while (!paradas.em[static_cast<unsigned char>(*p)])
                ++p;
            const char c = *p;
            const char *troca;
            if (c == 0)
                break;
            switch (c) {
            case '&':
                troca = "&amp;";
                break;
            case '<':
                troca = "&lt;";
                break;
            case '>':
                troca = "&gt;";
                break;
            case '"':
                if (!atributo)
                    continue;
                troca = "&quot;";
                break;
            case '\t':
                if (!atributo)
                    continue;
                troca = "&#9;";
                break;
            case '\n':
                if (!atributo)
                    continue;
                troca = "&#10;";
                break;
            case '\r':
                troca = "&#13;";
                break;
            default:
                continue;
            }
            poe(inicio, size_t(p - inicio));
            poe(troca);
            inicio = p + 1;
        }
        poe(inicio, size_t(p - inicio));
    }

    bool elemento(const xmlNode *e)
    {
        if ((e->ns && e->ns->prefix) || std::strchr(reinterpret_cast<const char *>(e->name), ':'))
            return false;
        poe('<');
        poe(e->name);
        for (const xmlNs *ns = e->nsDef; ns; ns = ns->next) {
            // The saver quotes a URI holding a double quote with single quotes: left to it.
            if (ns->prefix || ns->type != XML_NAMESPACE_DECL || !ns->href ||
                std::strchr(reinterpret_cast<const char *>(ns->href), '"'))
                return false;
            poe(" xmlns=\"", 8);
            poe(ns->href);
            poe('"');
        }
        for (const xmlAttr *at = e->properties; at; at = at->next) {
            // Non-ASCII in an attribute is written as it is only where the attribute belongs to a
            // document (the saver turns it into character references otherwise).
            if (at->ns || !at->doc || (at->children && (at->children->type != XML_TEXT_NODE || at->children->next)))
                return false;
            poe(' ');
            poe(at->name);
            poe("=\"", 2);
            if (at->children && at->children->content)
                escapado<true>(at->children->content);
            poe('"');
        }
        poe('>');
        for (const xmlNode *f = e->children; f; f = f->next) {
            if (f->type == XML_ELEMENT_NODE) {
                if (!elemento(f))
                    return false;
            } else if (f->type == XML_TEXT_NODE && xmlStrEqual(f->name, xmlStringText)) {
                if (f->content)
                    escapado<false>(f->content);
            } else {
                return false;
            }
        }
        poe("</", 2);
        poe(e->name);
        poe('>');
        return true;
    }
};

} // namespace

bool CanonizarDireto(xmlNode *elemento, xmlNode *excluir, QByteArray *saida, qsizetype reserva)
{
    if (!elemento || elemento->type != XML_ELEMENT_NODE)
        return false;
    for (const xmlNode *a = elemento; a; a = a->parent)
        if (a == excluir)
            return false;
    QByteArray r;
    EscritorCanonico escritor(&r, excluir);
    if (!escritor.escrever(elemento, reserva))
        return false;
    *saida = std::move(r);
    return true;
}

bool CanonizarEmPartes(xmlDoc *doc, xmlNode *elemento, xmlNode *excluir, const Receptor &receber,
                       const std::function<void()> &recomecar)
{
    if (elemento && elemento->type == XML_ELEMENT_NODE) {
        bool dentro = false;
        for (const xmlNode *a = elemento; a; a = a->parent)
            dentro = dentro || a == excluir;
        if (!dentro) {
            QByteArray pedaco;
            EscritorCanonico escritor(&pedaco, excluir, &receber);
            if (escritor.escrever(elemento, 64 * 1024))
                return true;
            recomecar();
        }
    }
    QByteArray tudo;
    if (!CanonizarComLibxml2(doc, elemento, excluir, &tudo))
        return false;
    receber(tudo.constData(), tudo.size());
    return true;
}

bool Canonizar(xmlDoc *doc, xmlNode *elemento, xmlNode *excluir, QByteArray *saida, qsizetype reserva)
{
    if (CanonizarDireto(elemento, excluir, saida, reserva))
        return true;
    return CanonizarComLibxml2(doc, elemento, excluir, saida);
}

bool CanonizarComLibxml2(xmlDoc *doc, xmlNode *elemento, xmlNode *excluir, QByteArray *saida)
{
    Subconjunto s{elemento, excluir};
    xmlOutputBufferPtr buf = xmlAllocOutputBuffer(nullptr);
    if (!buf)
        return false;
    const int r = xmlC14NExecute(doc, Visivel, &s, XML_C14N_1_0, nullptr, 0, buf);
    bool ok = r >= 0;
    if (ok) {
        const xmlChar *conteudo = xmlOutputBufferGetContent(buf);
        *saida = QByteArray(reinterpret_cast<const char *>(conteudo), int(xmlOutputBufferGetSize(buf)));
    }
    xmlOutputBufferClose(buf);
    return ok;
}

namespace
{

int AcrescentarEm(void *destino, const char *dados, int tamanho)
{
    static_cast<QByteArray *>(destino)->append(dados, tamanho);
    return tamanho;
}

} // namespace

bool SerializarDireto(const xmlDoc *doc, bool declaracao, qsizetype reserva, QByteArray *saida)
{
    if (!doc)
        return false;
    QByteArray r;
    EscritorSerial<EscritaDireta> escritor(&r);
    if (!escritor.escrever(doc, declaracao, reserva))
        return false;
    *saida = std::move(r);
    return true;
}

QByteArray Serializar(xmlDoc *doc, bool declaracao, qsizetype reserva)
{
    QByteArray r;
    if (SerializarDireto(doc, declaracao, reserva, &r))
        return r;
    return SerializarComLibxml2(doc, declaracao, reserva);
}

QString SerializarTextoSemQuebras(xmlDoc *doc, bool declaracao, qsizetype reserva)
{
    if (doc) {
        QString r;
        EscritorSerial<EscritaUtf16> escritor(&r);
        if (escritor.escrever(doc, declaracao, reserva))
            return r;
    }
    QByteArray bytes = SerializarComLibxml2(doc, declaracao, reserva);
    bytes.removeIf([](char c) { return c == '\r' || c == '\n'; });
    return QString::fromUtf8(bytes);
}

QByteArray SerializarComLibxml2(xmlDoc *doc, bool declaracao, qsizetype reserva)
{
    // Written straight into the result by the saver's output buffer, in its chunks.
    QByteArray r;
    r.reserve(std::max<qsizetype>(reserva, 8 * 1024));
    int opcoes = XML_SAVE_NO_EMPTY;
    if (!declaracao)
        opcoes |= XML_SAVE_NO_DECL;
    xmlSaveCtxtPtr ctx = xmlSaveToIO(AcrescentarEm, nullptr, &r, "UTF-8", opcoes);
    xmlSaveDoc(ctx, doc);
    xmlSaveClose(ctx);
    return r;
}

namespace
{

struct ErrosValidacao {
    int ultimoCodigo = 0;
    QString ultimaMensagem;
    QStringList *detalhes = nullptr;
};

void ColetarErro(void *dados, const xmlError *erro)
{
    auto *e = static_cast<ErrosValidacao *>(dados);
    if (!erro || !e)
        return;
    e->ultimoCodigo = erro->code;
    e->ultimaMensagem = QString::fromUtf8(erro->message ? erro->message : "").trimmed();
    if (e->detalhes)
        e->detalhes->append(QStringLiteral("linha %1: %2").arg(erro->line).arg(e->ultimaMensagem));
}

void IgnorarErro(void *, const xmlError *) {}

// One parsed schema per file for the whole process; a schema is only read by validation contexts.
struct CacheSchemas {
    std::mutex trava;
    std::map<QString, xmlSchemaPtr> schemas;
};

CacheSchemas &Cache()
{
    static CacheSchemas *c = new CacheSchemas; // kept until the process ends
    return *c;
}

xmlSchemaPtr SchemaDe(const QString &arquivo, QString *mensagem)
{
    CacheSchemas &c = Cache();
    std::lock_guard<std::mutex> trava(c.trava);
    auto it = c.schemas.find(arquivo);
    if (it != c.schemas.end())
        return it->second;
    xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(arquivo.toUtf8().constData());
    if (!pctx) {
        *mensagem = QStringLiteral("Error: não foi possivel criar um contexto de validação para o Schema");
        return nullptr;
    }
    xmlSchemaSetParserStructuredErrors(pctx, reinterpret_cast<xmlStructuredErrorFunc>(IgnorarErro), nullptr);
    xmlSchemaPtr schema = xmlSchemaParse(pctx);
    xmlSchemaFreeParserCtxt(pctx);
    if (!schema) {
        *mensagem = QStringLiteral("Erro: Schema inválido");
        return nullptr;
    }
    c.schemas.emplace(arquivo, schema);
    return schema;
}

// The validation context of this thread for a schema: made once and used again for every document it
// validates (libxml2 clears its state at the start and end of each validation). Schemas are kept until
// the process ends, so a context never outlives its schema.
xmlSchemaValidCtxtPtr ContextoValidacao(xmlSchemaPtr schema)
{
    struct Contextos {
        std::vector<std::pair<xmlSchemaPtr, xmlSchemaValidCtxtPtr>> porSchema;
        ~Contextos()
        {
            for (const auto &[s, ctx] : porSchema)
                xmlSchemaFreeValidCtxt(ctx);
        }
    };
    thread_local Contextos contextos;
    for (const auto &[s, ctx] : contextos.porSchema)
        if (s == schema)
            return ctx;
    xmlSchemaValidCtxtPtr ctx = xmlSchemaNewValidCtxt(schema);
    if (ctx)
        contextos.porSchema.emplace_back(schema, ctx);
    return ctx;
}

} // namespace

bool SchemaCarregado(const QString &arquivoSchema)
{
    CacheSchemas &c = Cache();
    std::lock_guard<std::mutex> trava(c.trava);
    return c.schemas.count(arquivoSchema) > 0;
}

bool ValidarSchema(const QByteArray &xml, const QString &arquivoSchema, QString *mensagem, QStringList *detalhes)
{
    QString msg;
    DocPtr doc = Interpretar(xml, &msg, true); // only validated
    if (!doc) {
        *mensagem = msg;
        return false;
    }
    return ValidarSchemaDoc(doc.get(), arquivoSchema, mensagem, detalhes);
}

bool ValidarSchemaDoc(xmlDoc *doc, const QString &arquivoSchema, QString *mensagem, QStringList *detalhes)
{
    QString msg;
    xmlSchemaPtr schema = SchemaDe(arquivoSchema, &msg);
    if (!schema) {
        *mensagem = msg;
        return false;
    }
    xmlSchemaValidCtxtPtr vctx = ContextoValidacao(schema);
    if (!vctx) {
        *mensagem = QStringLiteral("Erro: Não foi possivel criar um contexto para o Schema");
        return false;
    }
    ErrosValidacao erros;
    erros.detalhes = detalhes;
    xmlSchemaSetValidStructuredErrors(vctx, reinterpret_cast<xmlStructuredErrorFunc>(ColetarErro), &erros);
    const int r = xmlSchemaValidateDoc(vctx, doc);
    xmlSchemaSetValidStructuredErrors(vctx, reinterpret_cast<xmlStructuredErrorFunc>(IgnorarErro), nullptr);
    if (r == 0) {
        mensagem->clear();
        return true;
    }
    if (erros.ultimoCodigo != 0 || !erros.ultimaMensagem.isEmpty())
        *mensagem = QString::number(erros.ultimoCodigo) + QStringLiteral(" - ") + erros.ultimaMensagem;
    else
        *mensagem = QStringLiteral("Erro indefinido, ao validar o Documento com o Schema");
    return false;
}

} // namespace xmllib
