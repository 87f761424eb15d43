// Values of the item tax groups: for each test note, the exact text of the group the writer makes.
#include "EscritorApoio.h"
#include "ImpressaoQt.h"
#include "NotasTesteCobertura.h"

#include <gtest/gtest.h>

namespace
{

// Blocks of the shared test notes (NotasTeste.cpp), as written.
#define P "<orig>0</orig>"
// The note's own ICMS block: base 100.00 at 18% gives 18.00.
#define PROPRIA "<modBC>3</modBC><vBC>100.00</vBC><pICMS>18.0000</pICMS><vICMS>18.00</vICMS>"
// ST block: 100.00 × 1.40 × 0.90 = 126.00; 18% of that is 22.68, and less the own 18.00 that
// leaves 4.68.
#define ST_                                                                                                            \
    "<modBCST>4</modBCST><pMVAST>40.0000</pMVAST><pRedBCST>10.0000</pRedBCST><vBCST>126.00</vBCST>"                    \
    "<pICMSST>18.0000</pICMSST><vICMSST>4.68</vICMSST>"
// Same as ST_ except that pMVAST is written with two decimals, as expected for the situation-90
// groups.
#define ST90                                                                                                           \
    "<modBCST>4</modBCST><pMVAST>40.00</pMVAST><pRedBCST>10.0000</pRedBCST><vBCST>126.00</vBCST>"                      \
    "<pICMSST>18.0000</pICMSST><vICMSST>4.68</vICMSST>"
// FCP at 2% of 100.00 gives 2.00.
#define FCP "<vBCFCP>100.00</vBCFCP><pFCP>2.0000</pFCP><vFCP>2.00</vFCP>"
// FCP ST at 2% of the ST base 126.00 gives 2.52.
#define FCPST "<vBCFCPST>126.00</vBCFCPST><pFCPST>2.0000</pFCPST><vFCPST>2.52</vFCPST>"
// Retained ST: 18% of 80.00 is 14.40, and less the 5.00 already paid as substitute that leaves
// 9.40.
#define RET                                                                                                            \
    "<vBCSTRet>80.00</vBCSTRet><pST>18.0000</pST><vICMSSubstituto>5.00</vICMSSubstituto><vICMSSTRet>9.40</vICMSSTRet>"
// 2% of the retained base 80.00 gives 1.60.
#define FCPSTRET "<vBCFCPSTRet>80.00</vBCFCPSTRet><pFCPSTRet>2.0000</pFCPSTRet><vFCPSTRet>1.60</vFCPSTRet>"
// Effective ICMS: 100.00 reduced by 10% gives 90.00, and 18% of that is 16.20.
#define EFET                                                                                                           \
    "<pRedBCEfet>10.0000</pRedBCEfet><vBCEfet>90.00</vBCEfet><pICMSEfet>18.0000</pICMSEfet><vICMSEfet>16.20</"         \
    "vICMSEfet>"
// Exempted ICMS value with its reason code.
#define DESON "<vICMSDeson>3.00</vICMSDeson><motDesICMS>9</motDesICMS>"
// Simples Nacional credit percentage and value, shared by the cases that write a credit.
#define CRED "<pCredSN>2.5600</pCredSN><vCredICMSSN>2.56</vCredICMSSN>"

// One expectation: build the named note, cut the first element named grupo, and compare its exact
// text.
struct CasoGrupo {
    const char *nota; // variant of NotasTeste / NotasTesteCobertura
    const char *grupo;
    const char *esperado; // "" when the group must be absent
};
// Lets gtest print a case as note/group instead of the raw pointer values.
void PrintTo(const CasoGrupo &c, std::ostream *os)
{
    *os << c.nota << "/" << c.grupo;
}

// Searches both variant lists and takes the first variant with that name, on a new base note each
// time, so no case sees another's changes.
QString gerarVariante(const std::string &nome)
{
    for (const auto *lista : {&notasteste::Variantes(), &notasteste::VariantesCobertura()})
        for (const notasteste::Variante &v : *lista)
            if (v.nome == nome) {
                TNFe nfe;
                notasteste::PreencherNotaBase(nfe);
                v.preparar(nfe);
                return escritor::Gerar(nfe).xml;
            }
    // An unknown name fails the test without stopping it; the empty text returned then fails the
    // comparison too, unless the expected text is empty.
    ADD_FAILURE() << "variante inexistente " << nome;
    return {};
}

class GrupoDeImposto : public ::testing::TestWithParam<CasoGrupo>
{
};

TEST_P(GrupoDeImposto, ValoresEscritos)
{
    const CasoGrupo &c = GetParam();
    const QString xml = gerarVariante(c.nota);
    // Fragmento returns an empty string when the group is absent, so the "" cases check that the
    // group is missing.
    EXPECT_EQ(escritor::Fragmento(xml, QLatin1String(c.grupo)), QString::fromUtf8(c.esperado));
}

// Regular-regime ICMS. Several situations share one group and differ only by CST (40/41/50 in
// ICMS40, 10 and 90 split into ICMSPart). cst_51_sem_modBC expects no modBC and zero operation
// values. Tests are named by note alone, which works because no note appears twice in this suite.
INSTANTIATE_TEST_SUITE_P(
    ICMSRegimeNormal, GrupoDeImposto,
    ::testing::Values(
        CasoGrupo{"base", "ICMS", "<ICMS><ICMS00>" P "<CST>00</CST>" PROPRIA "</ICMS00></ICMS>"},
        CasoGrupo{"cst_00", "ICMS",
                  "<ICMS><ICMS00>" P "<CST>00</CST>" PROPRIA "<pFCP>2.0000</pFCP><vFCP>2.00</vFCP></ICMS00></ICMS>"},
        CasoGrupo{"cst_10", "ICMS", "<ICMS><ICMS10>" P "<CST>10</CST>" PROPRIA FCP ST_ FCPST "</ICMS10></ICMS>"},
        CasoGrupo{"cst_10_partilha", "ICMS",
                  "<ICMS><ICMS10>" P "<CST>10</CST><modBC>3</modBC><vBC>100.00</vBC><pRedBC>5.00</pRedBC>"
                  "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS>" ST_
                  "<pBCOp>50.0000</pBCOp><UFST>RJ</UFST></ICMS10></ICMS>"},
        CasoGrupo{"cst_part10", "ICMS",
                  "<ICMS><ICMSPart>" P "<CST>10</CST><modBC>3</modBC><vBC>100.00</vBC><pRedBC>5.00</pRedBC>"
                  "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS>" ST_
                  "<pBCOp>100.0000</pBCOp><UFST>RJ</UFST></ICMSPart></ICMS>"},
        CasoGrupo{"cst_20", "ICMS",
                  "<ICMS><ICMS20>" P "<CST>20</CST><modBC>3</modBC><pRedBC>33.3300</pRedBC><vBC>100.00</vBC>"
                  "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS>" FCP DESON "</ICMS20></ICMS>"},
        CasoGrupo{"cst_30", "ICMS", "<ICMS><ICMS30>" P "<CST>30</CST>" ST_ FCPST DESON "</ICMS30></ICMS>"},
        CasoGrupo{"cst_40_desonerado", "ICMS", "<ICMS><ICMS40>" P "<CST>40</CST>" DESON "</ICMS40></ICMS>"},
        CasoGrupo{"cst_41", "ICMS", "<ICMS><ICMS40>" P "<CST>41</CST></ICMS40></ICMS>"},
        CasoGrupo{"cst_50", "ICMS", "<ICMS><ICMS40>" P "<CST>50</CST></ICMS40></ICMS>"},
        CasoGrupo{"cst_51", "ICMS",
                  "<ICMS><ICMS51>" P "<CST>51</CST><modBC>3</modBC><pRedBC>10.0000</pRedBC><vBC>100.00</vBC>"
                  "<pICMS>18.0000</pICMS><vICMSOp>18.00</vICMSOp><pDif>33.3300</pDif><vICMSDif>6.00</vICMSDif>"
                  "<vICMS>12.00</vICMS>" FCP "</ICMS51></ICMS>"},
        CasoGrupo{"cst_51_sem_modBC", "ICMS",
                  "<ICMS><ICMS51>" P "<CST>51</CST><pRedBC>0.0000</pRedBC><vBC>100.00</vBC><pICMS>18.0000</pICMS>"
                  "<vICMSOp>0.00</vICMSOp><pDif>100.0000</pDif><vICMSDif>0.00</vICMSDif><vICMS>18.00</vICMS></ICMS51></"
                  "ICMS>"},
        CasoGrupo{"cst_60_vazio", "ICMS", "<ICMS><ICMS60>" P "<CST>60</CST></ICMS60></ICMS>"},
        CasoGrupo{"cst_60_retido", "ICMS", "<ICMS><ICMS60>" P "<CST>60</CST>" RET FCPSTRET EFET "</ICMS60></ICMS>"},
        CasoGrupo{"cst_70", "ICMS",
                  "<ICMS><ICMS70>" P "<CST>70</CST><modBC>3</modBC><pRedBC>10.0000</pRedBC><vBC>100.00</vBC>"
                  "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS>" FCP ST_ FCPST DESON "</ICMS70></ICMS>"},
        CasoGrupo{"cst_90_completo", "ICMS",
                  "<ICMS><ICMS90>" P "<CST>90</CST><modBC>3</modBC><vBC>100.00</vBC><pRedBC>10.0000</pRedBC>"
                  "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS>" FCP ST90 FCPST DESON "</ICMS90></ICMS>"},
        CasoGrupo{"cst_90_vazio", "ICMS", "<ICMS><ICMS90>" P "<CST>90</CST></ICMS90></ICMS>"},
        CasoGrupo{"cst_part90", "ICMS",
                  "<ICMS><ICMSPart>" P "<CST>90</CST>" PROPRIA ST90
                  "<pBCOp>100.0000</pBCOp><UFST>MG</UFST></ICMSPart></ICMS>"},
        CasoGrupo{"cst_rep41", "ICMS",
                  "<ICMS><ICMSST>" P "<CST>41</CST>" RET FCPSTRET
                  "<vBCSTDest>80.00</vBCSTDest><vICMSSTDest>9.60</vICMSSTDest>" EFET "</ICMSST></ICMS>"},
        CasoGrupo{"cst_rep60", "ICMS",
                  "<ICMS><ICMSST>" P "<CST>60</CST>" RET FCPSTRET
                  "<vBCSTDest>80.00</vBCSTDest><vICMSSTDest>9.60</vICMSSTDest></ICMSST></ICMS>"},
        CasoGrupo{"cst_80", "ICMS80", "<ICMS80>" P "<CST>80</CST></ICMS80>"},
        CasoGrupo{"cst_81", "ICMS81", "<ICMS81>" P "<CST>81</CST></ICMS81>"},
        CasoGrupo{"cst_45", "imposto",
                  "<imposto><vTotTrib>30.00</vTotTrib><ICMS><ICMS>" P "<CST>45</CST></ICMS></ICMS>"
                  "<PIS><PISAliq><CST>01</CST><vBC>100.00</vBC><pPIS>1.6500</pPIS><vPIS>1.65</vPIS>"
                  "</PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST><vBC>100.00</vBC>"
                  "<pCOFINS>7.6000</pCOFINS><vCOFINS>7.60</vCOFINS></COFINSAliq></COFINS></imposto>"},
        CasoGrupo{"cst_00_excesso_sublimite", "ICMS", "<ICMS><ICMS00>" P "<CST>00</CST>" PROPRIA "</ICMS00></ICMS>"}),
    [](const ::testing::TestParamInfo<CasoGrupo> &i) { return std::string(i.param.nota); });

// Simples Nacional: 102, 103, 300 and 400 all go to ICMSSN102, and 202 and 203 to ICMSSN202, where
// 203 has no FCP ST. Empty 500 and 900 write only origin and CSOSN. csosn_vazio looks for a group
// named ICMSSN and expects CSOSN 0.
INSTANTIATE_TEST_SUITE_P(
    ICMSSimplesNacional, GrupoDeImposto,
    ::testing::Values(
        CasoGrupo{"csosn_101", "ICMS", "<ICMS><ICMSSN101>" P "<CSOSN>101</CSOSN>" CRED "</ICMSSN101></ICMS>"},
        CasoGrupo{"csosn_102", "ICMS", "<ICMS><ICMSSN102>" P "<CSOSN>102</CSOSN></ICMSSN102></ICMS>"},
        CasoGrupo{"csosn_103", "ICMS", "<ICMS><ICMSSN102>" P "<CSOSN>103</CSOSN></ICMSSN102></ICMS>"},
        CasoGrupo{"csosn_300", "ICMS", "<ICMS><ICMSSN102>" P "<CSOSN>300</CSOSN></ICMSSN102></ICMS>"},
        CasoGrupo{"csosn_400", "ICMS", "<ICMS><ICMSSN102>" P "<CSOSN>400</CSOSN></ICMSSN102></ICMS>"},
        CasoGrupo{"csosn_201", "ICMS", "<ICMS><ICMSSN201>" P "<CSOSN>201</CSOSN>" ST_ FCPST CRED "</ICMSSN201></ICMS>"},
        CasoGrupo{"csosn_202", "ICMS", "<ICMS><ICMSSN202>" P "<CSOSN>202</CSOSN>" ST_ FCPST "</ICMSSN202></ICMS>"},
        CasoGrupo{"csosn_203", "ICMS", "<ICMS><ICMSSN202>" P "<CSOSN>203</CSOSN>" ST_ "</ICMSSN202></ICMS>"},
        CasoGrupo{"csosn_500", "ICMS",
                  "<ICMS><ICMSSN500>" P "<CSOSN>500</CSOSN>" RET FCPSTRET EFET "</ICMSSN500></ICMS>"},
        CasoGrupo{"csosn_500_vazio", "ICMS", "<ICMS><ICMSSN500>" P "<CSOSN>500</CSOSN></ICMSSN500></ICMS>"},
        CasoGrupo{"csosn_900", "ICMS",
                  "<ICMS><ICMSSN900>" P "<CSOSN>900</CSOSN><modBC>3</modBC><vBC>100.00</vBC><pRedBC>10.0000</pRedBC>"
                  "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS>" ST_ FCPST CRED "</ICMSSN900></ICMS>"},
        CasoGrupo{"csosn_900_vazio", "ICMS", "<ICMS><ICMSSN900>" P "<CSOSN>900</CSOSN></ICMSSN900></ICMS>"},
        CasoGrupo{"csosn_vazio", "ICMSSN", "<ICMSSN>" P "<CSOSN>0</CSOSN></ICMSSN>"}),
    [](const ::testing::TestParamInfo<CasoGrupo> &i) { return std::string(i.param.nota); });

// Other item taxes. The "base" cases check that IPI, II, PISST, ICMSUFDest and impostoDevol are
// absent, and the service note must have no ICMS group. Names join note and group because "base"
// and some other notes appear more than once.
INSTANTIATE_TEST_SUITE_P(
    OutrosImpostos, GrupoDeImposto,
    ::testing::Values(
        CasoGrupo{"base", "IPI", ""},
        CasoGrupo{"ipi_cst_00", "IPI",
                  "<IPI><cEnq>999</cEnq><IPITrib><CST>00</CST><vBC>100.00</vBC><pIPI>10.0000</pIPI><vIPI>10.00</vIPI></"
                  "IPITrib></IPI>"},
        CasoGrupo{"ipi_trib_aliquota", "IPI",
                  "<IPI><CNPJProd>11222333000181</CNPJProd><cSelo>SELO1</cSelo><qSelo>3</qSelo><cEnq>999</cEnq>"
                  "<IPITrib><CST>50</CST><vBC>100.00</vBC><pIPI>5.0000</pIPI><vIPI>5.00</vIPI></IPITrib></IPI>"},
        CasoGrupo{"ipi_trib_unidade", "IPI",
                  "<IPI><cEnq>999</cEnq><IPITrib><CST>99</CST><qUnid>10.0000</qUnid><vUnid>0.5000</vUnid><vIPI>5.00</"
                  "vIPI></IPITrib></IPI>"},
        CasoGrupo{"ipi_nt_sem_enquadramento", "IPI", "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>"},
        CasoGrupo{"ipi_cst_01", "IPI", "<IPI><cEnq>999</cEnq><IPINT><CST>01</CST></IPINT></IPI>"},
        CasoGrupo{"ipi_cst_55", "IPI", "<IPI><cEnq>999</cEnq><IPINT><CST>55</CST></IPINT></IPI>"},
        CasoGrupo{"base", "II", ""},
        CasoGrupo{"importacao_com_ii_e_di", "II",
                  "<II><vBC>100.00</vBC><vDespAdu>10.00</vDespAdu><vII>12.00</vII><vIOF>0.38</vIOF></II>"},
        CasoGrupo{"importacao_ii_zerado", "II",
                  "<II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII><vIOF>0.00</vIOF></II>"},
        CasoGrupo{"base", "PIS",
                  "<PIS><PISAliq><CST>01</CST><vBC>100.00</vBC><pPIS>1.6500</pPIS><vPIS>1.65</vPIS></PISAliq></PIS>"},
        CasoGrupo{"pis_cofins_quantidade", "PIS",
                  "<PIS><PISQtde><CST>03</CST><qBCProd>10.0000</qBCProd><vAliqProd>0.1234</vAliqProd><vPIS>1.23</"
                  "vPIS></PISQtde></PIS>"},
        CasoGrupo{"pis_cofins_quantidade", "COFINS",
                  "<COFINS><COFINSQtde><CST>03</CST><qBCProd>10.0000</qBCProd><vAliqProd>0.5678</"
                  "vAliqProd><vCOFINS>5.68</vCOFINS></COFINSQtde></COFINS>"},
        CasoGrupo{"pis_cofins_nao_tributados", "PIS", "<PIS><PISNT><CST>07</CST></PISNT></PIS>"},
        CasoGrupo{"pis_cofins_nao_tributados", "COFINS", "<COFINS><COFINSNT><CST>06</CST></COFINSNT></COFINS>"},
        CasoGrupo{"pis_cofins_outros", "PIS",
                  "<PIS><PISOutr><CST>99</CST><vBC>100.00</vBC><pPIS>1.6500</pPIS><vPIS>1.65</vPIS></PISOutr></PIS>"},
        CasoGrupo{"pis_cofins_outros", "COFINS",
                  "<COFINS><COFINSOutr><CST>49</CST><vBC>100.00</vBC><pCOFINS>3.0000</pCOFINS><vCOFINS>3.00</vCOFINS></"
                  "COFINSOutr></COFINS>"},
        CasoGrupo{"pis_cofins_cst_02", "COFINS",
                  "<COFINS><COFINSAliq><CST>02</CST><vBC>100.00</vBC><pCOFINS>3.0000</pCOFINS><vCOFINS>3.00</vCOFINS></"
                  "COFINSAliq></COFINS>"},
        CasoGrupo{"pis_cofins_cst_75", "PIS",
                  "<PIS><PISOutr><CST>75</CST><vBC>100.00</vBC><pPIS>0.6500</pPIS><vPIS>0.65</vPIS></PISOutr></PIS>"},
        CasoGrupo{"pis_cofins_st", "PISST", "<PISST><vBC>100.00</vBC><pPIS>0.6500</pPIS><vPIS>0.65</vPIS></PISST>"},
        CasoGrupo{
            "pis_cofins_st", "COFINSST",
            "<COFINSST><qBCProd>10.0000</qBCProd><vAliqProd>0.3000</vAliqProd><vCOFINS>3.00</vCOFINS></COFINSST>"},
        CasoGrupo{"base", "PISST", ""},
        CasoGrupo{
            "servico_issqn", "ISSQN",
            "<ISSQN><vBC>100.00</vBC><vAliq>5.0000</vAliq><vISSQN>5.00</vISSQN><cMunFG>3550308</cMunFG>"
            "<cListServ>14.01</cListServ><vDeducao>1.00</vDeducao><indISS>1</indISS><cServico>1401</cServico>"
            "<cMun>3550308</cMun><cPais>1058</cPais><nProcesso>P1</nProcesso><indIncentivo>2</indIncentivo></ISSQN>"},
        CasoGrupo{"servico_issqn", "ICMS", ""},
        CasoGrupo{
            "partilha_interestadual", "ICMSUFDest",
            "<ICMSUFDest><vBCUFDest>100.00</vBCUFDest><vBCFCPUFDest>100.00</vBCFCPUFDest><pFCPUFDest>2.0000</"
            "pFCPUFDest>"
            "<pICMSUFDest>20.0000</pICMSUFDest><pICMSInter>12.00</pICMSInter><pICMSInterPart>100.0000</pICMSInterPart>"
            "<vFCPUFDest>2.00</vFCPUFDest><vICMSUFDest>8.00</vICMSUFDest><vICMSUFRemet>0.00</vICMSUFRemet></"
            "ICMSUFDest>"},
        CasoGrupo{"base", "ICMSUFDest", ""},
        CasoGrupo{"devolucao", "impostoDevol",
                  "<impostoDevol><pDevol>100.00</pDevol><IPI><vIPIDevol>5.00</vIPIDevol></IPI></impostoDevol>"},
        CasoGrupo{"base", "impostoDevol", ""},
        CasoGrupo{"combustivel_glp", "comb",
                  "<comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP><pGLP>100.00</pGLP><pGNn>0.0000</pGNn>"
                  "<pGNi>0.0000</pGNi><vPart>10.00</vPart><UFCons>SP</UFCons></comb>"}),
    [](const ::testing::TestParamInfo<CasoGrupo> &i) { return std::string(i.param.nota) + "_" + i.param.grupo; });

// The forced-938 option writes the retained fields of situation 60 even at zero.
TEST(ICMSRetido, Rejeicao938ForcaCamposZerados)
{
    // Goes through all four options on the same homologation note, which has situation 60 and no
    // retained values.
    for (auto opcao : {fgtSempre, fgtSomenteHomologacao, fgtSomenteProducao, fgtNunca}) {
        TNFe nfe;
        notasteste::PreencherNotaBase(nfe); // homologation
        nfe.Det[0].Imposto.ICMS.CST = cst60;
        const QString xml = escritor::Gerar(nfe, [opcao](TNFeW &w) { w.Opcoes.ForcarGerarTagRejeicao938 = opcao; }).xml;
        // On a homologation note, only "always" and "only homologation" should force the zero
        // fields; "only production" and "never" leave them out.
        const bool forcado = opcao == fgtSempre || opcao == fgtSomenteHomologacao;
        EXPECT_EQ(escritor::Fragmento(xml, QStringLiteral("ICMS60")),
                  forcado
                      ? QStringLiteral("<ICMS60>" P "<CST>60</CST><vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST>"
                                       "<vICMSSubstituto>0.00</vICMSSubstituto><vICMSSTRet>0.00</vICMSSTRet></ICMS60>")
                      : QStringLiteral("<ICMS60>" P "<CST>60</CST></ICMS60>"))
            << int(opcao);
    }
}

TEST(IPI, VazioSemEnquadramentoNadaEscreveENaoTributadoPodeSerOmitido)
{
    TNFe nfe;
    notasteste::PreencherNotaBase(nfe);
    nfe.Det[0].Imposto.IPI.CST = ipi53;
    // With the option off, an IPI that is not taxed and has no framework code writes no IPI group.
    EXPECT_TRUE(
        escritor::Fragmento(escritor::Gerar(nfe, [](TNFeW &w) { w.Opcoes.GerarTagIPIparaNaoTributado = false; }).xml,
                            QStringLiteral("IPI"))
            .isEmpty());
    // The empty framework code is written back into the model as 999.
    EXPECT_EQ(nfe.Det[0].Imposto.IPI.cEnq, QString());
    escritor::Gerar(nfe);
    // The first run leaves cEnq empty in the model; the default run, which writes the group,
    // stores 999 back.
    EXPECT_EQ(nfe.Det[0].Imposto.IPI.cEnq, QStringLiteral("999"));
}

TEST(Conflitos, ValorEQuantidadeJuntosGeramAlertaEDoisGruposST)
{
    TNFe nfe;
    notasteste::PreencherNotaBase(nfe);
    // Gives IPI both rate and unit values, PIS by quantity, PIS ST both bases, and COFINS ST only
    // a value.
    escritor::ImpostosEmConflito(nfe);
    const escritor::Resultado r = escritor::Gerar(nfe);
    const QString alertas = r.alertas.join(QLatin1Char('\n'));
    // The IPI alert names both tag pairs; the PIS check matches only the start of its message, and
    // PISST only its ID.
    EXPECT_TRUE(alertas.contains(QString::fromUtf8("ID:O07/IPITrib(Grupo do IPI) - As TAG <vBC> e <pIPI> não podem ser "
                                                   "informadas em conjunto com as TAG <qUnid> e <vUnid>.")));
    EXPECT_TRUE(alertas.contains(QString::fromUtf8(
        "ID:Q05/PISOutr(Grupo PIS outras operações) - As TAG <vBC> e <pPIS> não podem ser informadas em conjunto")));
    EXPECT_TRUE(alertas.contains(QString::fromUtf8("ID:R01/PISST")));
    // The groups written (two PISST, no COFINSST, IPI by quantity) are the golden case
    // data/escritor/conflitos_ipi_pis_st.
}

} // namespace
