/*
 * Implements the shared base of the report forms and the helpers both forms use: page layout,
 * effective resolution, printable area, block registration, font sets, rows of boxed fields,
 * printer preparation and checking, and the XMP packet for PDFs. Forms draw in report pixels
 * measured from the printable area's corner, and RegistrarBloco shifts those areas by AreaUtil's
 * top-left so Blocos() holds page coordinates. AjustarImpressora prepares a QPrinter before the
 * job runs. ConferirImpressora is the last check before the job goes to the printer.
 */
#include "printouts/FormaRelatorio.h"

#include "engine/model/EMotorDFeException.h"
#include "printouts/TMotorNFeDANFeRL.h"

#include <QGuiApplication>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QXmlStreamWriter>

#include <algorithm>

namespace danfe
{

// Margins are zero here because AreaUtil subtracts the component's margins, so adding them to the
// layout as well would apply them twice.
QPageLayout FormaRelatorio::LayoutPagina() const
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

// Starts from the device's logical DPI and rescales only when AlterarEscalaPadrao is set with a
// positive NovaEscala. For example, a 1200 dpi device, a 96 dpi screen and NovaEscala 120 give
// 1200 × 120 / 96 = 1500. Without a primary screen it falls back to 96, and the tela > 0 test
// guards the division.
double DpiEfetivo(const TMotorNFeDANFeRL &dono, QPagedPaintDevice &dispositivo)
{
    double dpi = dispositivo.logicalDpiX();
    if (dono.AlterarEscalaPadrao && dono.NovaEscala > 0) {
        double tela = 96;
        if (QGuiApplication::primaryScreen())
            tela = QGuiApplication::primaryScreen()->logicalDotsPerInch();
        if (tela > 0)
            dpi *= dono.NovaEscala / tela;
    }
    return dpi;
}

// Forwards to the free function with the owning component, so forms and other callers compute the
// same resolution.
double FormaRelatorio::DpiEfetivo(QPagedPaintDevice &dispositivo) const
{
    return danfe::DpiEfetivo(FDono, dispositivo);
}

QRectF FormaRelatorio::AreaUtil() const
{
    // In millimetres: A4 is exact there, while inches and points come rounded.
    const QRectF pagina = LayoutPagina().fullRect(QPageLayout::Millimeter);
    // Each margin is converted to report pixels. With margins of 6 mm and 5.1 mm the width matches
    // LarguraItensRetrato, which is A4's 210 mm less 11.1 mm.
    const double ml = Escala96::mmParaPx(FDono.MargemEsquerda);
    const double mr = Escala96::mmParaPx(FDono.MargemDireita);
    const double mt = Escala96::mmParaPx(FDono.MargemSuperior);
    const double mb = Escala96::mmParaPx(FDono.MargemInferior);
    return QRectF(ml, mt, Escala96::mmParaPx(pagina.width()) - ml - mr, Escala96::mmParaPx(pagina.height()) - mt - mb);
}

void FormaRelatorio::RegistrarBloco(const QString &nome, int pagina, const QRectF &area)
{
    // Callers pass areas relative to the printable area. The translation stores them from the
    // page's corner, and entries are only appended here, never cleared.
    FBlocos.append({nome, pagina, area.translated(AreaUtil().topLeft())});
}

FontesForma MontarFontes(FamiliaFonte familia, bool negrito)
{
    // Courier New takes one point off every size: data and memo text goes from 9 to 8 pt and the
    // title from 13 to 12. Block titles and the printout title are bold whatever `negrito` says.
    const double menos = familia == FamiliaFonte::CourierNew ? 1 : 0;
    FontesForma f;
    f.legenda = Fonte(familia, 6 - menos);
    f.dado = Fonte(familia, 9 - menos, negrito);
    f.bloco = Fonte(familia, 7 - menos, true);
    f.titulo = Fonte(familia, 13 - menos, true);
    f.cabecalho = Fonte(familia, 8 - menos);
    f.memo = Fonte(familia, 9 - menos, negrito);
    f.rodape = Fonte(familia, 7 - menos);
    return f;
}

// The caption takes one line of the caption font with 2 px side padding. The value gets the rest
// of the box less 1 px at the bottom, centred vertically, and only the box's horizontal alignment
// is kept.
void DesenharCampo(Pintor &pt, const QRectF &r, const CaixaCampo &c, const FontesForma &f)
{
    pt.Moldura(r);
    const double legenda = pt.AlturaLinha(f.legenda);
    pt.Texto(QRectF(r.left() + 2, r.top() + 1, r.width() - 4, legenda), c.titulo, f.legenda,
             Qt::AlignLeft | Qt::AlignVCenter);
    const double topo = r.top() + 1 + legenda;
    pt.Texto(QRectF(r.left() + 2, topo, r.width() - 4, r.bottom() - topo - 1), c.valor, f.dado,
             (c.alinhamento & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
}

void DesenharLinha(double x, double y, double largura, double altura, const QList<CaixaCampo> &caixas,
                   const std::function<void(const QRectF &, const CaixaCampo &)> &desenhar)
{
    // The first pass sums the fixed widths and counts the boxes with width 0 or less, which share
    // what is left. For example, a width of 600 with boxes 100, 0, 200, 0 gives each free box (600
    // − 300) / 2 = 150. When the fixed widths exceed the row, free boxes get 0 width.
    double fixas = 0;
    int livres = 0;
    for (const CaixaCampo &c : caixas) {
        fixas += c.largura;
        livres += c.largura <= 0 ? 1 : 0;
    }
    const double livre = livres > 0 ? std::max(0.0, (largura - fixas) / livres) : 0;
    double cx = x;
    for (const CaixaCampo &c : caixas) {
        const double w = c.largura > 0 ? c.largura : livre;
        desenhar(QRectF(cx, y, w, altura), c);
        cx += w;
    }
}

void DesenharLinhaCampos(Pintor &pt, double x, double y, double largura, double altura, const QList<CaixaCampo> &caixas,
                         const FontesForma &f)
{
    // Binds DesenharLinha's per-box callback to DesenharCampo with the same painter and fonts.
    DesenharLinha(x, y, largura, altura, caixas,
                  [&](const QRectF &r, const CaixaCampo &c) { DesenharCampo(pt, r, c, f); });
}

void AjustarImpressora(const TMotorDFeReport &o, QPrinter &printer)
{
    // The name is trimmed. An empty name keeps the printer the QPrinter already has, and an
    // unknown name throws before the printer is changed.
    const QString nome = o.Impressora.trimmed();
    if (!nome.isEmpty() && nome != printer.printerName()) {
        if (!QPrinterInfo::availablePrinterNames().contains(nome))
            throw EMotorNFeException(QStringLiteral("Impressora \"") + nome + QStringLiteral("\" não encontrada"));
        printer.setPrinterName(nome);
    }
    const QPrinterInfo info(printer);
    // Duplex is switched off as soon as the printer reports any duplex mode, and the loop stops at
    // the first one.
    for (QPrinter::DuplexMode modo : info.supportedDuplexModes())
        if (modo != QPrinter::DuplexNone) {
            printer.setDuplex(QPrinter::DuplexNone);
            break;
        }
    // Copies change only for a positive count that differs from the printer's current count.
    if (o.NumCopias() > 0 && o.NumCopias() != printer.copyCount())
        printer.setCopyCount(o.NumCopias());
}

void ConferirImpressora(const QPrinter &printer)
{
    // Only native printer output is checked, so PDF output returns at once.
    if (printer.outputFormat() != QPrinter::NativeFormat)
        return;
    // A null QPrinterInfo, meaning the printer is not known to the system, is not treated as
    // stopped.
    const QPrinterInfo info(printer);
    // CUPS reports a stopped (disabled) queue as an error state.
    if (!info.isNull() && info.state() == QPrinter::Error)
        throw EMotorNFeException(QStringLiteral("Impressora \"") + printer.printerName() +
                                 QStringLiteral("\" parada: o documento não foi impresso"));
}

QByteArray MetadadosPdf(const QString &titulo, const QString &palavrasChave)
{
    // Writes the packet into a byte array with no XML declaration. The opening xpacket instruction
    // carries a U+FEFF character. Inside xmpmeta, RDF and Description sit the title as an
    // x-default language alternative, then the keywords and the producer. QXmlStreamWriter escapes
    // the title and keywords.
    QByteArray xmp;
    QXmlStreamWriter w(&xmp);
    w.writeProcessingInstruction(QStringLiteral("xpacket"), QStringLiteral("begin=\"") + QChar(0xFEFF) +
                                                                QStringLiteral("\" id=\"W5M0MpCehiHzreSzNTczkc9d\""));
    w.writeStartElement(QStringLiteral("x:xmpmeta"));
    w.writeAttribute(QStringLiteral("xmlns:x"), QStringLiteral("adobe:ns:meta/"));
    w.writeStartElement(QStringLiteral("rdf:RDF"));
    w.writeAttribute(QStringLiteral("xmlns:rdf"), QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#"));
    w.writeStartElement(QStringLiteral("rdf:Description"));
    w.writeAttribute(QStringLiteral("rdf:about"), QString());
    w.writeAttribute(QStringLiteral("xmlns:dc"), QStringLiteral("http://purl.org/dc/elements/1.1/"));
    w.writeAttribute(QStringLiteral("xmlns:pdf"), QStringLiteral("http://ns.adobe.com/pdf/1.3/"));
    w.writeStartElement(QStringLiteral("dc:title"));
    w.writeStartElement(QStringLiteral("rdf:Alt"));
    w.writeStartElement(QStringLiteral("rdf:li"));
    w.writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("x-default"));
    w.writeCharacters(titulo);
    // These three calls close rdf:li, rdf:Alt and dc:title, in that order, before the sibling
    // keyword elements are written.
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeTextElement(QStringLiteral("pdf:Keywords"), palavrasChave);
    w.writeTextElement(QStringLiteral("pdf:Producer"), QStringLiteral("Ravendo"));
    // These calls close Description, RDF and xmpmeta. The closing xpacket instruction must come
    // after all of them.
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeProcessingInstruction(QStringLiteral("xpacket"), QStringLiteral("end=\"w\""));
    return xmp;
}

} // namespace danfe
