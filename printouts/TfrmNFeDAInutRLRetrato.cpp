/*
 * Draws the one-page report for a voided range of NF-e numbers: a framed title block, the voiding
 * fields in three boxed rows with a justification box below them, and a two-part foot pinned to
 * the bottom of the useful area. The content is built once in the constructor from the voiding
 * event. Renderizar clears FBlocos, registers each drawn block's rectangle on page 1, and always
 * returns 1. All coordinates are relative to the top-left of the useful area.
 */
#include "printouts/TfrmNFeDAInutRLRetrato.h"

#include "engine/sefaz/TinutNFe.h"
#include "printouts/TMotorNFeDANFeRL.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

using danfe::Pintor;

namespace
{

constexpr double kAlturaTitulo = 68;
constexpr double kTituloBloco = 13;
constexpr double kLinha = 28;
constexpr double kMemoMinimo = 40;
constexpr double kFolgaMemo = 3;
constexpr double kRodape = 14;

} // namespace

TfrmNFeDAInutRLRetrato::TfrmNFeDAInutRLRetrato(const TMotorNFeDANFeRL &dono, const TinutNFe &inut, const TNFe *nfe)
    : danfe::FormaRelatorio(dono), FNFe(nfe), FConteudo(danfe::MontarConteudoInutilizacao(inut, dono))
{
}

int TfrmNFeDAInutRLRetrato::Renderizar(QPainter &painter, QPagedPaintDevice &dispositivo)
{
    const danfe::FontesForma f = danfe::MontarFontes(danfe::FamiliaDoComponente(FDono), FDono.Fonte.Negrito);
    const QImage logo = danfe::LogoDoComponente(FDono);
    const QRectF area = AreaUtil();
    const double W = area.width();
    const double H = area.height();
    const danfe::ConteudoInutilizacao &c = FConteudo;
    FBlocos.clear();
    Pintor pt(painter, DpiEfetivo(dispositivo), area.topLeft());

    // Title block.
    const QRectF titulo(0, 0, W, kAlturaTitulo);
    pt.Moldura(titulo);
    if (!logo.isNull())
        pt.Imagem(QRectF(4, 4, 76, kAlturaTitulo - 8), logo);
    // The title text starts after the logo (x 88) or near the edge when there is no logo (x 8).
    // Its width is capped at 650 or 730 and at whatever room remains before a 4 px right inset.
    const double x = logo.isNull() ? 8 : 88;
    const double largura = std::min(logo.isNull() ? 730.0 : 650.0, W - x - 4);
    pt.TextoReduzindo(QRectF(x, 6, largura, 24), QStringLiteral("INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E"), f.titulo, 4,
                      Qt::AlignCenter);
    pt.Texto(QRectF(x, 32, largura, 14),
             QStringLiteral("Não possui valor fiscal, simples representação do fato indicado abaixo."), f.cabecalho,
             Qt::AlignCenter);
    pt.Texto(QRectF(x, 48, largura, 14), QStringLiteral("CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA."),
             f.cabecalho, Qt::AlignCenter);
    RegistrarBloco(QStringLiteral("titulo"), 1, titulo);

    // Voiding block.
    double y = kAlturaTitulo + 6;
    const double inicio = y;
    pt.Texto(QRectF(0, y, W, kTituloBloco), QStringLiteral("INUTILIZAÇÃO DE NUMERAÇÃO"), f.bloco,
             Qt::AlignLeft | Qt::AlignVCenter);
    y += kTituloBloco;
    danfe::DesenharLinhaCampos(pt, 0, y, W, kLinha,
                               {{QStringLiteral("ORGÃO"), c.orgao, 70, Qt::AlignCenter},
                                {QStringLiteral("AMBIENTE"), c.ambiente, 0},
                                {QStringLiteral("ANO"), c.ano, 70, Qt::AlignCenter},
                                {QStringLiteral("MODELO"), c.modelo, 70, Qt::AlignCenter},
                                {QStringLiteral("SÉRIE"), c.serie, 70, Qt::AlignCenter}},
                               f);
    y += kLinha;
    danfe::DesenharLinhaCampos(pt, 0, y, W, kLinha,
                               {{QStringLiteral("NÚMERAÇÃO INUTILIZADA"), c.numeracao, 220, Qt::AlignCenter},
                                {QStringLiteral("STATUS"), c.status, 0}},
                               f);
    y += kLinha;
    danfe::DesenharLinhaCampos(pt, 0, y, W, kLinha, {{QStringLiteral("Nº PROTOCOLO"), c.protocolo, 0}}, f);
    y += kLinha;
    // The justification: caption inside its box, the memo below it, never beyond the foot.
    const double legenda = pt.AlturaLinha(f.legenda);
    const double texto = pt.AlturaMemo(c.justificativa, f.memo, W - 2 * kFolgaMemo);
    // The box is at least 40 px tall; otherwise it is caption plus memo plus 3 px of padding on
    // each side plus 1. It is capped so it ends 4 px above the foot. For example, caption 10 and
    // memo 50 give 10 + 50 + 6 + 1 = 67.
    const double altura = std::min(std::max(kMemoMinimo, legenda + texto + 2 * kFolgaMemo + 1), H - kRodape - 4 - y);
    const QRectF just(0, y, W, altura);
    pt.Moldura(just);
    pt.Texto(QRectF(2, y + 1, W - 4, legenda), QStringLiteral("JUSTIFICATIVA"), f.legenda,
             Qt::AlignLeft | Qt::AlignVCenter);
    // The memo starts 1 px below the caption, and its height leaves room for the caption, 2 px and
    // the bottom padding.
    pt.Memo(QRectF(kFolgaMemo, y + 1 + legenda + 1, W - 2 * kFolgaMemo, altura - legenda - 2 - kFolgaMemo),
            c.justificativa, f.memo);
    y += altura;
    RegistrarBloco(QStringLiteral("inutilizacao"), 1, QRectF(0, inicio, W, y - inicio));

    // Foot.
    const QRectF rodape(0, H - kRodape, W, kRodape);
    // The date takes the left 45 % and the system line the right 55 %, both starting 2 px below
    // the foot's top.
    pt.Texto(QRectF(0, rodape.top() + 2, W * 0.45, kRodape - 2), c.rodapeData, f.rodape,
             Qt::AlignLeft | Qt::AlignVCenter);
    pt.Texto(QRectF(W * 0.45, rodape.top() + 2, W * 0.55, kRodape - 2), c.rodapeSistema, f.rodape,
             Qt::AlignRight | Qt::AlignVCenter);
    RegistrarBloco(QStringLiteral("rodape"), 1, rodape);
    return 1;
}
