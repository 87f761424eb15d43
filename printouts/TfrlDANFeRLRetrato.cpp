/*
 * Draws the portrait DANFE, and with FPaisagem set the landscape one, onto a paged device.
 * Renderizar builds the fonts, logo and watermark and measures the usable area and the left offset
 * X. It then calls planejar, which sizes the additional-data box, places the page-1 footer and
 * splits the items and any overflow text into the pages in FPlano. Last, desenharPagina draws each
 * page. The height functions and the drawing functions must add up the same amounts in the same
 * order, because the plan is built from the first and the page is drawn by the second. planejar
 * must also finish before any header is drawn, since each header prints the page count.
 */
#include "printouts/TfrlDANFeRLRetrato.h"

#include "engine/model/TNFe.h"
#include "printouts/FormaRelatorio.h"
#include "printouts/TMotorNFeDANFeRL.h"

#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

using danfe::ConteudoDANFE;
using danfe::Fonte;
using danfe::Pintor;

namespace
{

// Fill of the band behind the stamp text, which is drawn over it in white above the item columns.
const QColor kCinzaCarimbo(0x80, 0x80, 0x80);
// Fill of the band behind the contingency warning, which is also drawn in white.
const QColor kCinzaAviso(0x90, 0x90, 0x90);
// Colour of the status text, which is drawn behind the key's barcode in the header.
const QColor kVermelho(0xD0, 0x00, 0x00);
constexpr double kAlturaTopoCabecalho = 120; // emitter, DANFE and key boxes
constexpr double kAlturaTituloColunas = 20;  // captions of the item columns
// Smallest height of the additional-data box, and its exact height when the box does not grow with
// its text.
constexpr double kAlturaDadosAdicionais = 84;
// Height of the footer text line; the contingency entry line above the item columns uses the same
// height.
constexpr double kAlturaLinhaRodape = 11;
// Gap between the stub and the rest of the form; the dashed cutting line runs through its middle.
constexpr double kDivisor = 10;
// Landscape offsets: X = 52 + 10 + 14 = 76, which leaves room for the stub strip, its gap and the
// column of turned block titles.
constexpr double kLarguraCanhotoLateral = 52;
constexpr double kLarguraTituloLateral = 14;

// Alignment shorthands for single-line texts; the left and right forms also centre the text
// vertically.
Qt::Alignment esquerda()
{
    return Qt::AlignLeft | Qt::AlignVCenter;
}
Qt::Alignment direita()
{
    return Qt::AlignRight | Qt::AlignVCenter;
}
Qt::Alignment centro()
{
    return Qt::AlignCenter;
}

using Caixa = danfe::CaixaCampo;

// Draws one row of titled boxes across width largura. DesenharLinha works out each box's rectangle
// from the widths in caixas, and each box is then drawn as a Campo with its title, value and
// alignment.
void linhaDeCampos(Pintor &pt, double x, double y, double largura, double altura, const QList<Caixa> &caixas,
                   const QFont &fonte)
{
    danfe::DesenharLinha(x, y, largura, altura, caixas, [&](const QRectF &r, const Caixa &c) {
        pt.Campo(r, c.titulo, c.valor, fonte, c.alinhamento);
    });
}

} // namespace

TfrlDANFeRLRetrato::TfrlDANFeRLRetrato(const TMotorNFeDANFeRL &dono, const TNFe &nfe) : TfrlDANFeRL(dono, nfe) {}

