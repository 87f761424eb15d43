// Item tax groups of the NF-e writer: imposto (ICMS by regime and situation, IPI, II, PIS, COFINS,
// their ST groups, ISSQN, interstate sharing) and impostoDevol.
#include "engine/xml/TNFeW.h"

#include "engine/xml/ValidacoesDFe.h"

namespace
{
const Currency kZero;
bool positivo(Currency v)
{
    return v > kZero;
}
QString U(const char *s)
{
    return QString::fromUtf8(s);
}
} // namespace

// Money fields share one shape: two decimals and at most 15 characters, with only the occurrence
// count varying by caller.
void TNFeW::dinheiro(const char *id, const char *tag, Currency v, int ocorrencias, const char *descricao)
{
    campo(tcDe2, id, tag, 1, 15, ocorrencias, v, descricao);
}

// Rates and percentages: four decimals from layout 3.10 on.
void TNFeW::aliquota(const char *id, const char *tag, Currency v, int ocorrencias, const char *descricao)
{
    // Usar_tcDe4 is set at each run. When it is set, a rate gets four decimals and up to 7
    // characters; otherwise it gets two decimals and up to 5 characters.
    if (Usar_tcDe4)
        campo(tcDe4, id, tag, 1, 7, ocorrencias, v, descricao);
    else
        campo(tcDe2, id, tag, 1, 5, ocorrencias, v, descricao);
}

// Keeps two decimals whatever the layout. Callers use it for rates whose layout width stays at two
// decimals: pDevol, pRedBC of CST 10, the pMVAST of CST 90 and pICMSInter.
void TNFeW::aliquota2(const char *id, const char *tag, Currency v, int ocorrencias, const char *descricao)
{
    campo(tcDe2, id, tag, 1, 5, ocorrencias, v, descricao);
}

// Turns the rejection-938 option into a yes or no for this document's environment. fgtNunca, and
// any other value, give false. The answer makes blocoRetido write the retained group even when it
// is empty, and makes pST and vICMSSubstituto required.
bool TNFeW::forcar938() const
{
    switch (Opcoes.ForcarGerarTagRejeicao938) {
    case fgtSempre:
        return true;
    case fgtSomenteProducao:
        return NFe->Ide.tpAmb == taProducao;
    case fgtSomenteHomologacao:
        return NFe->Ide.tpAmb == taHomologacao;
    case fgtNunca:
        break;
    }
    return false;
}

// ---- imposto ------------------------------------------------------------------------------------

void TNFeW::GerarDetImposto(TDetCollectionItem &item)
{
    // Opens imposto. Every branch below reaches the closing tag at the end, so the group is always
    // balanced.
    const TImposto &imp = item.Imposto;
    grupo(QStringLiteral("imposto"), "M01");
    dinheiro("M02", "vTotTrib", imp.vTotTrib, 0, "Valor aproximado total de tributos federais, estaduais e municipais");
    // Treats an item as a service when an ISSQN situation is set, or when a service-list item is
    // present in a layout above 3. For example, with cSitTrib empty, cListServ "14.01" and
    // m_versao 4, the item is a service, so ICMS and II are not written.
    const bool servico = imp.ISSQN.cSitTrib != ISSQNcSitTribVazio || (m_versao > 3 && !imp.ISSQN.cListServ.isEmpty());
    if (servico) {
        // For services, IPI is written only from layout 3.00 and comes before ISSQN. For goods,
        // ICMS, IPI and II are written in that order.
        if (versaoMinima(3.00))
            GerarDetImpostoIPI(item);
        GerarDetImpostoISSQN(item);
    } else {
        GerarDetImpostoICMS(item);
        GerarDetImpostoIPI(item);
        GerarDetImpostoII(item);
    }
    // PIS, COFINS and their ST groups run for services and goods alike. Each one decides for
    // itself whether anything is written.
    GerarDetImpostoPIS(item);
    GerarDetImpostoPISST(item);
    GerarDetImpostoCOFINS(item);
    GerarDetImpostoCOFINSST(item);
    // Only a positive pICMSInterPart triggers ICMSUFDest. With that percentage at zero, any other
    // sharing value is left out.
    if (positivo(imp.ICMSUFDest.pICMSInterPart))
        GerarDetImpostoICMSUFDest(item);
    grupo(QStringLiteral("/imposto"));
}

void TNFeW::GerarDetImpostoDevol(const TDetCollectionItem &item)
{
    // Always writes pDevol and the nested IPI/vIPIDevol pair together. Neither one depends on
    // whether its value is zero.
    grupo(QStringLiteral("impostoDevol"), "U50");
    aliquota2("U51", "pDevol", item.pDevol, 1, "Percentual da mercadoria devolvida");
    grupo(QStringLiteral("IPI"), "U60");
    dinheiro("U61", "vIPIDevol", item.vIPIDevol, 1, "Valor do IPI devolvido");
    grupo(QStringLiteral("/IPI"));
    grupo(QStringLiteral("/impostoDevol"));
}

// ---- ICMS blocks --------------------------------------------------------------------------------

void TNFeW::blocoFCP(const TICMS &i, int oc)
{
    // The occurrence count comes from the caller: 1 for the fixed ICMS situations, 0 inside CST
    // 90.
    dinheiro("N17a", "vBCFCP", i.vBCFCP, oc, "Valor da Base de Cálculo do FCP");
    aliquota("N17b", "pFCP", i.pFCP, oc, "Percentual do Fundo de Combate à Pobreza (FCP)");
    dinheiro("N17c", "vFCP", i.vFCP, oc, "Valor do Fundo de Combate à Pobreza (FCP)");
}

void TNFeW::blocoFCPST(const TICMS &i, int oc)
{
    dinheiro("N23a", "vBCFCPST", i.vBCFCPST, oc, "Valor da Base de Cálculo do FCP retido por Substituição Tributária");
    aliquota("N23b", "pFCPST", i.pFCPST, oc, "Percentual do FCP retido por Substituição Tributária");
    dinheiro("N23d", "vFCPST", i.vFCPST, oc, "Valor do FCP retido por Substituição Tributária");
}

