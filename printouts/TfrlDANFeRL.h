#pragma once
// The report form of one document, base of the three DANFE layouts: it holds the document, the owning
// component, the contents computed from both (ConteudoDANFE), the shade colour, the PDF width
// correction and the number of items. A form lives for one job: created, rendered, freed.

#include "printouts/ConteudoDANFE.h"
#include "printouts/FormaRelatorio.h"
#include "printouts/PinturaRelatorio.h"

#include <QColor>
#include <QImage>
#include <QPageLayout>

#include <memory>

class QPagedPaintDevice;
class QPainter;
class TNFe;
class TMotorNFeDANFeRL;

class TfrlDANFeRL : public danfe::FormaRelatorio
{
public:
    TfrlDANFeRL(const TMotorNFeDANFeRL &dono, const TNFe &nfe);
    ~TfrlDANFeRL() override;

    // The layout the component's TipoDANFE chooses: landscape, simplified, anything else portrait.
    static std::unique_ptr<TfrlDANFeRL> Criar(const TMotorNFeDANFeRL &dono, const TNFe &nfe);

    const TNFe &NFe() const { return FNFe; }
    const TMotorNFeDANFeRL &Dono() const { return FDono; }
    const danfe::ConteudoDANFE &Conteudo() const { return FConteudo; }
    int QuantidadeItens() const { return FConteudo.itens.size(); }

    QColor CorDestaque = QColor(0xE5, 0xE5, 0xE5);
    // 0 when printing, 10 when writing a PDF. Kept for the family: the drawing here is the same on
    // every device, so it changes nothing.
    double CorrecaoLarguraPDF = 0;

    // Page size and orientation (no margins: the forms draw inside the component's margins).
    QPageLayout LayoutPagina() const override = 0;
    // Report title: the digits of the document's identifier.
    QString Titulo() const override { return FConteudo.tituloRelatorio; }

protected:
    danfe::FamiliaFonte Familia() const;
    // Logo (a file, or image data in the text); null when there is none or it cannot be read.
    QImage Logo() const;
    // Watermark, when MarcadAgua names an existing file.
    QImage MarcaDagua() const;

    const TNFe &FNFe;
    danfe::ConteudoDANFE FConteudo;
};
