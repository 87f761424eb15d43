#pragma once
// The portrait DANFE (A4), block by block: receipt stub, emitter and document header, recipient,
// pick-up and delivery places, invoice, duplicates, payments, taxes, transport, stamps and
// contingency bar, item columns and rows, ISSQN, additional data with its continuation, foot lines,
// watermark. The landscape form (TfrlDANFeRLPaisagem) is the same layout on a wider page with the
// receipt stub as a strip at the left and the block titles turned at the blocks' left.

#include "printouts/TfrlDANFeRL.h"

#include "printouts/LarguraColunas.h"

#include <QList>

class TfrlDANFeRLRetrato : public TfrlDANFeRL
{
public:
    TfrlDANFeRLRetrato(const TMotorNFeDANFeRL &dono, const TNFe &nfe);

    QPageLayout LayoutPagina() const override;
    int Renderizar(QPainter &painter, QPagedPaintDevice &dispositivo) override;

    // One page of the plan: the items it holds and the part of the additional-data continuation.
    struct Pagina {
        int primeiroItem = 0;
        int fimItens = 0; // one past the last item
        double alturaItens = 0;
        QString continuacao;
        bool temContinuacao = false;
    };
    // The pages of the last rendering, and the room the items had on each of them (for tests).
    const QList<Pagina> &Plano() const { return FPlano; }
    double EspacoItensPrimeiraPagina() const { return FEspacoItens1; }
    double EspacoItensDemaisPaginas() const { return FEspacoItensN; }
    const QList<double> &AlturasItens() const { return FAlturaItem; }

protected:
    bool FPaisagem = false;

private:
    struct Fontes {
        QFont campo, titulo, bloco, razao, endereco, itens, infCpl, status, carimbo;
    };

    void prepararFontes();
    void planejar(danfe::Pintor &pt);
    void desenharPagina(danfe::Pintor &pt, int indice);

    double alturaCanhoto() const;
    double alturaRodape() const;
    double alturaBlocosTitulo() const;
    double alturaCabecalhoColunas() const;
    double alturaItem(danfe::Pintor &pt, int i) const;

    double desenharCanhoto(danfe::Pintor &pt, double y, bool divisor = true);
    void desenharCanhotoLateral(danfe::Pintor &pt);
    double desenharCabecalho(danfe::Pintor &pt, double y, int pagina);
    double desenharTituloBloco(danfe::Pintor &pt, double y, double altura, const QString &titulo);
    double desenharDestinatario(danfe::Pintor &pt, double y);
    double desenharLocal(danfe::Pintor &pt, double y, const danfe::CampoLocal &l, const QString &titulo);
    double desenharFatura(danfe::Pintor &pt, double y);
    double desenharDuplicatas(danfe::Pintor &pt, double y);
    double desenharPagamentos(danfe::Pintor &pt, double y);
    double desenharImpostos(danfe::Pintor &pt, double y);
    double desenharTransporte(danfe::Pintor &pt, double y);
    double desenharCabecalhoColunas(danfe::Pintor &pt, double y, int pagina, double alturaItens);
    double desenharItens(danfe::Pintor &pt, double y, const Pagina &p);
    double desenharContinuacao(danfe::Pintor &pt, double y, const QString &texto);
    void desenharRodape(danfe::Pintor &pt, double y);
    void desenharMarcaDagua(danfe::Pintor &pt, double centroY, bool centrado);

    // Geometry of the page in report pixels: content width and height, left edge of the blocks.
    double W = 0, H = 0, X = 0;
    double tituloBloco = 11; // height of a block title line (0 with turned titles)
    double larguraTituloLateral = 0;
    double hc = 22; // boxed field row of the blocks below the header
    Fontes F;
    QImage FLogo, FMarca;
    double Wb = 0; // width of the blocks (W - X)
    danfe::LargurasColunas FLarguras;
    QString FInfCplCabe, FInfCplResto;
    double FAlturaCaixaAdicionais = 0;
    double FAlturaRotulo = 0; // homologation label inside the additional data
    QList<double> FAlturaItem;
    QList<Pagina> FPlano;
    double FEspacoItens1 = 0, FEspacoItensN = 0;
    double FYItens1 = 0; // top of the item rows on page 1
    double FYRodape = 0; // top of the page-1 footer
    int FTotalPaginas = 0;
};
