/*
 * Builds a second set of named note variants over the shared base note and joins them with the
 * shared ones into the full list for parameterised tests. montar() builds the list once, through
 * the function-local static in VariantesCobertura(). Each row's preparar lambda captures only its
 * own code by value and edits the first item, the transport or the first payment. TodasAsNotas
 * copies Variantes(), appends these rows, then adds one row per requested item count. Those rows
 * rebuild the note through PreencherNotaComItens, which replaces the single base item with n
 * numbered copies and multiplies the ICMS totals and the payment by n.
 */
#include "NotasTesteCobertura.h"

#include "engine/xml/DataHoraDFe.h"

namespace notasteste
{

namespace
{

// The parse result is not checked here, so every literal passed in must be a text tryParse
// accepts.
Currency m(const char *texto)
{
    Currency c;
    Currency::tryParse(QString::fromUtf8(texto), &c);
    return c;
}

std::vector<Variante> montar()
{
    std::vector<Variante> v;

    // IPI: every situation of the table, taxed ones with rate values.
    for (TCstIpi cst :
         {ipi00, ipi49, ipi50, ipi99, ipi01, ipi02, ipi03, ipi04, ipi05, ipi51, ipi52, ipi53, ipi54, ipi55}) {
        // The row name carries the code as CSTIPIToStr writes it, so each situation gets its own
        // row name, e.g. ipi_cst_50.
        const std::string codigo = CSTIPIToStr(cst).toStdString();
        v.push_back({"ipi_cst_" + codigo, [cst](TNFe &n) {
                         TIPI &ipi = n.Det[0].Imposto.IPI;
                         ipi.CST = cst;
                         // Only these four codes get base, rate and value, chosen so the value is
                         // exact: 10.00% of 100.00 is 10.00. Every other code only changes CST.
                         const bool tributado = cst == ipi00 || cst == ipi49 || cst == ipi50 || cst == ipi99;
                         if (tributado) {
                             ipi.vBC = m("100.00");
                             ipi.pIPI = m("10.00");
                             ipi.vIPI = m("10.00");
                         }
                     }});
    }

    // PIS and COFINS: every situation, the same code in both.
    const TCstPis pis[] = {pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09, pis49, pis50,
                           pis51, pis52, pis53, pis54, pis55, pis56, pis60, pis61, pis62, pis63, pis64,
                           pis65, pis66, pis67, pis70, pis71, pis72, pis73, pis74, pis75, pis98, pis99};
    for (int i = 0; i < int(std::size(pis)); ++i) {
        const TCstPis p = pis[i];
        const TCstCofins c = TCstCofins(int(p)); // both tables list the same codes in the same order
        v.push_back({"pis_cofins_cst_" + CSTPISToStr(p).toStdString(), [p, c](TNFe &n) {
                         TImposto &imp = n.Det[0].Imposto;
                         // Resetting both groups to default objects clears whatever the base note
                         // put there, so codes without amounts carry only the CST.
                         imp.PIS = TPIS();
                         imp.COFINS = TCOFINS();
                         imp.PIS.CST = p;
                         imp.COFINS.CST = c;
                         // CST 03 is taxed by quantity: 10.0000 units at 0.1000 give PIS 1.00, and
                         // at 0.2000 give COFINS 2.00.
                         if (p == pis03) {
                             imp.PIS.qBCProd = m("10.0000");
                             imp.PIS.vAliqProd = m("0.1000");
                             imp.PIS.vPIS = m("1.00");
                             imp.COFINS.qBCProd = m("10.0000");
                             imp.COFINS.vAliqProd = m("0.2000");
                             imp.COFINS.vCOFINS = m("2.00");
                         } else if (!(p >= pis04 && p <= pis09)) {
                             imp.PIS.vBC = m("100.00");
                             imp.PIS.pPIS = m("0.65");
                             imp.PIS.vPIS = m("0.65");
                             imp.COFINS.vBC = m("100.00");
                             imp.COFINS.pCOFINS = m("3.00");
                             imp.COFINS.vCOFINS = m("3.00");
                         }
                     }});
    }

    // Freight modes.
    for (TModalidadeFrete f : {mfContaEmitente, mfContaDestinatario, mfContaTerceiros, mfProprioRemetente,
                               mfProprioDestinatario, mfSemFrete})
        v.push_back({"frete_" + modFreteToStr(f).toStdString(), [f](TNFe &n) { n.Transp.modFrete = f; }});

    // Payment forms (cards with integration data).
    for (int i = int(fpDinheiro); i <= int(fpOutro); ++i) {
        // Each integer from fpDinheiro to fpOutro is cast back to the enum, so this covers every
        // member declared between those two, both included.
        const TFormaPagamento f = TFormaPagamento(i);
        v.push_back({"pagamento_" + FormaPagamentoToStr(f).toStdString(), [f](TNFe &n) {
                         TpagCollectionItem &p = n.pag[0];
                         p.tPag = f;
                         // The no-payment form gets a default-constructed amount instead of the
                         // base note's value.
                         if (f == fpSemPagamento)
                             p.vPag = Currency();
                         // Only the two card forms fill the card fields: integration type, CNPJ,
                         // brand and authorisation code.
                         if (f == fpCartaoCredito || f == fpCartaoDebito) {
                             p.tpIntegra = tiPagNaoIntegrado;
                             p.CNPJ = QStringLiteral("01027058000191");
                             p.tBand = bcMasterCard;
                             p.cAut = QStringLiteral("A1B2C3");
                         }
                     }});
    }

    // Export: the exporta group and an item export detail.
    v.push_back({"exportacao", [](TNFe &n) {
                     // Export touches the destination, natOp and CFOP together with one detExport
                     // entry on the item and the note-level exporta group.
                     n.Ide.idDest = doExterior;
                     n.Ide.natOp = QStringLiteral("EXPORTACAO");
                     TProd &p = n.Det[0].Prod;
                     p.CFOP = QStringLiteral("7101");
                     // New() appends an entry to the item's list and returns it, so the fields
                     // below are filled in place.
                     TdetExportCollectionItem *e = p.detExport.New();
                     e->nDraw = QStringLiteral("20241234560");
                     e->nRE = QStringLiteral("240000000001");
                     e->chNFe = QStringLiteral("35240311222333000181550010000001231123456788");
                     e->qExport = m("10.0000");
                     n.exporta.UFSaidaPais = QStringLiteral("SP");
                     n.exporta.xLocExporta = QStringLiteral("PORTO DE SANTOS");
                     n.exporta.xLocDespacho = QStringLiteral("SANTOS");
                 }});
    return v;
}

} // namespace

const std::vector<Variante> &VariantesCobertura()
{
    // Initialised on the first call only; later calls return the same vector, and montar() never
    // runs twice.
    static const std::vector<Variante> v = montar();
    return v;
}

std::vector<Variante> TodasAsNotas(std::initializer_list<int> itens)
{
    // A copy, so the rows appended below never alter the list Variantes() returns.
    std::vector<Variante> v = Variantes();
    const auto &mais = VariantesCobertura();
    v.insert(v.end(), mais.begin(), mais.end());
    // Rows are named itens_<count>, e.g. itens_990, in the order the counts were given.
    for (const int n : itens)
        v.push_back({"itens_" + std::to_string(n), [n](TNFe &nfe) { PreencherNotaComItens(nfe, n); }});
    return v;
}

void PreencherNotaComItens(TNFe &nfe, int quantidade)
{
    PreencherNotaBase(nfe);
    // Copied by value before Clear(), because a reference into the collection would not outlive
    // the clear.
    const TDetCollectionItem modelo = nfe.Det[0];
    nfe.Det.Clear();
    for (int i = 1; i <= quantidade; ++i) {
        TDetCollectionItem *d = nfe.Det.New();
        *d = modelo;
        // Items are numbered 1..quantidade. cProd is zero-padded to five digits, e.g. item 7 gives
        // P00007.
        d->Prod.nItem = i;
        d->Prod.cProd = QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0'));
        d->Prod.xProd = QStringLiteral("PRODUTO DE TESTE NUMERO %1").arg(i);
        // The ampersand and the accented letter give every item a text that the writer must escape
        // and the reader must decode.
        d->infAdProd = QStringLiteral("Item %1 & acessórios").arg(i);
    }
    // Multiplies the raw integer, so the result is exact: with 3 items a total of 10.00 becomes
    // 30.00. Only these seven totals are scaled; any other total keeps its one-item value.
    const auto vezes = [quantidade](Currency c) { return Currency::fromRaw(c.raw() * quantidade); };
    TICMSTot &t = nfe.Total.ICMSTot;
    t.vBC = vezes(t.vBC);
    t.vICMS = vezes(t.vICMS);
    t.vProd = vezes(t.vProd);
    t.vPIS = vezes(t.vPIS);
    t.vCOFINS = vezes(t.vCOFINS);
    t.vNF = vezes(t.vNF);
    t.vTotTrib = vezes(t.vTotTrib);
    // The single payment follows the new note total, so vPag and vNF agree.
    nfe.pag[0].vPag = t.vNF;
}

} // namespace notasteste
