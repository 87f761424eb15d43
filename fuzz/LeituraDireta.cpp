/*
 * Compares the tree that the direct reader builds with the one libxml2's xmlReadMemory builds from
 * the same bytes, once in compact mode and once in ordinary mode. ConferirLeituraDireta runs both
 * readers. DiferencaEntreArvores checks the document's own fields and then walks the node lists
 * with DiferencaNs and DiferencaNos, which recurses into attribute values and children. Each check
 * returns the first difference as text, so an empty string means the trees agree all the way down.
 */
#include "fuzz/LeituraDireta.h"

#include "engine/security/XmlLibXml2.h"

#include <libxml/parser.h>

#include <climits>
#include <cstring>

namespace fuzzleitura
{

namespace
{

// A null pointer becomes "(null)", so two null names compare equal and a message never builds a
// std::string from null.
std::string Texto(const xmlChar *s)
{
    return s ? std::string(reinterpret_cast<const char *>(s)) : std::string("(null)");
}

// Two nulls count as the same. When exactly one side is null the function returns at once, so the
// next test may read b whenever a is set.
std::string DiferencaNs(const xmlNs *a, const xmlNs *b, const std::string &onde)
{
    if ((a == nullptr) != (b == nullptr))
        return onde + ": namespace on one side only";
    if (a && (Texto(a->href) != Texto(b->href) || Texto(a->prefix) != Texto(b->prefix)))
        return onde + ": namespace " + Texto(a->prefix) + "=" + Texto(a->href) + " against " + Texto(b->prefix) + "=" +
               Texto(b->href);
    return {};
}

std::string DiferencaNos(const xmlNode *a, const xmlNode *b, const std::string &caminho)
{
    // Walks both sibling lists in step while either still has a node. The first check stops the
    // walk before a missing side is followed.
    for (; a || b; a = a->next, b = b->next) {
        if (!a || !b)
            return caminho + ": one side has more nodes";
        const std::string aqui = caminho + "/" + Texto(a->name);
        if (a->type != b->type)
            return aqui + ": node type " + std::to_string(a->type) + " against " + std::to_string(b->type);
        if (Texto(a->name) != Texto(b->name))
            return aqui + ": name against " + Texto(b->name);
        // Line numbers are part of the match, so the direct reader must count lines exactly as the
        // parser does.
        if (a->line != b->line)
            return aqui + ": line " + std::to_string(a->line) + " against " + std::to_string(b->line);
        // Nodes other than elements and attributes are compared by content only, and this walk
        // does not descend into them.
        if (a->type != XML_ELEMENT_NODE && a->type != XML_ATTRIBUTE_NODE) { // text, CDATA, comment ...
            if (Texto(a->content) != Texto(b->content))
                return aqui + ": text \"" + Texto(a->content) + "\" against \"" + Texto(b->content) + "\"";
            continue;
        }
        std::string d = DiferencaNs(a->ns, b->ns, aqui);
        if (!d.empty())
            return d;
        // Namespace declarations must match in number and in order.
        const xmlNs *na = a->nsDef, *nb = b->nsDef;
        for (; na || nb; na = na->next, nb = nb->next) {
            if (!na || !nb)
                return aqui + ": namespace declarations differ";
            if (!(d = DiferencaNs(na, nb, aqui + " xmlns")).empty())
                return d;
        }
        // Attributes are compared in order. An attribute's value lives in its child nodes, so the
        // recursion on pa->children compares the values.
        const xmlAttr *pa = a->properties, *pb = b->properties;
        for (; pa || pb; pa = pa->next, pb = pb->next) {
            if (!pa || !pb)
                return aqui + ": attributes differ";
            const std::string attr = aqui + "@" + Texto(pa->name);
            if (Texto(pa->name) != Texto(pb->name))
                return attr + ": name against " + Texto(pb->name);
            if (pa->atype != pb->atype)
                return attr + ": attribute type differs";
            if (!(d = DiferencaNs(pa->ns, pb->ns, attr)).empty())
                return d;
            if (!(d = DiferencaNos(pa->children, pb->children, attr)).empty())
                return d;
        }
        // Children are visited after the element's own attributes, so the path in a message leads
        // to the deepest node that differs.
        if (!(d = DiferencaNos(a->children, b->children, aqui)).empty())
            return d;
    }
    return {};
}

} // namespace

std::string DiferencaEntreArvores(const xmlDoc *a, const xmlDoc *b)
{
    if (Texto(a->version) != Texto(b->version))
        return "version " + Texto(a->version) + " against " + Texto(b->version);
    if (Texto(a->encoding) != Texto(b->encoding))
        return "encoding " + Texto(a->encoding) + " against " + Texto(b->encoding);
    // These fields are compared as raw values, so the direct reader must record the same flags and
    // properties that the parser sets.
    if (a->standalone != b->standalone || a->charset != b->charset || a->properties != b->properties ||
        a->parseFlags != b->parseFlags)
        return "the document's fields differ (standalone, charset, properties or parse flags)";
    // Only whether an internal subset exists is compared, not what it contains.
    if ((a->intSubset == nullptr) != (b->intSubset == nullptr))
        return "a DOCTYPE on one side only";
    return DiferencaNos(a->children, b->children, "");
}

std::string ConferirLeituraDireta(const char *dados, std::size_t tamanho, bool *tomou)
{
    if (tomou)
        *tomou = false;
    // xmlReadMemory takes an int length, so larger inputs are skipped and reported as agreement.
    if (tamanho > std::size_t(INT_MAX))
        return {};
    // Each mode is checked on its own. A mode the direct reader refuses is skipped, and the parser
    // gets the matching XML_PARSE_COMPACT flag so both trees come from the same options.
    for (const bool compacto : {true, false}) {
        xmllib::DocPtr direto = xmllib::InterpretarDireto(dados, qsizetype(tamanho), compacto);
        if (!direto)
            continue;
        if (tomou)
            *tomou = true;
        // NONET keeps the parser off the network, and the two NO* flags silence libxml2's error
        // output on bad input.
        int opcoes = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
        if (compacto)
            opcoes |= XML_PARSE_COMPACT;
        xmllib::DocPtr parser(xmlReadMemory(dados, int(tamanho), nullptr, nullptr, opcoes));
        const std::string qual = compacto ? "compact: " : "ordinary: ";
        if (!parser)
            return qual + "the direct reader took what the parser refuses";
        // A tree the direct reader takes must also pass the normal path's checks: it needs a root
        // element and must have no internal subset.
        if (!xmlDocGetRootElement(parser.get()) || parser->intSubset)
            return qual + "the direct reader took what Interpretar refuses (no root element, or a DOCTYPE)";
        const std::string d = DiferencaEntreArvores(direto.get(), parser.get());
        if (!d.empty())
            return qual + d;
    }
    return {};
}

} // namespace fuzzleitura
