/*
 * Lays out and draws the printout of one NF-e event on a paged device. The constructor builds the
 * content once from the event, the note and the owning component. Renderizar then loads the fonts,
 * logo and watermark, takes the printable area as W by H, and calls planejar, which turns the
 * blocks the content asks for into Peca entries, each with a page, a top and a height. Each page
 * is drawn in order: watermark, header, that page's pieces, then the foot. planejar fills the
 * piece list, the page count and the watermark centre, and the drawing methods only read them, so
 * planejar must run before any drawing.
 */
#include "printouts/TfrlDANFeEventoRLRetrato.h"

#include "engine/sefaz/TEventoNFe.h"
#include "printouts/TMotorNFeDANFeRL.h"

#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

using danfe::CaixaCampo;
using danfe::Pintor;

namespace
{

constexpr double kAlturaCabecalho = 68; // logo, title and the two header lines
constexpr double kEspacoCabecalho = 6;
constexpr double kTituloBloco = 16;  // a block's title line, with a gap above it
constexpr double kLinha = 28;        // a row of boxed fields
constexpr double kAlturaBarras = 50; // the row of the key's barcode
constexpr double kMemoMinimo = 30;   // an empty memo box
constexpr double kFolgaMemo = 3;     // inner margin of a memo box
// Height of the foot band at the bottom of each page; planejar keeps every block above it.
constexpr double kRodape = 14;

// Shorthands for the text alignments: centred, and left or right with vertical centring.
Qt::Alignment centro()
{
    return Qt::AlignCenter;
}
Qt::Alignment esquerda()
{
    return Qt::AlignLeft | Qt::AlignVCenter;
}
Qt::Alignment direita()
{
    return Qt::AlignRight | Qt::AlignVCenter;
}

} // namespace

// The event is held by reference, so it must outlive the form. The content is built here once;
// later renderings reuse it and do not rebuild it.
TfrlDANFeEventoRLRetrato::TfrlDANFeEventoRLRetrato(const TMotorNFeDANFeRL &dono, const TInfEventoCollectionItem &evento,
                                                   const TNFe *nfe)
    : danfe::FormaRelatorio(dono), FEvento(evento), FNFe(nfe), FConteudo(danfe::MontarConteudoEvento(evento, nfe, dono))
{
}

// Heights of the fixed blocks. Nota is 16 + 28 + 50 = 94 pixels. The event block and the two party
// blocks are a title and three rows, 16 + 3 × 28 = 100. Memo types get 0 because planejar measures
// them from their text.
double TfrlDANFeEventoRLRetrato::alturaFixa(Peca::Tipo tipo) const
{
    switch (tipo) {
    case Peca::Nota:
        return kTituloBloco + kLinha + kAlturaBarras;
    case Peca::Evento:
    case Peca::Emitente:
    case Peca::Destinatario:
        return kTituloBloco + 3 * kLinha;
    default:
        return 0;
    }
}

