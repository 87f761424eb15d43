#pragma once
// NF-e specific DANFE contents: which unit and value the item rows show, discounts, item details,
// receipt stub, invoice, ISSQN, referenced documents, approximate taxes, payments.

#include "printouts/TMotorDFeDANFeReport.h"

#include <cstdint>

enum TImprimirUnidQtdeValor { iuComercial, iuTributavel, iuComercialETributavel };
enum TImprimeDescAcrescItem { idaiSempre, idaiNunca, idaiComValor };
enum TPosRecibo { prCabecalho, prRodape, prEsquerda };
enum TPosReciboLayout { prlPadrao, prlBarra };
enum TPercentualTributos { ptValorProdutos, ptValorNF, ptPersonalizado };
enum TInformacoesDePagamento { eipNunca, eipAdicionais, eipQuadro };

// Fields of the item's specific details; each option is a set of them (bit = 1 << value), all by
// default.
enum TDetVeiculo {
    // The enumerator value is the bit index: dv_tpOp is bit 0 and dv_tpRest bit 23, so all 24
    // vehicle fields fit in the 32-bit word.
    dv_tpOp,
    dv_chassi,
    dv_cCor,
    dv_xCor,
    dv_pot,
    dv_cilin,
    dv_pesoL,
    dv_pesoB,
    dv_nSerie,
    dv_tpComb,
    dv_nMotor,
    dv_CMT,
    dv_dist,
    dv_anoMod,
    dv_anoFab,
    dv_tpPint,
    dv_tpVeic,
    dv_espVeic,
    dv_VIN,
    dv_condVeic,
    dv_cMod,
    dv_cCorDENATRAN,
    dv_lota,
    dv_tpRest
};
enum TDetMedicamento { dm_cProdANVISA, dm_xMotivoIsencao, dm_nLote, dm_qLote, dm_dFab, dm_dVal, dm_vPMC };
enum TDetArmamento { da_tpArma, da_nSerie, da_nCano, da_descr };
enum TDetCombustivel { dc_cProdANP, dc_CODIF, dc_qTemp, dc_UFCons, dc_CIDE, dc_qBCProd, dc_vAliqProd, dc_vCIDE };
enum TDetRastro { dr_nLote, dr_qLote, dr_dFab, dr_dVal, dr_cAgreg };

// A set of detail fields.
class TConjuntoDetalhes
{
public:
    // All 32 bits set, so Tem is true for every field of every enum above.
    static TConjuntoDetalhes Todos() { return TConjuntoDetalhes(~std::uint32_t(0)); }
    static TConjuntoDetalhes Nenhum() { return TConjuntoDetalhes(0); }
    // Shifts the word right by the field index and keeps the low bit: with bits 0b101,
    // Tem(dm_xMotivoIsencao) (1) is false and Tem(dm_nLote) (2) is true. The index must be 0..31,
    // since shifting a 32-bit value further is undefined.
    bool Tem(int campo) const { return (FBits >> campo) & 1u; }
    // Returns the set itself so calls chain, e.g. Nenhum().Incluir(dc_CIDE).Incluir(dc_vCIDE)
    // assigned to an option.
    TConjuntoDetalhes &Incluir(int campo)
    {
        FBits |= (1u << campo);
        return *this;
    }
    TConjuntoDetalhes &Excluir(int campo)
    {
        FBits &= ~(1u << campo);
        return *this;
    }
    bool Vazio() const { return FBits == 0; }

private:
    explicit TConjuntoDetalhes(std::uint32_t bits) : FBits(bits) {}
    std::uint32_t FBits;
};

// Holds only option fields with their defaults; the printing classes derive from it and read them.
class TMotorNFeDANFEClass : public TMotorDFeDANFeReport
{
public:
    TImprimirUnidQtdeValor ImprimeValor = iuComercial;
    bool ImprimeDescPorPercentual = false;
    bool ImprimeDetalhamentoEspecifico = true;
    TImprimeDescAcrescItem ImprimeDescAcrescItem = idaiSempre;
    TPosRecibo PosCanhoto = prCabecalho;
    TPosReciboLayout PosCanhotoLayout = prlPadrao;
    bool ExibeResumoCanhoto = true;
    QString TextoResumoCanhoto;
    bool ExibeCampoFatura = true;
    bool ExibeDadosISSQN = false;
    bool ExibeDadosDocReferenciados = true;
    TConjuntoDetalhes DetVeiculos = TConjuntoDetalhes::Todos();
    TConjuntoDetalhes DetMedicamentos = TConjuntoDetalhes::Todos();
    TConjuntoDetalhes DetArmamentos = TConjuntoDetalhes::Todos();
    TConjuntoDetalhes DetCombustiveis = TConjuntoDetalhes::Todos();
    TConjuntoDetalhes DetRastros = TConjuntoDetalhes::Todos();
    TPercentualTributos TributosPercentual = ptValorProdutos;
    // Applies only with ptPersonalizado.
    double TributosPercentualPersonalizado = 0;
    bool ExpandirDadosAdicionaisAuto = false;
    TInformacoesDePagamento ExibeCampoDePagamento = eipNunca;
};
