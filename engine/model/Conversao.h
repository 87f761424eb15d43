#pragma once
// Enumerations for the coded fields of the NF-e layout and their conversions in both directions.
//
// Every enumeration has a table of (code, value) pairs. `XxxToStr` gives the code of a value (the last
// matching pair wins; a value without a pair gives the empty text). `StrToXxx(ok, code)` compares the
// code case-insensitively with every pair (the last match wins) and sets `ok`; when nothing matches it
// returns the first value of the table and clears `ok`. Callers that must refuse an unknown code test
// `ok`; the NF-e reader ignores it.

#include <QString>

enum TTipoAmbiente : int { taProducao, taHomologacao };
enum TTipoEmissao : int { teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP, teOffLine };
enum TIndicadorPagamento : int { ipVista, ipPrazo, ipOutras, ipNenhum };
enum TTipoNFe : int { tnEntrada, tnSaida };
enum TDestinoOperacao : int { doInterna, doInterestadual, doExterior };
enum TTipoImpressao : int { tiSemGeracao, tiRetrato, tiPaisagem, tiSimplificado, tiNFCe, tiMsgEletronica };
enum TFinalidadeNFe : int { fnNormal, fnComplementar, fnAjuste, fnDevolucao };
enum TConsumidorFinal : int { cfNao, cfConsumidorFinal };
enum TPresencaComprador : int {
    pcNao,
    pcPresencial,
    pcInternet,
    pcTeleatendimento,
    pcEntregaDomicilio,
    pcPresencialForaEstabelecimento,
    pcOutros
};
enum TProcessoEmissao : int {
    peAplicativoContribuinte,
    peAvulsaFisco,
    peAvulsaContribuinte,
    peContribuinteAplicativoFisco
};
enum TECFModRef : int { ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D };
enum TCRT : int { crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal };
enum TindIEDest : int { inContribuinte, inIsento, inNaoContribuinte };
enum TIndicadorTotal : int { itSomaTotalNFe, itNaoSomaTotalNFe };
enum TIndEscala : int { ieRelevante, ieNaoRelevante, ieNenhum };
enum TOrigemMercadoria : int {
    oeNacional,
    oeEstrangeiraImportacaoDireta,
    oeEstrangeiraAdquiridaBrasil,
    oeNacionalConteudoImportacaoSuperior40,
    oeNacionalProcessosBasicos,
    oeNacionalConteudoImportacaoInferiorIgual40,
    oeEstrangeiraImportacaoDiretaSemSimilar,
    oeEstrangeiraAdquiridaBrasilSemSimilar,
    oeNacionalConteudoImportacaoSuperior70
};
enum TCSTIcms : int {
    cstVazio,
    cst00,
    cst10,
    cst20,
    cst30,
    cst40,
    cst41,
    cst45,
    cst50,
    cst51,
    cst60,
    cst70,
    cst80,
    cst81,
    cst90,
    cstICMSOutraUF,
    cstICMSSN,
    cstPart10,
    cstPart90,
    cstRep41,
    cstRep60
};
enum TCSOSNIcms : int {
    csosnVazio,
    csosn101,
    csosn102,
    csosn103,
    csosn201,
    csosn202,
    csosn203,
    csosn300,
    csosn400,
    csosn500,
    csosn900
};
enum TDeterminacaoBaseIcms : int { dbiMargemValorAgregado, dbiPauta, dbiPrecoTabelado, dbiValorOperacao, dbiNenhum };
enum TDeterminacaoBaseIcmsST : int {
    dbisPrecoTabelado,
    dbisListaNegativa,
    dbisListaPositiva,
    dbisListaNeutra,
    dbisMargemValorAgregado,
    dbisPauta,
    dbisValordaOperacao
};
enum TMotivoDesoneracaoICMS : int {
    mdiTaxi,
    mdiDeficienteFisico,
    mdiProdutorAgropecuario,
    mdiFrotistaLocadora,
    mdiDiplomaticoConsular,
    mdiAmazoniaLivreComercio,
    mdiSuframa,
    mdiVendaOrgaosPublicos,
    mdiOutros,
    mdiDeficienteCondutor,
    mdiDeficienteNaoCondutor,
    mdiOrgaoFomento,
    mdiOlimpiadaRio2016,
    mdiSolicitadoFisco
};
enum TCstIpi : int { ipi00, ipi49, ipi50, ipi99, ipi01, ipi02, ipi03, ipi04, ipi05, ipi51, ipi52, ipi53, ipi54, ipi55 };
enum TCstPis : int {
    pis01,
    pis02,
    pis03,
    pis04,
    pis05,
    pis06,
    pis07,
    pis08,
    pis09,
    pis49,
    pis50,
    pis51,
    pis52,
    pis53,
    pis54,
    pis55,
    pis56,
    pis60,
    pis61,
    pis62,
    pis63,
    pis64,
    pis65,
    pis66,
    pis67,
    pis70,
    pis71,
    pis72,
    pis73,
    pis74,
    pis75,
    pis98,
    pis99
};
enum TCstCofins : int {
    cof01,
    cof02,
    cof03,
    cof04,
    cof05,
    cof06,
    cof07,
    cof08,
    cof09,
    cof49,
    cof50,
    cof51,
    cof52,
    cof53,
    cof54,
    cof55,
    cof56,
    cof60,
    cof61,
    cof62,
    cof63,
    cof64,
    cof65,
    cof66,
    cof67,
    cof70,
    cof71,
    cof72,
    cof73,
    cof74,
    cof75,
    cof98,
    cof99
};
enum TModalidadeFrete : int {
    mfContaEmitente,
    mfContaDestinatario,
    mfContaTerceiros,
    mfProprioRemetente,
    mfProprioDestinatario,
    mfSemFrete
};
enum TFormaPagamento : int {
    fpDinheiro,
    fpCheque,
    fpCartaoCredito,
    fpCartaoDebito,
    fpCreditoLoja,
    fpValeAlimentacao,
    fpValeRefeicao,
    fpValePresente,
    fpValeCombustivel,
    fpDuplicataMercantil,
    fpBoletoBancario,
    fpSemPagamento,
    fpOutro
};
enum TtpIntegra : int { tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado };
enum TBandeiraCartao : int {
    bcVisa,
    bcMasterCard,
    bcAmericanExpress,
    bcSorocred,
    bcDinersClub,
    bcElo,
    bcHipercard,
    bcAura,
    bcCabal,
    bcOutros
};
enum TIndicadorProcesso : int { ipSEFAZ, ipJusticaFederal, ipJusticaEstadual, ipSecexRFB, ipOutros };
enum TTipoViaTransp : int {
    tvMaritima,
    tvFluvial,
    tvLacustre,
    tvAerea,
    tvPostal,
    tvFerroviaria,
    tvRodoviaria,
    tvConduto,
    tvMeiosProprios,
    tvEntradaSaidaFicta,
    tvCourier,
    tvHandcarry
};
enum TTipoIntermedio : int { tiContaPropria, tiContaOrdem, tiEncomenda };
enum TISSQNcSitTrib : int {
    ISSQNcSitTribVazio,
    ISSQNcSitTribNORMAL,
    ISSQNcSitTribRETIDA,
    ISSQNcSitTribSUBSTITUTA,
    ISSQNcSitTribISENTA
};
enum TindISS : int {
    iiExigivel,
    iiNaoIncidencia,
    iiIsencao,
    iiExportacao,
    iiImunidade,
    iiExigSuspDecisaoJudicial,
    iiExigSuspProcessoAdm
};
enum TindIncentivo : int { iiSim, iiNao };
// ISS withheld indicator of the older ISSQN group: "1" yes, "2" no.
enum TindISSRet : int { iirSim, iirNao };
enum TRegTribISSQN : int {
    RTISSMicroempresaMunicipal,
    RTISSEstimativa,
    RTISSSociedadeProfissionais,
    RTISSCooperativa,
    RTISSMEI,
    RTISSMEEPP,
    RTISSNenhum
};
enum TTipoOperacao : int { toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros };
enum TCondicaoVeiculo : int { cvAcabado, cvInacabado, cvSemiAcabado };
enum TTipoArma : int { taUsoPermitido, taUsoRestrito };
enum TModeloDF : int { moNFe, moNFCe };
enum TVersaoDF : int { ve200, ve300, ve310, ve400 };
// Intermediary indicator added to layout 4.00 by NT 2020.006 (`indIntermed` of `ide`): empty (not
// informed, the default, which leaves documents without it unchanged), "0" own site or shop, "1" a
// third party's platform.
enum TindIntermed : int { iiSemOperacao, iiOperacaoSemIntermediador, iiOperacaoComIntermediador };