void TNFeW::blocoFCPSTRet(const TICMS &i, int oc)
{
    dinheiro("N27a", "vBCFCPSTRet", i.vBCFCPSTRet, oc, "Valor da Base de Cálculo do FCP retido anteriormente por ST");
    aliquota("N27b", "pFCPSTRet", i.pFCPSTRet, oc,
             "Percentual do FCP retido anteriormente por Substituição Tributária");
    dinheiro("N27d", "vFCPSTRet", i.vFCPSTRet, oc, "Valor do FCP retido por Substituição Tributária");
}

void TNFeW::blocoDesoneracao(const TICMS &i, const char *idValor, const char *idMotivo)
{
    // Desoneration is written as a pair or not at all. A non-positive vICMSDeson drops both the
    // value and the motive.
    if (!positivo(i.vICMSDeson))
        return;
    dinheiro(idValor, "vICMSDeson", i.vICMSDeson, 1, "Valor do ICMS desonerado");
    campo(tcStr, idMotivo, "motDesICMS", 1, 2, 1, motDesICMSToStr(i.motDesICMS), "Motivo da desoneração do ICMS");
}

void TNFeW::blocoEfetivo(const TICMS &i)
{
    // All or nothing: if any one of the four effective values is positive, all four are written
    // with occurrence 1. Unset ones then appear as zero.
    if (!(positivo(i.pRedBCEfet) || positivo(i.vBCEfet) || positivo(i.pICMSEfet) || positivo(i.vICMSEfet)))
        return;
    aliquota("N34", "pRedBCEfet", i.pRedBCEfet, 1, "Percentual de redução da base de cálculo efetiva");
    dinheiro("N35", "vBCEfet", i.vBCEfet, 1, "Valor da base de cálculo efetiva");
    aliquota("N36", "pICMSEfet", i.pICMSEfet, 1, "Alíquota do ICMS efetiva");
    dinheiro("N37", "vICMSEfet", i.vICMSEfet, 1, "Valor do ICMS efetivo");
}

void TNFeW::blocoST(const TICMS &i, bool pMVASTFixo2)
{
    // modBCST, vBCST, pICMSST and vICMSST are written with occurrence 1, while pMVAST and pRedBCST
    // use occurrence 0. pMVASTFixo2 is passed only by CST 90/Part90, to keep pMVAST at two
    // decimals.
    campo(tcStr, "N18", "modBCST", 1, 1, 1, modBCSTToStr(i.modBCST), "Modalidade de determinação da BC do ICMS ST");
    if (pMVASTFixo2)
        aliquota2("N19", "pMVAST", i.pMVAST, 0, "Percentual da margem de valor Adicionado do ICMS ST");
    else
        aliquota("N19", "pMVAST", i.pMVAST, 0, "Percentual da margem de valor Adicionado do ICMS ST");
    aliquota("N20", "pRedBCST", i.pRedBCST, 0, "Percentual da Redução de BC do ICMS ST");
    dinheiro("N21", "vBCST", i.vBCST, 1, "Valor da BC do ICMS ST");
    aliquota("N22", "pICMSST", i.pICMSST, 1, "Alíquota do imposto do ICMS ST");
    dinheiro("N23", "vICMSST", i.vICMSST, 1, "Valor do ICMS ST");
}

// Retained ST of situation 60 and CSOSN 500: written when any value is set or the forced-938 rule holds.
void TNFeW::blocoRetido(const TICMS &i, bool pSTObrigatorio)
{
    // Computed once, because it decides both whether the group appears and whether vICMSSubstituto
    // is required.
    const bool forcado = forcar938();
    // Example: all four values are zero. With fgtNunca nothing is written. With fgtSempre,
    // vBCSTRet, pST, vICMSSubstituto and vICMSSTRet are all written, as zeros.
    if (!(positivo(i.vBCSTRet) || positivo(i.pST) || positivo(i.vICMSSubstituto) || positivo(i.vICMSSTRet) || forcado))
        return;
    dinheiro("N26", "vBCSTRet", i.vBCSTRet, 1, "Valor da BC do ICMS ST retido");
    // pST and vICMSSubstituto exist only from layout 4.00. Both callers pass pSTObrigatorio as
    // true.
    if (versaoMinima(4.00)) {
        aliquota("N26a", "pST", i.pST, pSTObrigatorio ? 1 : 0, "Alíquota suportada pelo Consumidor Final");
        dinheiro("N26b", "vICMSSubstituto", i.vICMSSubstituto, forcado ? 1 : 0, "Valor do ICMS próprio do Substituto");
    }
    dinheiro("N27", "vICMSSTRet", i.vICMSSTRet, 1, "Valor do ICMS ST retido");
}

void TNFeW::blocoPartilha(const TICMS &i)
{
    // Writes pBCOp before UFST. CST 10/90 add this pair either when the CST is a Part code or when
    // either value is set.
    aliquota("N25", "pBCOp", i.pBCOp, 1, "Percentual da BC operação própria");
    campo(tcStr, "N24", "UFST", 2, 2, 1, i.UFST, "UF para qual é devido o ICMS ST");
}

// ---- ICMS ---------------------------------------------------------------------------------------

void TNFeW::GerarDetImpostoICMS(const TDetCollectionItem &item)
{
    grupo(QStringLiteral("ICMS"), "N01");
    // The emitter's tax regime picks the family. Simples Nacional gets the ICMSSN groups keyed by
    // CSOSN; any other CRT gets the ICMS groups keyed by CST.
    if (NFe->Emit.CRT == crtSimplesNacional)
        GerarICMSSimples(item.Imposto.ICMS);
    else
        GerarICMSRegimeNormal(item.Imposto.ICMS);
    grupo(QStringLiteral("/ICMS"));
}

