#include "printouts/TfrlDANFeRL.h"

#include "printouts/TMotorNFeDANFeRL.h"
#include "printouts/TfrlDANFeRLPaisagem.h"
#include "printouts/TfrlDANFeRLRetrato.h"
#include "printouts/TfrlDANFeRLSimplificado.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QScreen>

TfrlDANFeRL::TfrlDANFeRL(const TMotorNFeDANFeRL &dono, const TNFe &nfe)
    : FDono(dono), FNFe(nfe), FConteudo(danfe::MontarConteudo(nfe, dono))
{
}

TfrlDANFeRL::~TfrlDANFeRL() = default;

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
    switch (FDono.Fonte.Nome) {
    case nfCourierNew:
        return danfe::FamiliaFonte::CourierNew;
    case nfArial:
        return danfe::FamiliaFonte::Arial;
    case nfTimesNewRoman:
        break;
    }
    return danfe::FamiliaFonte::TimesNewRoman;
}

double TfrlDANFeRL::DpiEfetivo(QPagedPaintDevice &dispositivo) const
{
    double dpi = dispositivo.logicalDpiX();
    if (FDono.AlterarEscalaPadrao && FDono.NovaEscala > 0) {
        double tela = 96;
        if (QGuiApplication::primaryScreen())
            tela = QGuiApplication::primaryScreen()->logicalDotsPerInch();
        if (tela > 0)
            dpi *= FDono.NovaEscala / tela;
    }
    return dpi;
}

QImage TfrlDANFeRL::Logo() const
{
    const QString logo = FDono.Logo;
    if (logo.isEmpty())
        return QImage();
    QImage imagem;
    // Image data in the text may hold NUL characters, which no file name has.
    if (!logo.contains(QChar(0)) && QFileInfo(logo).isFile())
        imagem.load(logo);
    else
        imagem.loadFromData(logo.toLatin1());
    return imagem;
}

QImage TfrlDANFeRL::MarcaDagua() const
{
    QImage imagem;
    if (!FDono.MarcadAgua.isEmpty() && QFileInfo(FDono.MarcadAgua).isFile())
        imagem.load(FDono.MarcadAgua);
    return imagem;
}