// Places the blocks top to bottom, page by page: a fixed block that does not fit goes to the next page;
// a memo is cut at its last space or line break until the part fits, and the rest continues on the
// next page under the same title.
void TfrlDANFeEventoRLRetrato::planejar(Pintor &pt)
{
    const danfe::ConteudoEvento &c = FConteudo;
    // The list is rebuilt on every call, so rendering the same form twice does not duplicate
    // pieces.
    FPecas.clear();
    // Blocks start below the header and its gap, 68 + 6 = 74, and must end above the foot at H -
    // 14.
    const double topo = kAlturaCabecalho + kEspacoCabecalho;
    const double limite = H - kRodape;
    const double larguraMemo = W - 2 * kFolgaMemo;
    const double linhaMemo = pt.AlturaLinha(F.memo);
    int pagina = 0;
    double y = topo;

    // A fixed block moves to a new page only when the current page already holds something. At the
    // top of a page it is placed even if it is taller than the page.
    auto fixa = [&](Peca::Tipo tipo) {
        const double h = alturaFixa(tipo);
        if (y + h > limite && y > topo) {
            ++pagina;
            y = topo;
        }
        FPecas.append({tipo, pagina, y, h, QString()});
        y += h;
    };
    auto memo = [&](Peca::Tipo tipo, const QString &texto) {
        QString resto = texto;
        for (;;) {
            // Height of the whole remaining text: its title plus the text height and both inner
            // margins, with a box of at least 30.
            const double h =
                kTituloBloco + std::max(kMemoMinimo, pt.AlturaMemo(resto, F.memo, larguraMemo) + 2 * kFolgaMemo);
            if (y + h <= limite) {
                FPecas.append({tipo, pagina, y, h, resto});
                y += h;
                return;
            }
            // livre is the text height still free on this page once the title and both margins are
            // taken off. A cut is tried only when at least two memo lines fit.
            const double livre = limite - y - kTituloBloco - 2 * kFolgaMemo;
            bool colocou = false;
            if (livre >= 2 * linhaMemo) {
                const danfe::CorteMemo corte = pt.CortarMemo(resto, F.memo, larguraMemo, livre);
                if (!corte.cabe.isEmpty()) {
                    const double hParte =
                        kTituloBloco +
                        std::max(kMemoMinimo, pt.AlturaMemo(corte.cabe, F.memo, larguraMemo) + 2 * kFolgaMemo);
                    FPecas.append({tipo, pagina, y, hParte, corte.cabe});
                    // A remainder made only of spaces or line breaks ends the memo, so no page is
                    // opened for an empty box.
                    resto = corte.resto.trimmed().isEmpty() ? QString() : corte.resto;
                    colocou = true;
                    if (resto.isEmpty()) {
                        y += hParte;
                        return;
                    }
                }
            }
            // With nothing placed on an empty page, starting a new page would loop forever. The
            // piece therefore takes the rest of the page and the page is closed.
            if (!colocou && y <= topo) {
                // Not even a part fits an empty page: the memo keeps the page and is cut by its box.
                FPecas.append({tipo, pagina, y, limite - y, resto});
                y = limite;
                return;
            }
            // Reached when a part was placed and text remains, or when nothing fit below other
            // blocks. In both cases the text continues at the top of the next page under the same
            // title.
            ++pagina;
            y = topo;
        }
    };

    // Nota and Evento always print. The other blocks depend on flags of the event's content, in
    // this fixed order.
    fixa(Peca::Nota);
    fixa(Peca::Evento);
    if (c.mostraJustificativa)
        memo(Peca::Justificativa, c.justificativa);
    if (c.mostraPartes) {
        fixa(Peca::Emitente);
        fixa(Peca::Destinatario);
    }
    if (c.mostraCondicoes)
        memo(Peca::Condicoes, c.condicoes);
    if (c.mostraCorrecao)
        memo(Peca::Correcao, c.correcao);
    // pagina is 0-based, so the count is one more than the last page used.
    FPaginas = pagina + 1;

    // The watermark's centre: half of the bottom of the block it follows (that block, or the last one
    // printed above it), or its design position.
    Peca::Tipo ate = Peca::Correcao;
    // Desenho ignores the blocks and centres the watermark in the middle of the area height.
    switch (c.posicaoMarca) {
    case danfe::PosicaoMarcaDagua::FimCorrecao:
        ate = Peca::Correcao;
        break;
    case danfe::PosicaoMarcaDagua::FimDestinatario:
        ate = Peca::Destinatario;
        break;
    case danfe::PosicaoMarcaDagua::Desenho:
        FCentroMarca = H / 2;
        return;
    }
    double fundo = topo;
    // Pieces are in placement order, so fundo ends at the bottom of the last page-0 piece up to
    // `ate`. For example, with FimDestinatario, no justification and both parties, Destinatario
    // ends at 74 + 94 + 100 + 100 + 100 = 468, so the centre is 234.
    for (const Peca &p : FPecas)
        if (p.tipo <= ate && p.pagina == 0)
            fundo = p.y + p.altura;
    FCentroMarca = fundo / 2;
}

