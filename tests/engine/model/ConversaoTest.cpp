// Code conversions of the layout's enumerations: every value against the code the layout gives it, in
// both directions, and the behaviour on an unknown code.

#include "engine/model/Conversao.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// Wraps one enumeration's pair of conversions so that every enumeration runs through the same
// parameterized tests. The tests pass each value as its index cast to the enumeration, so the
// codes here must be listed in declaration order starting at value zero.
struct TabelaCodigos {
    std::string nome;
    std::function<QString(int)> paraCodigo;
    // Takes the output flag first, as the StrTo functions do, and returns the read value as an int
    // so that every enumeration shares one signature.
    std::function<int(bool &, const QString &)> deCodigo;
    // Index i holds the code of value i. For example, TIndicadorTotal's {"1", "0"} means its value
    // 0 is written "1" and its value 1 is written "0".
    std::vector<const char *> codigos; // code of each value, in declaration order
};

// #Tipo turns the type name into the table's name. The two lambdas cast between int and Tipo in
// each direction. Braces do not protect commas inside macro arguments, so a list like {"1", "2"}
// splits into several arguments, and __VA_ARGS__ joins them back into one initializer for codigos.
#define TABELA(Tipo, ToStr, StrTo, ...)                                                                                \
    TabelaCodigos                                                                                                      \
    {                                                                                                                  \
#Tipo, [](int v) { return ToStr(static_cast<Tipo>(v)); }, [](bool &ok,                                         \
                                                                     const QString &                                   \
                                                                         s) { return int(StrTo(ok, s)); }, __VA_ARGS__ \
    }

