#pragma once
// The landscape DANFE (A4 landscape, report title "Danfe Paisagem"): the blocks and rules of the
// portrait form, with the receipt stub as a strip along the left edge (texts turned) and each block's
// title turned at its left.

#include "printouts/TfrlDANFeRLRetrato.h"

class TfrlDANFeRLPaisagem : public TfrlDANFeRLRetrato
{
public:
    TfrlDANFeRLPaisagem(const TMotorNFeDANFeRL &dono, const TNFe &nfe) : TfrlDANFeRLRetrato(dono, nfe)
    {
        FPaisagem = true;
    }
    QString Titulo() const override { return QStringLiteral("Danfe Paisagem"); }
};
