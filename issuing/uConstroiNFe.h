#pragma once
// Building the NF-e of an order: PreencheProdutos computes every item's values and taxes and the note's
// totals from the item grid into EmissaoAtual.TabelaProdutos and EmissaoAtual.TotaisNota; ConstroiNFe adds a note to
// the engine's document set and fills every group from the step records, the item table, the totals and the order's
// payments and instalments in the host tables. Money is rounded with ArredondaValor to the configured
// decimals.

#include "engine/model/Conversao.h"
#include "issuing/uListaProdutosDados.h"

#include <QString>
#include <QStringList>

class NotaFiscal;
class TNotasFiscais;

// The IBPT approximate-tax table: common application-data folder + "Quintara/TabelaIBPT.csv".
QString ArquivoTabelaIBPT();

// True for the CFOPs of fuel sales, whose items carry the fuel group.
bool EhCFOPCombustivel(const QString &cfop);

// Resets the totals, loads the IBPT table (a missing table is shown and the note goes without the
// approximate tax) and computes the item table from the grid. An order with more items than one note
// takes is refused with a message before anything is computed: false.
bool PreencheProdutos(const TItensEtapa2 &itens);

// Adds one note to the set and fills it. Returns the note.
NotaFiscal *ConstroiNFe(TNotasFiscais &notas);

// NF-e payment type of a payment method (TabEst7 key) by its name; "other" for an unknown key.
TFormaPagamento FormaPagamentoNFe(int lkReceb);
// The same rule on the name itself and the emitter's UF.
TFormaPagamento FormaPagamentoDoTexto(const QString &recebimento, const QString &ufEmitente);

// ANP data of a fuel code: its description and, for liquefied gas, the percentages of the
// configuration INI section "GLP" (asked when they do not add up to 100).
struct TDadosCombustivel {
    QString descricao;
    double pGLP = 0;
    double pGNn = 0;
    double pGNi = 0;
    double vPart = 0;
};
TDadosCombustivel DadosCombustivel(qint64 codigoANP);

// The ANP code of liquefied petroleum gas (GLP).
inline constexpr qint64 kCodigoANPGLP = 210203001;