// Builds a new vector on each call, one entry per enumeration and per conversion pair. TModeloDF
// appears twice: once with its numeric model codes and once with its document prefixes.
std::vector<TabelaCodigos> tabelas()
{
    return {
        TABELA(TTipoAmbiente, TpAmbToStr, StrToTpAmb, {"1", "2"}),
        TABELA(TTipoEmissao, TpEmisToStr, StrToTpEmis, {"1", "2", "3", "4", "5", "6", "7", "8", "9"}),
        TABELA(TIndicadorPagamento, IndpagToStr, StrToIndpag, {"0", "1", "2", ""}),
        TABELA(TTipoNFe, tpNFToStr, StrToTpNF, {"0", "1"}),
        TABELA(TDestinoOperacao, DestinoOperacaoToStr, StrToDestinoOperacao, {"1", "2", "3"}),
        TABELA(TTipoImpressao, TpImpToStr, StrToTpImp, {"0", "1", "2", "3", "4", "5"}),
        TABELA(TFinalidadeNFe, FinNFeToStr, StrToFinNFe, {"1", "2", "3", "4"}),
        TABELA(TConsumidorFinal, ConsumidorFinalToStr, StrToConsumidorFinal, {"0", "1"}),
        TABELA(TPresencaComprador, PresencaCompradorToStr, StrToPresencaComprador, {"0", "1", "2", "3", "4", "5", "9"}),
        TABELA(TProcessoEmissao, procEmiToStr, StrToprocEmi, {"0", "1", "2", "3"}),
        TABELA(TECFModRef, ECFModRefToStr, StrToECFModRef, {"", "2B", "2C", "2D"}),
        TABELA(TCRT, CRTToStr, StrToCRT, {"1", "2", "3"}),
        TABELA(TindIEDest, indIEDestToStr, StrToindIEDest, {"1", "2", "9"}),
        TABELA(TIndicadorTotal, indTotToStr, StrToindTot, {"1", "0"}),
        TABELA(TIndEscala, IndEscalaToStr, StrToIndEscala, {"S", "N", ""}),
        TABELA(TOrigemMercadoria, OrigToStr, StrToOrig, {"0", "1", "2", "3", "4", "5", "6", "7", "8"}),
        TABELA(TDeterminacaoBaseIcms, modBCToStr, StrTomodBC, {"0", "1", "2", "3", ""}),
        TABELA(TDeterminacaoBaseIcmsST, modBCSTToStr, StrTomodBCST, {"0", "1", "2", "3", "4", "5", "6"}),
        TABELA(TMotivoDesoneracaoICMS, motDesICMSToStr, StrTomotDesICMS,
               {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "16", "90"}),
        TABELA(TCstIpi, CSTIPIToStr, StrToCSTIPI,
               {"00", "49", "50", "99", "01", "02", "03", "04", "05", "51", "52", "53", "54", "55"}),
        TABELA(TCstPis, CSTPISToStr, StrToCSTPIS,
               {"01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50", "51", "52", "53", "54", "55", "56",
                "60", "61", "62", "63", "64", "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"}),
        TABELA(TCstCofins, CSTCOFINSToStr, StrToCSTCOFINS,
               {"01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50", "51", "52", "53", "54", "55", "56",
                "60", "61", "62", "63", "64", "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"}),
        TABELA(TModalidadeFrete, modFreteToStr, StrTomodFrete, {"0", "1", "2", "3", "4", "9"}),
        TABELA(TFormaPagamento, FormaPagamentoToStr, StrToFormaPagamento,
               {"01", "02", "03", "04", "05", "10", "11", "12", "13", "14", "15", "90", "99"}),
        TABELA(TtpIntegra, tpIntegraToStr, StrTotpIntegra, {"", "1", "2"}),
        TABELA(TBandeiraCartao, BandeiraCartaoToStr, StrToBandeiraCartao,
               {"01", "02", "03", "04", "05", "06", "07", "08", "09", "99"}),
        TABELA(TIndicadorProcesso, indProcToStr, StrToindProc, {"0", "1", "2", "3", "9"}),
        TABELA(TTipoViaTransp, TipoViaTranspToStr, StrToTipoViaTransp,
               {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}),
        TABELA(TTipoIntermedio, TipoIntermedioToStr, StrToTipoIntermedio, {"1", "2", "3"}),
        TABELA(TISSQNcSitTrib, ISSQNcSitTribToStr, StrToISSQNcSitTrib, {"", "N", "R", "S", "I"}),
        TABELA(TindISS, indISSToStr, StrToindISS, {"1", "2", "3", "4", "5", "6", "7"}),
        TABELA(TindIncentivo, indIncentivoToStr, StrToindIncentivo, {"1", "2"}),
        TABELA(TindISSRet, indISSRetToStr, StrToindISSRet, {"1", "2"}),
        TABELA(TRegTribISSQN, RegTribISSQNToStr, StrToRegTribISSQN, {"1", "2", "3", "4", "5", "6", "0"}),
        TABELA(TTipoOperacao, tpOPToStr, StrTotpOP, {"1", "2", "3", "0"}),
        TABELA(TCondicaoVeiculo, condVeicToStr, StrTocondVeic, {"1", "2", "3"}),
        TABELA(TTipoArma, tpArmaToStr, StrTotpArma, {"0", "1"}),
        TABELA(TindIntermed, indIntermedToStr, StrToindIntermed, {"", "0", "1"}),
        TABELA(TModeloDF, ModeloDFToStr, StrToModeloDF, {"55", "65"}),
        TABELA(TModeloDF, ModeloDFToPrefixo, PrefixoToModeloDF, {"NFe", "NFCe"}),
        TABELA(TVersaoDF, VersaoDFToStr, StrToVersaoDF, {"2.00", "3.00", "3.10", "4.00"}),
    };
}

class ConversaoTabela : public ::testing::TestWithParam<TabelaCodigos>
{
};

// For each value in declaration order, the value must write its listed code, that code must read
// back to the same value, and ok must be set. An empty code such as TIndicadorPagamento's last
// entry must therefore read back from empty text to that value.
TEST_P(ConversaoTabela, CadaValorTemSeuCodigoEVolta)
{
    const TabelaCodigos &t = GetParam();
    for (int v = 0; v < int(t.codigos.size()); ++v) {
        const QString codigo = QString::fromUtf8(t.codigos[std::size_t(v)]);
        EXPECT_EQ(t.paraCodigo(v), codigo) << "valor " << v;
        bool ok = false;
        EXPECT_EQ(t.deCodigo(ok, codigo), v) << "código '" << codigo.toStdString() << "'";
        EXPECT_TRUE(ok) << "código '" << codigo.toStdString() << "'";
    }
}