void TNFeW::GerarICMSRegimeNormal(const TICMS &i)
{
    // The layout flags are read once and shared by the suffix choice, the lambdas and every case
    // below.
    const bool v4 = versaoMinima(4.00), v310 = versaoMinima(3.10);
    QLatin1String sufixo;
    // Several codes share one group name. CST 40, 41 and 50 go to ICMS40; Part10 and Part90 go to
    // ICMSPart; Rep41 goes to ICMSST. Rep60 goes to ICMSST on 4.00 and to ICMS60 on earlier
    // layouts.
    switch (i.CST) {
    case cst00:
        sufixo = QLatin1String("00");
        break;
    case cst10:
        sufixo = QLatin1String("10");
        break;
    case cst20:
        sufixo = QLatin1String("20");
        break;
    case cst30:
        sufixo = QLatin1String("30");
        break;
    case cst40:
    case cst41:
    case cst50:
        sufixo = QLatin1String("40");
        break;
    case cst51:
        sufixo = QLatin1String("51");
        break;
    case cst60:
        sufixo = QLatin1String("60");
        break;
    case cst70:
        sufixo = QLatin1String("70");
        break;
    case cst80:
        sufixo = QLatin1String("80");
        break;
    case cst81:
        sufixo = QLatin1String("81");
        break;
    case cst90:
        sufixo = QLatin1String("90");
        break;
    case cstPart10:
    case cstPart90:
        sufixo = QLatin1String("Part");
        break;
    case cstRep41:
        sufixo = QLatin1String("ST");
        break;
    case cstRep60:
        sufixo = v4 ? QLatin1String("ST") : QLatin1String("60");
        break;
    default:
        break; // 45, empty, other-state and Simples codes: the bare frame
    }
    const QLatin1String base("ICMS");
    // The opening and closing names both come from NomeGrupo with the same base and sufixo, so
    // they always match. For example, cst51 gives ICMS51 here and its closing tag at the end.
    Gerador.wGrupo(NomeGrupo(false, base, sufixo), QLatin1String("N02"));
    // orig and CST are written for every code, including the ones that get only the bare frame.
    campo(tcStr, "N11", "orig", 1, 1, 1, OrigToStr(i.orig), "Origem da mercadoria");
    campo(tcStr, "N12", "CST", 2, 2, 1, CSTICMSToStr(i.CST), "Tributação do ICMS");

    // partilha lets CST 10 and 90 carry pRedBC and the UFST/pBCOp pair even without a Part code. A
    // non-empty UFST or a nonzero pBCOp is enough.
    const bool partilha = !i.UFST.isEmpty() || !i.pBCOp.isZero();
    // Each FCP lambda writes its block only on layout 4.00, and only when at least one of its
    // three values is positive. The argument is the occurrence count the block uses.
    const auto fcpSeAlgum = [&](int oc) {
        if (v4 && (positivo(i.vBCFCP) || positivo(i.pFCP) || positivo(i.vFCP)))
            blocoFCP(i, oc);
    };
    const auto fcpSTSeAlgum = [&](int oc) {
        if (v4 && (positivo(i.vBCFCPST) || positivo(i.pFCPST) || positivo(i.vFCPST)))
            blocoFCPST(i, oc);
    };
    const auto fcpSTRetSeAlgum = [&](int oc) {
        if (v4 && (positivo(i.vBCFCPSTRet) || positivo(i.pFCPSTRet) || positivo(i.vFCPSTRet)))
            blocoFCPSTRet(i, oc);
    };
    // modBC is shared by CST 00, 10, 20, 51, 70 and 90. CST 51 calls it only when a modality is
    // set.
    const auto modBC = [&] {
        campo(tcStr, "N13", "modBC", 1, 1, 1, modBCToStr(i.modBC), "Modalidade de determinação da BC do ICMS");
    };

    switch (i.CST) {
    case cst00:
        modBC();
        dinheiro("N15", "vBC", i.vBC, 1, "Valor da BC do ICMS");
        aliquota("N16", "pICMS", i.pICMS, 1, "Alíquota do imposto");
        dinheiro("N17", "vICMS", i.vICMS, 1, "Valor do ICMS");
        // CST 00 writes pFCP and vFCP but not vBCFCP, so blocoFCP is not used here.
        if (v4 && (positivo(i.pFCP) || positivo(i.vFCP))) {
            aliquota("N17b", "pFCP", i.pFCP, 1, "Percentual do Fundo de Combate à Pobreza (FCP)");
            dinheiro("N17c", "vFCP", i.vFCP, 1, "Valor do Fundo de Combate à Pobreza (FCP)");
        }
        break;
    case cst10:
    case cstPart10: {
        const bool part = i.CST == cstPart10;
        modBC();
        dinheiro("N15", "vBC", i.vBC, 1, "Valor da BC do ICMS");
        // pRedBC appears in the 10 group only for sharing, using fixed two decimals and occurrence
        // 0.
        if (part || partilha)
            aliquota2("N14", "pRedBC", i.pRedBC, 0, "Percentual da Redução de BC");
        aliquota("N16", "pICMS", i.pICMS, 1, "Alíquota do imposto");
        dinheiro("N17", "vICMS", i.vICMS, 1, "Valor do ICMS");
        fcpSeAlgum(1);
        blocoST(i);
        fcpSTSeAlgum(1);
        if (part || partilha)
            blocoPartilha(i);
        break;
    }
    case cst20:
        modBC();
        aliquota("N14", "pRedBC", i.pRedBC, 1, "Percentual da Redução de BC");
        dinheiro("N15", "vBC", i.vBC, 1, "Valor da BC do ICMS");
        aliquota("N16", "pICMS", i.pICMS, 1, "Alíquota do imposto");
        dinheiro("N17", "vICMS", i.vICMS, 1, "Valor do ICMS");
        fcpSeAlgum(1);
        // Desoneration in CST 20 and 30 is written only from layout 3.10.
        if (v310)
            blocoDesoneracao(i);
        break;
    case cst30:
        blocoST(i);
        fcpSTSeAlgum(1);
        if (v310)
            blocoDesoneracao(i);
        break;
    case cst40:
    case cst41:
    case cst50:
        if (v310)
            blocoDesoneracao(i, "N13a", "N13b");
        break;
    case cst51:
        // dbiNenhum marks no modality, and then modBC is left out. All other CST 51 fields are
        // written with occurrence 1.
        if (i.modBC != dbiNenhum)
            modBC();
        aliquota("N14", "pRedBC", i.pRedBC, 1, "Percentual da Redução de BC");
        dinheiro("N15", "vBC", i.vBC, 1, "Valor da BC do ICMS");
        aliquota("N16", "pICMS", i.pICMS, 1, "Alíquota do imposto");
        dinheiro("N16a", "vICMSOp", i.vICMSOp, 1, "Valor do ICMS da Operação");
        aliquota("N16b", "pDif", i.pDif, 1, "Percentual do diferimento");
        dinheiro("N16c", "vICMSDif", i.vICMSDif, 1, "Valor do ICMS diferido");
        dinheiro("N17", "vICMS", i.vICMS, 1, "Valor do ICMS");
        fcpSeAlgum(1);
        break;
    case cst60:
        // CST 60 writes the retained ST group, the FCP retained before, and then the effective
        // values, each under its own condition.
        blocoRetido(i, true);
        fcpSTRetSeAlgum(1);
        blocoEfetivo(i);
        break;
    case cst70:
        modBC();
        aliquota("N14", "pRedBC", i.pRedBC, 1, "Percentual da Redução de BC");
        dinheiro("N15", "vBC", i.vBC, 1, "Valor da BC do ICMS");
        aliquota("N16", "pICMS", i.pICMS, 1, "Alíquota do imposto");
        dinheiro("N17", "vICMS", i.vICMS, 1, "Valor do ICMS");
        fcpSeAlgum(1);
        blocoST(i);
        fcpSTSeAlgum(1);
        blocoDesoneracao(i);
        break;
    case cst90:
    case cstPart90: {
        const bool part = i.CST == cstPart90;
        // In CST 90 each part depends on its own values. Own ICMS is written only when vBC or
        // vICMS is positive, and ST only when vBCST or vICMSST is positive. Their FCP blocks use
        // occurrence 0.
        if (positivo(i.vBC) || positivo(i.vICMS)) {
            modBC();
            dinheiro("N15", "vBC", i.vBC, 1, "Valor da BC do ICMS");
            aliquota("N14", "pRedBC", i.pRedBC, 0, "Percentual da Redução de BC");
            aliquota("N16", "pICMS", i.pICMS, 1, "Alíquota do imposto");
            dinheiro("N17", "vICMS", i.vICMS, 1, "Valor do ICMS");
            fcpSeAlgum(0);
        }
        if (positivo(i.vBCST) || positivo(i.vICMSST)) {
            blocoST(i, true);
            fcpSTSeAlgum(0);
        }
        // Part90 never writes desoneration. Plain 90 writes it from layout 3.10.
        if (!part && v310)
            blocoDesoneracao(i);
        if (part || partilha)
            blocoPartilha(i);
        break;
    }
    case cstRep41:
    case cstRep60: {
        // The Rep codes write vBCSTRet, vICMSSTRet, vBCSTDest and vICMSSTDest unconditionally with
        // occurrence 1. On 4.00, pST and vICMSSubstituto become required only when forcar938
        // holds.
        const bool forcado = forcar938();
        dinheiro("N26", "vBCSTRet", i.vBCSTRet, 1, "Valor do BC do ICMS ST retido na UF remetente");
        if (v4) {
            aliquota("N26a", "pST", i.pST, forcado ? 1 : 0, "Alíquota suportada pelo Consumidor Final");
            dinheiro("N26b", "vICMSSubstituto", i.vICMSSubstituto, forcado ? 1 : 0,
                     "Valor do ICMS próprio do Substituto");
        }
        dinheiro("N27", "vICMSSTRet", i.vICMSSTRet, 1, "Valor do ICMS ST retido na UF remetente");
        fcpSTRetSeAlgum(0);
        dinheiro("N31", "vBCSTDest", i.vBCSTDest, 1, "Valor da BC do ICMS ST da UF destino");
        dinheiro("N32", "vICMSSTDest", i.vICMSSTDest, 1, "Valor do ICMS ST da UF destino");
        blocoEfetivo(i);
        break;
    }
    default:
        break;
    }
    // Closes the group opened with the same base and sufixo, including the bare ICMS frame used by
    // the default case.
    Gerador.wGrupo(NomeGrupo(true, base, sufixo));
}

