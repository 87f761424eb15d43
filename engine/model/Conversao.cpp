/*
 * Converts the engine's enumerations to and from the code texts written in the XML. Most
 * enumerations get a static table of code and value pairs from RAVENDO_CONVERSAO, which defines a
 * ToStr function that scans the table with paraCodigo and a StrTo function that scans it with
 * deCodigo. Both scans look at every pair on each call. The ICMS situation codes and the Simples
 * Nacional codes use separate writing and reading tables instead. Payment descriptions and version
 * numbers are converted with plain switches and comparisons.
 */
#include "engine/model/Conversao.h"

#include <initializer_list>

namespace
{

// One pair of a table: the code text and its enumeration value. Several pairs may share a code or
// a value.
template <typename E> struct Par {
    const char *codigo;
    E valor;
};

// A table is a braced list, so a lookup walks it front to back, and its first pair is the default
// of a failed read.
template <typename E> using Tabela = std::initializer_list<Par<E>>;

// The last pair whose value matches wins; no pair gives the empty text.
template <typename E> QString paraCodigo(Tabela<E> tabela, E v)
{
    // For example, ModeloDFToStr(moNFCe) gives "65" and ModeloDFToPrefixo(moNFCe) gives "NFCe". A
    // value absent from the table leaves r as the null QString.
    QString r;
    for (const auto &p : tabela)
        if (p.valor == v)
            r = QString::fromUtf8(p.codigo);
    return r;
}

// Case-insensitive; the last matching pair wins; no match gives the first value with ok cleared.
template <typename E> E deCodigo(Tabela<E> tabela, bool &ok, const QString &s)
{
    // ok is set on every call, whatever it held before.
    ok = false;
    // The default is the first pair's value, so each table needs at least one pair. For example,
    // StrToRegTribISSQN with "7" gives RTISSMicroempresaMunicipal with ok false, not RTISSNenhum.
    E r = tabela.begin()->valor;
    // Like paraCodigo, the loop does not stop at a match; every pair's code is converted with
    // fromUtf8 on each call, so a lookup costs the whole table's length.
    for (const auto &p : tabela) {
        // The compare ignores case, so "nfce" reads as moNFCe through PrefixoToModeloDF and "s" as
        // ieRelevante. An empty text matches only an empty code.
        if (QString::compare(s, QString::fromUtf8(p.codigo), Qt::CaseInsensitive) == 0) {
            r = p.valor;
            ok = true;
        }
    }
    return r;
}

} // namespace