int TfrlDANFeEventoRLRetrato::Renderizar(QPainter &painter, QPagedPaintDevice &dispositivo)
{
    // Fonts, logo and watermark are read again from the component on each rendering, so option
    // changes between renderings take effect.
    F = danfe::MontarFontes(danfe::FamiliaDoComponente(FDono), FDono.Fonte.Negrito);
    FLogo = danfe::LogoDoComponente(FDono);
    FMarca = QImage();
    if (!FDono.MarcadAgua.isEmpty() && QFileInfo(FDono.MarcadAgua).isFile())
        FMarca.load(FDono.MarcadAgua);
    const QRectF area = AreaUtil();
    W = area.width();
    H = area.height();
    // FBlocos is emptied before this rendering registers its blocks.
    FBlocos.clear();

    // The painter helper gets the device's effective resolution and the printable area's corner.
    // Every position below is in report pixels from that corner.
    Pintor pt(painter, DpiEfetivo(dispositivo), area.topLeft());
    planejar(pt);
    for (int pagina = 0; pagina < FPaginas; ++pagina) {
        // A new page is requested only between pages, never before the first.
        if (pagina > 0)
            dispositivo.newPage();
        // The watermark is drawn first so the header, pieces and foot are painted over it.
        desenharMarcaDagua(pt);
        desenharCabecalho(pt, pagina);
        for (const Peca &p : FPecas)
            if (p.pagina == pagina)
                desenharPeca(pt, p);
        desenharRodape(pt, pagina);
    }
    // Always at least 1 here. A 0 seen by callers comes only from a painter that could not begin.
    return FPaginas;
}

void TfrlDANFeEventoRLRetrato::desenharCabecalho(Pintor &pt, int pagina)
{
    const QRectF r(0, 0, W, kAlturaCabecalho);
    pt.Moldura(r);
    const bool logo = !FLogo.isNull();
    if (logo)
        pt.Imagem(QRectF(4, 4, 76, kAlturaCabecalho - 8), FLogo);
    // Without a logo, the text starts at 8 and is at most 730 wide. With a logo, it starts at 88
    // and is at most 650 wide. In both cases it is cut to W - x - 4 when the area is narrower.
    const double x = logo ? 88 : 8;
    const double largura = std::min(logo ? 650.0 : 730.0, W - x - 4);
    pt.TextoReduzindo(QRectF(x, 6, largura, 24), FConteudo.titulo, F.titulo, 4, centro());
    pt.Texto(QRectF(x, 32, largura, 14),
             QStringLiteral("Não possui valor fiscal. Simples representação do evento indicado abaixo."), F.cabecalho,
             centro());
    pt.Texto(QRectF(x, 48, largura, 14), QStringLiteral("CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA."),
             F.cabecalho, centro());
    // Registered pages are 1-based, while pagina is 0-based.
    RegistrarBloco(QStringLiteral("cabecalho"), pagina + 1, r);
}

