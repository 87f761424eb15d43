#pragma once
// Drawing primitives of the printouts. Every layout is designed in pixels of a 96-pixels-per-inch
// page; `Pintor` scales those positions to the paint device (PDF writer or printer) and draws boxed
// fields, fitted texts, memos, images and CODE-128 barcodes on it.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace danfe
{

// Design pixels (96 per inch) to device units and back.
class Escala96
{
public:
    explicit Escala96(double dpiDispositivo = 96.0) : m_fator(dpiDispositivo / 96.0) {}
    double fator() const { return m_fator; }
    double d(double px) const { return px * m_fator; }
    double paraPx(double dispositivo) const { return dispositivo / m_fator; }
    QPointF p(double x, double y) const { return {x * m_fator, y * m_fator}; }
    QRectF r(const QRectF &px) const
    {
        return {px.x() * m_fator, px.y() * m_fator, px.width() * m_fator, px.height() * m_fator};
    }
    static double mmParaPx(double mm) { return mm * 96.0 / 25.4; }

private:
    double m_fator;
};

enum class FamiliaFonte { TimesNewRoman, Arial, CourierNew };

// The family names the forms ask for; the fonts-liberation2 metric clones stand in for them
// (Liberation Serif, Sans and Mono), registered as substitutes once.
QString NomeFamilia(FamiliaFonte familia);
QFont Fonte(FamiliaFonte familia, double pontos, bool negrito = false);

// A text laid out in lines that fit a width, and how to cut a memo that does not fit a height.
struct CorteMemo {
    QString cabe;  // the part that stays in the box
    QString resto; // the rest, after the cut (empty when everything fits)
};

class Pintor
{
public:
    // The origin (design pixels) is the top-left corner of the printable area (page margins).
    Pintor(QPainter &painter, double dpiDispositivo, QPointF origem = {});

    QPainter &painter() { return m_p; }
    const Escala96 &escala() const { return m_e; }
    void setOrigem(QPointF origem) { m_origem = origem; }
    QPointF origem() const { return m_origem; }

    // Measures in design pixels.
    double LarguraTexto(const QString &texto, const QFont &fonte) const;
    double AlturaLinha(const QFont &fonte) const;
    // Lines of a text that fit the width: breaks at line breaks ("\n", "\r\n"), then at spaces; a word
    // wider than the width is broken where it must.
    QStringList QuebrarLinhas(const QString &texto, const QFont &fonte, double largura) const;
    // Height a memo of this text takes at this width.
    double AlturaMemo(const QString &texto, const QFont &fonte, double largura) const;
    // Cuts the text at its last space or line break, again and again, until the part before the cut
    // fits the box; the part after the cut is the rest. A text that fits is kept whole.
    CorteMemo CortarMemo(const QString &texto, const QFont &fonte, double largura, double altura) const;

    // Frame of a rectangle with thin lines.
    void Moldura(const QRectF &r, double espessura = 0.8);
    void Linha(QPointF de, QPointF ate, double espessura = 0.8, Qt::PenStyle estilo = Qt::SolidLine);
    void Preencher(const QRectF &r, const QColor &cor);

    // One line of text inside r. When it does not fit, the font is reduced half a point at a time
    // down to `minimoPontos`, then the text is elided at the right; it never runs out of its box.
    void Texto(const QRectF &r, const QString &texto, const QFont &fonte,
               Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter, const QColor &cor = Qt::black,
               double minimoPontos = 4.5);
    // One line whose font is reduced one point at a time until it fits with `folga` pixels to spare.
    void TextoReduzindo(const QRectF &r, const QString &texto, QFont fonte, double folga,
                        Qt::Alignment alinhamento = Qt::AlignCenter);
    // Lines of a memo from the top of r; lines that do not fit the height are not drawn.
    void Memo(const QRectF &r, const QString &texto, const QFont &fonte, Qt::Alignment alinhamento = Qt::AlignLeft,
              const QColor &cor = Qt::black);
    // Text turned 90 degrees anticlockwise (read from bottom to top), centred in r.
    void TextoVertical(const QRectF &r, const QString &texto, const QFont &fonte);

    // A boxed field: frame, a small caption at the top and its value below it.
    void Campo(const QRectF &r, const QString &titulo, const QString &valor, const QFont &fonteValor,
               Qt::Alignment alinhamento = Qt::AlignLeft, bool moldura = true);

    // The CODE-128 barcode of a digit string (set C), filling r. False when zint refuses the text.
    bool CodigoBarras(const QRectF &r, const QString &digitos);
    // Image scaled into r keeping its proportions (centred), or stretched.
    void Imagem(const QRectF &r, const QImage &imagem, bool manterProporcao = true);

    // The caption font of the boxed fields.
    static QFont FonteTitulo(FamiliaFonte familia);

private:
    QRectF dev(const QRectF &r) const;
    QPointF dev(QPointF p) const;

    QPainter &m_p;
    Escala96 m_e;
    QPointF m_origem;
};

// Modules of the CODE-128 symbol zint makes for a text: total width in modules and the bars as
// (start, width) pairs. Empty when zint refuses the text.
struct SimboloCodigo128 {
    int modulos = 0;
    QList<QPair<double, double>> barras;
};
SimboloCodigo128 GerarCodigo128(const QString &texto);

} // namespace danfe
