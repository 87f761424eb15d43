/*
 * Builds NF-e test fixtures. PreencherNotaBase fills a TNFe with one normal-regime sale: a single
 * item under ICMS CST 00, PIS and COFINS, matching totals, no freight and a cash payment.
 * Variantes returns a named list of Variante entries. Each entry holds a lambda that changes one
 * group or edge case of that base note. Most lambdas index Det[0] or pag[0] directly, so they must
 * run on a note PreencherNotaBase has already filled. Small helpers share one set of tax values so
 * the numbers stay consistent across variants.
 */
#include "NotasTeste.h"

#include "engine/xml/DataHoraDFe.h"

namespace notasteste
{

namespace
{

// Turns a decimal literal into a Currency. The result of tryParse is not checked, so every text
// passed here must be a valid decimal.
Currency m(const char *texto)
{
    Currency c;
    Currency::tryParse(QString::fromUtf8(texto), &c);
    return c;
}

// Wraps dfe::DeDataHora so fixtures can write dates as plain integers. The time parts default to
// zero, so data(2024, 1, 10) means midnight of that day.
double data(int a, int me, int d, int h = 0, int mi = 0, int s = 0)
{
    return dfe::DeDataHora(a, me, d, h, mi, s);
}

// Returns a reference to the first item's ICMS group. Det must already hold an item;
// PreencherNotaBase creates it.
TICMS &icms(TNFe &n)
{
    return n.Det[0].Imposto.ICMS;
}

// Sets the item's own-operation ICMS: 18% of a 100.00 base gives 18.00. The base note uses the
// same values, so variants that call this again restore exactly what PreencherNotaBase set.
void operacaoPropria(TICMS &i)
{
    i.modBC = dbiValorOperacao;
    i.vBC = m("100.00");
    i.pICMS = m("18.00");
    i.vICMS = m("18.00");
}

void blocoST(TICMS &i)
{
    i.modBCST = dbisMargemValorAgregado;
    i.pMVAST = m("40.00");
    i.pRedBCST = m("10.00");
    i.vBCST = m("126.00");
    i.pICMSST = m("18.00");
    i.vICMSST = m("4.68");
}

// Sets the poverty-fund values on the own-operation base: 2% of 100.00 is 2.00.
void blocoFCP(TICMS &i)
{
    i.vBCFCP = m("100.00");
    i.pFCP = m("2.00");
    i.vFCP = m("2.00");
}

// Sets the poverty-fund values on the substitution base from blocoST: 2% of 126.00 is 2.52. Pair
// it with blocoST so both blocks describe the same base.
void blocoFCPST(TICMS &i)
{
    i.vBCFCPST = m("126.00");
    i.pFCPST = m("2.00");
    i.vFCPST = m("2.52");
}

void blocoRetido(TICMS &i)
{
    i.vBCSTRet = m("80.00");
    i.pST = m("18.00");
    i.vICMSSubstituto = m("5.00");
    i.vICMSSTRet = m("9.40");
    i.vBCFCPSTRet = m("80.00");
    i.pFCPSTRet = m("2.00");
    i.vFCPSTRet = m("1.60");
}

void blocoEfetivo(TICMS &i)
{
    i.pRedBCEfet = m("10.00");
    i.vBCEfet = m("90.00");
    i.pICMSEfet = m("18.00");
    i.vICMSEfet = m("16.20");
}

// Adds a 3.00 relief amount with mdiOutros as its reason. CST 20, 30, 40, 70 and 90 variants share
// it.
void desoneracao(TICMS &i)
{
    i.vICMSDeson = m("3.00");
    i.motDesICMS = mdiOutros;
}

// Builds a variant named "cst_" plus the given suffix. The lambda copies the code and the callback
// so it stays usable after montar returns. It only replaces CST and then runs the optional
// callback. A null callback therefore keeps the base's modBC, vBC, pICMS and vICMS exactly as
// PreencherNotaBase left them.
Variante cst(const char *nome, TCSTIcms c, std::function<void(TICMS &)> valores)
{
    return Variante{std::string("cst_") + nome, [c, valores](TNFe &n) {
                        icms(n).CST = c;
                        if (valores)
                            valores(icms(n));
                    }};
}

// Builds a variant named "csosn_" plus the suffix for Simples Nacional emitters. It sets CRT to
// Simples Nacional and empties CST so only CSOSN identifies the situation. It also resets the
// base's own-operation vBC, pICMS and vICMS before running the callback. That order lets a
// callback such as the one for 900 put those values back with operacaoPropria.
Variante csosn(const char *nome, TCSOSNIcms c, std::function<void(TICMS &)> valores)
{
    return Variante{std::string("csosn_") + nome, [c, valores](TNFe &n) {
                        n.Emit.CRT = crtSimplesNacional;
                        icms(n).CST = cstVazio;
                        icms(n).CSOSN = c;
                        icms(n).vBC = Currency();
                        icms(n).pICMS = Currency();
                        icms(n).vICMS = Currency();
                        if (valores)
                            valores(icms(n));
                    }};
}

// Collects every variant in a fixed order, grouped by ICMS regime, other item taxes, product
// detail, parties, transport and payment, and extra groups. Each entry pairs a name with a lambda
// that changes a note already filled by PreencherNotaBase.
std::vector<Variante> montar()
{
    std::vector<Variante> v;
    // Changes nothing, so the untouched base note is itself one of the cases.
    v.push_back({"base", [](TNFe &) {}});

    // ICMS of the normal regime, one row per situation.
    v.push_back(cst("00", cst00, [](TICMS &i) { blocoFCP(i); }));
    // CST 10 combines own-operation fund values with substitution and substitution-fund values,
    // all on top of the base's 18.00 own ICMS.
    v.push_back(cst("10", cst10, [](TICMS &i) {
        blocoFCP(i);
        blocoST(i);
        blocoFCPST(i);
    }));
    // Keeps plain CST 10 but adds pRedBC, UFST and pBCOp. pBCOp is 50.00 here, while the cstPart10
    // variant below uses 100.00.
    v.push_back(cst("10_partilha", cst10, [](TICMS &i) {
        blocoST(i);
        i.pRedBC = m("5.00");
        i.UFST = QStringLiteral("RJ");
        i.pBCOp = m("50.00");
    }));
    // Uses the cstPart10 code with the substitution block, a 5% reduction, UFST RJ and pBCOp of
    // 100.00.
    v.push_back(cst("part10", cstPart10, [](TICMS &i) {
        blocoST(i);
        i.pRedBC = m("5.00");
        i.UFST = QStringLiteral("RJ");
        i.pBCOp = m("100.00");
    }));
    // pRedBC is set to 33.33, but vBC and vICMS keep the base's 100.00 and 18.00, because cst()
    // only adds to the existing group.
    v.push_back(cst("20", cst20, [](TICMS &i) {
        i.pRedBC = m("33.33");
        blocoFCP(i);
        desoneracao(i);
    }));
    // CST 30 carries substitution, substitution-fund and relief values. The base's own-operation
    // fields remain set.
    v.push_back(cst("30", cst30, [](TICMS &i) {
        blocoST(i);
        blocoFCPST(i);
        desoneracao(i);
    }));
    // CST 40 with only the relief amount and reason added.
    v.push_back(cst("40_desonerado", cst40, [](TICMS &i) { desoneracao(i); }));
    // These rows change only CST and keep the base's own-operation values set.
    v.push_back(cst("41", cst41, nullptr));
    v.push_back(cst("50", cst50, nullptr));
    // Deferral case. The full operation tax is 18.00. Deferring 33.33% of it gives about 5.9994,
    // stored as 6.00, and 18.00 minus 6.00 leaves the 12.00 put in vICMS.
    v.push_back(cst("51", cst51, [](TICMS &i) {
        i.pRedBC = m("10.00");
        i.vICMSOp = m("18.00");
        i.pDif = m("33.33");
        i.vICMSDif = m("6.00");
        i.vICMS = m("12.00");
        blocoFCP(i);
    }));
    // CST 51 with modBC set to dbiNenhum and a 100% deferral. vBC, pICMS and vICMS remain from the
    // base.
    v.push_back(cst("51_sem_modBC", cst51, [](TICMS &i) {
        i.modBC = dbiNenhum;
        i.pDif = m("100.00");
    }));
    // CST 60 with no retained or effective values.
    v.push_back(cst("60_vazio", cst60, nullptr));
    // CST 60 filled with both the retained block (80.00 base, 9.40 retained) and the effective
    // block (90.00 base, 16.20).
    v.push_back(cst("60_retido", cst60, [](TICMS &i) {
        blocoRetido(i);
        blocoEfetivo(i);
    }));
    // CST 70 applies a 10% reduction plus own fund, substitution, substitution fund and relief. Of
    // all the blocks, only the retained and effective ones are left out.
    v.push_back(cst("70", cst70, [](TICMS &i) {
        i.pRedBC = m("10.00");
        blocoFCP(i);
        blocoST(i);
        blocoFCPST(i);
        desoneracao(i);
    }));
    // CST 90 with the same set of blocks as CST 70.
    v.push_back(cst("90_completo", cst90, [](TICMS &i) {
        i.pRedBC = m("10.00");
        blocoFCP(i);
        blocoST(i);
        blocoFCPST(i);
        desoneracao(i);
    }));
    // CST 90 with vBC and vICMS reset to default Currency. pICMS (18.00) and modBC stay as set by
    // the base.
    v.push_back(cst("90_vazio", cst90, [](TICMS &i) {
        i.vBC = Currency();
        i.vICMS = Currency();
    }));
    // cstPart90 with substitution values, UFST MG and pBCOp of 100.00.
    v.push_back(cst("part90", cstPart90, [](TICMS &i) {
        blocoST(i);
        i.UFST = QStringLiteral("MG");
        i.pBCOp = m("100.00");
    }));
    // Repasse with CST 41. It adds destination values to the retained and effective blocks: 9.60
    // is 12% of the 80.00 destination base.
    v.push_back(cst("rep41", cstRep41, [](TICMS &i) {
        blocoRetido(i);
        i.vBCSTDest = m("80.00");
        i.vICMSSTDest = m("9.60");
        blocoEfetivo(i);
    }));
    // Same as rep41 under cstRep60, but without the effective block.
    v.push_back(cst("rep60", cstRep60, [](TICMS &i) {
        blocoRetido(i);
        i.vBCSTDest = m("80.00");
        i.vICMSSTDest = m("9.60");
    }));
    // These rows switch to the codes 80, 81, 45 and empty, with no further values.
    v.push_back(cst("80", cst80, nullptr));
    v.push_back(cst("81", cst81, nullptr));
    v.push_back(cst("45", cst45, nullptr));
    v.push_back(cst("vazio", cstVazio, nullptr));
    // Built directly rather than through cst(), so the name has no extra prefix and CST stays at
    // the base's cst00. Only the emitter's CRT changes.
    v.push_back(Variante{"cst_00_excesso_sublimite", [](TNFe &n) { n.Emit.CRT = crtSimplesExcessoReceita; }});

    // ICMS of the Simples Nacional, one row per CSOSN.
    v.push_back(csosn("101", csosn101, [](TICMS &i) {
        // The Simples Nacional credit is 2.56% of 100.00, which is 2.56.
        i.pCredSN = m("2.56");
        i.vCredICMSSN = m("2.56");
    }));
    // These CSOSN rows keep the reset own-operation fields from csosn() and add nothing.
    v.push_back(csosn("102", csosn102, nullptr));
    v.push_back(csosn("103", csosn103, nullptr));
    v.push_back(csosn("300", csosn300, nullptr));
    v.push_back(csosn("400", csosn400, nullptr));
    // CSOSN 201 combines substitution, substitution fund and the 2.56 credit.
    v.push_back(csosn("201", csosn201, [](TICMS &i) {
        blocoST(i);
        blocoFCPST(i);
        i.pCredSN = m("2.56");
        i.vCredICMSSN = m("2.56");
    }));
    // CSOSN 202 has substitution and substitution fund but no credit.
    v.push_back(csosn("202", csosn202, [](TICMS &i) {
        blocoST(i);
        blocoFCPST(i);
    }));
    // CSOSN 203 has only the substitution block.
    v.push_back(csosn("203", csosn203, [](TICMS &i) { blocoST(i); }));
    // CSOSN 500 carries the retained and effective blocks; the "_vazio" row below keeps both
    // groups empty.
    v.push_back(csosn("500", csosn500, [](TICMS &i) {
        blocoRetido(i);
        blocoEfetivo(i);
    }));
    v.push_back(csosn("500_vazio", csosn500, nullptr));
    // Calling operacaoPropria first restores the 100.00 base and 18.00 ICMS that csosn() reset.
    // The reduction, substitution, substitution-fund and credit values are then added on top.
    v.push_back(csosn("900", csosn900, [](TICMS &i) {
        operacaoPropria(i);
        i.pRedBC = m("10.00");
        blocoST(i);
        blocoFCPST(i);
        i.pCredSN = m("2.56");
        i.vCredICMSSN = m("2.56");
    }));
    // These rows cover CSOSN 900 with no values and an empty CSOSN code.
    v.push_back(csosn("900_vazio", csosn900, nullptr));
    v.push_back(csosn("vazio", csosnVazio, nullptr));

    // Other item taxes.
    v.push_back({"ipi_trib_aliquota", [](TNFe &n) {
                     // IPI charged by rate: 5% of 100.00 is 5.00. The seal fields are also filled,
                     // with a quantity of 3.
                     TIPI &ipi = n.Det[0].Imposto.IPI;
                     ipi.CST = ipi50;
                     ipi.cEnq = QStringLiteral("999");
                     ipi.CNPJProd = QStringLiteral("11222333000181");
                     ipi.cSelo = QStringLiteral("SELO1");
                     ipi.qSelo = 3;
                     ipi.vBC = m("100.00");
                     ipi.pIPI = m("5.00");
                     ipi.vIPI = m("5.00");
                 }});
    // IPI charged by unit: 10 units at 0.50 each give 5.00.
    v.push_back({"ipi_trib_unidade", [](TNFe &n) {
                     TIPI &ipi = n.Det[0].Imposto.IPI;
                     ipi.CST = ipi99;
                     ipi.qUnid = m("10.00");
                     ipi.vUnid = m("0.50");
                     ipi.vIPI = m("5.00");
                 }});
    // Sets only an IPI CST of ipi53 and no other IPI field.
    v.push_back({"ipi_nt_sem_enquadramento", [](TNFe &n) { n.Det[0].Imposto.IPI.CST = ipi53; }});
    // Import case: CFOP 3102 on the item, one import declaration holding one addition, and a
    // filled import-duty group. Dates are midnight timestamps from data().
    v.push_back({"importacao_com_ii_e_di", [](TNFe &n) {
                     TProd &p = n.Det[0].Prod;
                     p.CFOP = QStringLiteral("3102");
                     TDICollectionItem *di = p.DI.New();
                     di->nDi = QStringLiteral("2401234567");
                     di->dDi = data(2024, 1, 10);
                     di->xLocDesemb = QStringLiteral("SANTOS");
                     di->UFDesemb = QStringLiteral("SP");
                     di->dDesemb = data(2024, 1, 12);
                     di->tpViaTransp = tvMaritima;
                     di->vAFRMM = m("12.34");
                     di->tpIntermedio = tiContaOrdem;
                     di->CNPJ = QStringLiteral("44555666000181");
                     di->UFTerceiro = QStringLiteral("RJ");
                     di->cExportador = QStringLiteral("EXP01");
                     TAdiCollectionItem *adi = di->adi.New();
                     adi->nAdicao = 1;
                     adi->nSeqAdi = 1;
                     adi->cFabricante = QStringLiteral("FAB01");
                     adi->vDescDI = m("1.00");
                     TII &ii = n.Det[0].Imposto.II;
                     ii.vBc = m("100.00");
                     ii.vDespAdu = m("10.00");
                     ii.vII = m("12.00");
                     ii.vIOF = m("0.38");
                 }});
    // Import CFOP with the import-duty group left at its defaults.
    v.push_back({"importacao_ii_zerado", [](TNFe &n) { n.Det[0].Prod.CFOP = QStringLiteral("3102"); }});
    // PIS and COFINS charged by quantity. 10 × 0.1234 = 1.234 is stored as 1.23, and 10 × 0.5678 =
    // 5.678 is stored as 5.68.
    v.push_back({"pis_cofins_quantidade", [](TNFe &n) {
                     TImposto &imp = n.Det[0].Imposto;
                     imp.PIS.CST = pis03;
                     imp.PIS.qBCProd = m("10.0000");
                     imp.PIS.vAliqProd = m("0.1234");
                     imp.PIS.vPIS = m("1.23");
                     imp.COFINS.CST = cof03;
                     imp.COFINS.qBCProd = m("10.0000");
                     imp.COFINS.vAliqProd = m("0.5678");
                     imp.COFINS.vCOFINS = m("5.68");
                 }});
    // Only the PIS and COFINS CSTs change; the base's vBC, rates and amounts stay in place.
    v.push_back({"pis_cofins_nao_tributados", [](TNFe &n) {
                     n.Det[0].Imposto.PIS.CST = pis07;
                     n.Det[0].Imposto.COFINS.CST = cof06;
                 }});
    // PIS 99 keeps the base's 1.65 values. COFINS 49 is reset to 3% of 100.00, which is 3.00.
    v.push_back({"pis_cofins_outros", [](TNFe &n) {
                     TImposto &imp = n.Det[0].Imposto;
                     imp.PIS.CST = pis99;
                     imp.COFINS.CST = cof49;
                     imp.COFINS.vBC = m("100.00");
                     imp.COFINS.pCOFINS = m("3.00");
                     imp.COFINS.vCOFINS = m("3.00");
                 }});
    // PIS substitution by rate (0.65% of 100.00 = 0.65) and COFINS substitution by quantity (10 ×
    // 0.3000 = 3.00), added next to the base PIS and COFINS.
    v.push_back({"pis_cofins_st", [](TNFe &n) {
                     TImposto &imp = n.Det[0].Imposto;
                     imp.PISST.vBc = m("100.00");
                     imp.PISST.pPis = m("0.65");
                     imp.PISST.vPIS = m("0.65");
                     imp.COFINSST.qBCProd = m("10.0000");
                     imp.COFINSST.vAliqProd = m("0.3000");
                     imp.COFINSST.vCOFINS = m("3.00");
                 }});
    // Service item taxed by ISSQN: 5% of 100.00 is 5.00. The ISSQN totals repeat the item's 100.00
    // base and 5.00 tax, with a competence date of 2024-03-10.
    v.push_back({"servico_issqn", [](TNFe &n) {
                     TImposto &imp = n.Det[0].Imposto;
                     imp.ISSQN.vBC = m("100.00");
                     imp.ISSQN.vAliq = m("5.00");
                     imp.ISSQN.vISSQN = m("5.00");
                     imp.ISSQN.cMunFG = 3550308;
                     imp.ISSQN.cListServ = QStringLiteral("14.01");
                     imp.ISSQN.vDeducao = m("1.00");
                     imp.ISSQN.indISS = iiExigivel;
                     imp.ISSQN.cServico = QStringLiteral("1401");
                     imp.ISSQN.cMun = 3550308;
                     imp.ISSQN.cPais = 1058;
                     imp.ISSQN.nProcesso = QStringLiteral("P1");
                     imp.ISSQN.indIncentivo = iiNao;
                     TISSQNtot &t = n.Total.ISSQNtot;
                     t.vServ = m("100.00");
                     t.vBC = m("100.00");
                     t.vISS = m("5.00");
                     t.dCompet = data(2024, 3, 10);
                     t.cRegTrib = RTISSMEEPP;
                 }});
    // Minimal service case with only a base, locations, the service list code and the totals.
    // cRegTrib is RTISSNenhum.
    v.push_back({"servico_sem_regime", [](TNFe &n) {
                     TImposto &imp = n.Det[0].Imposto;
                     imp.ISSQN.vBC = m("10.00");
                     imp.ISSQN.cMunFG = 3550308;
                     imp.ISSQN.cListServ = QStringLiteral("01.01");
                     n.Total.ISSQNtot.vServ = m("10.00");
                     n.Total.ISSQNtot.dCompet = data(2024, 3, 10);
                     n.Total.ISSQNtot.cRegTrib = RTISSNenhum;
                 }});
    // Interstate sharing. The destination rate of 20% minus the interstate 12% leaves 8% of
    // 100.00, which is 8.00. The fund is 2% of 100.00, which is 2.00.
    v.push_back({"partilha_interestadual", [](TNFe &n) {
                     TICMSUFDest &u = n.Det[0].Imposto.ICMSUFDest;
                     u.vBCUFDest = m("100.00");
                     u.vBCFCPUFDest = m("100.00");
                     u.pFCPUFDest = m("2.00");
                     u.pICMSUFDest = m("20.00");
                     u.pICMSInter = m("12.00");
                     u.pICMSInterPart = m("100.00");
                     u.vFCPUFDest = m("2.00");
                     u.vICMSUFDest = m("8.00");
                 }});
    // A return note. vIPIDevol is 5.00 both on the item and in the totals. One NF-e access-key
    // reference is added.
    v.push_back({"devolucao", [](TNFe &n) {
                     n.Ide.finNFe = fnDevolucao;
                     n.Det[0].pDevol = m("100.00");
                     n.Det[0].vIPIDevol = m("5.00");
                     n.Total.ICMSTot.vIPIDevol = m("5.00");
                     TNFrefCollectionItem *r = n.Ide.NFref.New();
                     r->refNFe = QStringLiteral("35240311222333000181550010000000991000000011");
                 }});

    // Product detail groups.
    v.push_back({"produto_detalhes", [](TNFe &n) {
                     TProd &p = n.Det[0].Prod;
                     p.cEAN = QStringLiteral("7891234567895");
                     p.cEANTrib = QStringLiteral("7891234567895");
                     p.NVE.New()->NVE = QStringLiteral("AB1234");
                     p.NVE.New()->NVE = QStringLiteral("CD5678");
                     p.CEST = QStringLiteral("01.003.00");
                     p.indEscala = ieNaoRelevante;
                     p.CNPJFab = QStringLiteral("11222333000181");
                     p.cBenef = QStringLiteral("SP123456");
                     p.EXTIPI = QStringLiteral("01");
                     p.vFrete = m("1.00");
                     p.vSeg = m("2.00");
                     p.vDesc = m("3.00");
                     p.vOutro = m("4.00");
                     p.IndTot = itNaoSomaTotalNFe;
                     p.xPed = QStringLiteral("PED1");
                     p.nItemPed = QStringLiteral("12");
                     p.nFCI = QStringLiteral("12345678-1234-1234-1234-123456789012");
                     TdetExportCollectionItem *de = p.detExport.New();
                     de->nDraw = QStringLiteral("20241234567");
                     de->nRE = QStringLiteral("240000000001");
                     de->chNFe = QStringLiteral("35240311222333000181550010000000991000000011");
                     de->qExport = m("1.5000");
                     TRastroCollectionItem *r = p.rastro.New();
                     r->nLote = QStringLiteral("LOTE1");
                     r->qLote = m("1.500");
                     r->dFab = data(2024, 1, 1);
                     r->dVal = data(2025, 1, 1);
                     r->cAgreg = QStringLiteral("123");
                     n.Det[0].infAdProd = QStringLiteral("Informação do item");
                 }});
    // Adds one medicine entry to the item.
    v.push_back({"medicamento", [](TNFe &n) {
                     TmedCollectionItem *med = n.Det[0].Prod.med.New();
                     med->cProdANVISA = QStringLiteral("1234567890123");
                     med->xMotivoIsencao = QStringLiteral("MOTIVO");
                     med->vPMC = m("19.90");
                 }});
    // Adds one weapon entry to the item.
    v.push_back({"arma", [](TNFe &n) {
                     TarmaCollectionItem *a = n.Det[0].Prod.arma.New();
                     a->tpArma = taUsoRestrito;
                     a->nSerie = QStringLiteral("S1");
                     a->nCano = QStringLiteral("C1");
                     a->descr = QStringLiteral("PISTOLA");
                 }});
    // Fills the vehicle group. Most values are strings, and the year, type, species, capacity and
    // restriction fields are integers.
    v.push_back({"veiculo", [](TNFe &n) {
                     TveicProd &vp = n.Det[0].Prod.veicProd;
                     vp.tpOP = toFaturamentoDireto;
                     vp.chassi = QStringLiteral("9BWZZZ377VT004251");
                     vp.cCor = QStringLiteral("0001");
                     vp.xCor = QStringLiteral("PRATA");
                     vp.pot = QStringLiteral("100");
                     vp.Cilin = QStringLiteral("1600");
                     vp.pesoL = QStringLiteral("1000");
                     vp.pesoB = QStringLiteral("1100");
                     vp.nSerie = QStringLiteral("123");
                     vp.tpComb = QStringLiteral("16");
                     vp.nMotor = QStringLiteral("MOTOR1");
                     vp.CMT = QStringLiteral("1500");
                     vp.dist = QStringLiteral("2500");
                     vp.anoMod = 2024;
                     vp.anoFab = 2023;
                     vp.tpPint = QStringLiteral("M");
                     vp.tpVeic = 6;
                     vp.espVeic = 1;
                     vp.VIN = QStringLiteral("R");
                     vp.condVeic = cvAcabado;
                     vp.cMod = QStringLiteral("123456");
                     vp.cCorDENATRAN = QStringLiteral("10");
                     vp.lota = 5;
                     vp.tpRest = 0;
                 }});
    // Fuel case. CIDE is 20 × 0.1000 = 2.00. The meter readings go from 1000.000 to 1020.000, a
    // 20.000 difference equal to qTemp.
    v.push_back({"combustivel", [](TNFe &n) {
                     TComb &c = n.Det[0].Prod.comb;
                     c.cProdANP = 320102001;
                     c.descANP = QStringLiteral("GASOLINA C COMUM");
                     c.CODIF = QStringLiteral("123");
                     c.qTemp = m("20.0000");
                     c.UFcons = QStringLiteral("SP");
                     c.CIDE.qBCProd = m("20.0000");
                     c.CIDE.vAliqProd = m("0.1000");
                     c.CIDE.vCIDE = m("2.00");
                     c.encerrante.nBico = 1;
                     c.encerrante.nBomba = 2;
                     c.encerrante.nTanque = 3;
                     c.encerrante.vEncIni = m("1000.000");
                     c.encerrante.vEncFin = m("1020.000");
                 }});
    // LPG fuel case. pGNn and pGNi are set explicitly to 0.00 next to a 100.00 pGLP.
    v.push_back({"combustivel_glp", [](TNFe &n) {
                     TComb &c = n.Det[0].Prod.comb;
                     c.cProdANP = 210203001;
                     c.descANP = QStringLiteral("GLP");
                     c.pGLP = m("100.00");
                     c.pGNn = m("0.00");
                     c.pGNi = m("0.00");
                     c.vPart = m("10.00");
                     c.UFcons = QStringLiteral("SP");
                 }});
    // Det[0] is copied by value first, so each appended item starts from the original item's
    // fields. Item numbers 2 and 5 follow the base's 1, so nItem values are not consecutive, and
    // each product code becomes P2 or P5.
    v.push_back({"tres_itens_numerados", [](TNFe &n) {
                     TDetCollectionItem base = n.Det[0];
                     for (int numero : {2, 5}) {
                         TDetCollectionItem *d = n.Det.New();
                         *d = base;
                         d->Prod.nItem = numero;
                         d->Prod.cProd = QStringLiteral("P%1").arg(numero);
                     }
                 }});

    // Parties and references.
    v.push_back({"referencias", [](TNFe &n) {
                     TNFrefCollectionItem *a = n.Ide.NFref.New();
                     a->RefNF.cUF = 35;
                     a->RefNF.AAMM = QStringLiteral("2401");
                     a->RefNF.CNPJ = QStringLiteral("11222333000181");
                     a->RefNF.modelo = 1;
                     a->RefNF.serie = 1;
                     a->RefNF.nNF = 10;
                     TNFrefCollectionItem *b = n.Ide.NFref.New();
                     b->RefNFP.cUF = 35;
                     b->RefNFP.AAMM = QStringLiteral("2402");
                     b->RefNFP.CNPJCPF = QStringLiteral("12345678909");
                     b->RefNFP.IE = QStringLiteral("ISENTO");
                     b->RefNFP.modelo = QStringLiteral("04");
                     b->RefNFP.serie = 0;
                     b->RefNFP.nNF = 11;
                     n.Ide.NFref.New()->refCTe = QStringLiteral("35240311222333000181570010000000011000000010");
                     TNFrefCollectionItem *d = n.Ide.NFref.New();
                     d->RefECF.modelo = ECFModRef2D;
                     d->RefECF.nECF = QStringLiteral("1");
                     d->RefECF.nCOO = QStringLiteral("123");
                 }});
    // Contingency emission. dhCont is earlier on the same day as the base's 14:03:22 emission, and
    // the exit date falls on the next day.
    v.push_back({"contingencia_e_saida", [](TNFe &n) {
                     n.Ide.tpEmis = teSVCAN;
                     n.Ide.dhCont = data(2024, 3, 10, 9, 0, 0);
                     n.Ide.xJust = QStringLiteral("SEFAZ FORA DO AR PARA TESTE DE CONTINGENCIA");
                     n.Ide.dSaiEnt = data(2024, 3, 11, 7, 30, 0);
                 }});
    // Foreign recipient. CNPJCPF and IE are cleared, idEstrangeiro and the country are set, and
    // the export group is filled.
    v.push_back({"destinatario_estrangeiro", [](TNFe &n) {
                     n.Ide.idDest = doExterior;
                     n.Dest.CNPJCPF.clear();
                     n.Dest.idEstrangeiro = QStringLiteral("AR123456");
                     n.Dest.EnderDest.cPais = 639;
                     n.Dest.EnderDest.xPais = QStringLiteral("ARGENTINA");
                     n.Dest.indIEDest = inNaoContribuinte;
                     n.Dest.IE.clear();
                     n.exporta.UFSaidaPais = QStringLiteral("SP");
                     n.exporta.xLocExporta = QStringLiteral("PORTO DE SANTOS");
                     n.exporta.xLocDespacho = QStringLiteral("SANTOS");
                 }});
    // Individual recipient with an 11-digit CPF, no IE, an email, and CEP set to 0.
    v.push_back({"destinatario_pessoa_fisica", [](TNFe &n) {
                     n.Dest.CNPJCPF = QStringLiteral("12345678909");
                     n.Dest.indIEDest = inNaoContribuinte;
                     n.Dest.IE.clear();
                     n.Dest.Email = QStringLiteral("cliente@example.com");
                     n.Dest.EnderDest.CEP = 0;
                 }});
    // Fills the fiscal-office group. The loop writes the same address into both Retirada and
    // Entrega through their TLocal part, so the two groups end up identical.
    v.push_back({"avulsa_e_locais", [](TNFe &n) {
                     TAvulsa &a = n.Avulsa;
                     a.CNPJ = QStringLiteral("11222333000181");
                     a.xOrgao = QStringLiteral("SEFAZ");
                     a.matr = QStringLiteral("M1");
                     a.xAgente = QStringLiteral("AGENTE");
                     a.fone = QStringLiteral("1133334444");
                     a.UF = QStringLiteral("SP");
                     a.nDAR = QStringLiteral("D1");
                     a.dEmi = data(2024, 3, 9);
                     a.vDAR = m("10.00");
                     a.repEmi = QStringLiteral("REP");
                     a.dPag = data(2024, 3, 9);
                     for (TLocal *l : {static_cast<TLocal *>(&n.Retirada), static_cast<TLocal *>(&n.Entrega)}) {
                         l->CNPJCPF = QStringLiteral("44555666000181");
                         l->xNome = QStringLiteral("DEPOSITO");
                         l->xLgr = QStringLiteral("RUA DO DEPOSITO");
                         l->nro = QStringLiteral("10");
                         l->xCpl = QStringLiteral("GALPAO 2");
                         l->xBairro = QStringLiteral("INDUSTRIAL");
                         l->cMun = 3509502;
                         l->xMun = QStringLiteral("CAMPINAS");
                         l->UF = QStringLiteral("SP");
                         l->CEP = 13000000;
                         l->cPais = 1058;
                         l->xPais = QStringLiteral("BRASIL");
                         l->fone = QStringLiteral("1932221111");
                         l->Email = QStringLiteral("deposito@example.com");
                         l->IE = QStringLiteral("244111222333");
                     }
                     // Adds two authorized parties, one with a 14-digit CNPJ and one with an
                     // 11-digit CPF.
                     n.autXML.New()->CNPJCPF = QStringLiteral("99888777000100");
                     n.autXML.New()->CNPJCPF = QStringLiteral("11144477735");
                 }});

    // Transport, billing, payment.
    v.push_back({"transporte_completo", [](TNFe &n) {
                     TTransp &t = n.Transp;
                     t.modFrete = mfContaTerceiros;
                     t.Transporta.CNPJCPF = QStringLiteral("44555666000181");
                     t.Transporta.xNome = QStringLiteral("TRANSPORTES XYZ");
                     t.Transporta.IE = QStringLiteral("ISENTO");
                     t.Transporta.xEnder = QStringLiteral("RUA C, 3");
                     t.Transporta.xMun = QStringLiteral("CAMPINAS");
                     t.Transporta.UF = QStringLiteral("SP");
                     t.retTransp.vServ = m("50.00");
                     t.retTransp.vBCRet = m("50.00");
                     t.retTransp.pICMSRet = m("12.00");
                     t.retTransp.vICMSRet = m("6.00");
                     t.retTransp.CFOP = QStringLiteral("5352");
                     t.retTransp.cMunFG = 3550308;
                     t.veicTransp.placa = QStringLiteral("ABC1D23");
                     t.veicTransp.UF = QStringLiteral("SP");
                     t.veicTransp.RNTC = QStringLiteral("RNTC1");
                     TreboqueCollectionItem *r = t.Reboque.New();
                     r->placa = QStringLiteral("XYZ9A87");
                     r->UF = QStringLiteral("PR");
                     TVolCollectionItem *vol = t.Vol.New();
                     vol->qVol = 3;
                     vol->esp = QStringLiteral("CAIXA");
                     vol->marca = QStringLiteral("MARCA");
                     vol->nVol = QStringLiteral("1-3");
                     vol->pesoL = m("10.500");
                     vol->pesoB = m("11.250");
                     vol->Lacres.New()->nLacre = QStringLiteral("L1");
                     vol->Lacres.New()->nLacre = QStringLiteral("L2");
                     t.Vol.New()->qVol = 1;
                 }});
    // Three installments of 39.33, 39.33 and 39.34 add up to the 118.00 invoice. Numbers come out
    // as 001 to 003, and due dates fall on the 10th of April, May and June 2024. The payment
    // becomes a term payment by bank slip.
    v.push_back({"cobranca_duplicatas", [](TNFe &n) {
                     n.Cobr.Fat.nFat = QStringLiteral("123");
                     n.Cobr.Fat.vOrig = m("118.00");
                     n.Cobr.Fat.vLiq = m("118.00");
                     for (int i = 1; i <= 3; ++i) {
                         TDupCollectionItem *d = n.Cobr.Dup.New();
                         d->nDup = QStringLiteral("00%1").arg(i);
                         d->dVenc = data(2024, 3 + i, 10);
                         d->vDup = i == 3 ? m("39.34") : m("39.33");
                     }
                     n.pag[0].indPag = ipPrazo;
                     n.pag[0].tPag = fpBoletoBancario;
                 }});
    // The base cash payment drops to 20.00. A 100.00 credit card payment and a 0.00 debit card
    // payment follow, then change of 2.00. Payments grow through Add, as in PreencherNotaBase.
    v.push_back({"pagamentos_cartao_e_troco", [](TNFe &n) {
                     n.pag[0].vPag = m("20.00");
                     TpagCollectionItem *c = n.pag.Add();
                     c->indPag = ipVista;
                     c->tPag = fpCartaoCredito;
                     c->vPag = m("100.00");
                     c->tpIntegra = tiPagIntegrado;
                     c->CNPJ = QStringLiteral("01027058000191");
                     c->tBand = bcElo;
                     c->cAut = QStringLiteral("AUT123");
                     TpagCollectionItem *d = n.pag.Add();
                     d->tPag = fpCartaoDebito;
                     d->vPag = m("0.00");
                     d->tpIntegra = tiPagNaoIntegrado;
                     n.pag.vTroco = m("2.00");
                 }});
    // The only payment becomes "no payment", with its amount reset to default Currency.
    v.push_back({"sem_pagamento", [](TNFe &n) {
                     n.pag[0].tPag = fpSemPagamento;
                     n.pag[0].vPag = Currency();
                 }});

    // Additional groups.
    v.push_back({"informacoes_adicionais", [](TNFe &n) {
                     n.InfAdic.infAdFisco = QStringLiteral("FISCO");
                     n.InfAdic.infCpl = QStringLiteral("Linha 1\r\nLinha 2 & <3>");
                     TobsContCollectionItem *o = n.InfAdic.obsCont.New();
                     o->xCampo = QStringLiteral("Vendedor");
                     o->xTexto = QStringLiteral("JOAO");
                     TobsFiscoCollectionItem *f = n.InfAdic.obsFisco.New();
                     f->xCampo = QStringLiteral("Regime");
                     f->xTexto = QStringLiteral("ESPECIAL");
                     TprocRefCollectionItem *p = n.InfAdic.procRef.New();
                     p->nProc = QStringLiteral("PROC1");
                     p->indProc = ipJusticaFederal;
                 }});
    // Sugar cane supply. Two days of 10.5000 give the 21 monthly total, 100 + 21 gives the 121
    // overall total, and 50.00 minus the 1.00 deduction gives the 49.00 net value.
    v.push_back({"compra_e_cana", [](TNFe &n) {
                     n.compra.xNEmp = QStringLiteral("EMP1");
                     n.compra.xPed = QStringLiteral("PED1");
                     n.compra.xCont = QStringLiteral("CONT1");
                     n.cana.safra = QStringLiteral("2023/2024");
                     n.cana.ref = QStringLiteral("03/2024");
                     for (int dia = 1; dia <= 2; ++dia) {
                         TForDiaCollectionItem *f = n.cana.fordia.New();
                         f->dia = dia;
                         f->qtde = m("10.5000");
                     }
                     n.cana.qTotMes = 21.0;
                     n.cana.qTotAnt = 100.0;
                     n.cana.qTotGer = 121.0;
                     TDeducCollectionItem *d = n.cana.deduc.New();
                     d->xDed = QStringLiteral("TAXA");
                     d->vDed = m("1.00");
                     n.cana.vFor = m("50.00");
                     n.cana.vTotDed = m("1.00");
                     n.cana.vLiqFor = m("49.00");
                 }});
    // Fills the signature fields and an authorization protocol with cStat 100. The same digest
    // text is used in the signature and in the protocol's digVal.
    v.push_back({"assinada_e_autorizada", [](TNFe &n) {
                     n.signature.DigestValue = QStringLiteral("q1w2e3r4t5y6u7i8o9p0AAAAAAA=");
                     n.signature.SignatureValue = QStringLiteral("c2lnbmF0dXJl");
                     n.signature.X509Certificate = QStringLiteral("Y2VydGlmaWNhZG8=");
                     n.procNFe.tpAmb = taHomologacao;
                     n.procNFe.verAplic = QStringLiteral("SP_NFE_PL009_V4");
                     n.procNFe.chNFe = QStringLiteral("35240311222333000181550010000001231102030405");
                     n.procNFe.dhRecbto = data(2024, 3, 10, 14, 5, 0);
                     n.procNFe.nProt = QStringLiteral("135240000012345");
                     n.procNFe.digVal = QStringLiteral("q1w2e3r4t5y6u7i8o9p0AAAAAAA=");
                     n.procNFe.cStat = 100;
                     n.procNFe.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
                 }});
    // Replaces the base numeric code 10203040 with -2.
    v.push_back({"codigo_numerico_zero", [](TNFe &n) { n.Ide.cNF = -2; }});
    return v;
}

} // namespace

// The item is created with Det.New and the payment with pag.Add, and variants later reach them as
// Det[0] and pag[0]. Totals match that single item: 100.00 in products, ICMS 18% = 18.00, PIS
// 1.65% = 1.65, COFINS 7.60% = 7.60. vNF equals vProd, and there is no freight.
void PreencherNotaBase(TNFe &nfe)
{
    // The layout version is set before any group is filled.
    nfe.infNFe.SetVersao(4.00);

    TIde &ide = nfe.Ide;
    ide.cUF = 35;
    ide.cNF = 10203040;
    ide.natOp = QStringLiteral("VENDA DE MERCADORIA");
    ide.modelo = 55;
    ide.serie = 1;
    ide.nNF = 123;
    // Emission is 2024-03-10 at 14:03:22. The contingency, service and protocol variants use
    // timestamps on that same day.
    ide.dEmi = data(2024, 3, 10, 14, 3, 22);
    ide.tpNF = tnSaida;
    ide.idDest = doInterna;
    ide.cMunFG = 3550308;
    ide.tpImp = tiRetrato;
    ide.tpEmis = teNormal;
    ide.tpAmb = taHomologacao;
    ide.finNFe = fnNormal;
    ide.indFinal = cfConsumidorFinal;
    ide.indPres = pcPresencial;
    ide.procEmi = peAplicativoContribuinte;
    ide.verProc = QStringLiteral("Ravendo.exe 4.0.0");

    TEmit &emit = nfe.Emit;
    emit.CNPJCPF = QStringLiteral("11222333000181");
    emit.xNome = QStringLiteral("EMPRESA TESTE LTDA");
    emit.xFant = QStringLiteral("TESTE");
    emit.EnderEmit.xLgr = QStringLiteral("RUA DAS FLORES");
    emit.EnderEmit.nro = QStringLiteral("100");
    emit.EnderEmit.xCpl = QStringLiteral("SALA 1");
    emit.EnderEmit.xBairro = QStringLiteral("CENTRO");
    emit.EnderEmit.cMun = 3550308;
    emit.EnderEmit.xMun = QStringLiteral("SAO PAULO");
    emit.EnderEmit.UF = QStringLiteral("SP");
    emit.EnderEmit.CEP = 1310100;
    emit.EnderEmit.fone = QStringLiteral("1133334444");
    emit.IE = QStringLiteral("111222333444");
    emit.IM = QStringLiteral("12345");
    emit.CNAE = QStringLiteral("4751201");
    emit.CRT = crtRegimeNormal;

    TDest &dest = nfe.Dest;
    dest.CNPJCPF = QStringLiteral("44555666000181");
    dest.xNome = QStringLiteral("CLIENTE TESTE SA");
    dest.EnderDest.xLgr = QStringLiteral("AV BRASIL");
    dest.EnderDest.nro = QStringLiteral("S/N");
    dest.EnderDest.xBairro = QStringLiteral("JARDIM");
    dest.EnderDest.cMun = 3509502;
    dest.EnderDest.xMun = QStringLiteral("CAMPINAS");
    dest.EnderDest.UF = QStringLiteral("SP");
    dest.EnderDest.CEP = 13010000;
    dest.EnderDest.fone = QStringLiteral("1932223333");
    // The recipient starts as an IE taxpayer with a formatted IE. Variants for foreign and
    // individual recipients switch indIEDest and clear IE.
    dest.indIEDest = inContribuinte;
    dest.IE = QStringLiteral("244.555.666.777");

    TDetCollectionItem *det = nfe.Det.New();
    TProd &p = det->Prod;
    p.nItem = 1;
    p.cProd = QStringLiteral("001");
    p.xProd = QStringLiteral("PARAFUSO SEXTAVADO");
    p.NCM = QStringLiteral("73181500");
    p.CFOP = QStringLiteral("5102");
    p.uCom = QStringLiteral("UN");
    p.qCom = m("10.0000");
    // Unit prices are plain doubles while quantities and totals go through m(): 10 units × 10.0
    // gives the 100.00 vProd.
    p.vUnCom = 10.0;
    p.vProd = m("100.00");
    p.uTrib = QStringLiteral("UN");
    p.qTrib = m("10.0000");
    p.vUnTrib = 10.0;
    p.IndTot = itSomaTotalNFe;
    TImposto &imp = det->Imposto;
    imp.vTotTrib = m("30.00");
    // The item starts with CST 00 and the shared own-operation values. The cst() variants
    // overwrite only CST and add their own blocks on top.
    imp.ICMS.orig = oeNacional;
    imp.ICMS.CST = cst00;
    operacaoPropria(imp.ICMS);
    imp.PIS.CST = pis01;
    imp.PIS.vBC = m("100.00");
    imp.PIS.pPIS = m("1.65");
    imp.PIS.vPIS = m("1.65");
    imp.COFINS.CST = cof01;
    imp.COFINS.vBC = m("100.00");
    imp.COFINS.pCOFINS = m("7.60");
    imp.COFINS.vCOFINS = m("7.60");

    // ICMSTot repeats the single item's figures. Variants that add items or change taxes leave
    // these totals as they are.
    TICMSTot &t = nfe.Total.ICMSTot;
    t.vBC = m("100.00");
    t.vICMS = m("18.00");
    t.vProd = m("100.00");
    t.vPIS = m("1.65");
    t.vCOFINS = m("7.60");
    t.vNF = m("100.00");
    t.vTotTrib = m("30.00");

    nfe.Transp.modFrete = mfSemFrete;

    TpagCollectionItem *pag = nfe.pag.Add();
    pag->tPag = fpDinheiro;
    pag->vPag = m("100.00");

    nfe.InfAdic.infCpl = QStringLiteral("DOCUMENTO DE TESTE");
    nfe.infRespTec.CNPJ = QStringLiteral("11222333000181");
    nfe.infRespTec.xContato = QStringLiteral("SUPORTE TECNICO");
    nfe.infRespTec.email = QStringLiteral("suporte@example.com");
    nfe.infRespTec.fone = QStringLiteral("1133334444");
}

// The list is built by montar on the first call only, through a function-local static. Later calls
// return the same vector by const reference, so the lambdas and their captured values live as long
// as the program.
const std::vector<Variante> &Variantes()
{
    static const std::vector<Variante> v = montar();
    return v;
}

} // namespace notasteste