// The margins are left at zero here. Renderizar takes the component's margins off W and H instead,
// and shifts the Pintor's origin by them.
QPageLayout TfrlDANFeRLRetrato::LayoutPagina() const
{
    return QPageLayout(QPageSize(QPageSize::A4), FPaisagem ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

// Builds the font set F from the component's font settings. It must run before planejar, because
// alturaItem measures text with F.itens.
void TfrlDANFeRLRetrato::prepararFontes()
{
    using danfe::Fonte;
    const danfe::FamiliaFonte fam = Familia();
    const bool courier = fam == danfe::FamiliaFonte::CourierNew;
    const TFonte &f = FDono.Fonte;
    // Courier New is set one point smaller: with TamanhoFonteDemaisCampos 8 the fields get 7 in
    // Courier and 8 otherwise.
    const double demais = f.TamanhoFonteDemaisCampos - (courier ? 1 : 0);
    F.campo = Fonte(fam, demais, f.Negrito);
    F.titulo = Pintor::FonteTitulo(fam);
    F.bloco = Fonte(fam, 6.5, true);
    F.razao = Fonte(fam, f.TamanhoFonteRazaoSocial, true);
    // A size of zero or less falls back to 7.
    F.endereco = Fonte(fam, f.TamanhoFonteEndereco <= 0 ? 7 : f.TamanhoFonteEndereco);
    // Item rows use one point less than the fields but never less than 5: demais 5.5 gives max(5,
    // 4.5) = 5.
    F.itens = Fonte(fam, std::max(5.0, demais - 1), f.Negrito);
    // The additional-data texts keep the design font unless everything is in Courier New.
    F.infCpl = Fonte(courier ? danfe::FamiliaFonte::CourierNew : danfe::FamiliaFonte::TimesNewRoman,
                     f.TamanhoFonteInformacoesComplementares - (courier ? 1 : 0));
    F.status = Fonte(fam, 11, true);
    F.carimbo = Fonte(fam, 12, true);
}

// ------------------------------------------------------------------ heights

double TfrlDANFeRLRetrato::alturaCanhoto() const
{
    // In landscape the stub is the side strip and takes no vertical room.
    if (FPaisagem)
        return 0;
    const bool resumo = !FConteudo.reciboResumo.isEmpty();
    // These heights must match what desenharCanhoto draws plus the gap. The barcode layout gives
    // 65 + 10 = 75, or 95 with a summary. The plain layout gives 15 + 30 + 10 = 55, or 65 with a
    // summary.
    if (FDono.PosCanhotoLayout == prlBarra)
        return (resumo ? 85 : 65) + kDivisor;
    return (resumo ? 25 : 15) + 30 + kDivisor;
}

// Sums the page-1 blocks between the header and the item columns. It uses the same conditions and
// row counts that desenharPagina and the block functions use, so a change to a block's drawn
// height must be made here too. In landscape tituloBloco is 0, so only the rows count.
double TfrlDANFeRLRetrato::alturaBlocosTitulo() const
{
    const ConteudoDANFE &c = FConteudo;
    double h = tituloBloco + 3 * hc; // recipient
    if (c.retirada.mostrar)
        h += tituloBloco + 2 * hc;
    if (c.entrega.mostrar)
        h += tituloBloco + 2 * hc;
    if (c.mostraFatura)
        h += tituloBloco + hc;
    if (!c.duplicatas.isEmpty())
        h += tituloBloco + 27 + 13 * ((c.duplicatas.size() + 3) / 4 - 1);
    if (!c.pagamentosQuadro.isEmpty())
        h += tituloBloco + 27 + 13 * ((c.pagamentosQuadro.size() + 3) / 4 - 1);
    h += tituloBloco + 2 * hc;                      // taxes
    // Transport has two fixed rows plus one row per volume.
    h += tituloBloco + (2 + c.volumes.size()) * hc; // transport
    return h;
}

double TfrlDANFeRLRetrato::alturaCabecalhoColunas() const
{
    double h = 0;
    if (!FConteudo.carimbo.isEmpty())
        h += 22;
    if (!FConteudo.avisoContingencia.isEmpty())
        h += 14;
    if (!FConteudo.entradaContingencia.isEmpty())
        h += kAlturaLinhaRodape;
    return h + tituloBloco + kAlturaTituloColunas;
}

// Height of the page-1 footer measured up from the page bottom. It reads FAlturaCaixaAdicionais,
// so planejar must size the box before calling this. With the stub at the bottom it adds
// alturaCanhoto(), which already holds the gap that desenharRodape leaves before the stub.
double TfrlDANFeRLRetrato::alturaRodape() const
{
    double h = 0;
    if (FConteudo.mostraISSQN)
        h += tituloBloco + hc;
    h += tituloBloco + FAlturaCaixaAdicionais + kAlturaLinhaRodape;
    if (FDono.PosCanhoto == prRodape)
        h += alturaCanhoto();
    return h;
}

// Row height of item i: the most lines needed by the wrapped description, the wrapped code or the
// unit (one line per newline-separated unit). The result is never below the minimum row. Any
// separately printed extra information adds its memo height plus 1. desenharItens subtracts that
// same memo height to find where the extra information starts.
double TfrlDANFeRLRetrato::alturaItem(Pintor &pt, int i) const
{
    const danfe::ItemDANFE &it = FConteudo.itens.at(i);
    const double linha = pt.AlturaLinha(F.itens);
    // The minimum row height is EspacoEntreProdutos only when it is 13 or more; otherwise it is
    // 12.
    const double base = FDono.EspacoEntreProdutos >= 13 ? FDono.EspacoEntreProdutos : 12;
    int linhas = pt.QuebrarLinhas(it.descricao, F.itens, FLarguras.descricao - 4).size();
    linhas = std::max<int>(linhas, pt.QuebrarLinhas(it.codigo, F.itens, FLarguras.codigo - 3).size());
    linhas = std::max<int>(linhas, it.unidade.count(QLatin1Char('\n')) + 1);
    // Example: 3 lines of 8 give 25.5, which beats the minimum of 12.
    double h = std::max(base, linhas * linha + 1.5);
    if (!it.infAdicionalSeparada.isEmpty())
        h += pt.AlturaMemo(it.infAdicionalSeparada, F.itens, Wb - FLarguras.codigo - 6) + 1;
    return h;
}

// ------------------------------------------------------------------ plan

void TfrlDANFeRLRetrato::planejar(Pintor &pt)
{
    // Column widths must exist before alturaItem measures wrapping against them.
    FLarguras = danfe::CalcularLarguras(Wb, FDono.LarguraCodProd, FConteudo.mostraDesconto);

    // The additional-data box: fixed height, the text cut at its last space or line break until it fits
    // and the rest continued at the end; or grown with its text.
    const double larguraInfCpl = Wb * 0.66 - 4;
    const double legenda = pt.AlturaLinha(F.titulo);
    // In homologation, 12 units at the bottom of the box are kept free for the notice that the
    // document has no fiscal value.
    FAlturaRotulo = FConteudo.homologacao ? 12 : 0;
    // Text room in the fixed box. With a legend line of 8 and no notice this is 84 - 8 - 0 - 2 =
    // 74.
    const double memoFixo = kAlturaDadosAdicionais - legenda - FAlturaRotulo - 2;
    FInfCplCabe = FConteudo.dadosAdicionais;
    FInfCplResto.clear();
    FAlturaCaixaAdicionais = kAlturaDadosAdicionais;
    const double alturaTexto = pt.AlturaMemo(FConteudo.dadosAdicionais, F.infCpl, larguraInfCpl);
    // The grown box is never smaller than 84, and nothing is carried over because all of the text
    // fits.
    if (FDono.ExpandirDadosAdicionaisAuto) {
        FAlturaCaixaAdicionais = std::max(kAlturaDadosAdicionais, legenda + alturaTexto + FAlturaRotulo + 4);
    } else if (alturaTexto > memoFixo) {
        const danfe::CorteMemo corte = pt.CortarMemo(FConteudo.dadosAdicionais, F.infCpl, larguraInfCpl, memoFixo);
        FInfCplCabe = corte.cabe;
        FInfCplResto = corte.resto;
    }

    // The header is 120 high plus two rows of AltLinhaComun (nature of operation and
    // registrations), which is the same height desenharCabecalho advances.
    const double cabecalho = kAlturaTopoCabecalho + 2 * FDono.AltLinhaComun;
    const double colunas = alturaCabecalhoColunas();
    // Only a stub at the top takes room above the header, and only on page 1.
    const double topoCanhoto = FDono.PosCanhoto == prRodape ? 0 : alturaCanhoto();
    FYItens1 = topoCanhoto + cabecalho + alturaBlocosTitulo() + colunas;
    // The footer is fixed at the bottom of page 1, whatever the number of items.
    FYRodape = H - alturaRodape();
    // Clamped to 0 when the page-1 blocks already run past the footer, which pushes every item to
    // the next page.
    FEspacoItens1 = std::max(0.0, FYRodape - FYItens1);
    // Later pages carry only the header and the column header, so they have more room for items.
    // The floor of 1 keeps the item heights clamped below positive.
    FEspacoItensN = std::max(1.0, H - cabecalho - colunas);

    FAlturaItem.clear();
    for (int i = 0; i < FConteudo.itens.size(); ++i)
        FAlturaItem << std::min(alturaItem(pt, i), FEspacoItensN);

    FPlano.clear();
    Pagina p;
    double espaco = FEspacoItens1;
    double usado = 0;
    // Fills the pages one by one. An item that overflows starts a new page when the current page
    // already holds items. It also does so on page 1 when even the first item does not fit, which
    // leaves page 1 with no items. On a later page that is still empty, the item is placed anyway.
    // Example: with room 300 and rows of 120, two rows fill 240 and the third (360 > 300) opens
    // the next page at index 2.
    for (int i = 0; i < FAlturaItem.size(); ++i) {
        const double h = FAlturaItem.at(i);
        // The 0.01 slack keeps rounding in the sums from moving a row that fits exactly.
        if (usado + h > espaco + 0.01 && (usado > 0 || FPlano.isEmpty())) {
            p.fimItens = i;
            p.alturaItens = usado;
            FPlano << p;
            p = Pagina();
            p.primeiroItem = i;
            espaco = FEspacoItensN;
            usado = 0;
        }
        usado += h;
    }
    // The last page is closed but not added yet, because overflow text may still go on it.
    p.fimItens = FAlturaItem.size();
    p.alturaItens = usado;

    // The rest of the additional data continues after the last item, on page 1 only when allowed.
    QString resto = FInfCplResto;
    const double linhaInfCpl = pt.AlturaLinha(F.infCpl);
    const double tituloContinuacao = std::max(tituloBloco, 11.0);
    // Each pass either places a piece of the overflow text on the current page or closes that page
    // and opens an empty one. An empty page starts and ends at the last item index, so it holds no
    // items.
    while (!resto.isEmpty()) {
        const bool primeira = FPlano.isEmpty();
        // Room left after the continuation title and the 4 units the continuation box adds.
        const double livre = espaco - usado - tituloContinuacao - 4;
        // Page 1 is skipped for continuation unless the component allows it. Any page is also
        // skipped when not even one line fits.
        if ((primeira && !FDono.ImprimeContinuacaoDadosAdicionaisPrimeiraPagina) || livre < linhaInfCpl) {
            FPlano << p;
            const int fim = p.fimItens;
            p = Pagina();
            p.primeiroItem = p.fimItens = fim;
            espaco = FEspacoItensN;
            usado = 0;
            continue;
        }
        // The cut width Wb - 4 is the memo width that desenharContinuacao uses.
        const danfe::CorteMemo corte = pt.CortarMemo(resto, F.infCpl, Wb - 4, livre);
        // When nothing fits even on an empty page, cutting again would give the same empty result
        // forever. Taking 200 characters makes sure the loop moves forward.
        if (corte.cabe.isEmpty() && !corte.resto.isEmpty() && usado == 0) {
            // Not even one piece fits an empty page: put what fits of the lines and go on.
            p.continuacao = resto.left(200);
            resto = resto.mid(200);
        } else {
            p.continuacao = corte.cabe;
            resto = corte.resto;
        }
        p.temContinuacao = true;
        usado += tituloContinuacao + 4 + pt.AlturaMemo(p.continuacao, F.infCpl, Wb - 4);
    }
    // FTotalPaginas must be set before any drawing, because every header prints "fl. n/total".
    FPlano << p;
    FTotalPaginas = FPlano.size();
}

// ------------------------------------------------------------------ rendering

int TfrlDANFeRLRetrato::Renderizar(QPainter &painter, QPagedPaintDevice &dispositivo)
{
    // Fonts, logo and watermark are loaded once per render, before planning, because planning
    // measures text with these fonts.
    prepararFontes();
    FLogo = Logo();
    FMarca = MarcaDagua();

    // The page size is taken in inches and multiplied by 96, so all layout numbers are 96-per-inch
    // units. For example, A4 portrait gives about 793.7 by 1122.5.
    const QRectF pagina = LayoutPagina().fullRect(QPageLayout::Inch);
    const double larguraPagina = pagina.width() * 96;
    const double alturaPagina = pagina.height() * 96;
    const double ml = danfe::Escala96::mmParaPx(FDono.MargemEsquerda);
    const double mr = danfe::Escala96::mmParaPx(FDono.MargemDireita);
    const double mt = danfe::Escala96::mmParaPx(FDono.MargemSuperior);
    const double mb = danfe::Escala96::mmParaPx(FDono.MargemInferior);
    // W and H are the area inside the margins. Drawing coordinates start at 0 at the margin,
    // because the Pintor gets (ml, mt) as its origin.
    W = larguraPagina - ml - mr;
    H = alturaPagina - mt - mb;
    // In landscape, blocks start at X = 76. Block titles take no height there: they are drawn in
    // the 14-wide column just left of X. In portrait each title is an 11-high text row above its
    // block.
    if (FPaisagem) {
        X = kLarguraCanhotoLateral + kDivisor + kLarguraTituloLateral;
        tituloBloco = 0;
        larguraTituloLateral = kLarguraTituloLateral;
    } else {
        X = 0;
        tituloBloco = 11;
        larguraTituloLateral = 0;
    }
    Wb = W - X;

    Pintor pt(painter, DpiEfetivo(dispositivo), QPointF(ml, mt));
    planejar(pt);
    // A new device page is started only between pages, because the device already opens on the
    // first one.
    for (int i = 0; i < FPlano.size(); ++i) {
        if (i > 0)
            dispositivo.newPage();
        desenharPagina(pt, i);
    }
    return FPlano.size();
}

// Draws one planned page in the order planejar measured: stub, header, page-1 blocks, column
// header, items, continuation text. The page-1 footer is drawn at FYRodape rather than where the
// items end.
void TfrlDANFeRLRetrato::desenharPagina(Pintor &pt, int indice)
{
    const Pagina &p = FPlano.at(indice);
    const bool primeira = indice == 0;
    double y = 0;
    // The side strip is drawn outside the y flow, at x 0 to 52, so it does not move y.
    if (primeira && FPaisagem)
        desenharCanhotoLateral(pt);
    // With the stub set at the bottom, desenharRodape draws it instead.
    if (primeira && !FPaisagem && FDono.PosCanhoto != prRodape)
        y = desenharCanhoto(pt, y);
    y = desenharCabecalho(pt, y, indice + 1);
    if (primeira) {
        y = desenharDestinatario(pt, y);
        if (FConteudo.retirada.mostrar)
            y = desenharLocal(pt, y, FConteudo.retirada, QStringLiteral("INFORMAÇÕES DO LOCAL DE RETIRADA"));
        if (FConteudo.entrega.mostrar)
            y = desenharLocal(pt, y, FConteudo.entrega, QStringLiteral("INFORMAÇÕES DO LOCAL DE ENTREGA"));
        if (FConteudo.mostraFatura)
            y = desenharFatura(pt, y);
        if (!FConteudo.duplicatas.isEmpty())
            y = desenharDuplicatas(pt, y);
        if (!FConteudo.pagamentosQuadro.isEmpty())
            y = desenharPagamentos(pt, y);
        y = desenharImpostos(pt, y);
        y = desenharTransporte(pt, y);
    }
    y = desenharCabecalhoColunas(pt, y, indice + 1, p.alturaItens);
    const double topoItens = y;
    y = desenharItens(pt, y, p);
    if (p.temContinuacao)
        y = desenharContinuacao(pt, y, p.continuacao);
    if (primeira) {
        desenharRodape(pt, FYRodape);
        // On page 1 the watermark is centred between the top of the items and the footer. On later
        // pages its top is placed at y 300.
        desenharMarcaDagua(pt, (topoItens + FYRodape) / 2, true);
    } else {
        desenharMarcaDagua(pt, 300, false);
    }
}

// In landscape this draws a framed cell of the given block height left of X, with the title
// turned, and returns y unchanged. In portrait it writes the title row and moves y down by
// tituloBloco. Callers therefore pass the full height of their block.
double TfrlDANFeRLRetrato::desenharTituloBloco(Pintor &pt, double y, double altura, const QString &titulo)
{
    if (FPaisagem) {
        const QRectF r(X - larguraTituloLateral, y, larguraTituloLateral, altura);
        pt.Moldura(r);
        pt.TextoVertical(r.adjusted(1, 1, -1, -1), titulo, F.bloco);
        return y;
    }
    pt.Texto(QRectF(X, y + 1, Wb, tituloBloco - 1), titulo, F.bloco, esquerda());
    return y + tituloBloco;
}

// fixo is false for continuous forms. Frames, fixed captions, the receipt text and the dashed line
// are then skipped, while the number, series, barcode and summary are still printed. The heights
// match alturaCanhoto. When divisor is false, the cutting line and its gap are left to the caller.
double TfrlDANFeRLRetrato::desenharCanhoto(Pintor &pt, double y, bool divisor)
{
    const ConteudoDANFE &c = FConteudo;
    const bool fixo = !FDono.FormularioContinuo;
    const bool resumo = !c.reciboResumo.isEmpty();
    const double alturaTexto = resumo ? 25 : 15;
    if (FDono.PosCanhotoLayout == prlBarra) {
        // Stub with the key's barcode: texts at the left, barcode and number at the right.
        const double h = resumo ? 85 : 65;
        const double direita = 250;
        const double wl = Wb - direita;
        if (fixo) {
            pt.Moldura(QRectF(X, y, Wb, h));
            pt.Memo(QRectF(X + 3, y + 2, wl - 6, 22), c.reciboTexto, F.titulo);
        }
        if (resumo)
            pt.Texto(QRectF(X + 3, y + 24, wl - 6, 14), c.reciboResumo, F.titulo, esquerda());
        const double yb = y + alturaTexto + 20;
        if (fixo) {
            pt.Campo(QRectF(X, yb, 110, h - (yb - y)), QStringLiteral("DATA DE RECEBIMENTO"), QString(), F.campo);
            pt.Campo(QRectF(X + 110, yb, wl - 110, h - (yb - y)),
                     QStringLiteral("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"), QString(), F.campo);
            pt.Moldura(QRectF(X + wl, y, direita, h));
        }
        pt.CodigoBarras(QRectF(X + wl + 8, y + 5, direita - 16, h - 26), c.chave);
        const double yl = y + h - 18;
        pt.Texto(QRectF(X + wl + 4, yl, 40, 14), QStringLiteral("NF-e"), F.bloco, esquerda());
        pt.Texto(QRectF(X + wl + 44, yl, 120, 14), QStringLiteral("Nº ") + c.numero, Fonte(Familia(), 9, true),
                 esquerda());
        pt.Texto(QRectF(X + wl + 164, yl, direita - 168, 14), QStringLiteral("SÉRIE ") + c.serie, F.campo, esquerda());
        y += h;
    } else {
        const double direita = 110;
        const double wl = Wb - direita;
        // The text row is 15 high, or 25 with a summary, and the signature row adds 30, giving 45
        // or 55.
        const double h = alturaTexto + 30;
        if (fixo) {
            pt.Moldura(QRectF(X, y, wl, alturaTexto));
            pt.Memo(QRectF(X + 3, y + 1, wl - 6, 13), c.reciboTexto, F.titulo);
        }
        if (resumo)
            pt.Texto(QRectF(X + 3, y + 12, wl - 6, 12), c.reciboResumo, F.titulo, esquerda());
        if (fixo) {
            pt.Campo(QRectF(X, y + alturaTexto, 110, 30), QStringLiteral("DATA DE RECEBIMENTO"), QString(), F.campo);
            pt.Campo(QRectF(X + 110, y + alturaTexto, wl - 110, 30),
                     QStringLiteral("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"), QString(), F.campo);
            pt.Moldura(QRectF(X + wl, y, direita, h));
            pt.Texto(QRectF(X + wl, y + 3, direita, 14), QStringLiteral("NF-e"), Fonte(Familia(), 10, true), centro());
        }
        pt.Texto(QRectF(X + wl, y + 18, direita, 14), QStringLiteral("Nº ") + c.numero, Fonte(Familia(), 9, true),
                 centro());
        pt.Texto(QRectF(X + wl, y + 32, direita, 14), QStringLiteral("SÉRIE ") + c.serie, Fonte(Familia(), 9, true),
                 centro());
        y += h;
    }
    // The cutting line.
    if (!divisor)
        return y;
    if (fixo)
        pt.Linha(QPointF(X, y + kDivisor / 2), QPointF(X + Wb, y + kDivisor / 2), 0.6, Qt::DashLine);
    return y + kDivisor;
}

// The strip is 52 wide and H high. Its top 110 hold the number and series, its bottom 110 the
// date, and the middle holds the receipt text. A vertical line splits the lower part into two
// halves. The dashed cutting line is drawn at x 57, in the middle of the gap.
void TfrlDANFeRLRetrato::desenharCanhotoLateral(Pintor &pt)
{
    // Landscape: the stub is a strip along the left edge, its texts turned.
    const ConteudoDANFE &c = FConteudo;
    const bool fixo = !FDono.FormularioContinuo;
    const double w = kLarguraCanhotoLateral;
    const double hNumero = 110;
    const double hData = 110;
    const double hTexto = H - hNumero - hData;
    if (fixo) {
        pt.Moldura(QRectF(0, 0, w, H));
        pt.Linha(QPointF(0, hNumero), QPointF(w, hNumero));
        pt.Linha(QPointF(0, H - hData), QPointF(w, H - hData));
        pt.Linha(QPointF(w / 2, hNumero), QPointF(w / 2, H));
        pt.TextoVertical(QRectF(1, hNumero + 1, w / 2 - 2, hTexto - 2), c.reciboTexto, F.titulo);
        pt.TextoVertical(QRectF(w / 2 + 1, H - hData + 1, 9, hData - 2), QStringLiteral("DATA DE RECEBIMENTO"),
                         F.titulo);
        pt.TextoVertical(QRectF(w / 2 + 1, hNumero + 1, 9, hTexto - 2),
                         QStringLiteral("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"), F.titulo);
        pt.TextoVertical(QRectF(2, 2, 14, hNumero - 4), QStringLiteral("NF-e"), Fonte(Familia(), 10, true));
    }
    if (!c.reciboResumo.isEmpty())
        pt.TextoVertical(QRectF(1, H - hData + 1, w / 2 - 2, hData - 2), c.reciboResumo, Fonte(Familia(), 5));
    pt.TextoVertical(QRectF(17, 2, 16, hNumero - 4), QStringLiteral("Nº ") + c.numero, Fonte(Familia(), 8, true));
    pt.TextoVertical(QRectF(34, 2, 16, hNumero - 4), QStringLiteral("SÉRIE ") + c.serie, Fonte(Familia(), 8, true));
    if (fixo)
        pt.Linha(QPointF(w + kDivisor / 2, 0), QPointF(w + kDivisor / 2, H), 0.6, Qt::DashLine);
}

// In landscape the header also covers the title column, because header boxes have no turned title.
// The emitter box is 37% of the width but at most 272. The DANFE box is 130 wide and the key box
// takes the rest: a width of 755 gives 272, 130 and 353.
double TfrlDANFeRLRetrato::desenharCabecalho(Pintor &pt, double y, int pagina)
{
    const ConteudoDANFE &c = FConteudo;
    const bool fixo = !FDono.FormularioContinuo;
    const double x = FPaisagem ? X - larguraTituloLateral : X;
    const double largura = FPaisagem ? Wb + larguraTituloLateral : Wb;
    const double we = std::min(272.0, largura * 0.37);
    const double wd = 130;
    const double xr = x + we + wd;
    const double wr = largura - we - wd;
    const double h = kAlturaTopoCabecalho;

    // Emitter box.
    if (fixo) {
        pt.Moldura(QRectF(x, y, we, h));
        pt.Texto(QRectF(x + 2, y + 1, we - 4, 10), QStringLiteral("IDENTIFICAÇAO DO EMITENTE"), F.titulo, centro());
        const bool temLogo = !FLogo.isNull();
        // With ExpandeLogoMarca the logo fills the box under its caption. The configured values
        // replace that place only when at least one of them is above 0, and a width or height of 0
        // keeps the default.
        if (FDono.ExpandeLogoMarca) {
            QRectF r(x + 2, y + 14, we - 4, 101);
            const TExpandeLogoMarcaConfig &cfg = FDono.ExpandeLogoMarcaConfig;
            if (cfg.Altura > 0 || cfg.Esquerda > 0 || cfg.Topo > 0 || cfg.Largura > 0)
                r = QRectF(x + cfg.Esquerda, y + cfg.Topo, cfg.Largura > 0 ? cfg.Largura : r.width(),
                           cfg.Altura > 0 ? cfg.Altura : r.height());
            pt.Imagem(r, FLogo, !cfg.Esticar || cfg.Dimensionar);
        } else if (FDono.LogoemCima) {
            // The logo is scaled from a 258-wide design: we = 272 gives k = 1 and a 258 by 42 logo
            // at x + 8. The name and address go below it.
            const double k = (we - 14) / 258.0;
            pt.Imagem(QRectF(x + 8 * k, y + 16, 258 * k, 42), FLogo);
            pt.Memo(QRectF(x + 8, y + 58, we - 16, 22), c.emitenteNome, F.razao, Qt::AlignCenter);
            pt.Memo(QRectF(x + 8, y + 80, we - 16, h - 15 - 80 + 15), c.emitenteEndereco.join(QLatin1Char('\n')),
                    F.endereco, Qt::AlignCenter);
        } else {
            // A side logo takes 82 units and the texts move 90 right. The name is capped at 28
            // high so the address keeps its room.
            const double xt = temLogo ? x + 90 : x + 4;
            const double wt = temLogo ? we - 94 : we - 8;
            if (temLogo)
                pt.Imagem(QRectF(x + 4, y + 14, 82, h - 20), FLogo);
            const double alturaNome = std::min(28.0, pt.AlturaMemo(c.emitenteNome, F.razao, wt) + 1);
            pt.Memo(QRectF(xt, y + 13, wt, alturaNome), c.emitenteNome, F.razao, Qt::AlignCenter);
            const double ya = y + 14 + alturaNome;
            pt.Memo(QRectF(xt, ya, wt, y + h - 4 - ya), c.emitenteEndereco.join(QLatin1Char('\n')), F.endereco,
                    Qt::AlignCenter);
        }
    }

    // DANFE box.
    const double xd = x + we;
    if (fixo) {
        pt.Moldura(QRectF(xd, y, wd, h));
        pt.Texto(QRectF(xd, y + 3, wd, 18), QStringLiteral("DANFE"), Fonte(Familia(), 13, true), centro());
        pt.Texto(QRectF(xd, y + 21, wd, 10), QStringLiteral("DOCUMENTO AUXILIAR DA"), Fonte(Familia(), 6.5), centro());
        pt.Texto(QRectF(xd, y + 30, wd, 10), QStringLiteral("NOTA FISCAL ELETRÔNICA"), Fonte(Familia(), 6.5), centro());
        pt.Texto(QRectF(xd + 12, y + 44, 70, 10), QStringLiteral("0 - ENTRADA"), Fonte(Familia(), 6.5), esquerda());
        pt.Texto(QRectF(xd + 12, y + 54, 70, 10), QStringLiteral("1 - SAÍDA"), Fonte(Familia(), 6.5), esquerda());
        pt.Moldura(QRectF(xd + wd - 36, y + 44, 20, 20));
    }
    // The entry or exit code is printed even on continuous forms, inside the 20 by 20 box.
    pt.Texto(QRectF(xd + wd - 36, y + 44, 20, 20), c.tipoNF, Fonte(Familia(), 12, true), centro());
    const bool courier = Familia() == danfe::FamiliaFonte::CourierNew;
    // Courier New numbers drop from 10 to 7 so they fit the 130-wide box.
    const QFont fonteNumero = Fonte(Familia(), courier ? 7 : 10, true);
    pt.Texto(QRectF(xd + 2, y + 70, wd - 4, 14), QStringLiteral("Nº ") + c.numero, fonteNumero, centro());
    pt.Texto(QRectF(xd + 2, y + 84, wd - 4, 14), QStringLiteral("SÉRIE ") + c.serie, fonteNumero, centro());
    pt.Texto(QRectF(xd + 2, y + 100, wd - 4, 12), QStringLiteral("fl. %1/%2").arg(pagina).arg(FTotalPaginas),
             Fonte(Familia(), 8), centro());

    // Key box: status text behind the barcode, the key, the consultation lines.
    // Quiet zones of 10 modules and more; the symbol is not stretched beyond about 1.2 px per module.
    const double larguraBarras = std::min(wr - 32, 336.0);
    const QRectF areaBarras(xr + (wr - larguraBarras) / 2, y + 4, larguraBarras, 36);
    if (fixo)
        pt.Moldura(QRectF(xr, y, wr, 44));
    // The status is drawn first so the barcode is painted over it.
    if (!c.status.isEmpty())
        pt.Texto(areaBarras, c.status, F.status, centro(), kVermelho);
    pt.CodigoBarras(areaBarras, c.chave);
    if (fixo)
        pt.Campo(QRectF(xr, y + 44, wr, 28), QStringLiteral("CHAVE DE ACESSO"), QString(), F.campo);
    pt.TextoReduzindo(QRectF(xr + 2, y + 53, wr - 4, 18), c.chaveFormatada, Fonte(Familia(), courier ? 8 : 9, true), 10,
                      centro());
    if (fixo)
        pt.Moldura(QRectF(xr, y + 72, wr, h - 72));
    // A contingency key's barcode takes the lower key box. Only without one are the consultation
    // lines printed, 11 apart.
    if (!c.chaveContingencia.isEmpty()) {
        pt.CodigoBarras(QRectF(xr + (wr - larguraBarras) / 2, y + 76, larguraBarras, h - 80), c.chaveContingencia);
    } else if (c.mostraConsulta) {
        const QFont fc = Fonte(Familia(), 7, false);
        double yc = y + 78;
        for (const QString &linha : c.consulta) {
            pt.Texto(QRectF(xr + 2, yc, wr - 4, 11), linha, fc, centro());
            yc += 11;
        }
    }
    y += h;

    // Nature of the operation and protocol; registrations.
    const double a = FDono.AltLinhaComun;
    // The nature of operation spans the emitter and DANFE boxes. The protocol, or an empty frame
    // when it is not shown, fills the key column.
    pt.Campo(QRectF(x, y, we + wd, a), QStringLiteral("NATUREZA DE OPERAÇÃO"), c.naturezaOperacao, F.campo);
    if (c.mostraProtocolo)
        pt.Campo(QRectF(xr, y, wr, a), c.protocoloTitulo, c.protocoloValor, F.campo, Qt::AlignCenter);
    else
        pt.Moldura(QRectF(xr, y, wr, a));
    y += a;
    linhaDeCampos(pt, x, y, largura, a,
                  {{QStringLiteral("INSCRIÇÃO ESTADUAL"), c.emitenteIE, largura / 3},
                   {QStringLiteral("INSCRIÇÃO ESTADUAL DO SUBST. TRIB."), c.emitenteIEST, largura / 3},
                   {QStringLiteral("CNPJ / CPF"), c.emitenteCNPJ, 0}},
                  F.campo);
    return y + a;
}

double TfrlDANFeRLRetrato::desenharDestinatario(Pintor &pt, double y)
{
    const ConteudoDANFE &c = FConteudo;
    // Three rows, which matches the 3 * hc counted in alturaBlocosTitulo.
    y = desenharTituloBloco(pt, y, 3 * hc, QStringLiteral("DESTINATÁRIO / REMETENTE"));
    linhaDeCampos(pt, X, y, Wb, hc,
                  {{QStringLiteral("NOME / RAZÃO SOCIAL"), c.destNome, 0},
                   {QStringLiteral("CNPJ / CPF"), c.destCNPJ, 130, Qt::AlignCenter},
                   {QStringLiteral("DATA DA EMISSÃO"), c.dataEmissao, 90, Qt::AlignCenter}},
                  F.campo);
    y += hc;
    linhaDeCampos(pt, X, y, Wb, hc,
                  {{QStringLiteral("ENDEREÇO"), c.destEndereco, 0},
                   {QStringLiteral("BAIRRO / DISTRITO"), c.destBairro, 150},
                   {QStringLiteral("CEP"), c.destCEP, 75, Qt::AlignCenter},
                   {QStringLiteral("DATA SAÍDA / ENTRADA"), c.dataSaida, 90, Qt::AlignCenter}},
                  F.campo);
    y += hc;
    linhaDeCampos(pt, X, y, Wb, hc,
                  {{QStringLiteral("MUNICÍPIO"), c.destMunicipio, 0},
                   {QStringLiteral("FONE / FAX"), c.destFone, 110, Qt::AlignCenter},
                   {QStringLiteral("UF"), c.destUF, 30, Qt::AlignCenter},
                   {QStringLiteral("INSCRIÇÃO ESTADUAL"), c.destIE, 130, Qt::AlignCenter},
                   {QStringLiteral("HORA DA SAÍDA"), c.horaSaida, 90, Qt::AlignCenter}},
                  F.campo);
    return y + hc;
}

double TfrlDANFeRLRetrato::desenharLocal(Pintor &pt, double y, const danfe::CampoLocal &l, const QString &titulo)
{
    // Two rows, which matches the pickup and delivery heights in alturaBlocosTitulo.
    y = desenharTituloBloco(pt, y, 2 * hc, titulo);
    linhaDeCampos(pt, X, y, Wb, hc,
                  {{QStringLiteral("NOME / RAZÃO SOCIAL"), l.nome, 0},
                   {QStringLiteral("CNPJ / CPF"), l.cnpjcpf, 130, Qt::AlignCenter},
                   {QStringLiteral("INSCRIÇÃO ESTADUAL"), l.ie, 130, Qt::AlignCenter}},
                  F.campo);
    y += hc;
    linhaDeCampos(pt, X, y, Wb, hc,
                  {{QStringLiteral("ENDEREÇO"), l.endereco, 0},
                   {QStringLiteral("BAIRRO / DISTRITO"), l.bairro, 120},
                   {QStringLiteral("CEP"), l.cep, 70, Qt::AlignCenter},
                   {QStringLiteral("MUNICÍPIO"), l.municipio, 120},
                   {QStringLiteral("UF"), l.uf, 30, Qt::AlignCenter},
                   {QStringLiteral("TELEFONE / FAX"), l.fone, 100, Qt::AlignCenter}},
                  F.campo);
    return y + hc;
}

double TfrlDANFeRLRetrato::desenharFatura(Pintor &pt, double y)
{
    const ConteudoDANFE &c = FConteudo;
    y = desenharTituloBloco(pt, y, hc, QStringLiteral("FATURA"));
    // Without an invoice number the four right-hand captions are blank. The left caption and the
    // condition always come from the content.
    linhaDeCampos(pt, X, y, Wb, hc,
                  {{c.faturaTituloEsquerda, c.faturaCondicao, 150},
                   {c.faturaNumero.isEmpty() ? QString() : QStringLiteral("NÚMERO"), c.faturaNumero, 0},
                   {c.faturaNumero.isEmpty() ? QString() : QStringLiteral("VALOR ORIGINAL"), c.faturaValorOriginal, 0,
                    Qt::AlignRight},
                   {c.faturaNumero.isEmpty() ? QString() : QStringLiteral("VALOR DESCONTO"), c.faturaValorDesconto, 0,
                    Qt::AlignRight},
                   {c.faturaNumero.isEmpty() ? QString() : QStringLiteral("VALOR LÍQUIDO"), c.faturaValorLiquido, 0,
                    Qt::AlignRight}},
                  F.campo);
    return y + hc;
}

double TfrlDANFeRLRetrato::desenharDuplicatas(Pintor &pt, double y)
{
    const QList<danfe::Duplicata> &d = FConteudo.duplicatas;
    const int linhas = (d.size() + 3) / 4;
    // Same height as in alturaBlocosTitulo: the header row plus one 13-high row per four entries.
    const double altura = 27 + 13 * (linhas - 1);
    y = desenharTituloBloco(pt, y, altura, QStringLiteral("DUPLICATAS"));
    const double wc = Wb / 4;
    // Values are one point smaller than the field font, but at least 5.
    const QFont fv = Fonte(Familia(), std::max(5.0, F.campo.pointSizeF() - 1), FDono.Fonte.Negrito);
    for (int col = 0; col < 4; ++col) {
        const double x = X + col * wc;
        pt.Moldura(QRectF(x, y, wc, altura));
        pt.Texto(QRectF(x + 2, y + 1, wc * 0.38, 10), QStringLiteral("Nº DUPLICATA"), F.titulo, esquerda());
        pt.Texto(QRectF(x + wc * 0.40, y + 1, wc * 0.28, 10), QStringLiteral("VENC."), F.titulo, centro());
        pt.Texto(QRectF(x + wc * 0.68, y + 1, wc * 0.30, 10), QStringLiteral("VALOR"), F.titulo, direita());
    }
    for (int i = 0; i < d.size(); ++i) {
        // Entry i goes to column i % 4 and row i / 4: entry 5 is drawn in column 1, at y + 12 + 13
        // = y + 25.
        const double x = X + (i % 4) * wc;
        const double yl = y + 12 + 13 * (i / 4);
        pt.Texto(QRectF(x + 2, yl, wc * 0.38, 13), d.at(i).numero, fv, esquerda());
        pt.Texto(QRectF(x + wc * 0.40, yl, wc * 0.28, 13), d.at(i).vencimento, fv, centro());
        pt.Texto(QRectF(x + wc * 0.68, yl, wc * 0.30, 13), d.at(i).valor, fv, direita());
    }
    return y + altura;
}

double TfrlDANFeRLRetrato::desenharPagamentos(Pintor &pt, double y)
{
    const QList<danfe::Pagamento> &d = FConteudo.pagamentosQuadro;
    const int linhas = (d.size() + 3) / 4;
    // Same sizing as the duplicates: four entries per row, 27 plus 13 for each extra row.
    const double altura = 27 + 13 * (linhas - 1);
    y = desenharTituloBloco(pt, y, altura, QStringLiteral("PAGAMENTO"));
    const double wc = Wb / 4;
    for (int col = 0; col < 4; ++col) {
        const double x = X + col * wc;
        pt.Moldura(QRectF(x, y, wc, altura));
        pt.Texto(QRectF(x + 2, y + 1, wc * 0.6, 10), QStringLiteral("DESCRIÇÃO"), F.titulo, esquerda());
        pt.Texto(QRectF(x + wc * 0.6, y + 1, wc * 0.38, 10), QStringLiteral("VALOR"), F.titulo, direita());
    }
    for (int i = 0; i < d.size(); ++i) {
        const double x = X + (i % 4) * wc;
        const double yl = y + 12 + 13 * (i / 4);
        pt.Texto(QRectF(x + 2, yl, wc * 0.6, 13), d.at(i).descricao, F.campo, esquerda());
        pt.Texto(QRectF(x + wc * 0.6, yl, wc * 0.38, 13), d.at(i).valor, F.campo, direita());
    }
    return y + altura;
}

double TfrlDANFeRLRetrato::desenharImpostos(Pintor &pt, double y)
{
    const ConteudoDANFE &c = FConteudo;
    y = desenharTituloBloco(pt, y, 2 * hc, QStringLiteral("CÁLCULO DO IMPOSTO"));
    // The approximate-taxes box takes room from the others: the step boxes shrink from 144 to 116
    // when it is shown.
    const double passo = c.mostraTotTrib ? 116 : 144;
    QList<Caixa> linha1 = {{QStringLiteral("BASE DE CÁLCULO DO ICMS"), c.vBC, 0, Qt::AlignRight},
                           {QStringLiteral("VALOR DO ICMS"), c.vICMS, passo, Qt::AlignRight},
                           {QStringLiteral("BASE CÁLC. ICMS SUBST."), c.vBCST, passo, Qt::AlignRight},
                           {QStringLiteral("VALOR DO ICMS SUBST."), c.vST, passo, Qt::AlignRight}};
    if (c.mostraTotTrib)
        linha1 << Caixa{QStringLiteral("VALOR APROX. DOS TRIBUTOS"), c.vTotTrib, 116, Qt::AlignRight};
    linha1 << Caixa{QStringLiteral("VALOR TOTAL DOS PRODUTOS"), c.vProd, 144, Qt::AlignRight};
    linhaDeCampos(pt, X, y, Wb, hc, linha1, F.campo);
    y += hc;
    linhaDeCampos(pt, X, y, Wb, hc,
                  {{QStringLiteral("VALOR DO FRETE"), c.vFrete, 0, Qt::AlignRight},
                   {QStringLiteral("VALOR DO SEGURO"), c.vSeg, 0, Qt::AlignRight},
                   {QStringLiteral("DESCONTO"), c.vDesc, 0, Qt::AlignRight},
                   {QStringLiteral("OUTRAS DESP. ACESS."), c.vOutro, 0, Qt::AlignRight},
                   {QStringLiteral("VALOR DO IPI"), c.vIPI, 0, Qt::AlignRight},
                   {QStringLiteral("VALOR TOTAL DA NOTA"), c.vNF, 0, Qt::AlignRight}},
                  F.campo);
    return y + hc;
}

double TfrlDANFeRLRetrato::desenharTransporte(Pintor &pt, double y)
{
    const ConteudoDANFE &c = FConteudo;
    // Two fixed rows plus one per volume, as counted in alturaBlocosTitulo.
    y = desenharTituloBloco(pt, y, (2 + c.volumes.size()) * hc,
                            QStringLiteral("TRANSPORTADOR / VOLUMES TRANSPORTADOS"));
    linhaDeCampos(pt, X, y, Wb, hc,
                  {{QStringLiteral("RAZÃO SOCIAL"), c.transpNome, 0},
                   {QStringLiteral("FRETE POR CONTA"), c.transpModFrete, 115},
                   {QStringLiteral("CÓDIGO ANTT"), c.transpANTT, 70, Qt::AlignCenter},
                   {QStringLiteral("PLACA DO VEÍCULO"), c.transpPlaca, 70, Qt::AlignCenter},
                   {QStringLiteral("UF"), c.transpPlacaUF, 28, Qt::AlignCenter},
                   {QStringLiteral("CNPJ / CPF"), c.transpCNPJ, 115, Qt::AlignCenter}},
                  F.campo);
    y += hc;
    linhaDeCampos(pt, X, y, Wb, hc,
                  {{QStringLiteral("ENDEREÇO"), c.transpEndereco, 0},
                   {QStringLiteral("MUNICÍPIO"), c.transpMunicipio, 200},
                   {QStringLiteral("UF"), c.transpUF, 28, Qt::AlignCenter},
                   {QStringLiteral("INSCRIÇÃO ESTADUAL"), c.transpIE, 115, Qt::AlignCenter}},
                  F.campo);
    y += hc;
    for (const danfe::Volume &v : c.volumes) {
        linhaDeCampos(pt, X, y, Wb, hc,
                      {{QStringLiteral("QUANTIDADE"), v.quantidade, 0, Qt::AlignRight},
                       {QStringLiteral("ESPÉCIE"), v.especie, 0},
                       {QStringLiteral("MARCA"), v.marca, 0},
                       {QStringLiteral("NUMERAÇÃO"), v.numeracao, 0},
                       {QStringLiteral("PESO BRUTO"), v.pesoBruto, 0, Qt::AlignRight},
                       {QStringLiteral("PESO LÍQUIDO"), v.pesoLiquido, 0, Qt::AlignRight}},
                      F.campo);
        y += hc;
    }
    return y;
}

// The bands are drawn with the same advances that alturaCabecalhoColunas counts. The block title
// is given the caption row plus this page's item height, so the turned landscape title spans the
// items too. The column order must match the widths and values used in desenharItens.
double TfrlDANFeRLRetrato::desenharCabecalhoColunas(Pintor &pt, double y, int pagina, double alturaItens)
{
    const ConteudoDANFE &c = FConteudo;
    if (!c.carimbo.isEmpty()) {
        pt.Preencher(QRectF(X, y + 1, Wb, 20), kCinzaCarimbo);
        pt.Texto(QRectF(X, y + 1, Wb, 20), c.carimbo, F.carimbo, centro(), Qt::white);
        y += 22;
    }
    if (!c.avisoContingencia.isEmpty()) {
        pt.Preencher(QRectF(X, y + 1, Wb, 12), kCinzaAviso);
        pt.Texto(QRectF(X, y + 1, Wb, 12), c.avisoContingencia, Fonte(Familia(), 8, true), centro(), Qt::white);
        y += 14;
    }
    if (!c.entradaContingencia.isEmpty()) {
        pt.Texto(QRectF(X, y, Wb, kAlturaLinhaRodape), c.entradaContingencia, Fonte(Familia(), 7), centro());
        y += kAlturaLinhaRodape;
    }
    // Only page 1 carries the plain title; later pages say the item data continues.
    const QString titulo = pagina == 1 ? QStringLiteral("DADOS DO PRODUTO / SERVIÇOS")
                                       : QStringLiteral("CONTINUAÇÃO DOS DADOS DO PRODUTO / SERVIÇOS");
    y = desenharTituloBloco(pt, y, kAlturaTituloColunas + alturaItens, titulo);

    const danfe::LargurasColunas &l = FLarguras;
    struct Coluna {
        double largura;
        danfe::Titulo titulo;
    };
    QList<Coluna> colunas = {{l.codigo, c.tituloCodigo},
                             {l.descricao, c.tituloDescricao},
                             {l.ncm, {QStringLiteral("NCM / SH"), QString()}},
                             {l.cst, c.tituloCST},
                             {l.cfop, {QStringLiteral("CFOP"), QString()}},
                             {l.unidade, {QStringLiteral("UNID."), QString()}},
                             {l.quantidade, c.tituloQuantidade},
                             {l.valorUnitario, c.tituloValorUnitario},
                             {l.total, c.tituloTotal}};
    if (c.mostraDesconto)
        colunas << Coluna{l.desconto, c.tituloDesconto};
    colunas << Coluna{l.baseIcms, {QStringLiteral("BASE"), QStringLiteral("CÁLC. ICMS")}}
            << Coluna{l.valorIcms, {QStringLiteral("VALOR"), QStringLiteral("I.C.M.S.")}}
            << Coluna{l.valorIpi, {QStringLiteral("VALOR"), QStringLiteral("I.P.I.")}};
    double x = X;
    const double h = kAlturaTituloColunas;
    for (const Coluna &col : colunas) {
        pt.Moldura(QRectF(x, y, col.largura, h));
        if (col.titulo.linha2.isEmpty()) {
            pt.Texto(QRectF(x + 1, y, col.largura - 2, h), col.titulo.linha1, F.titulo, centro());
        } else {
            pt.Texto(QRectF(x + 1, y + 2, col.largura - 2, 8), col.titulo.linha1, F.titulo, centro());
            pt.Texto(QRectF(x + 1, y + 10, col.largura - 2, 8), col.titulo.linha2, F.titulo, centro());
        }
        x += col.largura;
    }
    // Both tax-rate columns share one box, with "ALÍQUOTAS" over a split caption.
    const double wa = l.aliquotaIcms + l.aliquotaIpi;
    pt.Moldura(QRectF(x, y, wa, h));
    pt.Texto(QRectF(x, y + 1, wa, 9), QStringLiteral("ALÍQUOTAS"), F.titulo, centro());
    pt.Linha(QPointF(x, y + 10), QPointF(x + wa, y + 10));
    pt.Texto(QRectF(x, y + 10, l.aliquotaIcms, 10), QStringLiteral("ICMS"), F.titulo, centro());
    pt.Texto(QRectF(x + l.aliquotaIcms, y + 10, l.aliquotaIpi, 10), QStringLiteral("IPI"), F.titulo, centro());
    pt.Linha(QPointF(x + l.aliquotaIcms, y + 10), QPointF(x + l.aliquotaIcms, y + h));
    return y + h;
}

double TfrlDANFeRLRetrato::desenharItens(Pintor &pt, double y, const Pagina &p)
{
    const danfe::LargurasColunas &l = FLarguras;
    const ConteudoDANFE &c = FConteudo;
    const double topo = y;
    // The optional discount column makes 14 widths instead of 13. This list must stay in step with
    // the values list built for each item below.
    QList<double> largurasColunas = {l.codigo,  l.descricao,  l.ncm,           l.cst,  l.cfop,
                                     l.unidade, l.quantidade, l.valorUnitario, l.total};
    if (c.mostraDesconto)
        largurasColunas << l.desconto;
    largurasColunas << l.baseIcms << l.valorIcms << l.valorIpi << l.aliquotaIcms << l.aliquotaIpi;

    for (int i = p.primeiroItem; i < p.fimItens; ++i) {
        const danfe::ItemDANFE &it = c.itens.at(i);
        const double h = FAlturaItem.at(i);
        // Shading uses the item's overall index, so the alternation carries on across pages.
        if (FDono.AlternaCoresProdutos && (i % 2) == 1)
            pt.Preencher(QRectF(X, y, Wb, h), CorDestaque);
        const QStringList valores = [&] {
            QStringList v = {it.codigo,  it.descricao,  it.ncm,           it.cst,       it.cfop,
                             it.unidade, it.quantidade, it.valorUnitario, it.valorTotal};
            if (c.mostraDesconto)
                v << it.valorDesconto;
            v << it.baseIcms << it.valorIcms << it.valorIpi << it.aliquotaIcms << it.aliquotaIpi;
            return v;
        }();
        double x = X;
        // Space for the column values: the row height minus the separated extra information, which
        // is measured with the same formula alturaItem used.
        const double alturaLinhas = it.infAdicionalSeparada.isEmpty()
                                        ? h
                                        : h - pt.AlturaMemo(it.infAdicionalSeparada, F.itens, Wb - l.codigo - 6) - 1;
        for (int col = 0; col < valores.size(); ++col) {
            const double w = largurasColunas.at(col);
            // Code and description are left aligned, the four columns after them are centred, and
            // every value column is right aligned.
            Qt::Alignment a = Qt::AlignRight;
            if (col <= 1)
                a = Qt::AlignLeft;
            else if (col <= 5)
                a = Qt::AlignHCenter;
            const double recuo = col == 1 ? 2 : 1.5;
            if (col <= 1) {
                pt.Memo(QRectF(x + recuo, y + 0.5, w - recuo - 1.5, alturaLinhas), valores.at(col), F.itens, a);
            } else {
                // Short values: one line each (two for both units), reduced to fit the column.
                const QStringList partes = valores.at(col).split(QLatin1Char('\n'));
                const double hl = pt.AlturaLinha(F.itens);
                for (int k = 0; k < partes.size(); ++k)
                    pt.Texto(QRectF(x + recuo, y + 0.5 + k * hl, w - recuo - 1.5, hl), partes.at(k), F.itens,
                             a | Qt::AlignVCenter);
            }
            x += w;
        }
        // The extra information starts just right of the code column and runs across the rest of
        // the row.
        if (!it.infAdicionalSeparada.isEmpty())
            pt.Memo(QRectF(X + l.codigo + 2, y + alturaLinhas, Wb - l.codigo - 6, h - alturaLinhas),
                    it.infAdicionalSeparada, F.itens);
        y += h;
    }
    // Frame and column lines of the rows on this page.
    if (y > topo) {
        pt.Moldura(QRectF(X, topo, Wb, y - topo));
        double x = X;
        for (int col = 0; col + 1 < largurasColunas.size(); ++col) {
            x += largurasColunas.at(col);
            pt.Linha(QPointF(x, topo), QPointF(x, y));
        }
    }
    return y;
}

double TfrlDANFeRLRetrato::desenharContinuacao(Pintor &pt, double y, const QString &texto)
{
    // The title is at least 11 high even in landscape, where tituloBloco is 0. That is the same
    // amount, and the same +4 box padding, that planejar reserved.
    const double titulo = std::max(tituloBloco, 11.0);
    const double altura = pt.AlturaMemo(texto, F.infCpl, Wb - 4) + 4;
    pt.Texto(QRectF(X, y + 2, Wb, titulo - 1), QStringLiteral("CONTINUAÇÃO DAS INFORMAÇÕES COMPLEMENTARES"), F.bloco,
             esquerda());
    y += titulo;
    pt.Moldura(QRectF(X, y, Wb, altura));
    pt.Memo(QRectF(X + 2, y + 2, Wb - 4, altura - 2), texto, F.infCpl);
    return y + altura;
}

// Drawn at FYRodape on page 1. The box height, the cut text FInfCplCabe and the homologation room
// all come from planejar.
void TfrlDANFeRLRetrato::desenharRodape(Pintor &pt, double y)
{
    const ConteudoDANFE &c = FConteudo;
    if (c.mostraISSQN) {
        y = desenharTituloBloco(pt, y, hc, QStringLiteral("CÁLCULO DO ISSQN"));
        linhaDeCampos(pt, X, y, Wb, hc,
                      {{QStringLiteral("INSCRIÇÃO MUNICIPAL"), c.issqnIM, 0},
                       {QStringLiteral("VALOR TOTAL DOS SERVIÇOS"), c.issqnVServ, 0, Qt::AlignRight},
                       {QStringLiteral("BASE DE CÁLCULO DO ISSQN"), c.issqnVBC, 0, Qt::AlignRight},
                       {QStringLiteral("VALOR DO ISSQN"), c.issqnVISS, 0, Qt::AlignRight}},
                      F.campo);
        y += hc;
    }
    const double h = FAlturaCaixaAdicionais;
    y = desenharTituloBloco(pt, y, h, QStringLiteral("DADOS ADICIONAIS"));
    const double wi = Wb * 0.66;
    pt.Moldura(QRectF(X, y, wi, h));
    pt.Moldura(QRectF(X + wi, y, Wb - wi, h));
    const double legenda = pt.AlturaLinha(F.titulo);
    pt.Texto(QRectF(X + 2, y + 0.5, wi - 4, legenda), QStringLiteral("INFORMAÇÕES COMPLEMENTARES"), F.titulo,
             esquerda());
    pt.Texto(QRectF(X + wi + 2, y + 0.5, Wb - wi - 4, legenda), QStringLiteral("RESERVADO AO FISCO"), F.titulo,
             esquerda());
    // The complementary text stops above the FAlturaRotulo kept for the homologation notice.
    pt.Memo(QRectF(X + 2, y + legenda + 1, wi - 4, h - legenda - FAlturaRotulo - 1), FInfCplCabe, F.infCpl);
    pt.Memo(QRectF(X + wi + 2, y + legenda + 1, Wb - wi - 4, h - legenda - 2), c.reservadoFisco, F.infCpl);
    if (c.homologacao)
        pt.Texto(QRectF(X + 2, y + h - FAlturaRotulo, wi - 4, FAlturaRotulo - 1),
                 QStringLiteral("AMBIENTE DE HOMOLOGAÇÃO - NF-E SEM VALOR FISCAL"), Fonte(Familia(), 8, true),
                 centro());
    y += h;
    const QFont fr = Fonte(Familia(), 6);
    pt.Texto(QRectF(X, y, Wb / 2, kAlturaLinhaRodape), c.rodapeUsuario, fr, esquerda());
    pt.Texto(QRectF(X + Wb / 2, y, Wb / 2, kAlturaLinhaRodape), c.rodapeSistema, fr, direita());
    y += kAlturaLinhaRodape;
    // The stub at the bottom gets the divider drawn here, so desenharCanhoto is told not to draw
    // its own. In landscape the side strip is used instead.
    if (FDono.PosCanhoto == prRodape && !FPaisagem) {
        // Divider first, then the stub.
        if (!FDono.FormularioContinuo)
            pt.Linha(QPointF(X, y + kDivisor / 2), QPointF(X + Wb, y + kDivisor / 2), 0.6, Qt::DashLine);
        desenharCanhoto(pt, y + kDivisor, false);
    }
}

void TfrlDANFeRLRetrato::desenharMarcaDagua(Pintor &pt, double centroY, bool centrado)
{
    if (FMarca.isNull())
        return;
    // The image size is converted to 96-per-inch units from its logical DPI, with a floor of 1 so
    // a zero DPI is never divided by.
    QSizeF s(FMarca.width() * 96.0 / std::max(1, FMarca.logicalDpiX()),
             FMarca.height() * 96.0 / std::max(1, FMarca.logicalDpiY()));
    // The watermark only shrinks, keeping its aspect ratio, to fit 80% of Wb and 50% of H. For
    // example, 1200 by 600 with Wb 755 fits 604 by 550, which gives 604 by 302.
    s = s.scaled(QSizeF(std::min(s.width(), Wb * 0.8), std::min(s.height(), H * 0.5)), Qt::KeepAspectRatio);
    const double topo = centrado ? centroY - s.height() / 2 : centroY;
    // The opacity is set between save and restore so the drawing after the watermark is not faded.
    pt.painter().save();
    pt.painter().setOpacity(0.35);
    pt.Imagem(QRectF(X + (Wb - s.width()) / 2, topo, s.width(), s.height()), FMarca);
    pt.painter().restore();
}
