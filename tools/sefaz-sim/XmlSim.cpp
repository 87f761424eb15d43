/*
 * Implements the simulator's libxml2 helpers: reading incoming messages by local-name paths,
 * building answer documents whose nodes all belong to one owned document, and writing and checking
 * against the embedded schemas. Copies made by CopiarParaDocumento, AnexarCopia and
 * AnexarFragmento belong to the receiving document, so the source may be freed afterwards.
 * Preparar must run before Validar, because Validar builds schema paths from the folder Preparar
 * records. Parsed schemas are cached by file name alone in a process-wide map guarded by one
 * mutex.
 */
#include "tools/sefaz-sim/XmlSim.h"

#include "platform/GravacaoArquivo.h"
#include "resources/Recursos.h"

#include <QDir>

#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

namespace sefazsim
{

namespace
{

const xmlChar *X(const char *s)
{
    return reinterpret_cast<const xmlChar *>(s);
}

} // namespace

QByteArray Nome(const xmlNode *no)
{
    return no ? QByteArray(reinterpret_cast<const char *>(no->name)) : QByteArray();
}

// A step that finds nothing returns null at once, so {"a", "b"} gives null when base has no "a" or
// that "a" has no "b".
xmlNode *Caminho(const xmlNode *base, std::initializer_list<const char *> nomes)
{
    const xmlNode *n = base;
    for (const char *nome : nomes) {
        n = Filho(n, nome);
        if (!n)
            return nullptr;
    }
    return const_cast<xmlNode *>(n);
}

// With no names the text is base's own. A missing element and an empty one both give an empty
// string, so callers cannot tell them apart.
QString Texto(const xmlNode *base, std::initializer_list<const char *> nomes)
{
    const xmlNode *n = nomes.size() ? Caminho(base, nomes) : base;
    if (!n)
        return {};
    return xmllib::Conteudo(n).trimmed();
}

bool DentroDe(const xmlNode *no, const char *nome)
{
    // The walk starts at the node itself, so a node that has the name counts, and it climbs
    // parents until there are none.
    for (const xmlNode *n = no; n; n = n->parent)
        if (xmllib::EhElemento(n, nome))
            return true;
    return false;
}

xmllib::DocPtr CopiarParaDocumento(const xmlNode *elemento)
{
    xmllib::DocPtr doc(xmlNewDoc(X("1.0")));
    // The last argument 1 makes the copy recursive, taking attributes and every descendant, not
    // just the element.
    xmlNode *copia = xmlDocCopyNode(const_cast<xmlNode *>(elemento), doc.get(), 1);
    // The copy declares on its root the namespaces it uses from outside; nothing else is added, so the
    // canonical form of a signed part stays as it was signed.
    xmlDocSetRootElement(doc.get(), copia);
    return doc;
}

QByteArray Serializar(xmlDoc *doc)
{
    return xmllib::Serializar(doc, false);
}

QByteArray SerializarElemento(const xmlNode *elemento)
{
    xmllib::DocPtr doc = CopiarParaDocumento(elemento);
    return Serializar(doc.get());
}

ConstrutorXml::ConstrutorXml() : m_doc(xmlNewDoc(X("1.0"))) {}

xmlNode *ConstrutorXml::Raiz(const char *nome, const char *ns, const char *prefixo)
{
    xmlNode *raiz = xmlNewDocNode(m_doc.get(), nullptr, X(nome), nullptr);
    xmlDocSetRootElement(m_doc.get(), raiz);
    if (ns)
        xmlSetNs(raiz, xmlNewNs(raiz, X(ns), prefixo ? X(prefixo) : nullptr));
    return raiz;
}

xmlNode *ConstrutorXml::Elemento(xmlNode *pai, const char *nome, const QString &texto)
{
    const QByteArray t = texto.toUtf8();
    // xmlNewTextChild escapes the text; the element takes the parent's namespace.
    return xmlNewTextChild(pai, pai->ns, X(nome), X(t.constData()));
}

xmlNode *ConstrutorXml::Elemento(xmlNode *pai, const char *nome)
{
    return xmlNewChild(pai, pai->ns, X(nome), nullptr);
}

xmlNode *ConstrutorXml::ElementoNs(xmlNode *pai, const char *nome, const char *ns, const char *prefixo)
{
    xmlNode *no = xmlNewChild(pai, nullptr, X(nome), nullptr);
    xmlSetNs(no, xmlNewNs(no, X(ns), prefixo ? X(prefixo) : nullptr));
    return no;
}

void ConstrutorXml::DefinirAtributo(xmlNode *no, const char *nome, const QString &valor)
{
    const QByteArray v = valor.toUtf8();
    xmlSetProp(no, X(nome), X(v.constData()));
}

bool ConstrutorXml::AnexarFragmento(xmlNode *pai, const QByteArray &fragmento)
{
    // The parsed document is freed when this function returns, which is why a copy of its root is
    // appended instead of the root itself.
    xmllib::DocPtr doc = xmllib::Interpretar(fragmento);
    if (!doc)
        return false;
    AnexarCopia(pai, xmlDocGetRootElement(doc.get()));
    return true;
}

void ConstrutorXml::AnexarCopia(xmlNode *pai, const xmlNode *elemento)
{
    // The copy is created in m_doc so it is owned and freed with the answer; the source element
    // stays in its own document.
    xmlNode *copia = xmlDocCopyNode(const_cast<xmlNode *>(elemento), m_doc.get(), 1);
    xmlAddChild(pai, copia);
}

QByteArray ConstrutorXml::Xml() const
{
    return xmllib::Serializar(m_doc.get(), true);
}

bool SchemasSim::Preparar(const QString &pasta, QString *erro)
{
    if (!QDir().mkpath(pasta)) {
        *erro = QStringLiteral("não foi possível criar a pasta de schemas ") + pasta;
        return false;
    }
    const auto &nomes = recursos::NomesSchemas();
    for (size_t i = 0; i < nomes.size(); ++i) {
        const std::string_view base = nomes[i];
        // Embedded schema keys count from 1 in list order and are padded to two digits: index 0
        // gives "NFe01" and index 9 gives "NFe10". The order of NomesSchemas must match this
        // numbering.
        const std::string chave = (i + 1 < 10 ? "NFe0" : "NFe") + std::to_string(i + 1);
        const auto dados = recursos::Recurso(chave);
        if (!dados) {
            *erro = QStringLiteral("schema embutido ausente: ") + QString::fromStdString(chave);
            return false;
        }
        const QString arquivo =
            pasta + QLatin1Char('/') + QString::fromUtf8(base.data(), int(base.size())) + QStringLiteral(".xsd");
        if (!GravaArquivoInteiro(arquivo, QByteArray(dados->data(), qsizetype(dados->size())), erro))
            return false;
    }
    m_pasta = pasta;
    return true;
}

namespace
{

struct Coleta {
    QStringList mensagens;
    bool dentroDeNFe = false;
};

void ColetarErro(void *ctx, const xmlError *e)
{
    // Only the first five messages are kept so the joined text stays short, but the NFe flag is
    // still set by any later error.
    auto *c = static_cast<Coleta *>(ctx);
    if (c->mensagens.size() < 5)
        c->mensagens << QString::fromUtf8(e->message).trimmed();
    const auto *no = static_cast<const xmlNode *>(e->node);
    if (no && no->type == XML_ELEMENT_NODE && DentroDe(no, "NFe"))
        c->dentroDeNFe = true;
}

} // namespace

std::mutex SchemasSim::s_trava;
std::map<QString, std::unique_ptr<xmlSchema, SchemasSim::SchemaFree>> SchemasSim::s_cache;

TResultadoSchema SchemasSim::Validar(xmlDoc *doc, const QString &arquivo)
{
    TResultadoSchema r;
    // The lock also covers the validation itself, so validations from every simulator in the
    // process run one at a time.
    std::lock_guard<std::mutex> g(s_trava);
    // operator[] inserts an empty entry on first use. If parsing fails the entry is erased, so a
    // later call tries again instead of finding a cached null.
    auto &schema = s_cache[arquivo];
    if (!schema) {
        const QByteArray caminho = (m_pasta + QLatin1Char('/') + arquivo).toUtf8();
        xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(caminho.constData());
        schema.reset(pctx ? xmlSchemaParse(pctx) : nullptr);
        xmlSchemaFreeParserCtxt(pctx);
        if (!schema) {
            s_cache.erase(arquivo);
            r.mensagem = QStringLiteral("schema não carregado: ") + arquivo;
            return r;
        }
    }
    Coleta coleta;
    xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema.get());
    xmlSchemaSetValidStructuredErrors(vctx, reinterpret_cast<xmlStructuredErrorFunc>(ColetarErro), &coleta);
    const int rc = xmlSchemaValidateDoc(vctx, doc);
    xmlSchemaFreeValidCtxt(vctx);
    // xmlSchemaValidateDoc returns 0 only for a valid document; a positive error count and an
    // internal failure (-1) both count as invalid.
    r.valido = rc == 0;
    r.mensagem = coleta.mensagens.join(QStringLiteral("; "));
    r.falhaDentroDeNFe = coleta.dentroDeNFe;
    return r;
}

} // namespace sefazsim
