/*
 * Reads XML texts such as SEFAZ answers through libxml2. preparar wraps Arquivo in a synthetic
 * root, parses it once per text, and keeps the tree. rExtrai picks the item-th element of a tag
 * under a level, stores it as the next level, and makes it the current group. The rCampo readers,
 * rCampos and rAtributo then search only that group, with case-insensitive tag names. m_niveis is
 * a stack of levels whose index 0 is the root, and assigning a new Arquivo resets it on the next
 * call.
 */
#include "engine/sefaz/TLeitor.h"

#include "engine/security/XmlLibXml2.h"
#include "engine/xml/DataHoraDFe.h"

#include <QRegularExpression>

#include <libxml/tree.h>
#include <libxml/xmlmemory.h>

#include <functional>

namespace
{

// The wrapper lets a text with several top-level elements parse as one document.
const char *const kRaiz = "leitorRavendo";

// Named entities of accented letters that a decoded answer may still carry; XML itself knows none.
struct EntidadeAcento {
    const char *nome;
    char16_t caractere;
};
constexpr EntidadeAcento kEntidades[] = {
    {"aacute", u'á'}, {"Aacute", u'Á'}, {"acirc", u'â'},  {"Acirc", u'Â'},  {"atilde", u'ã'}, {"Atilde", u'Ã'},
    {"agrave", u'à'}, {"Agrave", u'À'}, {"eacute", u'é'}, {"Eacute", u'É'}, {"ecirc", u'ê'},  {"Ecirc", u'Ê'},
    {"iacute", u'í'}, {"Iacute", u'Í'}, {"oacute", u'ó'}, {"Oacute", u'Ó'}, {"otilde", u'õ'}, {"Otilde", u'Õ'},
    {"ocirc", u'ô'},  {"Ocirc", u'Ô'},  {"uacute", u'ú'}, {"Uacute", u'Ú'}, {"uuml", u'ü'},   {"Uuml", u'Ü'},
    {"ccedil", u'ç'}, {"Ccedil", u'Ç'},
};

// Replaces the listed named entities with their characters, then escapes any '&' that does not
// begin a predefined entity or numeric reference. For example, "A &ccedil; B & C" becomes "A ç B
// &amp; C". It runs only as a second attempt after the raw text fails to parse.
QString Reparar(QString texto)
{
    for (const EntidadeAcento &e : kEntidades)
        texto.replace(QLatin1Char('&') + QLatin1String(e.nome) + QLatin1Char(';'), QString(QChar(e.caractere)));
    static const QRegularExpression avulso(QStringLiteral("&(?!(?:amp|lt|gt|quot|apos|#[0-9]+|#[xX][0-9A-Fa-f]+);)"));
    texto.replace(avulso, QStringLiteral("&amp;"));
    return texto;
}

// Matches element nodes only, ignoring ASCII case and namespace, so "infEvento" matches
// "INFEVENTO".
bool MesmoNome(const xmlNode *no, const QByteArray &nome)
{
    return no->type == XML_ELEMENT_NODE && no->name &&
           xmlStrcasecmp(no->name, reinterpret_cast<const xmlChar *>(nome.constData())) == 0;
}

// Visits the elements of a subtree in document order, the top first; stops when visitar answers true.
xmlNode *Percorrer(xmlNode *topo, const std::function<bool(xmlNode *)> &visitar)
{
    if (!topo)
        return nullptr;
    xmlNode *no = topo;
    while (no) {
        if (no->type == XML_ELEMENT_NODE && visitar(no))
            return no;
        if (no->type == XML_ELEMENT_NODE && no->children) {
            no = no->children;
            continue;
        }
        // Climbs until a node has a next sibling. Stopping at topo keeps the walk inside the
        // subtree, so topo's own siblings are never visited.
        while (no && no != topo && !no->next)
            no = no->parent;
        if (!no || no == topo)
            break;
        no = no->next;
    }
    return nullptr;
}

// The top node itself is a candidate, so a group named tag matches itself.
xmlNode *Primeiro(xmlNode *topo, const QString &tag)
{
    const QByteArray nome = tag.toUtf8();
    return Percorrer(topo, [&](xmlNode *n) { return MesmoNome(n, nome); });
}

QString Conteudo(xmlNode *no)
{
    return xmllib::Conteudo(no).trimmed();
}

// achou tells a missing attribute apart from an empty one. The attribute name is matched ignoring
// case, and the libxml2 copy of the value is released with xmlFree.
QString AtributoDe(xmlNode *no, const QByteArray &nome, bool *achou)
{
    for (xmlAttr *a = no->properties; a; a = a->next) {
        if (a->name && xmlStrcasecmp(a->name, reinterpret_cast<const xmlChar *>(nome.constData())) == 0) {
            *achou = true;
            xmlChar *v = xmlNodeGetContent(reinterpret_cast<xmlNode *>(a));
            const QString valor = QString::fromUtf8(reinterpret_cast<const char *>(v));
            xmlFree(v);
            return valor;
        }
    }
    *achou = false;
    return {};
}

// Writes the node with level 0 and format 0, so no indentation is added.
QString Serializar(xmlDoc *doc, xmlNode *no)
{
    xmlBuffer *buf = xmlBufferCreate();
    xmlNodeDump(buf, doc, no, 0, 0);
    const QString texto =
        QString::fromUtf8(reinterpret_cast<const char *>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    return texto;
}

} // namespace

void TLeitor::DocFree::operator()(_xmlDoc *d) const
{
    xmlFreeDoc(d);
}

TLeitor::TLeitor() = default;
TLeitor::~TLeitor() = default;

// Copies only the text, because the tree is owned by a single object. The copy parses again on
// first use.
TLeitor::TLeitor(const TLeitor &o) : Arquivo(o.Arquivo) {}

TLeitor &TLeitor::operator=(const TLeitor &o)
{
    if (this != &o) {
        Arquivo = o.Arquivo;
        m_doc.reset();
        m_interpretado.clear();
        m_temTexto = false;
        m_erro.clear();
        m_niveis.clear();
        m_grupo = nullptr;
    }
    return *this;
}

// Parses again only when Arquivo differs from the last text seen. A failed parse of the same text
// returns false without another attempt.
bool TLeitor::preparar()
{
    if (m_temTexto && m_interpretado == Arquivo)
        return bool(m_doc);
    m_temTexto = true;
    m_interpretado = Arquivo;
    m_doc.reset();
    m_niveis.clear();
    m_grupo = nullptr;
    m_erro.clear();

    // XML declarations are removed wherever they occur, together with BOM characters, because a
    // declaration inside the wrapper root is not valid XML.
    static const QRegularExpression declaracao(QStringLiteral("<\\?xml\\b[^>]*\\?>"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString texto = Arquivo;
    texto.remove(declaracao);
    texto.remove(QChar(0xFEFF));
    const auto interpretar = [](const QString &t) {
        return xmllib::Interpretar(QByteArray("<") + kRaiz + '>' + t.toUtf8() + QByteArray("</") + kRaiz + '>');
    };
    xmllib::DocPtr doc = interpretar(texto);
    if (!doc)
        doc = interpretar(Reparar(texto));
    if (!doc) {
        m_erro = QStringLiteral("Erro: Falha ao interpretar o XML");
        return false;
    }
    m_doc.reset(doc.release());
    // Level 0 is the wrapper root, and the current group starts there.
    m_niveis.push_back(xmlDocGetRootElement(m_doc.get()));
    m_grupo = m_niveis.front();
    return true;
}

bool TLeitor::Interpretado()
{
    return preparar();
}

xmlNode *TLeitor::grupo()
{
    preparar();
    return m_grupo;
}

// Level n is searched under level n-1, and matches are counted 1-based in document order, the base
// included. The result is stored at index nivel, and resizing to nivel+1 drops deeper levels from
// earlier calls. For example, rExtrai(1,"retEvento",2) stores the second retEvento at level 1 and
// returns its XML. A miss stores nullptr, which clears the group, so later reads return nothing.
// An invalid nivel or item leaves the levels unchanged.
QString TLeitor::rExtrai(int nivel, const QString &tag, int item)
{
    if (!preparar() || nivel < 1 || item < 1)
        return {};
    xmlNode *base = nivel - 1 < int(m_niveis.size()) ? m_niveis[std::size_t(nivel - 1)] : nullptr;
    xmlNode *achado = nullptr;
    if (base) {
        const QByteArray nome = tag.toUtf8();
        int contagem = 0;
        achado = Percorrer(base, [&](xmlNode *n) { return MesmoNome(n, nome) && ++contagem == item; });
    }
    m_niveis.resize(std::size_t(nivel) + 1, nullptr);
    m_niveis[std::size_t(nivel)] = achado;
    m_grupo = achado;
    return achado ? Serializar(m_doc.get(), achado) : QString();
}

// A level that rExtrai searched but did not find is stored as nullptr, so it counts as absent.
bool TLeitor::TemNivel(int nivel) const
{
    return nivel >= 0 && nivel < int(m_niveis.size()) && m_niveis[std::size_t(nivel)];
}

// A missing level makes the group null, so the group readers find nothing until another level is
// chosen.
void TLeitor::SelecionarNivel(int nivel)
{
    preparar();
    m_grupo = TemNivel(nivel) ? m_niveis[std::size_t(nivel)] : nullptr;
}

// Searches the whole document from the root, whatever the current group is.
bool TLeitor::Contem(const QString &tag)
{
    return preparar() && Primeiro(m_niveis.front(), tag);
}

QString TLeitor::rCampoStr(const QString &tag)
{
    return Conteudo(Primeiro(grupo(), tag));
}

// An absent or unparsable value gives 0, which cannot be told apart from a real 0.
int TLeitor::rCampoInt(const QString &tag)
{
    bool ok = false;
    const int v = rCampoStr(tag).toInt(&ok);
    return ok ? v : 0;
}

// The comma is replaced by a point, so "1,50" reads as 1.5.
double TLeitor::rCampoDe(const QString &tag)
{
    bool ok = false;
    const double v = rCampoStr(tag).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? v : 0;
}

Currency TLeitor::rCampoCurrency(const QString &tag)
{
    Currency c;
    return Currency::tryParse(rCampoStr(tag), &c) ? c : Currency();
}

double TLeitor::rCampoDatHor(const QString &tag)
{
    return LerDataHora(rCampoStr(tag));
}

QString TLeitor::rCampoFuso(const QString &tag)
{
    return LerFusoDataHora(rCampoStr(tag));
}

// The offset is whatever follows the first 19 characters (date and time with seconds). A valid
// date-time followed by "-03:00" yields that offset, reformatted. A shorter text, an invalid
// date-time or an unreadable offset yields an empty string.
QString TLeitor::LerFusoDataHora(const QString &texto)
{
    const QString t = texto.trimmed();
    int segundos = 0;
    if (t.size() <= 19 || LerDataHora(t) == 0 || !dfe::LerFuso(t.mid(19), segundos))
        return QString();
    return dfe::FormatarFuso(segundos);
}

// Collects every matching element of the group in document order, nested ones included, with each
// content trimmed.
QStringList TLeitor::rCampos(const QString &tag)
{
    QStringList lista;
    const QByteArray nome = tag.toUtf8();
    Percorrer(grupo(), [&](xmlNode *n) {
        if (MesmoNome(n, nome))
            lista << Conteudo(n);
        return false;
    });
    return lista;
}

QString TLeitor::rAtributo(const QString &atributo, const QString &tag)
{
    const QByteArray nomeAtributo = atributo.toUtf8();
    const QByteArray nome = tag.toUtf8();
    QString valor;
    Percorrer(grupo(), [&](xmlNode *n) {
        if (!tag.isEmpty() && !MesmoNome(n, nome))
            return false;
        bool achou = false;
        valor = AtributoDe(n, nomeAtributo, &achou);
        // With a tag, the first element of that name decides; without one, the first that has it.
        return achou || !tag.isEmpty();
    });
    return valor.trimmed();
}

// Accepts "yyyy-MM-dd" or "dd/MM/yyyy", optionally followed by 'T' or a space and "HH:mm:ss". Any
// offset after that is ignored and the time is taken as UTC. A date without a time means midnight,
// and an invalid date or time gives 0.
double TLeitor::LerDataHora(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return 0;
    QDate data;
    QTime hora(0, 0);
    QString resto;
    if (t.size() >= 10 && t.at(4) == QLatin1Char('-')) {
        data = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        resto = t.mid(10);
    } else if (t.size() >= 10 && t.at(2) == QLatin1Char('/')) {
        data = QDate::fromString(t.left(10), QStringLiteral("dd/MM/yyyy"));
        resto = t.mid(10);
    }
    if (!data.isValid())
        return 0;
    if (resto.size() >= 9 && (resto.at(0) == QLatin1Char('T') || resto.at(0) == QLatin1Char(' '))) {
        hora = QTime::fromString(resto.mid(1, 8), QStringLiteral("HH:mm:ss"));
        if (!hora.isValid())
            return 0;
    }
    return dfe::DeQDateTime(QDateTime(data, hora, Qt::UTC));
}
