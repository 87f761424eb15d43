#pragma once
// A report form of the component (event and voiding printouts, and the base of the DANFE layouts): a
// page layout (A4 portrait unless the form says otherwise), a title for the print job and the drawing
// of its pages on an open device. The component's print and PDF jobs
// (TMotorNFeDANFeRL::ImprimirEVENTO...) run a form the same way whatever it draws.

#include "printouts/PinturaRelatorio.h"

#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QString>

#include <functional>

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class TMotorDFeReport;
class TMotorNFeDANFeRL;

namespace danfe
{

class FormaRelatorio
{
public:
    explicit FormaRelatorio(const TMotorNFeDANFeRL &dono) : FDono(dono) {}
    virtual ~FormaRelatorio() = default;
    FormaRelatorio(const FormaRelatorio &) = delete;
    FormaRelatorio &operator=(const FormaRelatorio &) = delete;

    // A4 portrait without margins: the forms draw inside the component's margins themselves.
    virtual QPageLayout LayoutPagina() const;
    // Name of the print job.
    virtual QString Titulo() const = 0;
    // Draws every page. The device is at a fresh page of LayoutPagina(); the form calls newPage()
    // between its own pages. Returns the number of pages drawn.
    virtual int Renderizar(QPainter &painter, QPagedPaintDevice &dispositivo) = 0;

    // A block drawn by the last rendering: its name, page (1-based) and area in report pixels from the
    // page's top-left corner. Tests check with it that blocks stay on the page and apart.
    struct BlocoDesenhado {
        QString nome;
        int pagina = 1;
        QRectF area;
    };
    const QList<BlocoDesenhado> &Blocos() const { return FBlocos; }

protected:
    // Device resolution times the rescale of AlterarEscalaPadrao (screen pixels per inch to NovaEscala).
    double DpiEfetivo(QPagedPaintDevice &dispositivo) const;
    // Printable area in report pixels: the page less the component's margins.
    QRectF AreaUtil() const;
    void RegistrarBloco(const QString &nome, int pagina, const QRectF &area);

    const TMotorNFeDANFeRL &FDono;
    QList<BlocoDesenhado> FBlocos;
};

// Report pixels of a boxed field row and block parts shared by the two forms.
struct CaixaCampo {
    QString titulo, valor;
    double largura = 0; // 0 shares what the fixed widths leave
    Qt::Alignment alinhamento = Qt::AlignLeft;
};

// Fonts of the two forms: captions, data fields, block titles, the printout's title, header lines,
// memos and the foot.
struct FontesForma {
    QFont legenda, dado, bloco, titulo, cabecalho, memo, rodape;
};
// With Times New Roman or Arial every text in that family; Courier New one point smaller. Data fields
// and memos bold exactly when `negrito` is set.
FontesForma MontarFontes(FamiliaFonte familia, bool negrito);

// A boxed field: frame, caption at the top, value below it; both fitted to the box.
void DesenharCampo(Pintor &pt, const QRectF &r, const CaixaCampo &c, const FontesForma &f);
// A row of boxes filling `largura` from x: each box gets its rectangle in turn.
void DesenharLinha(double x, double y, double largura, double altura, const QList<CaixaCampo> &caixas,
                   const std::function<void(const QRectF &, const CaixaCampo &)> &desenhar);
// A row of boxed fields filling `largura` from x.
void DesenharLinhaCampos(Pintor &pt, double x, double y, double largura, double altura, const QList<CaixaCampo> &caixas,
                         const FontesForma &f);

// Device resolution times the rescale of the component's AlterarEscalaPadrao (screen pixels per inch
// to NovaEscala): the resolution every form of the component draws with.
double DpiEfetivo(const TMotorNFeDANFeRL &dono, QPagedPaintDevice &dispositivo);

// Adjusts a print job to the component's options: the printer by name (an unknown name fails with an
// engine exception), duplex off when the printer has it, the number of copies when above 0.
void AjustarImpressora(const TMotorDFeReport &opcoes, QPrinter &printer);
// Right before a job goes to the printer: a queue that CUPS has stopped would keep the job without
// printing it while the operator believes it printed, so it fails with an engine exception instead.
void ConferirImpressora(const QPrinter &printer);

// XMP packet with a PDF's title and keywords (QPdfWriter has no setter for the Info keywords).
QByteArray MetadadosPdf(const QString &titulo, const QString &palavrasChave);

} // namespace danfe