void TNFeW::GerarICMSSimples(const TICMS &i)
{
    const bool v4 = versaoMinima(4.00);
    QLatin1String sufixo;
    // CSOSN 102, 103, 300 and 400 share ICMSSN102, and 202 and 203 share ICMSSN202. An empty CSOSN
    // leaves the suffix empty, so only the bare ICMSSN frame is opened.
    switch (i.CSOSN) {
    case csosn101:
        sufixo = QLatin1String("101");
        break;
    case csosn102:
    case csosn103:
    case csosn300:
    case csosn400:
        sufixo = QLatin1String("102");
        break;
    case csosn201:
        sufixo = QLatin1String("201");
        break;
    case csosn202:
    case csosn203:
        sufixo = QLatin1String("202");
        break;
    case csosn500:
        sufixo = QLatin1String("500");
        break;
    case csosn900:
        sufixo = QLatin1String("900");
        break;
    case csosnVazio:
        break;
    }
    const QLatin1String base("ICMSSN");
    Gerador.wGrupo(NomeGrupo(false, base, sufixo), QLatin1String("N10c"));
    campo(tcStr, "N11", "orig", 1, 1, 1, OrigToStr(i.orig), "Origem da mercadoria");
    campo(tcStr, "N12a", "CSOSN", 3, 3, 1, CSOSNIcmsToStr(i.CSOSN),
          "Código de Situação da Operação – Simples Nacional");

    const auto fcpSTSeAlgum = [&](int oc) {
        if (v4 && (positivo(i.vBCFCPST) || positivo(i.pFCPST) || positivo(i.vFCPST)))
            blocoFCPST(i, oc);
    };
    // The Simples credit pair is written with occurrence 1: always for 101 and 201, and for 900
    // only when pCredSN is positive.
    const auto credito = [&] {
        aliquota("N29", "pCredSN", i.pCredSN, 1, "Alíquota aplicável de cálculo do crédito (Simples Nacional)");
        dinheiro("N30", "vCredICMSSN", i.vCredICMSSN, 1,
                 "Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 (Simples Nacional)");
    };

    switch (i.CSOSN) {
    case csosn101:
        credito();
        break;
    case csosn201:
        blocoST(i);
        // CSOSN 201 passes occurrence 0 to its FCP-ST block, while 202/203 and 900 pass 1.
        fcpSTSeAlgum(0);
        credito();
        break;
    case csosn202:
    case csosn203:
        blocoST(i);
        fcpSTSeAlgum(1);
        break;
    case csosn500:
        blocoRetido(i, true);
        // CSOSN 500 writes the FCP retained before inline, under the same any-value-positive and
        // 4.00 test the regime-normal lambda uses.
        if (v4 && (positivo(i.vBCFCPSTRet) || positivo(i.pFCPSTRet) || positivo(i.vFCPSTRet)))
            blocoFCPSTRet(i, 1);
        blocoEfetivo(i);
        break;
    case csosn900:
        // CSOSN 900 writes own ICMS only when vBC or vICMS is positive, and ST only when vBCST or
        // vICMSST is positive. Otherwise the group holds just orig, CSOSN and any FCP or credit.
        if (positivo(i.vBC) || positivo(i.vICMS)) {
            campo(tcStr, "N13", "modBC", 1, 1, 1, modBCToStr(i.modBC), "Modalidade de determinação da BC do ICMS");
            dinheiro("N15", "vBC", i.vBC, 1, "Valor da BC do ICMS");
            aliquota("N14", "pRedBC", i.pRedBC, 0, "Percentual da Redução de BC");
            aliquota("N16", "pICMS", i.pICMS, 1, "Alíquota do imposto");
            dinheiro("N17", "vICMS", i.vICMS, 1, "Valor do ICMS");
        }
        if (positivo(i.vBCST) || positivo(i.vICMSST))
            blocoST(i);
        fcpSTSeAlgum(1);
        if (positivo(i.pCredSN))
            credito();
        break;
    default:
        break;
    }
    Gerador.wGrupo(NomeGrupo(true, base, sufixo));
}

