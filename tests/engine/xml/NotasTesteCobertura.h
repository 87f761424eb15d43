#pragma once
// More test notes over the shared base note (NotasTeste.h): every IPI, PIS and COFINS situation,
// every freight mode, every payment form, the export group, and notes of many items.

#include "NotasTeste.h"

namespace notasteste
{

// Named variants not covered by Variantes(): one per IPI CST, per PIS/COFINS CST, per freight mode,
// per payment form, plus export.
const std::vector<Variante> &VariantesCobertura();

// The base note with `quantidade` items (numbered 1..n), totals kept consistent.
void PreencherNotaComItens(TNFe &nfe, int quantidade);

// Every test note: Variantes() and VariantesCobertura(), then one note of each of these many items.
std::vector<Variante> TodasAsNotas(std::initializer_list<int> itens = {});

} // namespace notasteste
