// The reader of the documents this system writes: elements without prefixes, a default namespace,
// attributes in double quotes, text with the predefined entities and character references, all on one
// line. It builds the same tree libxml2's parser builds from such a text, straight from the bytes
// (libxml2 spends about as long reading the text as making the nodes). Anything else (a comment, CDATA, a
// DOCTYPE, a prefix, a line break, a malformed or unusual piece) makes it give up, and the caller reads
// the text with libxml2, which also gives the failure texts.

#include "engine/security/SequenciaUtf8.h"
#include "engine/security/XmlLibXml2.h"

#include <libxml/dict.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/uri.h>

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace xmllib
{

namespace
{

constexpr int kProfundidadeMaxima = 200; // libxml2 refuses 256 levels without XML_PARSE_HUGE
// libxml2 refuses a text or attribute value of 10 MB without XML_PARSE_HUGE; a note's longest texts are
// a few kilobytes.
constexpr qsizetype kTextoMaximo = 1024 * 1024;

bool InicioDeNome(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool ParteDeNome(unsigned char c)
{
    return InicioDeNome(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A character XML 1.0 allows.
bool CaractereXml(unsigned c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// A default namespace name the parser takes without a namespace error: not empty, a URI reference it
// can parse, and neither the XML namespace nor the xmlns one (an error leaves the document without
// XML_DOC_NSVALID).
bool NomeDeNamespaceAceito(const std::string &nome)
{
    if (nome.empty() || nome == "http://www.w3.org/XML/1998/namespace" || nome == "http://www.w3.org/2000/xmlns/")
        return false;
    xmlURIPtr uri = xmlParseURI(nome.c_str());
    if (!uri)
        return false;
    xmlFreeURI(uri);
    return true;
}

class LeitorDireto
{
public:
    LeitorDireto(const char *dados, qsizetype n, bool compacto) : m_p(dados), m_fim(dados + n), m_compacto(compacto) {}

    DocPtr ler()
    {
        const char *codificacao = nullptr;
        if (!declaracao(&codificacao))
            return nullptr;
        DocPtr doc(xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0")));
        if (!doc)
            return nullptr;
        m_doc = doc.get();
        m_doc->dict = xmlDictCreate();
        if (!m_doc->dict)
            return nullptr;
        if (codificacao)
            m_doc->encoding = xmlStrdup(reinterpret_cast<const xmlChar *>(codificacao));
        m_doc->standalone = m_comDeclaracao ? -2 : -1; // a declaration silent on it, or none
        m_doc->charset = XML_CHAR_ENCODING_UTF8;
        // As the parser leaves them: well-formed, namespaces valid, and "valid" as no DTD said otherwise;
        // the options it keeps (the error and warning ones it does not).
        m_doc->properties = XML_DOC_WELLFORMED | XML_DOC_NSVALID | XML_DOC_DTDVALID;
        m_doc->parseFlags = XML_PARSE_NONET | (m_compacto ? XML_PARSE_COMPACT : 0);
        espacos();
        if (m_p >= m_fim || *m_p != '<' || !elementos())
            return nullptr;
        espacos();
        if (m_p != m_fim)
            return nullptr;
        return doc;
    }

private:
    struct Aberto {
        xmlNode *no;
        xmlNs *padrao; // the default namespace in scope inside it
    };

    bool prefixo(const char *texto)
    {
        const size_t n = std::strlen(texto);
        if (size_t(m_fim - m_p) < n || std::memcmp(m_p, texto, n) != 0)
            return false;
        m_p += n;
        return true;
    }

    // The declarations this system writes, and no other.
    bool declaracao(const char **codificacao)
    {
        if (!prefixo("<?"))
            return true;
        m_comDeclaracao = true;
        if (prefixo("xml version=\"1.0\" encoding=\"UTF-8\"?>"))
            *codificacao = "UTF-8";
        else if (prefixo("xml version=\"1.0\" encoding=\"utf-8\"?>"))
            *codificacao = "utf-8";
        else if (!prefixo("xml version=\"1.0\"?>"))
            return false;
        return true;
    }

    void espacos()
    {
        while (m_p < m_fim && (*m_p == ' ' || *m_p == '\t'))
            ++m_p;
    }

    bool nome(const char **inicio, int *tamanho)
    {
        if (m_p >= m_fim || !InicioDeNome(static_cast<unsigned char>(*m_p)))
            return false;
        *inicio = m_p;
        while (m_p < m_fim && ParteDeNome(static_cast<unsigned char>(*m_p)))
            ++m_p;
        *tamanho = int(m_p - *inicio);
        return *tamanho <= 1000;
    }

    // One character reference or predefined entity, m_p on the '&'; appended to m_texto as UTF-8.
    bool referencia()
    {
        const char *fimRef =
            static_cast<const char *>(std::memchr(m_p, ';', size_t(std::min<qsizetype>(m_fim - m_p, 12))));
        if (!fimRef)
            return false;
        const std::string_view ref(m_p + 1, size_t(fimRef - m_p - 1));
        m_p = fimRef + 1;
        if (ref == "amp")
            m_texto += '&';
        else if (ref == "lt")
            m_texto += '<';
        else if (ref == "gt")
            m_texto += '>';
        else if (ref == "quot")
            m_texto += '"';
        else if (ref == "apos")
            m_texto += '\'';
        else if (ref.size() >= 2 && ref[0] == '#')
            return caractere(ref.substr(1));
        else
            return false;
        return true;
    }

    bool caractere(std::string_view digitos)
    {
        const bool hexa = digitos[0] == 'x';
        if (hexa)
            digitos.remove_prefix(1);
        if (digitos.empty() || digitos.size() > 8)
            return false;
        unsigned c = 0;
        for (const char d : digitos) {
            unsigned v;
            if (d >= '0' && d <= '9')
                v = unsigned(d - '0');
            else if (hexa && d >= 'a' && d <= 'f')
                v = unsigned(d - 'a' + 10);
            else if (hexa && d >= 'A' && d <= 'F')
                v = unsigned(d - 'A' + 10);
            else
                return false;
            c = c * (hexa ? 16 : 10) + v;
        }
        if (!CaractereXml(c))
            return false;
        if (c < 0x80) {
            m_texto += char(c);
        } else if (c < 0x800) {
            m_texto += char(0xC0 | (c >> 6));
            m_texto += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            m_texto += char(0xE0 | (c >> 12));
            m_texto += char(0x80 | ((c >> 6) & 0x3F));
            m_texto += char(0x80 | (c & 0x3F));
        } else {
            m_texto += char(0xF0 | (c >> 18));
            m_texto += char(0x80 | ((c >> 12) & 0x3F));
            m_texto += char(0x80 | ((c >> 6) & 0x3F));
            m_texto += char(0x80 | (c & 0x3F));
        }
        return true;
    }

    // Length of the well-formed UTF-8 sequence of a character XML allows at m_p (lead byte 0x80 or
    // above), or 0.
    int sequenciaUtf8() const
    {
        char32_t c = 0;
        const int n = SequenciaUtf8(reinterpret_cast<const unsigned char *>(m_p), m_fim - m_p, &c);
        return n > 0 && CaractereXml(c) ? n : 0;
    }

    // Character data up to the next '<' (or, in an attribute value, the closing quote), decoded into
    // m_valor: a view of the input itself when nothing in it needs decoding (the usual case), else of
    // m_texto. False on anything this reader leaves to libxml2.
    bool dados(char fimDados)
    {
        m_textoSimples = true;
        const char *inicio = m_p;
        pularComuns();
        if (m_p - inicio > kTextoMaximo)
            return false;
        if (m_p < m_fim && *m_p == fimDados) {
            m_valor = std::string_view(inicio, size_t(m_p - inicio));
            return true;
        }
        m_texto.assign(inicio, size_t(m_p - inicio));
        while (m_p < m_fim) {
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == unsigned(fimDados)) {
                m_valor = m_texto;
                return true;
            }
            if (c == '&' || c >= 0x80)
                m_textoSimples = false;
            if (c == '&') {
                if (!referencia())
                    return false;
            } else if (c == '\t') {
                if (fimDados == '"') // normalised to a space in an attribute value
                    return false;
                m_texto += '\t';
                ++m_p;
            } else if (c >= 0x80) {
                const int n = sequenciaUtf8();
                if (n == 0)
                    return false;
                m_texto.append(m_p, size_t(n));
                m_p += n;
            } else if (c == ']') {
                if (fimDados == '<' && m_fim - m_p >= 3 && m_p[1] == ']' && m_p[2] == '>')
                    return false; // "]]>" is not allowed in content
                m_texto += ']';
                ++m_p;
            } else if (c == '"') { // in content
                m_texto += '"';
                ++m_p;
            } else {
                return false; // '<' in an attribute value, a line break or another control character
            }
            const char *run = m_p;
            pularComuns();
            m_texto.append(run, size_t(m_p - run));
            if (qsizetype(m_texto.size()) > kTextoMaximo)
                return false;
        }
        return false;
    }

    // Past the characters that are copied as they stand: everything but control characters, bytes
    // beyond ASCII, '&', '<', ']' and '"'.
    void pularComuns()
    {
        static constexpr auto kParada = [] {
            std::array<bool, 256> t{};
            for (int c = 0; c < 256; ++c)
                t[size_t(c)] = c < 0x20 || c >= 0x80 || c == '&' || c == '<' || c == ']' || c == '"';
            return t;
        }();
        while (m_p < m_fim && !kParada[static_cast<unsigned char>(*m_p)])
            ++m_p;
    }

    // A text node as the parser makes it: short texts kept inside the node when the tree is compact.
    // Its line is the first, except for an attribute value that held a reference or a character
    // beyond ASCII (the parser makes that value's node by another route, which gives no line).
    xmlNode *texto(std::string_view conteudo, bool comLinha = true)
    {
        auto *t = static_cast<xmlNode *>(xmlMalloc(sizeof(xmlNode)));
        if (!t)
            return nullptr;
        std::memset(t, 0, sizeof(xmlNode));
        t->type = XML_TEXT_NODE;
        t->name = xmlStringText;
        t->line = comLinha ? 1 : 0; // everything is on the first line
        t->doc = m_doc;
        if (m_compacto && conteudo.size() < 2 * sizeof(void *)) {
            auto *dentro = reinterpret_cast<xmlChar *>(&t->properties);
            std::memcpy(dentro, conteudo.data(), conteudo.size());
            dentro[conteudo.size()] = 0;
            t->content = dentro;
        } else {
            t->content = xmlStrndup(reinterpret_cast<const xmlChar *>(conteudo.data()), int(conteudo.size()));
            if (!t->content) {
                xmlFree(t);
                return nullptr;
            }
        }
        return t;
    }

    static void anexar(xmlNode *pai, xmlNode *filho)
    {
        filho->parent = pai;
        if (!pai->children) {
            pai->children = filho;
        } else {
            filho->prev = pai->last;
            pai->last->next = filho;
        }
        pai->last = filho;
    }

    // A start tag, m_p just after its '<'. The element is linked to its parent (or the document) first,
    // so that a give-up halfway frees it with the document.
    bool abertura(bool *vazio)
    {
        const char *n;
        int tam;
        if (!nome(&n, &tam))
            return false;
        const xmlChar *nomeDict = xmlDictLookup(m_doc->dict, reinterpret_cast<const xmlChar *>(n), tam);
        if (!nomeDict)
            return false;
        xmlNode *pai = m_pilha.empty() ? reinterpret_cast<xmlNode *>(m_doc) : m_pilha.back().no;
        xmlNs *padrao = m_pilha.empty() ? nullptr : m_pilha.back().padrao;
        xmlNode *e = xmlNewDocNodeEatName(m_doc, nullptr, const_cast<xmlChar *>(nomeDict), nullptr);
        if (!e)
            return false;
        e->line = 1;
        anexar(pai, e);

        m_atributos.clear();
        for (;;) {
            const char *antes = m_p;
            espacos();
            if (m_p >= m_fim)
                return false;
            if (*m_p == '>') {
                ++m_p;
                *vazio = false;
                break;
            }
            if (*m_p == '/') {
                if (m_fim - m_p < 2 || m_p[1] != '>')
                    return false;
                m_p += 2;
                *vazio = true;
                break;
            }
            if (m_p == antes) // attributes are separated by white space
                return false;
            const char *an;
            int atam;
            if (!nome(&an, &atam) || m_fim - m_p < 2 || m_p[0] != '=' || m_p[1] != '"')
                return false;
            m_p += 2;
            if (!dados('"'))
                return false;
            ++m_p; // the closing quote
            for (const Atributo &a : m_atributos)
                if (a.tamanho == atam && std::memcmp(a.nome, an, size_t(atam)) == 0)
                    return false; // a repeated attribute
            m_atributos.push_back({an, atam, std::string(m_valor), m_textoSimples});
        }

        // Namespace declarations first, as the parser does; the element takes the default namespace in
        // scope.
        for (const Atributo &a : m_atributos) {
            if (a.tamanho == 5 && std::memcmp(a.nome, "xmlns", 5) == 0) {
                // A name written with references is kept by the parser as it reads it ("&amp;" as "&#38;").
                if (!a.simples || !NomeDeNamespaceAceito(a.valor))
                    return false;
                padrao = xmlNewNs(e, reinterpret_cast<const xmlChar *>(a.valor.c_str()), nullptr);
                if (!padrao)
                    return false;
            } else if (a.tamanho >= 3 && (a.nome[0] | 0x20) == 'x' && (a.nome[1] | 0x20) == 'm' &&
                       (a.nome[2] | 0x20) == 'l') {
                return false; // names starting with "xml" are reserved
            }
        }
        e->ns = padrao;
        for (const Atributo &a : m_atributos) {
            if (a.tamanho == 5 && std::memcmp(a.nome, "xmlns", 5) == 0)
                continue;
            const xmlChar *an = xmlDictLookup(m_doc->dict, reinterpret_cast<const xmlChar *>(a.nome), a.tamanho);
            xmlAttr *attr = an ? xmlNewNsPropEatName(e, nullptr, const_cast<xmlChar *>(an), nullptr) : nullptr;
            if (!attr)
                return false;
            xmlNode *valor = texto(a.valor, a.simples);
            if (!valor)
                return false;
            valor->parent = reinterpret_cast<xmlNode *>(attr);
            attr->children = attr->last = valor;
        }
        if (!*vazio) {
            if (m_pilha.size() >= size_t(kProfundidadeMaxima))
                return false;
            m_pilha.push_back({e, padrao});
        }
        return true;
    }

    // An end tag, m_p just after its "</".
    bool fechamento()
    {
        const char *n;
        int tam;
        if (m_pilha.empty() || !nome(&n, &tam))
            return false;
        const xmlChar *aberto = m_pilha.back().no->name;
        if (std::strncmp(reinterpret_cast<const char *>(aberto), n, size_t(tam)) != 0 || aberto[tam] != 0)
            return false;
        espacos();
        if (m_p >= m_fim || *m_p != '>')
            return false;
        ++m_p;
        m_pilha.pop_back();
        return true;
    }

    // The root element and everything inside it, m_p on its '<'.
    bool elementos()
    {
        do {
            if (*m_p == '<') {
                ++m_p;
                if (m_p >= m_fim)
                    return false;
                if (*m_p == '/') {
                    ++m_p;
                    if (!fechamento())
                        return false;
                } else {
                    bool vazio = false;
                    if (!abertura(&vazio))
                        return false;
                }
            } else {
                if (!dados('<'))
                    return false;
                xmlNode *t = texto(m_valor);
                if (!t)
                    return false;
                anexar(m_pilha.back().no, t);
            }
        } while (!m_pilha.empty() && m_p < m_fim);
        return m_pilha.empty();
    }

    struct Atributo {
        const char *nome;
        int tamanho;
        std::string valor;
        bool simples; // no reference and nothing beyond ASCII in the text
    };

    const char *m_p;
    const char *const m_fim;
    const bool m_compacto;
    bool m_comDeclaracao = false;
    xmlDoc *m_doc = nullptr;
    std::string m_texto;
    std::string_view m_valor;   // what dados() read: the input itself or m_texto
    bool m_textoSimples = true; // what dados() read held no reference and nothing beyond ASCII
    std::vector<Aberto> m_pilha;
    std::vector<Atributo> m_atributos;
};

} // namespace

DocPtr InterpretarDireto(const char *dados, qsizetype tamanho, bool compacto)
{
    LeitorDireto leitor(dados, tamanho, compacto);
    return leitor.ler();
}

} // namespace xmllib