// ---- IPI, II ------------------------------------------------------------------------------------

void TNFeW::GerarDetImpostoIPI(TDetCollectionItem &item)
{
    // IPI belongs only to model 55. For any other model, nothing is written.
    if (!ehModelo55())
        return;
    TIPI &ipi = item.Imposto.IPI;
    // These ten codes form the non-taxed group, IPINT. Any other CST goes to IPITrib.
    const bool naoTributado = ipi.CST == ipi01 || ipi.CST == ipi02 || ipi.CST == ipi03 || ipi.CST == ipi04 ||
                              ipi.CST == ipi05 || ipi.CST == ipi51 || ipi.CST == ipi52 || ipi.CST == ipi53 ||
                              ipi.CST == ipi54 || ipi.CST == ipi55;
    // With the option off, a non-taxed IPI is left out entirely, not written as IPINT.
    if (!Opcoes.GerarTagIPIparaNaoTributado && naoTributado)
        return;
    // A fully default IPI is skipped: empty cEnq, CST 00 and every amount zero.
    if (ipi.cEnq.trimmed().isEmpty() && ipi.CST == ipi00 && ipi.vBC.isZero() && ipi.qUnid.isZero() &&
        ipi.vUnid.isZero() && ipi.pIPI.isZero() && ipi.vIPI.isZero())
        return;

    grupo(QStringLiteral("IPI"), "O01");
    if (!versaoMinima(4.00))
        campo(tcStr, "O02", "clEnq", 1, 5, 0, ipi.clEnq, "Classe de enquadramento do IPI para Cigarros e Bebidas");
    campo(tcStr, "O03", "CNPJProd", 14, 14, 0, ipi.CNPJProd, "CNPJ do produtor da mercadoria");
    campo(tcStr, "O04", "cSelo", 1, 60, 0, ipi.cSelo, "Código do selo de controle IPI");
    campo(tcInt, "O05", "qSelo", 1, 12, 0, ipi.qSelo, "Quantidade de selo de controle");
    // cEnq falls back to "999", and the fallback is written into the item itself. This is why the
    // item is taken by non-const reference, and later readers of the model see 999.
    if (ipi.cEnq.trimmed().isEmpty())
        ipi.cEnq = QStringLiteral("999");
    campo(tcStr, "O06", "cEnq", 3, 3, 1, ipi.cEnq, "Código de Enquadramento Legal do IPI");

    if (naoTributado) {
        grupo(QStringLiteral("IPINT"), "O08");
        campo(tcStr, "O09", "CST", 2, 2, 1, CSTIPIToStr(ipi.CST), "Código da situação tributária do IPI");
        grupo(QStringLiteral("/IPINT"));
    } else {
        // The quantity form wins when qUnid plus vUnid is positive. For example, qUnid 10 and
        // vUnid 0.5 write qUnid/vUnid and leave out vBC/pIPI even if they are set. An alert marks
        // that mix, and the group is still written.
        const bool porQuantidade = positivo(ipi.qUnid + ipi.vUnid);
        if (positivo(ipi.vBC + ipi.pIPI) && porQuantidade)
            alerta("O07", "IPITrib",
                   U("As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>"),
                   "Grupo do IPI");
        grupo(QStringLiteral("IPITrib"), "O07");
        campo(tcStr, "O09", "CST", 2, 2, 1, CSTIPIToStr(ipi.CST), "Código da situação tributária do IPI");
        if (porQuantidade) {
            campo(tcDe4, "O11", "qUnid", 1, 16, 1, ipi.qUnid, "Quantidade total na unidade padrão para tributação");
            campo(tcDe4, "O12", "vUnid", 1, 15, 1, ipi.vUnid, "Valor por Unidade Tributável");
        } else {
            dinheiro("O10", "vBC", ipi.vBC, 1, "Valor da BC do IPI");
            aliquota("O13", "pIPI", ipi.pIPI, 1, "Alíquota do IPI");
        }
        dinheiro("O14", "vIPI", ipi.vIPI, 1, "Valor do IPI");
        grupo(QStringLiteral("/IPITrib"));
    }
    grupo(QStringLiteral("/IPI"));
}

