#pragma once
// Test notes shared by the writer and reader tests: one complete layout 4.00 note and named variants
// that exercise every ICMS situation (CST and CSOSN), the other item taxes and every optional group.
// Values are chosen so that their written form is exact (amounts with 2 decimals, rates with 4).

#include "engine/model/TNFe.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace notasteste
{

// A complete note of the normal regime with one item (CST 00), a receiver, transport, billing and
// one cash payment, homologation environment, fixed numeric code, not signed.
void PreencherNotaBase(TNFe &nfe);

struct Variante {
    std::string nome;                     // test row name
    std::function<void(TNFe &)> preparar; // changes applied over the base note
};

// Test rows print as their name.
inline void PrintTo(const Variante &v, std::ostream *os)
{
    *os << v.nome;
}

// Every variant: one per ICMS CST (normal regime) and CSOSN (Simples Nacional), the IPI, II, PIS,
// COFINS, ST, ISSQN and interstate groups, the product detail groups, parties, transport, billing,
// payments with card, additional groups, and a signed and authorised note (nfeProc).
const std::vector<Variante> &Variantes();

} // namespace notasteste
