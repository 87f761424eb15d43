/*
 * Support for the writer tests: it loads a note's first item with conflicting tax values, runs the
 * writer once, and returns its text, alerts and success flag. It can also check text against a
 * schema file with libxml2 and cut one element out of the text by plain string search. Each schema
 * file is parsed on its first use and then kept for the rest of the process behind a mutex.
 * Fragmento never parses the XML, so the element it returns ends at the nearest matching end tag.
 */
#include "EscritorApoio.h"

#include "tests/support/TestSupport.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <map>
#include <memory>
#include <mutex>

namespace escritor
{

void ImpostosEmConflito(TNFe &nfe)
{
    // Precondition: the note must already have an item at index 0.
    TImposto &imp = nfe.Det[0].Imposto;
    imp.IPI.CST = ipi50;
    imp.IPI.vBC = Currency::fromInt(10);
    imp.IPI.pIPI = Currency::fromInt(1);
    imp.IPI.qUnid = Currency::fromInt(2);
    imp.IPI.vUnid = Currency::fromInt(3);
    imp.PIS.CST = pis99;
    imp.PIS.qBCProd = Currency::fromInt(5);
    imp.PISST.vBc = Currency::fromInt(1);
    imp.PISST.qBCProd = Currency::fromInt(1);
    // COFINS ST gets only a value and no base, so the writer meets a COFINS ST that has no base
    // beside a PIS ST that has both kinds of base.
    imp.COFINSST.vCOFINS = Currency::fromInt(1); // only the value: no group
}

Resultado Gerar(TNFe &nfe, const std::function<void(TNFeW &)> &ajustar)
{
    // The writer works on the caller's note, so fields it fills in, such as the key Id, are still
    // in nfe after the call.
    TNFeW w(&nfe);
    if (ajustar)
        ajustar(w);
    Resultado r;
    // semAlertas is GerarXml's own return value.
    r.semAlertas = w.GerarXml();
    r.xml = w.Gerador.ArquivoFormatoXML;
    r.alertas = w.Gerador.ListaDeAlertas;
    return r;
}

namespace
{
// Called by libxml2 once per error; adds one "linha N: message" line to the QString passed as the
// context.
void juntarErro(void *ctx, const xmlError *e)
{
    auto *msgs = static_cast<QString *>(ctx);
    *msgs += QStringLiteral("linha %1: ").arg(e->line) + QString::fromUtf8(e->message).trimmed() + QLatin1Char('\n');
}

// Owns a parsed schema and frees it when the cache entry is destroyed; ptr stays null when parsing
// failed.
struct Schema {
    xmlSchemaPtr ptr = nullptr;
    ~Schema()
    {
        if (ptr)
            xmlSchemaFree(ptr);
    }
};
} // namespace

bool ValidarXsd(const QString &xml, const QString &schema, QString *erro)
{
    static std::map<QString, std::unique_ptr<Schema>> cache;
    static std::mutex trava;
    std::lock_guard<std::mutex> g(trava);
    // The entry is created before parsing, so a schema that failed to load stays cached as null
    // and is not parsed again.
    auto &s = cache[schema];
    if (!s) {
        s = std::make_unique<Schema>();
        const QByteArray caminho = (testsupport::resourcesDir() + QStringLiteral("/schemas/") + schema).toUtf8();
        xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(caminho.constData());
        s->ptr = xmlSchemaParse(pctx);
        xmlSchemaFreeParserCtxt(pctx);
    }
    if (!s->ptr) {
        *erro = QStringLiteral("schema não carregado: ") + schema;
        return false;
    }
    const QByteArray dados = xml.toUtf8();
    // XML_PARSE_NONET stops the parser from fetching anything over the network; "nota.xml" only
    // names the document in messages.
    xmlDocPtr doc = xmlReadMemory(dados.constData(), int(dados.size()), "nota.xml", "UTF-8", XML_PARSE_NONET);
    if (!doc) {
        *erro = QStringLiteral("XML mal formado");
        return false;
    }
    QString msgs;
    xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(s->ptr);
    xmlSchemaSetValidStructuredErrors(vctx, reinterpret_cast<xmlStructuredErrorFunc>(juntarErro), &msgs);
    const int rc = xmlSchemaValidateDoc(vctx, doc);
    xmlSchemaFreeValidCtxt(vctx);
    xmlFreeDoc(doc);
    *erro = msgs;
    // xmlSchemaValidateDoc returns 0 only for a valid document; erro gets the gathered messages in
    // either case.
    return rc == 0;
}

QString Fragmento(const QString &xml, const QString &tag, int n)
{
    int de = 0;
    // Pass i finds occurrence i; every pass but the last moves de one character past the match, so
    // the next search skips it.
    for (int i = 0; i <= n; ++i) {
        int p = de;
        for (;;) {
            p = xml.indexOf(QLatin1Char('<') + tag, p);
            if (p < 0)
                return {};
            // The character after "<tag" must be '>', ' ' or '/', so for tag ICMS the search
            // passes over "<ICMS00>" and goes on.
            const QChar seguinte = p + 1 + tag.size() < xml.size() ? xml[p + 1 + tag.size()] : QChar();
            if (seguinte == QLatin1Char('>') || seguinte == QLatin1Char(' ') || seguinte == QLatin1Char('/'))
                break;
            ++p;
        }
        de = p;
        if (i < n)
            ++de;
    }
    const int vazio = xml.indexOf(QStringLiteral("/>"), de);
    const int abre = xml.indexOf(QLatin1Char('>'), de);
    // Self-closing case: the first "/>" is followed at once by the first '>', as in <infNFe
    // Id="NFe1"/>, so the element ends there.
    if (vazio >= 0 && vazio + 1 == abre)
        return xml.mid(de, abre + 1 - de);
    const QString fecha = QStringLiteral("</") + tag + QLatin1Char('>');
    const int fim = xml.indexOf(fecha, de);
    return fim < 0 ? QString() : xml.mid(de, fim + fecha.size() - de);
}

} // namespace escritor