void TNFeW::GerarDetImpostoII(const TDetCollectionItem &item)
{
    const TII &ii = item.Imposto.II;
    // II is written when any of its amounts is positive, or when the trimmed CFOP starts with 3.
    // For example, CFOP "3102" with all zeros still writes the group, with zero fields.
    if (!(positivo(ii.vBc) || positivo(ii.vDespAdu) || positivo(ii.vII) || positivo(ii.vIOF) ||
          item.Prod.CFOP.trimmed().startsWith(QLatin1Char('3'))))
        return;
    grupo(QStringLiteral("II"), "P01");
    dinheiro("P02", "vBC", ii.vBc, 1, "Valor BC do Imposto de Importação");
    dinheiro("P03", "vDespAdu", ii.vDespAdu, 1, "Valor despesas aduaneiras");
    dinheiro("P04", "vII", ii.vII, 1, "Valor Imposto de Importação");
    dinheiro("P05", "vIOF", ii.vIOF, 1, "Valor Imposto sobre Operações Financeiras");
    grupo(QStringLiteral("/II"));
}

// ---- PIS, COFINS and their ST groups ------------------------------------------------------------

namespace
{
// The shape of one PIS or COFINS group, by situation code.
enum class FormaContribuicao { Aliquota, Quantidade, NaoTributado, Outros };

// Maps a numeric CST to its group shape. 1 and 2 give Aliq, 3 gives Qtde, and 4 to 9 give NT.
// Everything else gives Outr, including 49, 99 and any text where QString::toInt fails and returns
// 0. For example, "07" becomes 7, which gives NT.
FormaContribuicao formaPorCST(int cst)
{
    if (cst == 1 || cst == 2)
        return FormaContribuicao::Aliquota;
    if (cst == 3)
        return FormaContribuicao::Quantidade;
    if (cst >= 4 && cst <= 9)
        return FormaContribuicao::NaoTributado;
    return FormaContribuicao::Outros;
}
} // namespace

// Layout ids, tags and texts of one contribution (PIS or COFINS) and of its ST group.
struct TContribuicaoXml {
    // kPIS and kCOFINS fill these fields by position. Any field added or moved here must be added
    // or moved in both initialisers in the same place.
    const char *grupo, *idGrupo;                           // PIS, Q01
    const char *idAliq, *idQtde, *idNT, *idOutr, *tagOutr; // Q02 .. Q05, PISOutr
    const char *idCST, *textoCST;
    const char *idVBC, *textoVBC;
    const char *idAliquota, *tagAliquota, *textoAliquota; // Q08, pPIS
    const char *idValor, *tagValor, *textoValor;          // Q09, vPIS
    const char *idQBCProd, *idVAliqProd, *textoVAliqProd;
    const char *alertaMisto, *textoOutr;
    const char *grupoST, *idST, *idSTVBC, *idSTAliquota, *idSTQBCProd, *idSTVAliqProd, *idSTValor, *textoST;
};

// cst stays empty for the ST groups, whose writer never reads it.
struct TValoresContribuicao {
    QString cst;
    Currency vBC, aliquota, valor, qBCProd, vAliqProd;
};

namespace
{
// Each entry lines up with the descriptor field of the same position, so the ids run Q01 to Q11
// for PIS and R01 to R06 for its ST group.
const TContribuicaoXml kPIS{
    "PIS",
    "Q01",
    "Q02",
    "Q03",
    "Q04",
    "Q05",
    "PISOutr",
    "Q06",
    "Código de Situação Tributária do PIS",
    "Q07",
    "Valor da Base de Cálculo do PIS",
    "Q08",
    "pPIS",
    "Alíquota do PIS (em percentual)",
    "Q09",
    "vPIS",
    "Valor do PIS",
    "Q10",
    "Q11",
    "Alíquota do PIS (em reais)",
    "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>",
    "Grupo PIS outras operações",
    "PISST",
    "R01",
    "R02",
    "R03",
    "R04",
    "R05",
    "R06",
    "Grupo PIS Substituição Tributária"};

// COFINS numbers its value field S11 and its quantity fields S09/S10, so those ids are not shifted
// copies of the PIS ones.
const TContribuicaoXml kCOFINS{
    "COFINS",
    "S01",
    "S02",
    "S03",
    "S04",
    "S05",
    "COFINSOutr",
    "S06",
    "Código de Situação Tributária da COFINS",
    "S07",
    "Valor da Base de Cálculo da COFINS",
    "S08",
    "pCOFINS",
    "Alíquota da COFINS (em percentual)",
    "S11",
    "vCOFINS",
    "Valor da COFINS",
    "S09",
    "S10",
    "Alíquota da COFINS (em reais)",
    "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>",
    "Grupo COFINS outras operações",
    "COFINSST",
    "T01",
    "T02",
    "T03",
    "T04",
    "T05",
    "T06",
    "Grupo COFINS Substituição Tributária"};
} // namespace

