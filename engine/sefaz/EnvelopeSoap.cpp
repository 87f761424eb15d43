/*
 * Builds the SOAP envelope text with libxml2's text writer, which writes into a memory buffer.
 * Escritor owns the buffer and the writer and keeps one flag that turns false at the first failed
 * call. Because of that flag, montar writes the whole envelope without checking each step and
 * tests the result once at the end. montar writes the optional declaration, the Envelope with its
 * namespace declarations, the optional Header and the Body. The two public overloads differ only
 * in what goes inside the body element: raw XML, or one escaped child element per parameter.
 */
#include "engine/sefaz/EnvelopeSoap.h"

#include "engine/model/EMotorDFeException.h"

#include <libxml/xmlwriter.h>

#include <memory>

namespace
{

// The pointer is valid only while b lives. Each caller here passes a temporary from toUtf8(),
// which lasts until the end of the libxml2 call's full expression.
const xmlChar *x(const QByteArray &b)
{
    return reinterpret_cast<const xmlChar *>(b.constData());
}

class Escritor
{
public:
    // m_buffer is declared before m_w, so it is built first. When the buffer cannot be created,
    // the writer stays null and ok() reports false.
    Escritor() : m_buffer(xmlBufferCreate()), m_w(m_buffer ? xmlNewTextWriterMemory(m_buffer, 0) : nullptr) {}
    // The writer must be freed before the buffer, because freeing it writes its pending output
    // into that buffer.
    ~Escritor()
    {
        if (m_w)
            xmlFreeTextWriter(m_w); // flushes into the buffer
        if (m_buffer)
            xmlBufferFree(m_buffer);
    }
    bool ok() const { return m_w && m_ok; }

    // These calls do not test m_w; montar checks ok() before it calls any of them.
    void inicio(const QString &nome) { checa(xmlTextWriterStartElement(m_w, x(nome.toUtf8()))); }
    void atributo(const QString &nome, const QString &valor)
    {
        checa(xmlTextWriterWriteAttribute(m_w, x(nome.toUtf8()), x(valor.toUtf8())));
    }
    void texto(const QString &valor) { checa(xmlTextWriterWriteString(m_w, x(valor.toUtf8()))); }
    // The text is inserted unescaped. An empty text is skipped, so nothing is written at all.
    void bruto(const QString &xml)
    {
        const QByteArray b = xml.toUtf8();
        if (!b.isEmpty())
            checa(xmlTextWriterWriteRawLen(m_w, x(b), int(b.size())));
    }
    // The full end is used so that an empty element is written as a start tag and an end tag,
    // never as a self-closing tag.
    void fim() { checa(xmlTextWriterFullEndElement(m_w)); }
    void declaracao() { checa(xmlTextWriterStartDocument(m_w, "1.0", "UTF-8", nullptr)); }
    void fimDocumento() { checa(xmlTextWriterEndDocument(m_w)); }

    // The writer keeps output pending, so it is flushed before the buffer is read. The length is
    // taken from the buffer rather than from a terminating zero.
    QString resultado()
    {
        checa(xmlTextWriterFlush(m_w));
        return QString::fromUtf8(reinterpret_cast<const char *>(xmlBufferContent(m_buffer)), xmlBufferLength(m_buffer));
    }

private:
    // Once a call fails the flag stays false, so any failure along the way makes montar throw.
    void checa(int r)
    {
        if (r < 0)
            m_ok = false;
    }
    xmlBufferPtr m_buffer;
    xmlTextWriterPtr m_w;
    bool m_ok = true;
};

// The envelope with the body element's content written by corpo(w).
template <typename Corpo> QString montar(const TEnvelopeSoap &e, Corpo corpo)
{
    Escritor w;
    if (!w.ok())
        throw EMotorDFeException(QStringLiteral("Falha ao montar o envelope SOAP"));
    if (e.DeclaracaoXml)
        w.declaracao();
    // With SoapVersion "soap12" the prefix is "soap12:", which gives "soap12:Envelope",
    // "soap12:Header" and "soap12:Body".
    const QString p = e.SoapVersion + QLatin1Char(':');
    w.inicio(p + QStringLiteral("Envelope"));
    for (const auto &[prefixo, ns] : e.SoapEnvelopeAtributtes)
        w.atributo(QStringLiteral("xmlns:") + prefixo, ns);
    if (!e.HeaderElement.isEmpty()) {
        w.inicio(p + QStringLiteral("Header"));
        w.inicio(e.HeaderElement);
        w.atributo(QStringLiteral("xmlns"), e.Servico);
        w.inicio(QStringLiteral("cUF"));
        w.texto(e.cUF);
        w.fim();
        w.inicio(QStringLiteral("versaoDados"));
        w.texto(e.VersaoDados);
        w.fim();
        w.fim();
        w.fim();
    }
    w.inicio(p + QStringLiteral("Body"));
    w.inicio(e.BodyElement);
    w.atributo(QStringLiteral("xmlns"), e.Servico);
    corpo(w);
    w.fim();
    w.fim();
    w.fim();
    if (e.DeclaracaoXml)
        w.fimDocumento();
    // The result is read before the final check, because the flush inside resultado can itself
    // fail.
    const QString r = w.resultado();
    if (!w.ok())
        throw EMotorDFeException(QStringLiteral("Falha ao montar o envelope SOAP"));
    return r;
}

} // namespace

QString MontarEnvelopeSoap(const TEnvelopeSoap &e, const QString &DadosMsg)
{
    return montar(e, [&](Escritor &w) { w.bruto(DadosMsg); });
}

QString MontarEnvelopeSoap(const TEnvelopeSoap &e, const QList<ParametroSoap> &parametros)
{
    return montar(e, [&](Escritor &w) {
        for (const ParametroSoap &p : parametros) {
            w.inicio(p.nome);
            w.texto(p.valor);
            w.fim();
        }
    });
}
