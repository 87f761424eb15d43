#pragma once
// DANFE contents common to the document family, and the link to the engine (`MotorNFe`). The link is
// one reference kept in step from both sides: linking here links the engine back, and whichever of
// the two is freed first clears the other's reference.

#include "engine/core/TDANFEBase.h"
#include "printouts/TMotorDFeReport.h"

enum TinfAdcProd { infNenhum, infDescricao, infSeparadamente };
enum TTributos { trbNenhum, trbNormal, trbSeparadamente };

class TMotorDFe;

class TMotorDFeDANFeReport : public TMotorDFeReport, public TDANFEBase
{
public:
    TMotorDFeDANFeReport() = default;
    ~TMotorDFeDANFeReport() override;

    TMotorDFe *MotorNFe() const { return Motor(); }

    TTipoImpressao TipoDANFE() const override { return FTipoDANFE; }
    virtual void SetTipoDANFE(TTipoImpressao tipo) { FTipoDANFE = tipo; }

    bool ImprimeTotalLiquido = true;
    // Replaces the stored protocol on the form when not empty.
    QString Protocolo;
    bool Cancelada = false;
    bool ImprimeCodigoEan = false;
    bool ImprimeInfContr = true;
    bool ImprimeNomeFantasia = false;
    TinfAdcProd ExibeInforAdicProduto = infDescricao;
    bool QuebraLinhaEmDetalhamentos = true;
    TTributos ImprimeTributos = trbNormal;
    bool ExibeTotalTributosItem = false;
    QString FonteTributos;
    QString ChaveTributos;

private:
    TTipoImpressao FTipoDANFE = tiRetrato;
};
