/*
 * Base of the three DANFE forms of one document. It holds the note and the content built from it
 * with the owning component, picks the concrete form from the component's DANFE type, and reads
 * the font family, logo and watermark file from the component.
 */
#include "printouts/TfrlDANFeRL.h"

#include "printouts/ConteudoEvento.h"
#include "printouts/FormaRelatorio.h"
#include "printouts/TMotorNFeDANFeRL.h"
#include "printouts/TfrlDANFeRLPaisagem.h"
#include "printouts/TfrlDANFeRLRetrato.h"
#include "printouts/TfrlDANFeRLSimplificado.h"

#include <QFileInfo>

TfrlDANFeRL::TfrlDANFeRL(const TMotorNFeDANFeRL &dono, const TNFe &nfe)
    : danfe::FormaRelatorio(dono), FNFe(nfe), FConteudo(danfe::MontarConteudo(nfe, dono))
{
}

TfrlDANFeRL::~TfrlDANFeRL() = default;

// Landscape and simplified types get their own forms. Every other type, portrait included, gets
// the portrait form.
std::unique_ptr<TfrlDANFeRL> TfrlDANFeRL::Criar(const TMotorNFeDANFeRL &dono, const TNFe &nfe)
{
    switch (dono.TipoDANFE()) {
    case tiPaisagem:
        return std::make_unique<TfrlDANFeRLPaisagem>(dono, nfe);
    case tiSimplificado:
        return std::make_unique<TfrlDANFeRLSimplificado>(dono, nfe);
    default:
        return std::make_unique<TfrlDANFeRLRetrato>(dono, nfe);
    }
}

danfe::FamiliaFonte TfrlDANFeRL::Familia() const
{
    return danfe::FamiliaDoComponente(FDono);
}

QImage TfrlDANFeRL::Logo() const
{
    return danfe::LogoDoComponente(FDono);
}

QImage TfrlDANFeRL::MarcaDagua() const
{
    QImage imagem;
    // A missing or unset file leaves the image null, which the forms treat as no watermark.
    if (!FDono.MarcadAgua.isEmpty() && QFileInfo(FDono.MarcadAgua).isFile())
        imagem.load(FDono.MarcadAgua);
    return imagem;
}