// An unknown code must fall back to value 0 and clear ok. ok starts true, so only the function
// itself can make it false.
TEST_P(ConversaoTabela, CodigoDesconhecidoDaOPrimeiroValorSemSucesso)
{
    const TabelaCodigos &t = GetParam();
    bool ok = true;
    EXPECT_EQ(t.deCodigo(ok, QStringLiteral("xx")), 0);
    EXPECT_FALSE(ok);
    // A value outside the table has no code.
    EXPECT_EQ(t.paraCodigo(int(t.codigos.size()) + 5), QString());
}

// The index is appended to the type name because TModeloDF has two tables, and each test name must
// be unique.
INSTANTIATE_TEST_SUITE_P(Enumeracoes, ConversaoTabela, ::testing::ValuesIn(tabelas()),
                         [](const ::testing::TestParamInfo<TabelaCodigos> &caso) {
                             return caso.param.nome + "_" + std::to_string(caso.index);
                         });

// Writing does not keep the special situations apart. cstICMSOutraUF, cstPart90 and cst90 are all
// written "90", and cstPart10, cstRep41 and cstRep60 share the codes of the plain situations. A
// value written and read back can therefore come back as a different value.
TEST(ConversaoCSTICMS, ParaCodigoCompartilhaCodigosDasSituacoesEspeciais)
{
    const std::vector<std::pair<TCSTIcms, const char *>> casos = {
        {cstVazio, ""},         {cst00, "00"},     {cst10, "10"},     {cst20, "20"},     {cst30, "30"},
        {cst40, "40"},          {cst41, "41"},     {cst45, "45"},     {cst50, "50"},     {cst51, "51"},
        {cst60, "60"},          {cst70, "70"},     {cst80, "80"},     {cst81, "81"},     {cst90, "90"},
        {cstICMSOutraUF, "90"}, {cstICMSSN, "SN"}, {cstPart10, "10"}, {cstPart90, "90"}, {cstRep41, "41"},
        {cstRep60, "60"}};
    for (const auto &[valor, codigo] : casos)
        EXPECT_EQ(CSTICMSToStr(valor), QString::fromUtf8(codigo)) << int(valor);
}

// Reading uses codes of their own for the special situations: "91" for cstICMSOutraUF, and the
// "part" and "rep" suffixes. Letter case is ignored ("sn", "90PART"). The unknown "99" gives
// cstVazio with ok cleared.
TEST(ConversaoCSTICMS, DeCodigoUsaCodigosPropriosDasSituacoesEspeciais)
{
    const std::vector<std::pair<const char *, TCSTIcms>> casos = {
        {"", cstVazio},        {"00", cst00},          {"10", cst10},      {"41", cst41},     {"60", cst60},
        {"90", cst90},         {"91", cstICMSOutraUF}, {"SN", cstICMSSN},  {"sn", cstICMSSN}, {"10part", cstPart10},
        {"90PART", cstPart90}, {"41rep", cstRep41},    {"60rep", cstRep60}};
    for (const auto &[codigo, valor] : casos) {
        bool ok = false;
        EXPECT_EQ(StrToCSTICMS(ok, QString::fromUtf8(codigo)), valor) << codigo;
        EXPECT_TRUE(ok) << codigo;
    }
    bool ok = true;
    EXPECT_EQ(StrToCSTICMS(ok, QStringLiteral("99")), cstVazio);
    EXPECT_FALSE(ok);
}

// The empty value is written "0", but only empty text reads back to it with ok set. "0" still
// returns csosnVazio, but ok is false, so writing and reading csosnVazio again does not
// round-trip.
TEST(ConversaoCSOSN, VazioEscritoComoZeroMasSoLidoDoTextoVazio)
{
    EXPECT_EQ(CSOSNIcmsToStr(csosnVazio), QStringLiteral("0"));
    bool ok = false;
    EXPECT_EQ(StrToCSOSNIcms(ok, QString()), csosnVazio);
    EXPECT_TRUE(ok);
    // ok is not reset here: the true left by the previous call must be turned false by
    // StrToCSOSNIcms itself.
    EXPECT_EQ(StrToCSOSNIcms(ok, QStringLiteral("0")), csosnVazio);
    EXPECT_FALSE(ok);

    const std::vector<std::pair<TCSOSNIcms, const char *>> casos = {
        {csosn101, "101"}, {csosn102, "102"}, {csosn103, "103"}, {csosn201, "201"}, {csosn202, "202"},
        {csosn203, "203"}, {csosn300, "300"}, {csosn400, "400"}, {csosn500, "500"}, {csosn900, "900"}};
    for (const auto &[valor, codigo] : casos) {
        EXPECT_EQ(CSOSNIcmsToStr(valor), QString::fromUtf8(codigo));
        EXPECT_EQ(StrToCSOSNIcms(ok, QString::fromUtf8(codigo)), valor);
        EXPECT_TRUE(ok);
    }
}

