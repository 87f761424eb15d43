/*
 * Finds elements in a libxml2 tree by the part of their name after the first colon, and reads
 * their text and attributes into Qt byte arrays or strings. Every name test goes through
 * ParteLocal and EhElemento. BuscarElemento and BuscarPorAtributo search an element's children
 * before its next sibling, so the first match in document order wins. Each string libxml2 returns
 * is copied and then freed with xmlFree.
 */
#include "engine/xml/NosXml.h"

#include <cstring>

namespace xmllib
{

namespace
{

// The part of a name after its first colon (libxml2 keeps an undeclared prefix in the name).
const char *ParteLocal(const xmlChar *nome)
{
    const char *n = reinterpret_cast<const char *>(nome);
    const char *dp = std::strchr(n, ':');
    return dp ? dp + 1 : n;
}

} // namespace

QByteArray NomeLocal(const xmlNode *no)
{
    if (!no || !no->name)
        return {};
    return QByteArray(ParteLocal(no->name));
}

bool EhElemento(const xmlNode *no, const char *nome)
{
    // Text, comment and other non-element nodes never match, even when their name equals nome.
    return no && no->type == XML_ELEMENT_NODE && no->name && std::strcmp(ParteLocal(no->name), nome) == 0;
}

xmlNode *Filho(const xmlNode *pai, const char *nome)
{
    if (!pai)
        return nullptr;
    for (xmlNode *n = pai->children; n; n = n->next)
        if (EhElemento(n, nome))
            return n;
    return nullptr;
}

std::vector<xmlNode *> Filhos(const xmlNode *pai, const char *nome)
{
    std::vector<xmlNode *> lista;
    if (!pai)
        return lista;
    for (xmlNode *n = pai->children; n; n = n->next)
        if (EhElemento(n, nome))
            lista.push_back(n);
    return lista;
}

xmlNode *BuscarElemento(const xmlNode *no, const char *nome)
{
    // A matching element is returned before its children are searched, so an outer element wins
    // over a nested one with the same name.
    for (const xmlNode *n = no; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (EhElemento(n, nome))
            return const_cast<xmlNode *>(n);
        if (xmlNode *f = BuscarElemento(n->children, nome))
            return f;
    }
    return nullptr;
}

xmlNode *Descendente(const xmlNode *raiz, const char *nome)
{
    return raiz ? BuscarElemento(raiz->children, nome) : nullptr;
}

xmlNode *BuscarPorAtributo(xmlNode *no, const char *atributo, const QByteArray &valor)
{
    for (xmlNode *n = no; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        xmlChar *v = xmlGetProp(n, reinterpret_cast<const xmlChar *>(atributo));
        // A missing attribute gives a null v, which never matches, not even an empty valor.
        const bool igual = v && valor == reinterpret_cast<const char *>(v);
        xmlFree(v);
        if (igual)
            return n;
        if (xmlNode *f = BuscarPorAtributo(n->children, atributo, valor))
            return f;
    }
    return nullptr;
}

QByteArray Texto(const xmlNode *no)
{
    if (!no)
        return {};
    // xmlNodeGetContent joins the text of all descendants, so an element's text includes the text
    // of the elements nested in it.
    xmlChar *t = xmlNodeGetContent(no);
    QByteArray r(reinterpret_cast<const char *>(t));
    xmlFree(t);
    return r;
}

QString Conteudo(const xmlNode *no)
{
    if (!no)
        return {};
    xmlChar *t = xmlNodeGetContent(no);
    const QString r = QString::fromUtf8(reinterpret_cast<const char *>(t));
    xmlFree(t);
    return r;
}

QString Atributo(const xmlNode *no, const char *nome)
{
    if (!no)
        return {};
    xmlChar *v = xmlGetProp(no, reinterpret_cast<const xmlChar *>(nome));
    const QString r = QString::fromUtf8(reinterpret_cast<const char *>(v));
    xmlFree(v);
    return r;
}

} // namespace xmllib
