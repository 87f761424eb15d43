#pragma once
// The printout of a number-voiding result (A4 portrait, one page): the title block, the voiding block
// (organ, environment, year, model, series, numbers, status, protocol, justification) and the foot
// with the print date-time and the system line. Values come from the voiding result (TRetInutNFe).
// The emitter block of the original design is never printed, so it is not drawn.

#include "printouts/ConteudoEvento.h"
#include "printouts/FormaRelatorio.h"

#include <QImage>

class TNFe;
class TinutNFe;

class TfrmNFeDAInutRLRetrato : public danfe::FormaRelatorio
{
public:
    // nfe is an optional note; it only gives the PDF its title and keywords.
    TfrmNFeDAInutRLRetrato(const TMotorNFeDANFeRL &dono, const TinutNFe &inut, const TNFe *nfe);

    const danfe::ConteudoInutilizacao &Conteudo() const { return FConteudo; }
    const TNFe *NFe() const { return FNFe; }

    QString Titulo() const override { return QStringLiteral("Inutilização"); }
    int Renderizar(QPainter &painter, QPagedPaintDevice &dispositivo) override;

private:
    const TNFe *FNFe;
    danfe::ConteudoInutilizacao FConteudo;
};