// Codes are matched regardless of case: "s", "2c" and "nfce" read as their upper-case codes.
TEST(ConversaoComparacao, IgnoraMaiusculasInclusiveForaDoAscii)
{
    bool ok = false;
    EXPECT_EQ(StrToIndEscala(ok, QStringLiteral("s")), ieRelevante);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToECFModRef(ok, QStringLiteral("2c")), ECFModRef2C);
    EXPECT_TRUE(ok);
    EXPECT_EQ(PrefixoToModeloDF(ok, QStringLiteral("nfce")), moNFCe);
    EXPECT_TRUE(ok);
    // The codes are compared whole: no trimming, no prefix match.
    EXPECT_EQ(StrToFormaPagamento(ok, QStringLiteral(" 02")), fpDinheiro);
    EXPECT_FALSE(ok);
    EXPECT_EQ(StrToFormaPagamento(ok, QStringLiteral("2")), fpDinheiro);
    EXPECT_FALSE(ok);
}

// Descriptions are indexed by value in declaration order, the same order as the 13 codes in the
// TFormaPagamento table. So "01" is Dinheiro and "99" is Outro.
TEST(ConversaoFormaPagamento, DescricoesImpressas)
{
    const std::vector<const char *> esperado = {"Dinheiro",
                                                "Cheque",
                                                "Cartão de Crédito",
                                                "Cartão de Débito",
                                                "Crédito Loja",
                                                "Vale Alimentação",
                                                "Vale Refeição",
                                                "Vale Presente",
                                                "Vale Combustível",
                                                "Duplicata Mercantil",
                                                "Boleto Bancário",
                                                "Sem Pagamento",
                                                "Outro"};
    for (int v = 0; v < int(esperado.size()); ++v)
        EXPECT_EQ(FormaPagamentoToDescricao(TFormaPagamento(v)), QString::fromUtf8(esperado[std::size_t(v)]));
}

struct CasoVersao {
    const char *nome;
    double numero;
    TVersaoDF versao;
};

class ConversaoVersaoNumero : public ::testing::TestWithParam<CasoVersao>
{
};

// DblToVersaoDF maps a number to the version whose range holds it, and sets ok for each case here.
// 0 to 2.5 give ve200, 3.0 and 3.05 give ve300, 3.10 and 3.9 give ve310, and 4.0 and above give
// ve400.
TEST_P(ConversaoVersaoNumero, FaixasDeVersao)
{
    bool ok = false;
    EXPECT_EQ(DblToVersaoDF(ok, GetParam().numero), GetParam().versao);
    EXPECT_TRUE(ok);
}

INSTANTIATE_TEST_SUITE_P(Faixas, ConversaoVersaoNumero,
                         ::testing::Values(CasoVersao{"zero", 0, ve200}, CasoVersao{"dois", 2.0, ve200},
                                           CasoVersao{"dois_e_meio", 2.5, ve200}, CasoVersao{"tres", 3.0, ve300},
                                           CasoVersao{"tres_e_cinco", 3.05, ve300},
                                           CasoVersao{"tres_e_dez", 3.10, ve310},
                                           CasoVersao{"tres_e_noventa", 3.9, ve310}, CasoVersao{"quatro", 4.0, ve400},
                                           CasoVersao{"cinco", 5.0, ve400}),
                         [](const ::testing::TestParamInfo<CasoVersao> &caso) { return std::string(caso.param.nome); });

// VersaoDFToDbl goes the other way, giving each version its exact number.
TEST(ConversaoVersaoNumero, NumeroDeCadaVersao)
{
    EXPECT_DOUBLE_EQ(VersaoDFToDbl(ve200), 2.00);
    EXPECT_DOUBLE_EQ(VersaoDFToDbl(ve300), 3.00);
    EXPECT_DOUBLE_EQ(VersaoDFToDbl(ve310), 3.10);
    EXPECT_DOUBLE_EQ(VersaoDFToDbl(ve400), 4.00);
}

} // namespace