void TfrlDANFeEventoRLRetrato::desenharPeca(Pintor &pt, const Peca &p)
{
    const danfe::ConteudoEvento &c = FConteudo;
    double y = p.y;
    switch (p.tipo) {
    case Peca::Nota: {
        pt.Texto(QRectF(0, y + 3, W, kTituloBloco - 3), QStringLiteral("NOTA FISCAL ELETRÔNICA"), F.bloco, esquerda());
        y += kTituloBloco;
        danfe::DesenharLinhaCampos(pt, 0, y, W, kLinha,
                                   {{QStringLiteral("MODELO"), c.modelo, 55, Qt::AlignCenter},
                                    {QStringLiteral("SÉRIE"), c.serie, 55, Qt::AlignCenter},
                                    {QStringLiteral("NÚMERO"), c.numero, 100, Qt::AlignCenter},
                                    {QStringLiteral("MÊS / ANO DA EMISSÃO"), c.mesAno, 110, Qt::AlignCenter},
                                    {QStringLiteral("CHAVE DE ACESSO"), c.chaveFormatada, 0, Qt::AlignCenter}},
                                   F);
        y += kLinha;
        pt.Moldura(QRectF(0, y, W, kAlturaBarras));
        // The barcode keeps quiet zones of ten modules or more on both sides inside its box.
        const double larguraBarras = 390;
        // The 390-pixel barcode is centred horizontally. For a W of 760 it starts at x = 185, and
        // it sits 6 pixels inside the top and bottom of its 50-pixel row.
        pt.CodigoBarras(QRectF((W - larguraBarras) / 2, y + 6, larguraBarras, kAlturaBarras - 12), c.chave);
        break;
    }
    case Peca::Evento:
        pt.Texto(QRectF(0, y + 3, W, kTituloBloco - 3), c.titulo, F.bloco, esquerda());
        y += kTituloBloco;
        danfe::DesenharLinhaCampos(pt, 0, y, W, kLinha,
                                   {{QStringLiteral("ORGAO"), c.orgao, 60, Qt::AlignCenter},
                                    {QStringLiteral("AMBIENTE"), c.ambiente, 210},
                                    {QStringLiteral("DATA / HORA DO EVENTO"), c.dataHoraEvento, 130, Qt::AlignCenter},
                                    {QStringLiteral("EVENTO"), c.codigoEvento, 70, Qt::AlignCenter},
                                    {QStringLiteral("DESCRIÇÃO DO EVENTO"), c.descricaoEvento, 0}},
                                   F);
        y += kLinha;
        danfe::DesenharLinhaCampos(pt, 0, y, W, kLinha,
                                   {{QStringLiteral("SEQUÊNCIA DO EVENTO"), c.sequencia, 110, Qt::AlignCenter},
                                    {QStringLiteral("VERSÃO DO EVENTO"), c.versao, 110, Qt::AlignCenter},
                                    {QStringLiteral("STATUS"), c.status, 0}},
                                   F);
        y += kLinha;
        danfe::DesenharLinhaCampos(pt, 0, y, W, kLinha,
                                   {{QStringLiteral("PROTOCOLO"), c.protocolo, 0},
                                    {QStringLiteral("DATA / HORA DO REGISTRO"), c.dataHoraRegistro, 0}},
                                   F);
        break;
    case Peca::Emitente:
        desenharParte(pt, y, QStringLiteral("EMITENTE"), c.emitente);
        break;
    case Peca::Destinatario:
        desenharParte(pt, y, QStringLiteral("DESTINATÁRIO / REMETENTE"), c.destinatario);
        break;
    case Peca::Justificativa:
        desenharMemo(pt, p, QStringLiteral("JUSTIFICATIVA"));
        break;
    case Peca::Condicoes:
        desenharMemo(pt, p, c.tituloCondicoes);
        break;
    case Peca::Correcao:
        desenharMemo(pt, p, QStringLiteral("CORREÇÃO"));
        break;
    }
    // The array is indexed by Peca::Tipo values, so it must list the names in the enum's order.
    static const char *const nomes[] = {"nota",         "evento",    "justificativa", "emitente",
                                        "destinatario", "condicoes", "correcao"};
    // The whole piece is registered, title included, with its page made 1-based.
    RegistrarBloco(QLatin1String(nomes[p.tipo]), p.pagina + 1, QRectF(0, p.y, W, p.altura));
}

