#include "printouts/FormaRelatorio.h"

#include "printouts/TMotorNFeDANFeRL.h"

#include <QGuiApplication>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QScreen>

#include <algorithm>

namespace danfe {

QPageLayout FormaRelatorio::LayoutPagina() const
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

double FormaRelatorio::DpiEfetivo(QPagedPaintDevice &dispositivo) const
{
    double dpi = dispositivo.logicalDpiX();
    if (FDono.AlterarEscalaPadrao && FDono.NovaEscala > 0) {
        double tela = 96;
        if (QGuiApplication::primaryScreen())
            tela = QGuiApplication::primaryScreen()->logicalDotsPerInch();
        if (tela > 0)
            dpi *= FDono.NovaEscala / tela;
    }
    return dpi;
}

QRectF FormaRelatorio::AreaUtil() const
{
    const QRectF pagina = LayoutPagina().fullRect(QPageLayout::Inch);
    const double ml = Escala96::mmParaPx(FDono.MargemEsquerda);
    const double mr = Escala96::mmParaPx(FDono.MargemDireita);
    const double mt = Escala96::mmParaPx(FDono.MargemSuperior);
    const double mb = Escala96::mmParaPx(FDono.MargemInferior);
    return QRectF(ml, mt, pagina.width() * 96 - ml - mr, pagina.height() * 96 - mt - mb);
}

void FormaRelatorio::RegistrarBloco(const QString &nome, int pagina, const QRectF &area)
{
    FBlocos.append({nome, pagina, area.translated(AreaUtil().topLeft())});
}

FontesForma MontarFontes(FamiliaFonte familia, bool negrito)
{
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

void DesenharLinhaCampos(Pintor &pt, double x, double y, double largura, double altura, const QList<CaixaCampo> &caixas,
                         const FontesForma &f)
{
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
        DesenharCampo(pt, QRectF(cx, y, w, altura), c, f);
        cx += w;
    }
}

} // namespace danfe
