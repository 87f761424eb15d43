#pragma once
// An owned libxml2 document, and reading its tree: elements found by local name ("ds:Signature" and
// "Signature" both answer to "Signature"), their children in document order, their text and
// attributes. Every routine accepts a null node and then finds nothing.

#include <QByteArray>
#include <QString>

#include <libxml/tree.h>

#include <memory>
#include <vector>

namespace xmllib
{

struct DocFree {
    void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// Local name of an element.
QByteArray NomeLocal(const xmlNode *no);
// Whether no is an element with this local name.
bool EhElemento(const xmlNode *no, const char *nome);
// First child element with this local name.
xmlNode *Filho(const xmlNode *pai, const char *nome);
// Child elements with this local name, in document order.
std::vector<xmlNode *> Filhos(const xmlNode *pai, const char *nome);
// First element, depth first from no and its following siblings, whose local name is nome.
xmlNode *BuscarElemento(const xmlNode *no, const char *nome);
// First element below raiz (not raiz itself), depth first, whose local name is nome.
xmlNode *Descendente(const xmlNode *raiz, const char *nome);
// First element, depth first from no and its following siblings, with attribute atributo equal to valor.
xmlNode *BuscarPorAtributo(xmlNode *no, const char *atributo, const QByteArray &valor);
// Text content of a node, as UTF-8 bytes and as text; neither is trimmed.
QByteArray Texto(const xmlNode *no);
QString Conteudo(const xmlNode *no);
// Value of an attribute, not trimmed; empty when missing.
QString Atributo(const xmlNode *no, const char *nome);

} // namespace xmllib
