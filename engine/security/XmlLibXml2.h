#pragma once
// libxml2 helpers of the signer and the validator: a parser that refuses what outside XML could use
// against us (network access, entity expansion, DOCTYPE), Canonical XML 1.0 of one element, the
// serialiser with start and end tags for empty elements, and the per-process cache of parsed schemas.
// The element lookups (Filho, BuscarElemento, Texto ...) are those of engine/xml/NosXml.h.

#include "engine/xml/NosXml.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <libxml/tree.h>

#include <functional>
#include <memory>

namespace xmllib
{

// Parses UTF-8 XML without network access, without loading or expanding DTDs and entities; a document
// with a DOCTYPE is refused. Returns null and fills erro (when given) on failure. The bytes are read in
// pieces (no copy of the whole text is made). compacto: short texts are kept inside their nodes
// (libxml2's XML_PARSE_COMPACT: a smaller tree, fewer allocations), for a tree whose text nodes are
// never changed afterwards; elements may still be added and removed.
DocPtr Interpretar(const QByteArray &xml, QString *erro = nullptr, bool compacto = false);

// The same for the documents this system writes (see XmlLeituraDireta.cpp), built straight from the
// bytes into the tree the parser would build with these options; null (and nothing reported) for any
// text it leaves to the parser. Interpretar tries it first.
DocPtr InterpretarDireto(const char *dados, qsizetype tamanho, bool compacto);

// The same from text: converted to UTF-8 piece by piece as the parser reads (no UTF-8 copy of the
// whole text beside the caller's text and the tree).
DocPtr InterpretarTexto(QStringView texto, QString *erro = nullptr, bool compacto = false);

// The UTF-8 of a text in a buffer of its exact size (QString::toUtf8 reserves three bytes per unit).
QByteArray Utf8(QStringView texto);

// Canonical XML 1.0 (inclusive, without comments) of the subtree of elemento (the whole document when
// null), leaving out the subtree of excluir (the enveloped signature) when given. Namespace
// declarations in scope from the ancestors are rendered on the top element, as XML-Signature requires.
// Written straight from the tree when CanonizarDireto takes it, else by libxml2. Returns false when
// the library fails. reserva: the expected size in bytes, when known (the text the tree was read from).
bool Canonizar(xmlDoc *doc, xmlNode *elemento, xmlNode *excluir, QByteArray *saida, qsizetype reserva = 0);
// The same handed to receber in pieces (of about 64 KiB) instead of one buffer, for a digest of a
// large element with no copy of its canonical form. recomecar is called when the pieces handed so far
// are to be dropped (the direct writer gave up midway and the library's routine starts over).
using Receptor = std::function<void(const char *dados, qsizetype tamanho)>;
bool CanonizarEmPartes(xmlDoc *doc, xmlNode *elemento, xmlNode *excluir, const Receptor &receber,
                       const std::function<void()> &recomecar);
// The same by libxml2's general routine (xmlC14NExecute), whatever the document holds.
bool CanonizarComLibxml2(xmlDoc *doc, xmlNode *elemento, xmlNode *excluir, QByteArray *saida);
// The same written in one walk of the tree, for the documents this system builds and reads: names
// without prefixes, default namespace declarations only, no xml:* attributes in scope, no processing
// instructions or entity references. Returns false (saida untouched) for anything else.
bool CanonizarDireto(xmlNode *elemento, xmlNode *excluir, QByteArray *saida, qsizetype reserva = 0);

// Serialises the document in UTF-8 with every empty element written as a start tag and an end tag;
// with declaracao false the XML declaration is left out. reserva: the expected size in bytes, when known.
// Written straight from the tree when SerializarDireto takes it, else by libxml2's saver; the bytes
// are the saver's either way.
QByteArray Serializar(xmlDoc *doc, bool declaracao, qsizetype reserva = 0);
// The same as text, with the line breaks (CR, LF) left out as the signed documents are kept: written
// straight from the tree into the text when SerializarDireto takes the document (no UTF-8 copy beside
// it), else the saver's bytes decoded. reserva: the expected size in UTF-16 units, when known.
QString SerializarTextoSemQuebras(xmlDoc *doc, bool declaracao, qsizetype reserva = 0);
// The same by libxml2's saver (xmlSaveDoc), whatever the document holds.
QByteArray SerializarComLibxml2(xmlDoc *doc, bool declaracao, qsizetype reserva = 0);
// The same written in one walk of the tree, for the documents this system builds: one root element,
// names without prefixes, default namespace declarations only, elements and plain text only (no
// CDATA, comments, processing instructions or entity references). Returns false (saida untouched)
// for anything else.
bool SerializarDireto(const xmlDoc *doc, bool declaracao, qsizetype reserva, QByteArray *saida);

// Validates a document against an XSD file. The parsed schema is kept for the whole process, one per
// file path. Returns true when valid; otherwise mensagem holds the failure text. Each message of the
// validator (line and text) is appended to detalhes when given.
bool ValidarSchema(const QByteArray &xml, const QString &arquivoSchema, QString *mensagem,
                   QStringList *detalhes = nullptr);
// Whether the schema of this file is already parsed and kept (validating with it reads no file).
bool SchemaCarregado(const QString &arquivoSchema);
// The same for a document already parsed (or built) in memory.
bool ValidarSchemaDoc(xmlDoc *doc, const QString &arquivoSchema, QString *mensagem, QStringList *detalhes = nullptr);

} // namespace xmllib