QString TpAmbToStr(TTipoAmbiente v);
TTipoAmbiente StrToTpAmb(bool &ok, const QString &s);
QString TpEmisToStr(TTipoEmissao v);
TTipoEmissao StrToTpEmis(bool &ok, const QString &s);
QString IndpagToStr(TIndicadorPagamento v);
TIndicadorPagamento StrToIndpag(bool &ok, const QString &s);
QString tpNFToStr(TTipoNFe v);
TTipoNFe StrToTpNF(bool &ok, const QString &s);
QString DestinoOperacaoToStr(TDestinoOperacao v);
TDestinoOperacao StrToDestinoOperacao(bool &ok, const QString &s);
QString TpImpToStr(TTipoImpressao v);
TTipoImpressao StrToTpImp(bool &ok, const QString &s);
QString FinNFeToStr(TFinalidadeNFe v);
TFinalidadeNFe StrToFinNFe(bool &ok, const QString &s);
QString ConsumidorFinalToStr(TConsumidorFinal v);
TConsumidorFinal StrToConsumidorFinal(bool &ok, const QString &s);
QString PresencaCompradorToStr(TPresencaComprador v);
TPresencaComprador StrToPresencaComprador(bool &ok, const QString &s);
QString procEmiToStr(TProcessoEmissao v);
TProcessoEmissao StrToprocEmi(bool &ok, const QString &s);
QString ECFModRefToStr(TECFModRef v);
TECFModRef StrToECFModRef(bool &ok, const QString &s);
QString CRTToStr(TCRT v);
TCRT StrToCRT(bool &ok, const QString &s);
QString indIEDestToStr(TindIEDest v);
TindIEDest StrToindIEDest(bool &ok, const QString &s);
QString indTotToStr(TIndicadorTotal v);
TIndicadorTotal StrToindTot(bool &ok, const QString &s);
QString IndEscalaToStr(TIndEscala v);
TIndEscala StrToIndEscala(bool &ok, const QString &s);
QString OrigToStr(TOrigemMercadoria v);
TOrigemMercadoria StrToOrig(bool &ok, const QString &s);
// To code: cstICMSOutraUF and cstPart90 give "90", cstPart10 "10", cstRep41 "41", cstRep60 "60".
// From code: "91", "10part", "90part", "41rep", "60rep" give those values, so "10" and "90" always
// give cst10 and cst90 (the reader tells the partition and retained-ST groups by their names).
QString CSTICMSToStr(TCSTIcms v);
TCSTIcms StrToCSTICMS(bool &ok, const QString &s);
// To code: csosnVazio gives "0"; from code: only the empty text gives csosnVazio ("0" fails).
QString CSOSNIcmsToStr(TCSOSNIcms v);
TCSOSNIcms StrToCSOSNIcms(bool &ok, const QString &s);
QString modBCToStr(TDeterminacaoBaseIcms v);
TDeterminacaoBaseIcms StrTomodBC(bool &ok, const QString &s);
QString modBCSTToStr(TDeterminacaoBaseIcmsST v);
TDeterminacaoBaseIcmsST StrTomodBCST(bool &ok, const QString &s);
QString motDesICMSToStr(TMotivoDesoneracaoICMS v);
TMotivoDesoneracaoICMS StrTomotDesICMS(bool &ok, const QString &s);
QString CSTIPIToStr(TCstIpi v);
TCstIpi StrToCSTIPI(bool &ok, const QString &s);
QString CSTPISToStr(TCstPis v);
TCstPis StrToCSTPIS(bool &ok, const QString &s);
QString CSTCOFINSToStr(TCstCofins v);
TCstCofins StrToCSTCOFINS(bool &ok, const QString &s);
QString modFreteToStr(TModalidadeFrete v);
TModalidadeFrete StrTomodFrete(bool &ok, const QString &s);
QString FormaPagamentoToStr(TFormaPagamento v);
TFormaPagamento StrToFormaPagamento(bool &ok, const QString &s);
// Description of a payment form as printed ("Dinheiro", "Cartão de Crédito", ...).
QString FormaPagamentoToDescricao(TFormaPagamento v);
QString tpIntegraToStr(TtpIntegra v);
TtpIntegra StrTotpIntegra(bool &ok, const QString &s);
QString BandeiraCartaoToStr(TBandeiraCartao v);
TBandeiraCartao StrToBandeiraCartao(bool &ok, const QString &s);
QString indProcToStr(TIndicadorProcesso v);
TIndicadorProcesso StrToindProc(bool &ok, const QString &s);
QString TipoViaTranspToStr(TTipoViaTransp v);
TTipoViaTransp StrToTipoViaTransp(bool &ok, const QString &s);
QString TipoIntermedioToStr(TTipoIntermedio v);
TTipoIntermedio StrToTipoIntermedio(bool &ok, const QString &s);
QString ISSQNcSitTribToStr(TISSQNcSitTrib v);
TISSQNcSitTrib StrToISSQNcSitTrib(bool &ok, const QString &s);
QString indISSToStr(TindISS v);
TindISS StrToindISS(bool &ok, const QString &s);
QString indIncentivoToStr(TindIncentivo v);
TindIncentivo StrToindIncentivo(bool &ok, const QString &s);
QString indISSRetToStr(TindISSRet v);
TindISSRet StrToindISSRet(bool &ok, const QString &s);
QString RegTribISSQNToStr(TRegTribISSQN v);
TRegTribISSQN StrToRegTribISSQN(bool &ok, const QString &s);
QString tpOPToStr(TTipoOperacao v);
TTipoOperacao StrTotpOP(bool &ok, const QString &s);
QString condVeicToStr(TCondicaoVeiculo v);
TCondicaoVeiculo StrTocondVeic(bool &ok, const QString &s);
QString tpArmaToStr(TTipoArma v);
TTipoArma StrTotpArma(bool &ok, const QString &s);
QString indIntermedToStr(TindIntermed v);
TindIntermed StrToindIntermed(bool &ok, const QString &s);

// Configured document model: codes "55"/"65"; as a name "NFe"/"NFCe".
QString ModeloDFToStr(TModeloDF v);
TModeloDF StrToModeloDF(bool &ok, const QString &s);
QString ModeloDFToPrefixo(TModeloDF v);
TModeloDF PrefixoToModeloDF(bool &ok, const QString &s);

// Configured layout version: codes "2.00", "3.00", "3.10", "4.00"; as numbers 2.00 ... 4.00.
QString VersaoDFToStr(TVersaoDF v);
TVersaoDF StrToVersaoDF(bool &ok, const QString &s);
double VersaoDFToDbl(TVersaoDF v);
// 2 or below 3 gives ve200, from 3 to below 3.10 ve300, 4 or more ve400, anything else ve310.
TVersaoDF DblToVersaoDF(bool &ok, double d);
