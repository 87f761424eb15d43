#pragma once
// The simplified DANFE ("DANFe - Simplificado"): a narrow roll of custom paper 90 mm wide, cut in
// pages of 280 mm, in Courier New, with the blocks key, emitter, general data, recipient, items,
// totals, taxes, invoice and duplicates one below the other.

#include "printouts/TfrlDANFeRL.h"

#include <functional>
#include <vector>

class TfrlDANFeRLSimplificado : public TfrlDANFeRL
{
public:
    TfrlDANFeRLSimplificado(const TMotorNFeDANFeRL &dono, const TNFe &nfe) : TfrlDANFeRL(dono, nfe) {}

    QPageLayout LayoutPagina() const override;
    int Renderizar(QPainter &painter, QPagedPaintDevice &dispositivo) override;

private:
    // One piece of the roll: its height and how to draw it at a given top.
    struct Elemento {
        double altura;
        std::function<void(danfe::Pintor &, double)> desenhar;
    };
    void montar(danfe::Pintor &pt, double largura);
    void texto(danfe::Pintor &pt, double largura, const QString &t, const QFont &f, Qt::Alignment a = Qt::AlignLeft);
    void linha(double largura);
    void pares(danfe::Pintor &pt, double largura, const QString &rotulo, const QString &valor);

    std::vector<Elemento> FElementos;
};
