#pragma once
// libxml2 helpers of the simulator: reading the messages that arrive (element lookup by path and
// text), building the answers (every text escaped by libxml2), copying stored fragments into an answer,
// and the schema set used to check what arrives, one parsed schema per file, shared by all requests.

#include "engine/security/XmlLibXml2.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>

namespace sefazsim
{

inline const char *kNsNFe = "http://www.portalfiscal.inf.br/nfe";
inline const char *kNsSoap12 = "http://www.w3.org/2003/05/soap-envelope";
inline const char *kNsWsdlBase = "http://www.portalfiscal.inf.br/nfe/wsdl/";

// Local name of an element.
QByteArray Nome(const xmlNode *no);
// Child elements and attributes as the engine reads them.
using xmllib::Atributo;
using xmllib::Filho;
using xmllib::Filhos;
// The element reached by following local names from base (null when any step is missing).
xmlNode *Caminho(const xmlNode *base, std::initializer_list<const char *> nomes);
// Text of the element reached by the path, trimmed; empty when missing.
QString Texto(const xmlNode *base, std::initializer_list<const char *> nomes = {});
// Whether the element or one of its ancestors has this local name.
bool DentroDe(const xmlNode *no, const char *nome);

// A new document whose root is a deep copy of the element.
xmllib::DocPtr CopiarParaDocumento(const xmlNode *elemento);
// The document as UTF-8 without the XML declaration.
QByteArray Serializar(xmlDoc *doc);
// The element alone (with the namespaces it needs) as UTF-8.
QByteArray SerializarElemento(const xmlNode *elemento);

// Builds an answer document. The first element is the root; every element made here sits in the
// namespace given to Raiz (as default namespace) unless another is given.
class ConstrutorXml
{
public:
    ConstrutorXml();
    xmlNode *Raiz(const char *nome, const char *ns, const char *prefixo = nullptr);
    // A child element in the parent's namespace with escaped text content (no text when texto is null).
    xmlNode *Elemento(xmlNode *pai, const char *nome, const QString &texto);
    xmlNode *Elemento(xmlNode *pai, const char *nome);
    // A child element that declares its own default namespace.
    xmlNode *ElementoNs(xmlNode *pai, const char *nome, const char *ns, const char *prefixo = nullptr);
    void DefinirAtributo(xmlNode *no, const char *nome, const QString &valor);
    // Parses a stored fragment and appends a copy of its root under pai; false when it cannot be read.
    bool AnexarFragmento(xmlNode *pai, const QByteArray &fragmento);
    // Appends a copy of an element of another document under pai.
    void AnexarCopia(xmlNode *pai, const xmlNode *elemento);
    xmlDoc *Documento() const { return m_doc.get(); }
    // With the XML declaration, UTF-8.
    QByteArray Xml() const;

private:
    xmllib::DocPtr m_doc;
};

// Outcome of checking a document against a schema.
struct TResultadoSchema {
    bool valido = false;
    QString mensagem;              // first messages of the validator, joined
    bool falhaDentroDeNFe = false; // some failure was reported inside an NFe element
};

// The schemas the simulator checks messages with. The files come from the program's embedded copies,
// written into a private folder when the simulator starts; since they are always those copies, each
// schema is parsed once per process (by file name) and shared by every simulator and request.
class SchemasSim
{
public:
    // Writes the embedded schemas into pasta; false (with erro) when that fails.
    bool Preparar(const QString &pasta, QString *erro);
    const QString &Pasta() const { return m_pasta; }
    // Validates doc (its root element) against the schema file of the folder.
    TResultadoSchema Validar(xmlDoc *doc, const QString &arquivo);

private:
    struct SchemaFree {
        void operator()(xmlSchema *s) const { xmlSchemaFree(s); }
    };
    QString m_pasta;
    static std::mutex s_trava;
    static std::map<QString, std::unique_ptr<xmlSchema, SchemaFree>> s_cache;
};

} // namespace sefazsim