void TfrlDANFeEventoRLRetrato::desenharParte(Pintor &pt, double y, const QString &titulo, const danfe::ParteEvento &p)
{
    pt.Texto(QRectF(0, y + 3, W, kTituloBloco - 3), titulo, F.bloco, esquerda());
    y += kTituloBloco;
    danfe::DesenharLinhaCampos(pt, 0, y, W, kLinha,
                               {{QStringLiteral("NOME / RAZÃO SOCIAL"), p.nome, 0},
                                {QStringLiteral("CNPJ / CPF"), p.cnpjcpf, 150, Qt::AlignCenter}},
                               F);
    y += kLinha;
    danfe::DesenharLinhaCampos(pt, 0, y, W, kLinha,
                               {{QStringLiteral("ENDEREÇO"), p.endereco, 0},
                                {QStringLiteral("BAIRRO / DISTRITO"), p.bairro, 190},
                                {QStringLiteral("CEP"), p.cep, 90, Qt::AlignCenter}},
                               F);
    y += kLinha;
    danfe::DesenharLinhaCampos(pt, 0, y, W, kLinha,
                               {{QStringLiteral("MUNICÍPIO"), p.municipio, 0},
                                {QStringLiteral("FONE / FAX"), p.fone, 130, Qt::AlignCenter},
                                {QStringLiteral("UF"), p.uf, 40, Qt::AlignCenter},
                                {QStringLiteral("INSCRIÇÃO ESTADUAL"), p.ie, 150, Qt::AlignCenter}},
                               F);
}

void TfrlDANFeEventoRLRetrato::desenharMemo(Pintor &pt, const Peca &p, const QString &titulo)
{
    pt.Texto(QRectF(0, p.y + 3, W, kTituloBloco - 3), titulo, F.bloco, esquerda());
    // The box fills the piece below its title. For a memo that did not fit an empty page, this is
    // everything down to the foot, and the text is cut by the box.
    const QRectF caixa(0, p.y + kTituloBloco, W, p.altura - kTituloBloco);
    pt.Moldura(caixa);
    // The text is inset by the 3-pixel margin on each side, matching the margins planejar added to
    // the height.
    pt.Memo(caixa.adjusted(kFolgaMemo, kFolgaMemo, -kFolgaMemo, -kFolgaMemo), p.texto, F.memo);
}

void TfrlDANFeEventoRLRetrato::desenharRodape(Pintor &pt, int pagina)
{
    const QRectF r(0, H - kRodape, W, kRodape);
    // The user's foot text takes the left 60% of the band and the system's text the right 40%.
    pt.Texto(QRectF(0, r.top() + 2, W * 0.6, kRodape - 2), FConteudo.rodapeUsuario, F.rodape, esquerda());
    pt.Texto(QRectF(W * 0.6, r.top() + 2, W * 0.4, kRodape - 2), FConteudo.rodapeSistema, F.rodape, direita());
    RegistrarBloco(QStringLiteral("rodape"), pagina + 1, r);
}

void TfrlDANFeEventoRLRetrato::desenharMarcaDagua(Pintor &pt)
{
    if (FMarca.isNull())
        return;
    // The image's size is converted to 96-dpi report pixels from its own logical resolution. The
    // max guards against a resolution of 0.
    QSizeF s(FMarca.width() * 96.0 / std::max(1, FMarca.logicalDpiX()),
             FMarca.height() * 96.0 / std::max(1, FMarca.logicalDpiY()));
    // The image only shrinks to fit 80% of the width and 50% of the height, keeping its aspect.
    // For a W of 760 and a large H, a 1000 × 500 image becomes 608 × 304.
    s = s.scaled(QSizeF(std::min(s.width(), W * 0.8), std::min(s.height(), H * 0.5)), Qt::KeepAspectRatio);
    // The top is centred on FCentroMarca but clamped so the image stays inside the area. With a
    // centre of 234 and a height of 304, it starts at 0.
    const double topo = std::clamp(FCentroMarca - s.height() / 2, 0.0, std::max(0.0, H - s.height()));
    // The opacity is set between save and restore, so it does not carry over to the blocks drawn
    // after the watermark.
    pt.painter().save();
    pt.painter().setOpacity(0.35);
    pt.Imagem(QRectF((W - s.width()) / 2, topo, s.width(), s.height()), FMarca);
    pt.painter().restore();
}