void TNFeW::GerarDetImpostoPIS(const TDetCollectionItem &item)
{
    const TPIS &p = item.Imposto.PIS;
    // Only the enum-to-text conversion differs from COFINS. GerarContribuicao parses the CST text
    // back to a number to choose the shape.
    GerarContribuicao(kPIS, {CSTPISToStr(p.CST), p.vBC, p.pPIS, p.vPIS, p.qBCProd, p.vAliqProd});
}

void TNFeW::GerarDetImpostoCOFINS(const TDetCollectionItem &item)
{
    const TCOFINS &c = item.Imposto.COFINS;
    GerarContribuicao(kCOFINS, {CSTCOFINSToStr(c.CST), c.vBC, c.pCOFINS, c.vCOFINS, c.qBCProd, c.vAliqProd});
}

void TNFeW::GerarDetImpostoPISST(const TDetCollectionItem &item)
{
    const TPISST &p = item.Imposto.PISST;
    // The ST values carry no CST, because the PISST group has none.
    GerarContribuicaoST(kPIS, {QString(), p.vBc, p.pPis, p.vPIS, p.qBCProd, p.vAliqProd});
}

void TNFeW::GerarDetImpostoCOFINSST(const TDetCollectionItem &item)
{
    const TCOFINSST &c = item.Imposto.COFINSST;
    GerarContribuicaoST(kCOFINS, {QString(), c.vBC, c.pCOFINS, c.vCOFINS, c.qBCProd, c.vAliqProd});
}

void TNFeW::GerarContribuicao(const TContribuicaoXml &d, const TValoresContribuicao &v)
{
    const int codigo = v.cst.toInt();
    // For any model other than 55, a PIS or COFINS group whose values are all zero is skipped. CST
    // 04 to 09, 49 and 99 are kept. Model 55 always writes the group.
    if (!ehModelo55() && v.vBC.isZero() && v.aliquota.isZero() && v.valor.isZero() && v.qBCProd.isZero() &&
        v.vAliqProd.isZero() && !((codigo >= 4 && codigo <= 9) || codigo == 49 || codigo == 99))
        return;
    const QLatin1String nome(d.grupo);
    // Writes an outer group named after the contribution, for example PIS. Inside it goes exactly
    // one inner group named by suffix: PISAliq, PISQtde, PISNT or PISOutr.
    grupo(NomeGrupo(false, nome), d.idGrupo);
    // Every inner group starts with CST, so abre and fecha must always be called as a pair around
    // each shape.
    const auto abre = [&](const char *sufixo, const char *id) {
        grupo(NomeGrupo(false, nome, QLatin1String(sufixo)), id);
        campo(tcStr, d.idCST, "CST", 2, 2, 1, v.cst, d.textoCST);
    };
    const auto fecha = [&](const char *sufixo) { grupo(NomeGrupo(true, nome, QLatin1String(sufixo))); };
    const auto porValor = [&] {
        dinheiro(d.idVBC, "vBC", v.vBC, 1, d.textoVBC);
        aliquota(d.idAliquota, d.tagAliquota, v.aliquota, 1, d.textoAliquota);
        dinheiro(d.idValor, d.tagValor, v.valor, 1, d.textoValor);
    };
    const auto porQuantidade = [&] {
        campo(tcDe4, d.idQBCProd, "qBCProd", 1, 16, 1, v.qBCProd, "Quantidade Vendida");
        campo(tcDe4, d.idVAliqProd, "vAliqProd", 1, 15, 1, v.vAliqProd, d.textoVAliqProd);
        dinheiro(d.idValor, d.tagValor, v.valor, 1, d.textoValor);
    };
    switch (formaPorCST(codigo)) {
    case FormaContribuicao::Aliquota:
        abre("Aliq", d.idAliq);
        porValor();
        fecha("Aliq");
        break;
    case FormaContribuicao::Quantidade:
        abre("Qtde", d.idQtde);
        porQuantidade();
        fecha("Qtde");
        break;
    case FormaContribuicao::NaoTributado:
        abre("NT", d.idNT);
        fecha("NT");
        break;
    case FormaContribuicao::Outros: {
        // Outr picks the quantity form when qBCProd plus vAliqProd is positive, and then the
        // value-form fields are not written. Setting both kinds also raises the descriptor's
        // alert.
        const bool quantidade = positivo(v.qBCProd + v.vAliqProd);
        if (quantidade && positivo(v.vBC + v.aliquota))
            alerta(d.idOutr, d.tagOutr, U(d.alertaMisto), d.textoOutr);
        abre("Outr", d.idOutr);
        if (quantidade)
            porQuantidade();
        else
            porValor();
        fecha("Outr");
        break;
    }
    }
    grupo(NomeGrupo(true, nome));
}

