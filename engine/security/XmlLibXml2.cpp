#include "engine/security/XmlLibXml2.h"

#include "engine/model/TamanhoDocumento.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>

#include <QStringList>

#include <map>
#include <mutex>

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

DocPtr Interpretar(const QByteArray &xml, QString *erro)
{
    IniciarBiblioteca();
    if (xml.size() > kTamanhoMaximoXML) {
        if (erro)
            *erro = TextoXMLGrandeDemais(xml.size());
        return nullptr;
    }
    // No NOENT, DTDLOAD or DTDATTR: entities stay unexpanded and no external subset is read.
    DocPtr doc(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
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

bool Canonizar(xmlDoc *doc, xmlNode *elemento, xmlNode *excluir, QByteArray *saida)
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

QByteArray Serializar(xmlDoc *doc, bool declaracao)
{
    xmlBufferPtr buf = xmlBufferCreate();
    int opcoes = XML_SAVE_NO_EMPTY;
    if (!declaracao)
        opcoes |= XML_SAVE_NO_DECL;
    xmlSaveCtxtPtr ctx = xmlSaveToBuffer(buf, "UTF-8", opcoes);
    xmlSaveDoc(ctx, doc);
    xmlSaveClose(ctx);
    QByteArray r(reinterpret_cast<const char *>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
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

} // namespace

bool ValidarSchema(const QByteArray &xml, const QString &arquivoSchema, QString *mensagem, QStringList *detalhes)
{
    QString msg;
    DocPtr doc = Interpretar(xml, &msg);
    if (!doc) {
        *mensagem = msg;
        return false;
    }
    xmlSchemaPtr schema = SchemaDe(arquivoSchema, &msg);
    if (!schema) {
        *mensagem = msg;
        return false;
    }
    xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema);
    if (!vctx) {
        *mensagem = QStringLiteral("Erro: Não foi possivel criar um contexto para o Schema");
        return false;
    }
    ErrosValidacao erros;
    erros.detalhes = detalhes;
    xmlSchemaSetValidStructuredErrors(vctx, reinterpret_cast<xmlStructuredErrorFunc>(ColetarErro), &erros);
    const int r = xmlSchemaValidateDoc(vctx, doc.get());
    xmlSchemaFreeValidCtxt(vctx);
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