// Defines the code table of one enumeration (a static list, alive for the whole run) and its two
// conversion functions.
#define RAVENDO_CONVERSAO(Tipo, ToStr, StrTo, ...)                                                                     \
    namespace                                                                                                          \
    {                                                                                                                  \
    const Tabela<Tipo> &tabela##ToStr()                                                                                \
    {                                                                                                                  \
        static const Tabela<Tipo> t = __VA_ARGS__;                                                                     \
        return t;                                                                                                      \
    }                                                                                                                  \
    }                                                                                                                  \
    QString ToStr(Tipo v)                                                                                              \
    {                                                                                                                  \
        return paraCodigo(tabela##ToStr(), v);                                                                         \
    }                                                                                                                  \
    Tipo StrTo(bool &ok, const QString &s)                                                                             \
    {                                                                                                                  \
        return deCodigo(tabela##ToStr(), ok, s);                                                                       \
    }

// Seven tables hold an empty code (ipNenhum, ECFModRefVazio, ieNenhum, dbiNenhum, tiNaoInformado,
// ISSQNcSitTribVazio, iiSemOperacao): they read the empty text as that value with ok set and write
// that value as the empty text. The other tables read the empty text as their first pair with ok
// cleared. TModeloDF has two tables, tabelaModeloDFToStr and tabelaModeloDFToPrefixo, named after
// their ToStr functions, so one enumeration maps both to "55" and to "NFe".
RAVENDO_CONVERSAO(TTipoAmbiente, TpAmbToStr, StrToTpAmb, {{"1", taProducao}, {"2", taHomologacao}})
RAVENDO_CONVERSAO(TTipoEmissao, TpEmisToStr, StrToTpEmis,
                  {{"1", teNormal},
                   {"2", teContingencia},
                   {"3", teSCAN},
                   {"4", teDPEC},
                   {"5", teFSDA},
                   {"6", teSVCAN},
                   {"7", teSVCRS},
                   {"8", teSVCSP},
                   {"9", teOffLine}})
RAVENDO_CONVERSAO(TIndicadorPagamento, IndpagToStr, StrToIndpag,
                  {{"0", ipVista}, {"1", ipPrazo}, {"2", ipOutras}, {"", ipNenhum}})
RAVENDO_CONVERSAO(TTipoNFe, tpNFToStr, StrToTpNF, {{"0", tnEntrada}, {"1", tnSaida}})
RAVENDO_CONVERSAO(TDestinoOperacao, DestinoOperacaoToStr, StrToDestinoOperacao,
                  {{"1", doInterna}, {"2", doInterestadual}, {"3", doExterior}})
RAVENDO_CONVERSAO(TTipoImpressao, TpImpToStr, StrToTpImp,
                  {{"0", tiSemGeracao},
                   {"1", tiRetrato},
                   {"2", tiPaisagem},
                   {"3", tiSimplificado},
                   {"4", tiNFCe},
                   {"5", tiMsgEletronica}})
RAVENDO_CONVERSAO(TFinalidadeNFe, FinNFeToStr, StrToFinNFe,
                  {{"1", fnNormal}, {"2", fnComplementar}, {"3", fnAjuste}, {"4", fnDevolucao}})
RAVENDO_CONVERSAO(TConsumidorFinal, ConsumidorFinalToStr, StrToConsumidorFinal,
                  {{"0", cfNao}, {"1", cfConsumidorFinal}})
RAVENDO_CONVERSAO(TPresencaComprador, PresencaCompradorToStr, StrToPresencaComprador,
                  {{"0", pcNao},
                   {"1", pcPresencial},
                   {"2", pcInternet},
                   {"3", pcTeleatendimento},
                   {"4", pcEntregaDomicilio},
                   {"5", pcPresencialForaEstabelecimento},
                   {"9", pcOutros}})
RAVENDO_CONVERSAO(TProcessoEmissao, procEmiToStr, StrToprocEmi,
                  {{"0", peAplicativoContribuinte},
                   {"1", peAvulsaFisco},
                   {"2", peAvulsaContribuinte},
                   {"3", peContribuinteAplicativoFisco}})
RAVENDO_CONVERSAO(TECFModRef, ECFModRefToStr, StrToECFModRef,
                  {{"", ECFModRefVazio}, {"2B", ECFModRef2B}, {"2C", ECFModRef2C}, {"2D", ECFModRef2D}})
RAVENDO_CONVERSAO(TCRT, CRTToStr, StrToCRT,
                  {{"1", crtSimplesNacional}, {"2", crtSimplesExcessoReceita}, {"3", crtRegimeNormal}})
RAVENDO_CONVERSAO(TindIEDest, indIEDestToStr, StrToindIEDest,
                  {{"1", inContribuinte}, {"2", inIsento}, {"9", inNaoContribuinte}})
RAVENDO_CONVERSAO(TIndicadorTotal, indTotToStr, StrToindTot, {{"1", itSomaTotalNFe}, {"0", itNaoSomaTotalNFe}})
RAVENDO_CONVERSAO(TIndEscala, IndEscalaToStr, StrToIndEscala,
                  {{"S", ieRelevante}, {"N", ieNaoRelevante}, {"", ieNenhum}})
RAVENDO_CONVERSAO(TOrigemMercadoria, OrigToStr, StrToOrig,
                  {{"0", oeNacional},
                   {"1", oeEstrangeiraImportacaoDireta},
                   {"2", oeEstrangeiraAdquiridaBrasil},
                   {"3", oeNacionalConteudoImportacaoSuperior40},
                   {"4", oeNacionalProcessosBasicos},
                   {"5", oeNacionalConteudoImportacaoInferiorIgual40},
                   {"6", oeEstrangeiraImportacaoDiretaSemSimilar},
                   {"7", oeEstrangeiraAdquiridaBrasilSemSimilar},
                   {"8", oeNacionalConteudoImportacaoSuperior70}})
RAVENDO_CONVERSAO(
    TDeterminacaoBaseIcms, modBCToStr, StrTomodBC,
    {{"0", dbiMargemValorAgregado}, {"1", dbiPauta}, {"2", dbiPrecoTabelado}, {"3", dbiValorOperacao}, {"", dbiNenhum}})
RAVENDO_CONVERSAO(TDeterminacaoBaseIcmsST, modBCSTToStr, StrTomodBCST,
                  {{"0", dbisPrecoTabelado},
                   {"1", dbisListaNegativa},
                   {"2", dbisListaPositiva},
                   {"3", dbisListaNeutra},
                   {"4", dbisMargemValorAgregado},
                   {"5", dbisPauta},
                   {"6", dbisValordaOperacao}})
RAVENDO_CONVERSAO(TMotivoDesoneracaoICMS, motDesICMSToStr, StrTomotDesICMS,
                  {{"1", mdiTaxi},
                   {"2", mdiDeficienteFisico},
                   {"3", mdiProdutorAgropecuario},
                   {"4", mdiFrotistaLocadora},
                   {"5", mdiDiplomaticoConsular},
                   {"6", mdiAmazoniaLivreComercio},
                   {"7", mdiSuframa},
                   {"8", mdiVendaOrgaosPublicos},
                   {"9", mdiOutros},
                   {"10", mdiDeficienteCondutor},
                   {"11", mdiDeficienteNaoCondutor},
                   {"12", mdiOrgaoFomento},
                   {"16", mdiOlimpiadaRio2016},
                   {"90", mdiSolicitadoFisco}})
RAVENDO_CONVERSAO(TCstIpi, CSTIPIToStr, StrToCSTIPI,
                  {{"00", ipi00},
                   {"49", ipi49},
                   {"50", ipi50},
                   {"99", ipi99},
                   {"01", ipi01},
                   {"02", ipi02},
                   {"03", ipi03},
                   {"04", ipi04},
                   {"05", ipi05},
                   {"51", ipi51},
                   {"52", ipi52},
                   {"53", ipi53},
                   {"54", ipi54},
                   {"55", ipi55}})
RAVENDO_CONVERSAO(TCstPis, CSTPISToStr, StrToCSTPIS,
                  {{"01", pis01}, {"02", pis02}, {"03", pis03}, {"04", pis04}, {"05", pis05}, {"06", pis06},
                   {"07", pis07}, {"08", pis08}, {"09", pis09}, {"49", pis49}, {"50", pis50}, {"51", pis51},
                   {"52", pis52}, {"53", pis53}, {"54", pis54}, {"55", pis55}, {"56", pis56}, {"60", pis60},
                   {"61", pis61}, {"62", pis62}, {"63", pis63}, {"64", pis64}, {"65", pis65}, {"66", pis66},
                   {"67", pis67}, {"70", pis70}, {"71", pis71}, {"72", pis72}, {"73", pis73}, {"74", pis74},
                   {"75", pis75}, {"98", pis98}, {"99", pis99}})
RAVENDO_CONVERSAO(TCstCofins, CSTCOFINSToStr, StrToCSTCOFINS,
                  {{"01", cof01}, {"02", cof02}, {"03", cof03}, {"04", cof04}, {"05", cof05}, {"06", cof06},
                   {"07", cof07}, {"08", cof08}, {"09", cof09}, {"49", cof49}, {"50", cof50}, {"51", cof51},
                   {"52", cof52}, {"53", cof53}, {"54", cof54}, {"55", cof55}, {"56", cof56}, {"60", cof60},
                   {"61", cof61}, {"62", cof62}, {"63", cof63}, {"64", cof64}, {"65", cof65}, {"66", cof66},
                   {"67", cof67}, {"70", cof70}, {"71", cof71}, {"72", cof72}, {"73", cof73}, {"74", cof74},
                   {"75", cof75}, {"98", cof98}, {"99", cof99}})
RAVENDO_CONVERSAO(TModalidadeFrete, modFreteToStr, StrTomodFrete,
                  {{"0", mfContaEmitente},
                   {"1", mfContaDestinatario},
                   {"2", mfContaTerceiros},
                   {"3", mfProprioRemetente},
                   {"4", mfProprioDestinatario},
                   {"9", mfSemFrete}})
RAVENDO_CONVERSAO(TFormaPagamento, FormaPagamentoToStr, StrToFormaPagamento,
                  {{"01", fpDinheiro},
                   {"02", fpCheque},
                   {"03", fpCartaoCredito},
                   {"04", fpCartaoDebito},
                   {"05", fpCreditoLoja},
                   {"10", fpValeAlimentacao},
                   {"11", fpValeRefeicao},
                   {"12", fpValePresente},
                   {"13", fpValeCombustivel},
                   {"14", fpDuplicataMercantil},
                   {"15", fpBoletoBancario},
                   {"90", fpSemPagamento},
                   {"99", fpOutro}})
RAVENDO_CONVERSAO(TtpIntegra, tpIntegraToStr, StrTotpIntegra,
                  {{"", tiNaoInformado}, {"1", tiPagIntegrado}, {"2", tiPagNaoIntegrado}})
RAVENDO_CONVERSAO(TBandeiraCartao, BandeiraCartaoToStr, StrToBandeiraCartao,
                  {{"01", bcVisa},
                   {"02", bcMasterCard},
                   {"03", bcAmericanExpress},
                   {"04", bcSorocred},
                   {"05", bcDinersClub},
                   {"06", bcElo},
                   {"07", bcHipercard},
                   {"08", bcAura},
                   {"09", bcCabal},
                   {"99", bcOutros}})
RAVENDO_CONVERSAO(
    TIndicadorProcesso, indProcToStr, StrToindProc,
    {{"0", ipSEFAZ}, {"1", ipJusticaFederal}, {"2", ipJusticaEstadual}, {"3", ipSecexRFB}, {"9", ipOutros}})
RAVENDO_CONVERSAO(TTipoViaTransp, TipoViaTranspToStr, StrToTipoViaTransp,
                  {{"1", tvMaritima},
                   {"2", tvFluvial},
                   {"3", tvLacustre},
                   {"4", tvAerea},
                   {"5", tvPostal},
                   {"6", tvFerroviaria},
                   {"7", tvRodoviaria},
                   {"8", tvConduto},
                   {"9", tvMeiosProprios},
                   {"10", tvEntradaSaidaFicta},
                   {"11", tvCourier},
                   {"12", tvHandcarry}})
RAVENDO_CONVERSAO(TTipoIntermedio, TipoIntermedioToStr, StrToTipoIntermedio,
                  {{"1", tiContaPropria}, {"2", tiContaOrdem}, {"3", tiEncomenda}})
RAVENDO_CONVERSAO(TISSQNcSitTrib, ISSQNcSitTribToStr, StrToISSQNcSitTrib,
                  {{"", ISSQNcSitTribVazio},
                   {"N", ISSQNcSitTribNORMAL},
                   {"R", ISSQNcSitTribRETIDA},
                   {"S", ISSQNcSitTribSUBSTITUTA},
                   {"I", ISSQNcSitTribISENTA}})
RAVENDO_CONVERSAO(TindISS, indISSToStr, StrToindISS,
                  {{"1", iiExigivel},
                   {"2", iiNaoIncidencia},
                   {"3", iiIsencao},
                   {"4", iiExportacao},
                   {"5", iiImunidade},
                   {"6", iiExigSuspDecisaoJudicial},
                   {"7", iiExigSuspProcessoAdm}})
RAVENDO_CONVERSAO(TindIncentivo, indIncentivoToStr, StrToindIncentivo, {{"1", iiSim}, {"2", iiNao}})
RAVENDO_CONVERSAO(TindISSRet, indISSRetToStr, StrToindISSRet, {{"1", iirSim}, {"2", iirNao}})
RAVENDO_CONVERSAO(TRegTribISSQN, RegTribISSQNToStr, StrToRegTribISSQN,
                  {{"1", RTISSMicroempresaMunicipal},
                   {"2", RTISSEstimativa},
                   {"3", RTISSSociedadeProfissionais},
                   {"4", RTISSCooperativa},
                   {"5", RTISSMEI},
                   {"6", RTISSMEEPP},
                   {"0", RTISSNenhum}})
RAVENDO_CONVERSAO(TTipoOperacao, tpOPToStr, StrTotpOP,
                  {{"1", toVendaConcessionaria}, {"2", toFaturamentoDireto}, {"3", toVendaDireta}, {"0", toOutros}})
RAVENDO_CONVERSAO(TCondicaoVeiculo, condVeicToStr, StrTocondVeic,
                  {{"1", cvAcabado}, {"2", cvInacabado}, {"3", cvSemiAcabado}})
RAVENDO_CONVERSAO(TTipoArma, tpArmaToStr, StrTotpArma, {{"0", taUsoPermitido}, {"1", taUsoRestrito}})
RAVENDO_CONVERSAO(TindIntermed, indIntermedToStr, StrToindIntermed,
                  {{"", iiSemOperacao}, {"0", iiOperacaoSemIntermediador}, {"1", iiOperacaoComIntermediador}})
RAVENDO_CONVERSAO(TModeloDF, ModeloDFToStr, StrToModeloDF, {{"55", moNFe}, {"65", moNFCe}})
RAVENDO_CONVERSAO(TModeloDF, ModeloDFToPrefixo, PrefixoToModeloDF, {{"NFe", moNFe}, {"NFCe", moNFCe}})
RAVENDO_CONVERSAO(TVersaoDF, VersaoDFToStr, StrToVersaoDF,
                  {{"2.00", ve200}, {"3.00", ve300}, {"3.10", ve310}, {"4.00", ve400}})

namespace
{

// The ICMS situation code uses two tables: the reading table names the partition, retained-ST and
// other-state situations with codes of their own so that "10" and "90" always read as cst10/cst90.
const Tabela<TCSTIcms> &tabelaCSTICMSToStr()
{
    // Writing table: cst90 and cstICMSOutraUF both write "90", and cst10/cstPart10, cst41/cstRep41
    // and cst60/cstRep60 share "10", "41" and "60". Each value occurs once here, so the shared
    // codes cause no conflict when writing, and cstVazio writes the empty text.
    static const Tabela<TCSTIcms> t = {{"", cstVazio},    {"00", cst00},     {"10", cst10},     {"20", cst20},
                                       {"30", cst30},     {"40", cst40},     {"41", cst41},     {"45", cst45},
                                       {"50", cst50},     {"51", cst51},     {"60", cst60},     {"70", cst70},
                                       {"80", cst80},     {"81", cst81},     {"90", cst90},     {"90", cstICMSOutraUF},
                                       {"SN", cstICMSSN}, {"10", cstPart10}, {"90", cstPart90}, {"41", cstRep41},
                                       {"60", cstRep60}};
    return t;
}
const Tabela<TCSTIcms> &tabelaStrToCSTICMS()
{
    // Reading table: every code occurs once, so no pair overrides another. "91" reads as
    // cstICMSOutraUF, and the partition and retained forms need the suffixed codes "10part",
    // "90part", "41rep" and "60rep", which CSTICMSToStr never produces. CSTICMSToStr(cstPart10)
    // gives "10", which reads back as cst10.
    static const Tabela<TCSTIcms> t = {
        {"", cstVazio},         {"00", cst00},     {"10", cst10},         {"20", cst20},         {"30", cst30},
        {"40", cst40},          {"41", cst41},     {"45", cst45},         {"50", cst50},         {"51", cst51},
        {"60", cst60},          {"70", cst70},     {"80", cst80},         {"81", cst81},         {"90", cst90},
        {"91", cstICMSOutraUF}, {"SN", cstICMSSN}, {"10part", cstPart10}, {"90part", cstPart90}, {"41rep", cstRep41},
        {"60rep", cstRep60}};
    return t;
}

// The Simples Nacional code: the empty situation is written "0" but only the empty text reads back.
const Tabela<TCSOSNIcms> &tabelaCSOSNIcmsToStr()
{
    // csosnVazio writes "0"; every other value writes its three-digit code.
    static const Tabela<TCSOSNIcms> t = {{"0", csosnVazio}, {"101", csosn101}, {"102", csosn102}, {"103", csosn103},
                                         {"201", csosn201}, {"202", csosn202}, {"203", csosn203}, {"300", csosn300},
                                         {"400", csosn400}, {"500", csosn500}, {"900", csosn900}};
    return t;
}
const Tabela<TCSOSNIcms> &tabelaStrToCSOSNIcms()
{
    // Reading "0" matches no pair and gives csosnVazio (the first pair) with ok cleared, while the
    // empty text gives csosnVazio with ok set.
    static const Tabela<TCSOSNIcms> t = {{"", csosnVazio},  {"101", csosn101}, {"102", csosn102}, {"103", csosn103},
                                         {"201", csosn201}, {"202", csosn202}, {"203", csosn203}, {"300", csosn300},
                                         {"400", csosn400}, {"500", csosn500}, {"900", csosn900}};
    return t;
}

} // namespace

QString CSTICMSToStr(TCSTIcms v)
{
    return paraCodigo(tabelaCSTICMSToStr(), v);
}
// StrToCSTICMS with "SN" or "sn" gives cstICMSSN; an unknown text such as "99" gives cstVazio with
// ok false.
TCSTIcms StrToCSTICMS(bool &ok, const QString &s)
{
    return deCodigo(tabelaStrToCSTICMS(), ok, s);
}
QString CSOSNIcmsToStr(TCSOSNIcms v)
{
    return paraCodigo(tabelaCSOSNIcmsToStr(), v);
}
TCSOSNIcms StrToCSOSNIcms(bool &ok, const QString &s)
{
    return deCodigo(tabelaStrToCSOSNIcms(), ok, s);
}

QString FormaPagamentoToDescricao(TFormaPagamento v)
{
    // A display label for each payment form; fpDinheiro gives "Dinheiro" and fpSemPagamento "Sem
    // Pagamento".
    switch (v) {
    case fpDinheiro:
        return QStringLiteral("Dinheiro");
    case fpCheque:
        return QStringLiteral("Cheque");
    case fpCartaoCredito:
        return QStringLiteral("Cartão de Crédito");
    case fpCartaoDebito:
        return QStringLiteral("Cartão de Débito");
    case fpCreditoLoja:
        return QStringLiteral("Crédito Loja");
    case fpValeAlimentacao:
        return QStringLiteral("Vale Alimentação");
    case fpValeRefeicao:
        return QStringLiteral("Vale Refeição");
    case fpValePresente:
        return QStringLiteral("Vale Presente");
    case fpValeCombustivel:
        return QStringLiteral("Vale Combustível");
    case fpDuplicataMercantil:
        return QStringLiteral("Duplicata Mercantil");
    case fpBoletoBancario:
        return QStringLiteral("Boleto Bancário");
    case fpSemPagamento:
        return QStringLiteral("Sem Pagamento");
    case fpOutro:
        return QStringLiteral("Outro");
    }
    // A value that none of the cases names gives the empty text.
    return QString();
}

double VersaoDFToDbl(TVersaoDF v)
{
    // Each version maps to its number, so ve310 gives 3.10, which DblToVersaoDF reads back as
    // ve310.
    switch (v) {
    case ve200:
        return 2.00;
    case ve300:
        return 3.00;
    case ve310:
        return 3.10;
    case ve400:
        return 4.00;
    }
    // A value outside the four cases gives 0.
    return 0;
}

TVersaoDF DblToVersaoDF(bool &ok, double d)
{
    // ok is always set to true: every double maps to some version, so ok never reports an
    // unsupported number.
    ok = true;
    // Every value below 3.0, 0 and negatives included, gives ve200; 2.00 and 2.5 both do.
    if (d == 2.0 || d < 3.0)
        return ve200;
    // 3.0 and 3.09 give ve300. 3.10 does not, because the literal compared here is the same double
    // that VersaoDFToDbl(ve310) returns.
    if (d >= 3.0 && d < 3.10)
        return ve300;
    // 4.0 and anything above, such as 4.5, give ve400.
    if (d >= 4.0)
        return ve400;
    // What is left, from 3.10 up to just below 4.0, gives ve310. A NaN fails every comparison
    // above and also ends here.
    return ve310;
}
