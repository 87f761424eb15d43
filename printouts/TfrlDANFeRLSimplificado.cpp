/*
 * Builds the simplified DANFE as a single column of stacked pieces, then cuts that column into
 * pages. Each piece is an Elemento that holds a fixed height and a closure that draws it at a
 * given top. montar must run first. It clears FElementos and refills it through texto, linha and
 * pares, measuring text with the painter so that every height is known before anything is drawn.
 * Renderizar then walks the list from top to bottom and opens a new device page whenever a piece
 * would cross the usable height. The content comes from FConteudo, plus a few values read straight
 * from the NF-e.
 */
#include "printouts/TfrlDANFeRLSimplificado.h"

#include "engine/model/TNFe.h"
#include "printouts/FormatosDANFE.h"
#include "printouts/TMotorNFeDANFeRL.h"

#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

using danfe::FamiliaFonte;
using danfe::Fonte;
using danfe::Pintor;

namespace
{
// Page size in millimetres. The owner's margins are subtracted from it in Renderizar rather than
// in the page layout.
constexpr double kLarguraMm = 90;
constexpr double kAlturaMm = 280;
const QColor kVermelho(0xD0, 0x00, 0x00);
} // namespace

// The layout keeps zero margins; Renderizar shifts the painter origin by the owner's margins
// instead.
QPageLayout TfrlDANFeRLSimplificado::LayoutPagina() const
{
    return QPageLayout(
        QPageSize(QSizeF(kLarguraMm, kAlturaMm), QPageSize::Millimeter, QStringLiteral("DANFe - Simplificado")),
        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

// Measures the wrapped height of t at the given width and queues a memo of exactly that height.
// Text that measures zero adds no piece, so empty fields leave no gap. The closure captures its
// values by copy because it runs after montar has returned.
void TfrlDANFeRLSimplificado::texto(Pintor &pt, double largura, const QString &t, const QFont &f, Qt::Alignment a)
{
    const double h = pt.AlturaMemo(t, f, largura);
    if (h <= 0)
        return;
    FElementos.push_back(
        {h, [t, f, a, largura, h](Pintor &p, double y) { p.Memo(QRectF(0, y, largura, h), t, f, a); }});
}

void TfrlDANFeRLSimplificado::linha(double largura)
{
    // A dashed separator 5 px tall, drawn through its vertical middle at y + 2.5.
    FElementos.push_back({5, [largura](Pintor &p, double y) {
                              p.Linha(QPointF(0, y + 2.5), QPointF(largura, y + 2.5), 0.6, Qt::DashLine);
                          }});
}

// One line-height row with the label in the left 62 % and the value right-aligned in the remaining
// 38 %. For example, at largura 300 the label gets 186 px and the value starts at x = 186 with 114
// px.
void TfrlDANFeRLSimplificado::pares(Pintor &pt, double largura, const QString &rotulo, const QString &valor)
{
    const QFont f = Fonte(FamiliaFonte::CourierNew, 7);
    const double h = pt.AlturaLinha(f);
    FElementos.push_back({h, [rotulo, valor, f, largura, h](Pintor &p, double y) {
                              p.Texto(QRectF(0, y, largura * 0.62, h), rotulo, f, Qt::AlignLeft | Qt::AlignVCenter);
                              p.Texto(QRectF(largura * 0.62, y, largura * 0.38, h), valor, f,
                                      Qt::AlignRight | Qt::AlignVCenter);
                          }});
}

void TfrlDANFeRLSimplificado::montar(Pintor &pt, double largura)
{
    const danfe::ConteudoDANFE &c = FConteudo;
    const TNFe &n = FNFe;
    const QFont normal = Fonte(FamiliaFonte::CourierNew, 7);
    const QFont negrito = Fonte(FamiliaFonte::CourierNew, 7, true);
    const QFont titulo = Fonte(FamiliaFonte::CourierNew, 9, true);
    // Cleared so that rendering again rebuilds the list instead of appending to it.
    FElementos.clear();

    // Key.
    texto(pt, largura, QStringLiteral("DANFE Simplificado da NF-e"), titulo, Qt::AlignHCenter);
    // The status line is a fixed 14 px piece in red bold 9 pt, added only when the status is
    // non-empty.
    if (!c.status.isEmpty()) {
        const QString status = c.status;
        FElementos.push_back({14, [status, largura](Pintor &p, double y) {
                                  p.Texto(QRectF(0, y, largura, 14), status, Fonte(FamiliaFonte::CourierNew, 9, true),
                                          Qt::AlignCenter, kVermelho);
                              }});
    }
    texto(pt, largura, QStringLiteral("CHAVE DE ACESSO"), negrito, Qt::AlignHCenter);
    const QString chave = c.chave;
    // A 40 px piece: the barcode is 36 px tall, starts 2 px down and is inset 12 px on each side.
    FElementos.push_back(
        {40, [chave, largura](Pintor &p, double y) { p.CodigoBarras(QRectF(12, y + 2, largura - 24, 36), chave); }});
    const QString chaveFormatada = c.chaveFormatada;
    FElementos.push_back({12, [chaveFormatada, largura, negrito](Pintor &p, double y) {
                              p.TextoReduzindo(QRectF(0, y, largura, 12), chaveFormatada, negrito, 2);
                          }});
    if (c.mostraProtocolo)
        texto(pt, largura, QStringLiteral("Protocolo de Autorização:\n") + c.protocoloValor, normal, Qt::AlignHCenter);
    linha(largura);

    // Emitter.
    texto(pt, largura, c.emitenteNome, negrito, Qt::AlignHCenter);
    texto(pt, largura, QStringLiteral("CNPJ: ") + c.emitenteCNPJ + QStringLiteral("  IE: ") + c.emitenteIE, normal,
          Qt::AlignHCenter);
    texto(pt, largura, c.emitenteEndereco.join(QLatin1Char('\n')), normal, Qt::AlignHCenter);
    linha(largura);

    // General data.
    const QString emissao = n.Ide.tpEmis == teNormal ? QStringLiteral("EMISSÃO NORMAL") : c.avisoContingencia;
    texto(pt, largura, emissao, negrito, Qt::AlignHCenter);
    texto(pt, largura, QStringLiteral("0 - ENTRADA / 1 - SAÍDA  ") + c.tipoNF, normal);
    texto(pt, largura,
          QStringLiteral("Nº ") + c.numero + QStringLiteral("  SÉRIE ") + c.serie + QStringLiteral("  EMISSÃO: ") +
              danfe::FormatarDataHora(n.Ide.dEmi),
          normal);
    texto(pt, largura, QStringLiteral("FRETE: ") + c.transpModFrete, normal);
    linha(largura);

    // Recipient.
    texto(pt, largura, QStringLiteral("DESTINATÁRIO"), negrito, Qt::AlignHCenter);
    if (c.homologacao)
        texto(pt, largura, QStringLiteral("HOMOLOGACAO - SEM VALOR FISCAL"), negrito, Qt::AlignHCenter);
    texto(pt, largura, c.destNome, normal);
    texto(pt, largura, QStringLiteral("CNPJ/CPF: ") + c.destCNPJ + QStringLiteral("  IE: ") + c.destIE, normal);
    texto(pt, largura,
          c.destEndereco + QStringLiteral(" - ") + c.destBairro + QStringLiteral(" - ") + c.destMunicipio +
              QStringLiteral(" - ") + c.destUF + QStringLiteral(" - CEP: ") + c.destCEP,
          normal);
    linha(largura);

    // Items.
    const QFont fi = Fonte(FamiliaFonte::CourierNew, 6.5);
    const QFont fib = Fonte(FamiliaFonte::CourierNew, 6.5, true);
    // One line of the item font, used for both header rows and every row of values.
    const double hl = pt.AlturaLinha(fi);
    // The fractions add up to 1.00, so the seven columns span the whole width, with the first at
    // 16 % to match the number cell above it.
    const QList<double> cols = {0.16, 0.14, 0.12, 0.08, 0.12, 0.18, 0.20}; // Codigo Cfop Cst Und Qtd V.Unit V.Item
    // Lays the values out from the left, each cell being its fraction of the width less 1 px of
    // gap. Columns from index 4 on (quantity and the two values) are right-aligned. v may hold at
    // most seven entries, since each index is looked up in cols.
    auto colunas = [largura, cols](Pintor &p, double y, double h, const QStringList &v, const QFont &f) {
        double x = 0;
        for (int i = 0; i < v.size(); ++i) {
            const double w = cols.at(i) * largura;
            p.Texto(QRectF(x, y, w - 1, h), v.at(i), f, (i >= 4 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            x += w;
        }
    };
    const QStringList cab1 = {QStringLiteral("Item"), QStringLiteral("Descrição do Produto")};
    FElementos.push_back({hl, [cab1, largura, fib, hl](Pintor &p, double y) {
                              p.Texto(QRectF(0, y, largura * 0.16, hl), cab1.at(0), fib);
                              p.Texto(QRectF(largura * 0.16, y, largura * 0.84, hl), cab1.at(1), fib);
                          }});
    const QStringList cab2 = {QStringLiteral("Codigo"),     QStringLiteral("Cfop"), QStringLiteral("Cst"),
                              QStringLiteral("Und"),        QStringLiteral("Qtd"),  QStringLiteral("V.Unit. (R$)"),
                              QStringLiteral("V.Item (R$)")};
    FElementos.push_back({hl, [colunas, cab2, fib, hl](Pintor &p, double y) { colunas(p, y, hl, cab2, fib); }});
    linha(largura);
    for (int i = 0; i < c.itens.size(); ++i) {
        const danfe::ItemDANFE &it = c.itens.at(i);
        // Uses nItem when it is positive, otherwise the 1-based position, padded to three digits
        // (nItem 7 gives "007"). n.Det is indexed by the position in c.itens, so the two lists
        // must line up index by index.
        const QString numero =
            QString::number(n.Det[i].Prod.nItem > 0 ? n.Det[i].Prod.nItem : i + 1).rightJustified(3, QLatin1Char('0'));
        const QString desc = it.descricao;
        // The piece is as tall as the description wrapped in the 84 % column; the number sits in a
        // single-line cell at its top.
        const double hd = pt.AlturaMemo(desc, fi, largura * 0.84);
        FElementos.push_back({hd, [numero, desc, fi, largura, hd](Pintor &p, double y) {
                                  p.Texto(QRectF(0, y, largura * 0.16, p.AlturaLinha(fi)), numero, fi);
                                  p.Memo(QRectF(largura * 0.16, y, largura * 0.84, hd), desc, fi);
                              }});
        // Only the text before the first line break of unit, quantity and unit value is kept (for
        // example, "UN\nCX" gives "UN"). The item value is formatted from vProd directly.
        const QStringList valores = {it.codigo,
                                     it.cfop,
                                     it.cst,
                                     it.unidade.section(QLatin1Char('\n'), 0, 0),
                                     it.quantidade.section(QLatin1Char('\n'), 0, 0),
                                     it.valorUnitario.section(QLatin1Char('\n'), 0, 0),
                                     danfe::FormatarValor(n.Det[i].Prod.vProd)};
        FElementos.push_back({hl, [colunas, valores, fi, hl](Pintor &p, double y) { colunas(p, y, hl, valores, fi); }});
    }
    linha(largura);

    // Totals and taxes.
    pares(pt, largura, QStringLiteral("QTD. TOTAL DE ITENS"), QString::number(c.itens.size()));
    pares(pt, largura, QStringLiteral("VALOR TOTAL DOS PRODUTOS"), c.vProd);
    pares(pt, largura, QStringLiteral("DESCONTO"), c.vDesc);
    pares(pt, largura, QStringLiteral("FRETE"), c.vFrete);
    pares(pt, largura, QStringLiteral("SEGURO"), c.vSeg);
    pares(pt, largura, QStringLiteral("OUTRAS DESPESAS"), c.vOutro);
    pares(pt, largura, QStringLiteral("VALOR TOTAL DA NF-E"), c.vNF);
    linha(largura);
    pares(pt, largura, QStringLiteral("BASE DE CÁLCULO DO ICMS"), c.vBC);
    pares(pt, largura, QStringLiteral("VALOR DO ICMS"), c.vICMS);
    pares(pt, largura, QStringLiteral("BASE CÁLC. ICMS SUBST."), c.vBCST);
    pares(pt, largura, QStringLiteral("VALOR DO ICMS SUBST."), c.vST);
    pares(pt, largura, QStringLiteral("VALOR DO IPI"), c.vIPI);
    if (c.mostraTotTrib)
        pares(pt, largura, QStringLiteral("VALOR APROX. DOS TRIBUTOS"), c.vTotTrib);

    // Invoice and duplicates.
    if (c.mostraFatura || !c.duplicatas.isEmpty()) {
        linha(largura);
        texto(pt, largura, QStringLiteral("FATURA / DUPLICATAS"), negrito, Qt::AlignHCenter);
        if (!c.faturaNumero.isEmpty())
            texto(pt, largura,
                  QStringLiteral("Nº ") + c.faturaNumero + QStringLiteral("  VALOR ORIGINAL: ") +
                      c.faturaValorOriginal + QStringLiteral("  LÍQUIDO: ") + c.faturaValorLiquido,
                  normal);
        for (const danfe::Duplicata &d : c.duplicatas)
            pares(pt, largura, d.numero + QStringLiteral("  ") + d.vencimento, d.valor);
    }
    if (!c.dadosAdicionais.isEmpty()) {
        linha(largura);
        texto(pt, largura, QStringLiteral("INFORMAÇÕES COMPLEMENTARES"), negrito, Qt::AlignHCenter);
        texto(pt, largura, c.dadosAdicionais, normal);
    }
    if (!c.rodapeUsuario.isEmpty())
        texto(pt, largura, c.rodapeUsuario, Fonte(FamiliaFonte::CourierNew, 6));
    if (!c.rodapeSistema.isEmpty())
        texto(pt, largura, c.rodapeSistema, Fonte(FamiliaFonte::CourierNew, 6), Qt::AlignHCenter);
}

int TfrlDANFeRLSimplificado::Renderizar(QPainter &painter, QPagedPaintDevice &dispositivo)
{
    // Margins are converted from millimetres to report pixels; the usable width and height are the
    // page size less both margins on each axis.
    const double ml = danfe::Escala96::mmParaPx(FDono.MargemEsquerda);
    const double mr = danfe::Escala96::mmParaPx(FDono.MargemDireita);
    const double mt = danfe::Escala96::mmParaPx(FDono.MargemSuperior);
    const double mb = danfe::Escala96::mmParaPx(FDono.MargemInferior);
    const double largura = danfe::Escala96::mmParaPx(kLarguraMm) - ml - mr;
    const double altura = danfe::Escala96::mmParaPx(kAlturaMm) - mt - mb;
    // The painter origin is moved to the top-left margin, so every piece draws from x = 0 with its
    // own top y.
    Pintor pt(painter, DpiEfetivo(dispositivo), QPointF(ml, mt));
    montar(pt, largura);

    int paginas = 1;
    double y = 0;
    for (const Elemento &e : FElementos) {
        // A piece that would pass the usable height starts a new page, unless it is the first
        // piece on the page (y > 0). A piece taller than a page is therefore drawn and overflows
        // once, rather than opening empty pages. For example, with altura 1000, y = 980 and a 30
        // px piece, the piece moves to a new page at y = 0.
        if (y + e.altura > altura && y > 0) {
            dispositivo.newPage();
            ++paginas;
            y = 0;
        }
        e.desenhar(pt, y);
        y += e.altura;
    }
    // The number of device pages used, counting the first.
    return paginas;
}
