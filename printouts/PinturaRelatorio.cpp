/*
 * The drawing layer of the printouts. Fonts are chosen by family, with Liberation substitutes
 * registered once. A Pintor takes geometry in report pixels and passes it through dev(), which
 * adds the painter's origin first. Text is fitted by shrinking and then eliding, memos are
 * word-wrapped, and a memo can be cut at a height to carry the rest elsewhere. It also draws
 * frames, lines, fills, images, vertical text and Code 128 bars built with zint. Text measurements
 * use QFontMetricsF on the painter's device, and the results are converted back to report pixels.
 */
#include "printouts/PinturaRelatorio.h"

#include <QFontMetricsF>
#include <QPaintDevice>

#include <zint.h>

#include <cmath>
#include <mutex>

namespace danfe
{

namespace
{

void registrarSubstitutos()
{
    // std::call_once installs the substitutions once per process, even with several threads,
    // before the first font is built. Qt uses a substitute only when the named family is missing.
    static std::once_flag uma;
    std::call_once(uma, [] {
        QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    });
}

// Position after the last space or line break inside texto[0, limite), or -1.
qsizetype ultimoCorte(const QString &texto, qsizetype limite)
{
    // Scans backwards from limite − 1 and stops above index 0, so a leading space never gives a
    // cut at 0. For example, "ab cd" with limite 5 returns 2.
    for (qsizetype i = std::min(limite, texto.size()) - 1; i > 0; --i) {
        const QChar c = texto.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\n'))
            return i;
    }
    return -1;
}

} // namespace

QString NomeFamilia(FamiliaFonte familia)
{
    // TimesNewRoman and any value outside the switch both fall through to Times New Roman.
    switch (familia) {
    case FamiliaFonte::Arial:
        return QStringLiteral("Arial");
    case FamiliaFonte::CourierNew:
        return QStringLiteral("Courier New");
    case FamiliaFonte::TimesNewRoman:
        break;
    }
    return QStringLiteral("Times New Roman");
}

QFont Fonte(FamiliaFonte familia, double pontos, bool negrito)
{
    // Sizes below 1 pt are raised to 1. With kerning off, a text's advance is the plain sum of its
    // glyph advances.
    registrarSubstitutos();
    QFont f(NomeFamilia(familia));
    f.setPointSizeF(std::max(1.0, pontos));
    f.setBold(negrito);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont Pintor::FonteTitulo(FamiliaFonte familia)
{
    // Captions are 5.5 pt, in Courier New for Courier and in Times New Roman for every other
    // family, Arial included.
    return Fonte(familia == FamiliaFonte::CourierNew ? FamiliaFonte::CourierNew : FamiliaFonte::TimesNewRoman, 5.5);
}

Pintor::Pintor(QPainter &painter, double dpiDispositivo, QPointF origem)
    : m_p(painter), m_e(dpiDispositivo), m_origem(origem)
{
}

QRectF Pintor::dev(const QRectF &r) const
{
    return m_e.r(r.translated(m_origem));
}

QPointF Pintor::dev(QPointF p) const
{
    return m_e.p(p.x() + m_origem.x(), p.y() + m_origem.y());
}

double Pintor::LarguraTexto(const QString &texto, const QFont &fonte) const
{
    // The advance is measured in device units on the painter's device and converted back to report
    // pixels.
    return m_e.paraPx(QFontMetricsF(fonte, m_p.device()).horizontalAdvance(texto));
}

double Pintor::AlturaLinha(const QFont &fonte) const
{
    return m_e.paraPx(QFontMetricsF(fonte, m_p.device()).height());
}

QStringList Pintor::QuebrarLinhas(const QString &texto, const QFont &fonte, double largura) const
{
    const QFontMetricsF fm(fonte, m_p.device());
    // The width limit is converted to device units because the metrics below are in device units.
    const double limite = m_e.d(largura);
    QString normal = texto;
    // CRLF and lone CR become LF, and each paragraph is wrapped on single spaces. An empty
    // paragraph yields an empty line, so blank lines count toward AlturaMemo.
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList linhas;
    for (const QString &paragrafo : normal.split(QLatin1Char('\n'))) {
        QString linha;
        const QStringList palavras = paragrafo.split(QLatin1Char(' '));
        for (int i = 0; i < palavras.size(); ++i) {
            QString palavra = palavras.at(i);
            // Greedy wrapping: a word joins the current line while the joined text still fits.
            const QString tentativa = i == 0 ? palavra : linha + QLatin1Char(' ') + palavra;
            if (fm.horizontalAdvance(tentativa) <= limite) {
                linha = tentativa;
                continue;
            }
            // A line is flushed only when it already holds a word, so a paragraph's first word
            // that does not fit goes straight to breaking.
            if (i > 0)
                linhas << linha;
            // A word wider than the line is broken where it must.
            while (palavra.size() > 1 && fm.horizontalAdvance(palavra) > limite) {
                // Finds the longest prefix that fits, down to a single character. A character
                // wider than the line is therefore emitted alone, and the remainder becomes the
                // current line.
                qsizetype n = palavra.size() - 1;
                while (n > 1 && fm.horizontalAdvance(palavra.left(n)) > limite)
                    --n;
                linhas << palavra.left(n);
                palavra = palavra.mid(n);
            }
            linha = palavra;
        }
        linhas << linha;
    }
    return linhas;
}

double Pintor::AlturaMemo(const QString &texto, const QFont &fonte, double largura) const
{
    if (texto.isEmpty())
        return 0;
    // Empty text takes no height. Otherwise the height is the number of wrapped lines times the
    // line height.
    return QuebrarLinhas(texto, fonte, largura).size() * AlturaLinha(fonte);
}

CorteMemo Pintor::CortarMemo(const QString &texto, const QFont &fonte, double largura, double altura) const
{
    const double linha = AlturaLinha(fonte);
    // The 0.01 keeps a height of exactly N lines from losing a line to rounding. For example, a
    // height of 30 with 10 px lines fits 3.
    const int cabem = int(std::floor((altura + 0.01) / linha));
    QString normal = texto;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    auto cabe = [&](const QString &t) { return QuebrarLinhas(t, fonte, largura).size() <= cabem; };
    // Text that fits returns whole with an empty rest. With no room for a line, everything becomes
    // the rest.
    if (cabe(normal))
        return {normal, QString()};
    if (cabem <= 0)
        return {QString(), normal};

    // Start near the end of the last line that fits, then cut at the last space or line break until
    // the part before the cut fits.
    const QStringList linhas = QuebrarLinhas(normal, fonte, largura);
    // The estimate counts the characters of the lines that fit plus one separator each. The loop
    // below then steps back one space or break at a time until the prefix wraps into `cabem`
    // lines. The separator at the cut belongs to neither part.
    qsizetype estimado = 0;
    for (int i = 0; i < cabem && i < linhas.size(); ++i)
        estimado += linhas.at(i).size() + 1;
    qsizetype corte = ultimoCorte(normal, std::min(estimado + 1, normal.size()));
    while (corte > 0 && !cabe(normal.left(corte)))
        corte = ultimoCorte(normal, corte);
    if (corte <= 0) {
        // No space nor line break to cut at: keep what fits of the wrapped lines.
        QString parte;
        for (int i = 0; i < cabem; ++i)
            parte += linhas.at(i);
        // The rest starts at the combined length of the lines kept.
        return {parte, normal.mid(parte.size())};
    }
    return {normal.left(corte), normal.mid(corte + 1)};
}

void Pintor::Moldura(const QRectF &r, double espessura)
{
    m_p.save();
    QPen pen(Qt::black);
    // The pen width is given in report pixels and converted for the device. Miter joins keep the
    // frame's corners square.
    pen.setWidthF(m_e.d(espessura));
    pen.setJoinStyle(Qt::MiterJoin);
    m_p.setPen(pen);
    m_p.setBrush(Qt::NoBrush);
    m_p.drawRect(dev(r));
    m_p.restore();
}

void Pintor::Linha(QPointF de, QPointF ate, double espessura, Qt::PenStyle estilo)
{
    m_p.save();
    QPen pen(Qt::black);
    pen.setWidthF(m_e.d(espessura));
    pen.setStyle(estilo);
    m_p.setPen(pen);
    m_p.drawLine(dev(de), dev(ate));
    m_p.restore();
}

void Pintor::Preencher(const QRectF &r, const QColor &cor)
{
    m_p.fillRect(dev(r), cor);
}

void Pintor::Texto(const QRectF &r, const QString &texto, const QFont &fonte, Qt::Alignment alinhamento,
                   const QColor &cor, double minimoPontos)
{
    // Empty text or a box with no width draws nothing.
    if (texto.isEmpty() || r.width() <= 0)
        return;
    QFont f = fonte;
    const double largura = r.width();
    // The font shrinks in 0.5 pt steps without going below minimoPontos, so 9 pt with a minimum of
    // 6 tries 8.5, 8 and so on down to 6. Text still too wide is then cut with a trailing
    // ellipsis.
    while (LarguraTexto(texto, f) > largura && f.pointSizeF() - 0.5 >= minimoPontos)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    QString t = texto;
    if (LarguraTexto(t, f) > largura)
        t = QFontMetricsF(f, m_p.device()).elidedText(texto, Qt::ElideRight, m_e.d(largura));
    m_p.save();
    m_p.setFont(f);
    m_p.setPen(cor);
    m_p.drawText(dev(r), int(alinhamento) | Qt::TextSingleLine, t);
    m_p.restore();
}

void Pintor::TextoReduzindo(const QRectF &r, const QString &texto, QFont fonte, double folga, Qt::Alignment alinhamento)
{
    // The font shrinks in 1 pt steps until the width plus `folga` fits, stopping at 2 pt. Texto
    // then applies its own shrinking and eliding.
    while (LarguraTexto(texto, fonte) + folga > r.width() && fonte.pointSizeF() > 2)
        fonte.setPointSizeF(fonte.pointSizeF() - 1);
    Texto(r, texto, fonte, alinhamento);
}

void Pintor::Memo(const QRectF &r, const QString &texto, const QFont &fonte, Qt::Alignment alinhamento,
                  const QColor &cor)
{
    if (texto.isEmpty())
        return;
    // Lines are drawn from the top at the font's line height, each centred vertically in its own
    // slot. The first line whose bottom passes r.bottom() by more than 0.5 px, and every line
    // after it, is dropped; CortarMemo keeps that overflow.
    const double altura = AlturaLinha(fonte);
    const QStringList linhas = QuebrarLinhas(texto, fonte, r.width());
    m_p.save();
    m_p.setFont(fonte);
    m_p.setPen(cor);
    double y = r.top();
    for (const QString &linha : linhas) {
        if (y + altura > r.bottom() + 0.5)
            break;
        m_p.drawText(dev(QRectF(r.left(), y, r.width(), altura)),
                     int(alinhamento & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine, linha);
        y += altura;
    }
    m_p.restore();
}

void Pintor::TextoVertical(const QRectF &r, const QString &texto, const QFont &fonte)
{
    if (texto.isEmpty())
        return;
    QFont f = fonte;
    // The text's width is compared with the box's height because it is drawn rotated, and the font
    // shrinks to no less than 4 pt. After rotating −90° about the box centre, the text reads
    // bottom to top in a rectangle with the width and height swapped.
    while (LarguraTexto(texto, f) > r.height() && f.pointSizeF() > 4)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    const QRectF d = dev(r);
    m_p.save();
    m_p.setFont(f);
    m_p.setPen(Qt::black);
    m_p.translate(d.center());
    m_p.rotate(-90);
    m_p.drawText(QRectF(-d.height() / 2, -d.width() / 2, d.height(), d.width()), Qt::AlignCenter | Qt::TextSingleLine,
                 texto);
    m_p.restore();
}

void Pintor::Campo(const QRectF &r, const QString &titulo, const QString &valor, const QFont &fonteValor,
                   Qt::Alignment alinhamento, bool moldura)
{
    if (moldura)
        Moldura(r);
    // The caption family follows the value font's family name. "Mono" also matches Liberation
    // Mono, the substitute for Courier New.
    const QFont ft = FonteTitulo(fonteValor.family().contains(QLatin1String("Courier")) ||
                                         fonteValor.family().contains(QLatin1String("Mono"))
                                     ? FamiliaFonte::CourierNew
                                     : FamiliaFonte::TimesNewRoman);
    const double alturaTitulo = AlturaLinha(ft);
    if (!titulo.isEmpty())
        Texto(QRectF(r.left() + 2, r.top() + 0.5, r.width() - 4, alturaTitulo), titulo, ft,
              Qt::AlignLeft | Qt::AlignVCenter);
    // The value area starts below one caption line even when there is no caption.
    const double topo = r.top() + alturaTitulo;
    Texto(QRectF(r.left() + 2, topo, r.width() - 4, r.bottom() - topo - 0.5), valor, fonteValor,
          (alinhamento & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
}

bool Pintor::CodigoBarras(const QRectF &r, const QString &digitos)
{
    // An empty symbol returns false and draws nothing. Otherwise the bars are scaled so that all
    // modules span the box width at its full height.
    const SimboloCodigo128 s = GerarCodigo128(digitos);
    if (s.modulos <= 0)
        return false;
    const QRectF d = dev(r);
    const double k = d.width() / s.modulos;
    for (const auto &[x, w] : s.barras)
        m_p.fillRect(QRectF(d.left() + x * k, d.top(), w * k, d.height()), Qt::black);
    return true;
}

void Pintor::Imagem(const QRectF &r, const QImage &imagem, bool manterProporcao)
{
    if (imagem.isNull() || r.isEmpty())
        return;
    QRectF alvo = r;
    if (manterProporcao) {
        // The image is scaled to fit and centred in the box, with the rest left blank.
        const QSizeF s = QSizeF(imagem.size()).scaled(r.size(), Qt::KeepAspectRatio);
        alvo = QRectF(r.left() + (r.width() - s.width()) / 2, r.top() + (r.height() - s.height()) / 2, s.width(),
                      s.height());
    }
    m_p.save();
    m_p.setRenderHint(QPainter::SmoothPixmapTransform);
    m_p.drawImage(dev(alvo), imagem);
    m_p.restore();
}

SimboloCodigo128 GerarCodigo128(const QString &texto)
{
    SimboloCodigo128 s;
    // The text is encoded as Latin-1 bytes, and empty text gives a symbol with 0 modules.
    const QByteArray dados = texto.toLatin1();
    if (dados.isEmpty())
        return s;
    zint_symbol *z = ZBarcode_Create();
    if (!z)
        return s;
    // No human-readable line, border or whitespace, so the bars alone fill the box.
    z->symbology = BARCODE_CODE128;
    z->show_hrt = 0;
    z->border_width = 0;
    z->whitespace_width = 0;
    // Results below ZINT_ERROR, warnings included, are accepted. A failure leaves the symbol
    // empty.
    if (ZBarcode_Encode(z, reinterpret_cast<const unsigned char *>(dados.constData()), int(dados.size())) <
            ZINT_ERROR &&
        ZBarcode_Buffer_Vector(z, 0) < ZINT_ERROR && z->vector) {
        s.modulos = z->width;
        // The vector's units are modules (scale 1), with any quiet zone in front.
        double minimo = 1e9;
        for (const zint_vector_rect *r = z->vector->rectangles; r; r = r->next)
            minimo = std::min(minimo, double(r->x));
        const double escala = z->vector->width > 0 ? double(z->width) / z->vector->width : 1.0;
        for (const zint_vector_rect *r = z->vector->rectangles; r; r = r->next)
            s.barras.append({(r->x - minimo) * escala, r->width * escala});
    }
    // The zint symbol is deleted on every path after it was created.
    ZBarcode_Delete(z);
    return s;
}

} // namespace danfe