void TNFeW::GerarContribuicaoST(const TContribuicaoXml &d, const TValoresContribuicao &v)
{
    // With every value zero or below, no ST group is written.
    if (!(positivo(v.vBC) || positivo(v.aliquota) || positivo(v.qBCProd) || positivo(v.vAliqProd) || positivo(v.valor)))
        return;
    // The two flags are independent. If both hold, the alert is raised and two groups with the
    // same name are written, one per form. If only valor is positive, neither runs and nothing is
    // written.
    const bool porValor = positivo(v.vBC + v.aliquota), porQuantidade = positivo(v.qBCProd + v.vAliqProd);
    if (porValor && porQuantidade)
        alerta(d.idST, d.grupoST, U(d.alertaMisto), d.textoST);
    const QLatin1String nome(d.grupoST);
    if (porValor) {
        grupo(NomeGrupo(false, nome), d.idST);
        dinheiro(d.idSTVBC, "vBC", v.vBC, 1, d.textoVBC);
        aliquota(d.idSTAliquota, d.tagAliquota, v.aliquota, 1, d.textoAliquota);
        dinheiro(d.idSTValor, d.tagValor, v.valor, 1, d.textoValor);
        grupo(NomeGrupo(true, nome));
    }
    if (porQuantidade) {
        grupo(NomeGrupo(false, nome), d.idST);
        campo(tcDe4, d.idSTQBCProd, "qBCProd", 1, 16, 1, v.qBCProd, "Quantidade Vendida");
        campo(tcDe4, d.idSTVAliqProd, "vAliqProd", 1, 15, 1, v.vAliqProd, d.textoVAliqProd);
        dinheiro(d.idSTValor, d.tagValor, v.valor, 1, d.textoValor);
        grupo(NomeGrupo(true, nome));
    }
}

// ---- ISSQN, interstate sharing ------------------------------------------------------------------

void TNFeW::GerarDetImpostoISSQN(const TDetCollectionItem &item)
{
    const TISSQN &s = item.Imposto.ISSQN;
    // ISSQN is skipped unless an amount is positive, cMunFG is at least 1, or a service-list item
    // is present. A service item with none of these writes no ISSQN group.
    if (!(positivo(s.vBC) || positivo(s.vAliq) || positivo(s.vISSQN) || s.cMunFG >= 1 || !s.cListServ.isEmpty()))
        return;
    // Layout 3.10 raises the minimum length of cListServ from 3 to 5 and adds the fields U07 to
    // U17.
    const bool v310 = versaoMinima(3.10);
    grupo(QStringLiteral("ISSQN"), "U01");
    dinheiro("U02", "vBC", s.vBC, 1, "Valor da Base de Cálculo do ISSQN");
    aliquota("U03", "vAliq", s.vAliq, 1, "Alíquota do ISSQN");
    dinheiro("U04", "vISSQN", s.vISSQN, 1, "Valor do ISSQN");
    campo(tcInt, "U05", "cMunFG", 7, 7, 1, s.cMunFG, "Código do município de ocorrência do fato gerador do ISSQN");
    // The municipality code is written first and then checked, so a bad code still appears in the
    // XML along with its alert.
    if (!dfe::ValidarCodigoMunicipio(s.cMunFG))
        alertaInvalido("U05", "cMunFG", "Código do município de ocorrência do fato gerador do ISSQN");
    campo(tcStr, "U06", "cListServ", v310 ? 5 : 3, 5, 1, s.cListServ, "Item da Lista de Serviços");
    if (v310) {
        dinheiro("U07", "vDeducao", s.vDeducao, 0, "Valor dedução para redução da Base de Cálculo");
        dinheiro("U08", "vOutro", s.vOutro, 0, "Valor outras retenções");
        dinheiro("U09", "vDescIncond", s.vDescIncond, 0, "Valor desconto incondicionado");
        dinheiro("U10", "vDescCond", s.vDescCond, 0, "Valor desconto condicionado");
        dinheiro("U11", "vISSRet", s.vISSRet, 0, "Valor retenção ISS");
        campo(tcStr, "U12", "indISS", 1, 1, 1, indISSToStr(s.indISS), "Indicador da exigibilidade do ISS");
        campo(tcStr, "U13", "cServico", 1, 20, 0, s.cServico, "Código do serviço prestado dentro do município");
        campo(tcInt, "U14", "cMun", 1, 7, 0, s.cMun, "Código do Município de incidência do imposto");
        campo(tcInt, "U15", "cPais", 1, 4, 0, s.cPais, "Código do País onde o serviço foi prestado");
        campo(tcStr, "U16", "nProcesso", 1, 30, 0, s.nProcesso,
              "Número do processo judicial ou administrativo de suspensão da exigibilidade");
        campo(tcStr, "U17", "indIncentivo", 1, 1, 1, indIncentivoToStr(s.indIncentivo),
              "Indicador de incentivo Fiscal");
    }
    grupo(QStringLiteral("/ISSQN"));
}

void TNFeW::GerarDetImpostoICMSUFDest(const TDetCollectionItem &item)
{
    const TICMSUFDest &u = item.Imposto.ICMSUFDest;
    // The interstate sharing group writes every field with occurrence 1. vBCFCPUFDest exists only
    // from 4.00, and pICMSInter keeps fixed two decimals.
    grupo(QStringLiteral("ICMSUFDest"), "NA01");
    dinheiro("NA03", "vBCUFDest", u.vBCUFDest, 1, "Valor da BC do ICMS na UF de destino");
    if (versaoMinima(4.00))
        dinheiro("NA04", "vBCFCPUFDest", u.vBCFCPUFDest, 1, "Valor da BC FCP na UF de destino");
    aliquota("NA05", "pFCPUFDest", u.pFCPUFDest, 1,
             "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP) na UF de destino");
    aliquota("NA07", "pICMSUFDest", u.pICMSUFDest, 1, "Alíquota interna da UF de destino");
    aliquota2("NA09", "pICMSInter", u.pICMSInter, 1, "Alíquota interestadual das UF envolvidas");
    aliquota("NA11", "pICMSInterPart", u.pICMSInterPart, 1, "Percentual provisório de partilha do ICMS Interestadual");
    dinheiro("NA13", "vFCPUFDest", u.vFCPUFDest, 1,
             "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP) da UF de destino");
    dinheiro("NA15", "vICMSUFDest", u.vICMSUFDest, 1, "Valor do ICMS Interestadual para a UF de destino");
    dinheiro("NA17", "vICMSUFRemet", u.vICMSUFRemet, 1, "Valor do ICMS Interestadual para a UF do remetente");
    grupo(QStringLiteral("/ICMSUFDest"));
}
