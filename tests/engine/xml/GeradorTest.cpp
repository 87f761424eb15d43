// The XML builder: field formatting by type, emptiness and size rules, the text filter, alerts and
// the CNPJ/CPF elements.
#include "engine/xml/DataHoraDFe.h"
#include "engine/xml/TGerador.h"

#include <QFile>
#include <QTemporaryDir>

#include "ImpressaoQt.h"

#include <gtest/gtest.h>

namespace
{

// Builds a QString from a UTF-8 literal, for expected texts with accents.
QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// One wCampo call and what it must leave behind: the written element and at most one alert.
struct CasoCampo {
    const char *nome;
    TTipoCampo tipo;
    // minimo and maximo bound the length. ocorrencias 0 makes the field optional, so a zero or
    // empty value then writes nothing.
    int minimo, maximo, ocorrencias;
    ValorCampo valor;
    const char *esperado; // whole output of the element
    const char *alerta;   // the message part of the alert, or "" for none
};

// Lets gtest show only the case name in test names and failures, not the struct's bytes.
void PrintTo(const CasoCampo &c, std::ostream *os)
{
    *os << c.nome;
}

class FormatoCampo : public ::testing::TestWithParam<CasoCampo>
{
};

TEST_P(FormatoCampo, EscreveConteudoEAlerta)
{
    const CasoCampo &c = GetParam();
    TGerador g;
    // Id, tag and description are fixed, so an expected alert reads "TAG: ID:X01/campo(Campo de
    // teste) - message." With no group open, nothing follows "TAG:".
    g.wCampo(c.tipo, QStringLiteral("X01"), QStringLiteral("campo"), c.minimo, c.maximo, c.ocorrencias, c.valor,
             QStringLiteral("Campo de teste"));
    EXPECT_EQ(g.ArquivoFormatoXML, S(c.esperado));
    // An empty alerta means no alert at all may be recorded.
    if (*c.alerta == 0) {
        EXPECT_TRUE(g.ListaDeAlertas.isEmpty()) << g.ListaDeAlertas.join(QLatin1Char('\n')).toStdString();
    } else {
        ASSERT_EQ(g.ListaDeAlertas.size(), 1);
        EXPECT_EQ(g.ListaDeAlertas[0],
                  QStringLiteral("TAG: ID:X01/campo(Campo de teste) - ") + S(c.alerta) + QLatin1Char('.'));
    }
}

// One fixed instant, 2024-03-05 14:07:09, shared by the date and time cases; each format writes
// its own part of it.
const double kData = dfe::DeDataHora(2024, 3, 5, 14, 7, 9);

// Decimals round half away from zero on the value as written: 2.675 gives 2.68 and -1.005 gives
// -1.01, though neither is exact in binary, and -0.004 gives 0.00 with no sign. Currency carries
// four decimals in its raw value: 12345 gives 1.23 and 12350 gives 1.24. Text that is not a number
// becomes zero. A value longer than the maximum is still written, with one alert. tcDatHorCFe
// writes nothing even when given a date.
INSTANTIATE_TEST_SUITE_P(
    Tipos, FormatoCampo,
    ::testing::Values(
        CasoCampo{"De2MeioVira2casas", tcDe2, 1, 15, 1, 2.5, "<campo>2.50</campo>", ""},
        CasoCampo{"De2ZeroOpcionalOmitido", tcDe2, 1, 15, 0, 0.0, "", ""},
        CasoCampo{"De2ZeroObrigatorio", tcDe2, 1, 15, 1, 0.0, "<campo>0.00</campo>", ""},
        CasoCampo{"De2MetadeAfastaDoZero", tcDe2, 1, 15, 1, 2.675, "<campo>2.68</campo>", ""},
        CasoCampo{"De2MetadeNegativa", tcDe2, 1, 15, 1, -1.005, "<campo>-1.01</campo>", ""},
        CasoCampo{"De2VaiUmAFrente", tcDe2, 1, 15, 1, 99999.995, "<campo>100000.00</campo>", ""},
        CasoCampo{"De2NegativoQueArredondaAZero", tcDe2, 1, 15, 1, -0.004, "<campo>0.00</campo>", ""},
        CasoCampo{"De3MetadeSemParteInteira", tcDe3, 1, 15, 1, 0.0005, "<campo>0.001</campo>", ""},
        CasoCampo{"De2Currency", tcDe2, 1, 15, 1, Currency::fromRaw(12345), "<campo>1.23</campo>", ""},
        CasoCampo{"De2CurrencyMetade", tcDe2, 1, 15, 1, Currency::fromRaw(12350), "<campo>1.24</campo>", ""},
        CasoCampo{"De4Currency", tcDe4, 1, 7, 1, Currency::fromInt(18), "<campo>18.0000</campo>", ""},
        CasoCampo{"De10Real", tcDe10, 0, 21, 1, 12.3456789012, "<campo>12.3456789012</campo>", ""},
        CasoCampo{"De10CurrencyCompletaZeros", tcDe10, 0, 21, 1, Currency::fromRaw(125000),
                  "<campo>12.5000000000</campo>", ""},
        CasoCampo{"De2TextoInvalidoViraZero", tcDe2, 1, 15, 1, QStringLiteral("abc"), "<campo>0.00</campo>", ""},
        CasoCampo{"De2AcimaDoMaximo", tcDe2, 1, 5, 1, 1234.5, "<campo>1234.50</campo>",
                  "Tamanho maior que o máximo permitido [1234.5]"},
        CasoCampo{"IntPreencheZerosAteMinimo", tcInt, 8, 8, 1, 1310100, "<campo>01310100</campo>", ""},
        CasoCampo{"IntZeroOpcionalOmitido", tcInt, 1, 3, 0, 0, "", ""},
        CasoCampo{"IntZeroObrigatorio", tcInt, 1, 3, 1, 0, "<campo>0</campo>", ""},
        CasoCampo{"IntTextoInvalidoViraZero", tcInt, 1, 3, 1, QStringLiteral("x1"), "<campo>0</campo>", ""},
        CasoCampo{"IntAcimaDoMaximo", tcInt, 1, 3, 1, 12345, "<campo>12345</campo>",
                  "Tamanho maior que o máximo permitido [12345]"},
        CasoCampo{"StrOpcionalVazioNadaEscreve", tcStr, 1, 60, 0, QString(), "", ""},
        CasoCampo{"StrObrigatorioVazio", tcStr, 1, 60, 1, QString(), "<campo/>", "Nenhum valor informado"},
        CasoCampo{"StrObrigatorioVazioMinimoZero", tcStr, 0, 60, 1, QStringLiteral("  "), "<campo/>", ""},
        CasoCampo{"StrAbaixoDoMinimo", tcStr, 2, 60, 1, QStringLiteral("A"), "<campo>A</campo>",
                  "Tamanho menor que o mínimo permitido [A]"},
        CasoCampo{"StrApara", tcStr, 1, 60, 0, QStringLiteral("  abc "), "<campo>abc</campo>", ""},
        CasoCampo{"NumStrPreenche", tcNumStr, 4, 4, 1, QStringLiteral(" 12 "), "<campo>0012</campo>", ""},
        CasoCampo{"EspSoDigitos", tcEsp, 4, 4, 1, QStringLiteral("5102"), "<campo>5102</campo>", ""},
        CasoCampo{"EspComLetra", tcEsp, 4, 4, 1, QStringLiteral("51a2"), "<campo>51a2</campo>", "Conteúdo inválido"},
        CasoCampo{"DatData", tcDat, 10, 10, 1, kData, "<campo>2024-03-05</campo>", ""},
        CasoCampo{"DatZeroOpcional", tcDat, 10, 10, 0, 0.0, "", ""},
        CasoCampo{"DatVcto", tcDatVcto, 10, 10, 1, kData, "<campo>05/03/2024</campo>", ""},
        CasoCampo{"DatCFe", tcDatCFe, 8, 8, 1, kData, "<campo>20240305</campo>", ""},
        CasoCampo{"DatHorSemFuso", tcDatHor, 19, 19, 1, kData, "<campo>2024-03-05T14:07:09</campo>", ""},
        CasoCampo{"Hor", tcHor, 8, 8, 1, kData, "<campo>14:07:09</campo>", ""},
        CasoCampo{"HorCFe", tcHorCFe, 6, 6, 1, kData, "<campo>140709</campo>", ""},
        CasoCampo{"BoolStr", tcBoolStr, 4, 5, 1, true, "<campo>true</campo>", ""},
        CasoCampo{"DatHorCFeSempreVazio", tcDatHorCFe, 0, 0, 0, kData, "", ""}));

TEST(Gerador, AlertaDeCampoObrigatorioTrazNivelDoGrupo)
{
    TGerador g;
    // Entries sit between bars and hold the start of a group's text; groups opened with attributes
    // include the first attribute name in the entry.
    g.TagsIgnorarNivel = QStringLiteral("|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|");
    g.wGrupo(QStringLiteral("NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
    g.wGrupo(QStringLiteral("infNFe versao=\"4.00\" Id=\"NFe1\""));
    // ide is the only group not listed, so it alone appears after "TAG:" in the alert, with no ID
    // from it in front of B04.
    g.wGrupo(QStringLiteral("ide"), QStringLiteral("B01"));
    g.wCampo(tcStr, QStringLiteral("B04"), QStringLiteral("natOp"), 1, 60, 1, QString(),
             S("Descrição da Natureza da Operação"));
    ASSERT_EQ(g.ListaDeAlertas.size(), 1);
    EXPECT_EQ(g.ListaDeAlertas[0],
              S("TAG:<ide> ID:B04/natOp(Descrição da Natureza da Operação) - Nenhum valor informado."));
    // Closing ide empties both the level text and its ID, B01.
    g.wGrupo(QStringLiteral("/ide"));
    EXPECT_EQ(g.TagNivel(), QString());
    EXPECT_EQ(g.IDNivel, QString());
}

// The list of groups left out of the level is read again when it is changed between groups, in place
// or replaced.
TEST(Gerador, ListaDeGruposIgnoradosTrocadaEntreGrupos)
{
    // TagsIgnorarNivel is a public string that wGrupo reads again on each call, so appending to it
    // and replacing it both act from the next group.
    TGerador g;
    g.TagsIgnorarNivel = QStringLiteral("|a|");
    g.wGrupo(QStringLiteral("a"));
    g.wGrupo(QStringLiteral("b"));
    EXPECT_EQ(g.TagNivel(), QStringLiteral("<b>"));
    g.TagsIgnorarNivel += QStringLiteral("c|");
    g.wGrupo(QStringLiteral("c"));
    EXPECT_EQ(g.TagNivel(), QStringLiteral("<b>"));
    g.TagsIgnorarNivel = QStringLiteral("|b|");
    // With the list now |b|, a is kept, attributes and all. b was already on the level and stays
    // there.
    g.wGrupo(QStringLiteral("a x=\"1\""));
    EXPECT_EQ(g.TagNivel(), QStringLiteral("<b><a x=\"1\">"));
    // An empty list leaves every group on the level.
    g.TagsIgnorarNivel.clear();
    g.wGrupo(QStringLiteral("c"));
    EXPECT_EQ(g.TagNivel(), QStringLiteral("<b><a x=\"1\"><c>"));
}

TEST(Gerador, FechamentoTiraDoNivelOGrupoDeMesmoNome)
{
    // Closing removes the innermost open group whose name is exactly the closed one; attributes do
    // not take part in the match.
    TGerador g;
    g.wGrupo(QStringLiteral("ICMSTot"));
    g.wGrupo(QStringLiteral("ICMS"));
    g.wGrupo(QStringLiteral("forDia dia=\"3\""));
    EXPECT_EQ(g.TagNivel(), QStringLiteral("<ICMSTot><ICMS><forDia dia=\"3\">"));
    g.wGrupo(QStringLiteral("/forDia")); // opened with an attribute
    EXPECT_EQ(g.TagNivel(), QStringLiteral("<ICMSTot><ICMS>"));
    g.wGrupo(QStringLiteral("/ICMS")); // not the longer name that starts the same way
    EXPECT_EQ(g.TagNivel(), QStringLiteral("<ICMSTot>"));
    g.wGrupo(QStringLiteral("/ICMS")); // no longer open: nothing to take out
    EXPECT_EQ(g.TagNivel(), QStringLiteral("<ICMSTot>"));
    g.wGrupo(QStringLiteral("/ICMSTot"));
    EXPECT_EQ(g.TagNivel(), QString());
}

// Closing det also drops imposto, which was never closed: the level is cut at det and everything
// inside it goes.
TEST(Gerador, NivelDeDetECortadoNoFechamento)
{
    TGerador g;
    g.wGrupo(QStringLiteral("det nItem=\"7\""));
    g.wGrupo(QStringLiteral("imposto"));
    g.wGrupo(QStringLiteral("ICMS"));
    EXPECT_EQ(g.TagNivel(), QStringLiteral("<det nItem=\"7\"><imposto><ICMS>"));
    g.wGrupo(QStringLiteral("/ICMS"));
    EXPECT_EQ(g.TagNivel(), QStringLiteral("<det nItem=\"7\"><imposto>"));
    g.wGrupo(QStringLiteral("/det"));
    EXPECT_EQ(g.TagNivel(), QString());
    // Only the closings actually asked for are written; the cut level adds no closing tag for
    // imposto.
    EXPECT_EQ(g.ArquivoFormatoXML, QStringLiteral("<det nItem=\"7\"><imposto><ICMS></ICMS></det>"));
}

TEST(Gerador, TagVaziaPorExtensoQuandoDesligada)
{
    TGerador g;
    // With the short form off, an empty field is written as an opening and a closing tag; the
    // default is <a/>.
    g.Opcoes.TagVaziaNoFormatoResumido = false;
    g.wCampo(tcStr, QStringLiteral("X"), QStringLiteral("a"), 0, 10, 1, QString());
    EXPECT_EQ(g.ArquivoFormatoXML, QStringLiteral("<a></a>"));
}

TEST(Gerador, SomenteValidarNaoEscreve)
{
    TGerador g;
    // The checks still run and record the alert for the empty mandatory field, but no text is
    // written.
    g.Opcoes.SomenteValidar = true;
    g.wCampo(tcStr, QStringLiteral("X"), QStringLiteral("a"), 1, 10, 1, QString());
    EXPECT_TRUE(g.ArquivoFormatoXML.isEmpty());
    EXPECT_EQ(g.ListaDeAlertas.size(), 1);
}

TEST(Gerador, AtributoEValorSemFiltroSaoEscapados)
{
    TGerador g;
    // Atributo escapes the quote, < and & inside an attribute value.
    g.wGrupo(QStringLiteral("obsCont ") + TGerador::Atributo(QStringLiteral("xCampo"), QStringLiteral("a\"<b&")));
    // The last argument false skips the text filter, yet < is still escaped.
    g.wCampo(tcStr, QStringLiteral("X"), QStringLiteral("v"), 0, 99, 1, QStringLiteral("a<b"), {}, false);
    // A value that is one whole CDATA section passes through unchanged.
    g.wCampo(tcStr, QStringLiteral("X"), QStringLiteral("q"), 0, 99, 1, QStringLiteral("<![CDATA[x<y]]>"), {}, false);
    // Text after the CDATA end means the value is not one section, so all of it is escaped.
    g.wCampo(tcStr, QStringLiteral("X"), QStringLiteral("r"), 0, 99, 1, QStringLiteral("<![CDATA[a]]>b]]>"), {}, false);
    EXPECT_EQ(g.ArquivoFormatoXML,
              QStringLiteral("<obsCont xCampo=\"a&quot;&lt;b&amp;\"><v>a&lt;b</v><q><![CDATA[x<y]]></q>"
                             "<r>&lt;![CDATA[a]]&gt;b]]&gt;</r>"));
}

// Input, whether accents are taken off, and the expected text.
struct CasoFiltro {
    const char *nome;
    const char *entrada;
    bool retirarAcentos;
    const char *saida;
};
void PrintTo(const CasoFiltro &c, std::ostream *os)
{
    *os << c.nome;
}

class FiltroTexto : public ::testing::TestWithParam<CasoFiltro>
{
};

TEST_P(FiltroTexto, Limpa)
{
    const CasoFiltro &c = GetParam();
    // Every case runs with the second argument true and ";" as what line breaks become.
    EXPECT_EQ(FiltrarTextoXML(S(c.entrada), true, c.retirarAcentos, QStringLiteral(";")), S(c.saida));
}

// CR LF and a lone CR each become one ";". Control characters, tab and DEL become spaces. Runs of
// spaces shrink to one and the ends are trimmed. A blank input gives an empty string. With accents
// off, the euro sign is dropped; with them on, accents and the euro sign are kept.
INSTANTIATE_TEST_SUITE_P(
    Casos, FiltroTexto,
    ::testing::Values(CasoFiltro{"AcentoEspecialEspacos", "Caf\xc3\xa9 & bar  <x", true, "Cafe &amp; bar &lt;x"},
                      CasoFiltro{"TodasAsLetras",
                                 "\xc3\x80\xc3\x87\xc3\x89\xc3\x8d\xc3\x91\xc3\x93\xc3\x9a\xc3\xa3\xc3\xa7\xc3\xb5\xc3"
                                 "\xbc\xc3\xbf\xc3\x9f\xc3\x97\xc3\xb8",
                                 true, "ACEINOUacouyBx0"},
                      CasoFiltro{"DuasLinhasCRLF", "linha 1\r\nlinha 2\rlinha 3", true, "linha 1;linha 2;linha 3"},
                      CasoFiltro{"AspasEApostrofo", "d'Ouro \"x\"", true, "d&#39;Ouro &quot;x&quot;"},
                      CasoFiltro{"ForaDoCodePageViraInterrogacao",
                                 "a\xe6\x97\xa5"
                                 "b",
                                 true, "a?b"},
                      CasoFiltro{"EuroSemCorrespondenteASCII", "10\xe2\x82\xac", true, "10"},
                      CasoFiltro{"EuroMantidoSemRetirarAcentos", "10\xe2\x82\xac", false, "10\xe2\x82\xac"},
                      CasoFiltro{"AcentosMantidos", "a\xc3\xa7\xc3\xa3o", false, "a\xc3\xa7\xc3\xa3o"},
                      CasoFiltro{"ControleViraEspaco",
                                 "a\x08"
                                 "b\x01"
                                 "c",
                                 true, "a b c"},
                      CasoFiltro{"ControleViraEspacoSemRetirarAcentos",
                                 "a\x08"
                                 "b",
                                 false, "a b"},
                      CasoFiltro{"TabulacaoViraEspaco", "a\tb", true, "a b"},
                      CasoFiltro{"BrancoNaoTemQuebra", "  ", true, ""},
                      // Plain printable ASCII is handed back as it is; any trait that needs work leaves that path.
                      CasoFiltro{"AsciiSimplesInalterado", "PARAFUSO M6 x 20 (CX/100) - ref. 12.5%", true,
                                 "PARAFUSO M6 x 20 (CX/100) - ref. 12.5%"},
                      CasoFiltro{"EspacosNasPontas", " PARAFUSO ", true, "PARAFUSO"},
                      CasoFiltro{"EspacoDuploNoMeio", "PARAFUSO  M6", true, "PARAFUSO M6"},
                      CasoFiltro{"EspacoDuploSemRetirarAcentos", "A  B", false, "A B"},
                      CasoFiltro{"MaiorQueNoFim", "A>", true, "A&gt;"},
                      CasoFiltro{"DelViraEspaco",
                                 "a\x7f"
                                 "b",
                                 true, "a b"}));

TEST(Gerador, CPFCom10DigitosRecebeZero)
{
    TGerador g;
    // Ten digits are taken as a CPF missing its leading zero, and padded to 11.
    g.wCampoCNPJCPF(QStringLiteral("E02"), QStringLiteral("E03"), QStringLiteral("1234567890"));
    EXPECT_EQ(g.ArquivoFormatoXML, QStringLiteral("<CPF>01234567890</CPF>"));
}

TEST(Gerador, CPFValidoSemAlerta)
{
    TGerador g;
    // Punctuation is removed before the digits are counted; a valid check digit raises no alert.
    g.wCampoCNPJCPF(QStringLiteral("E02"), QStringLiteral("E03"), QStringLiteral("111.444.777-35"));
    EXPECT_EQ(g.ArquivoFormatoXML, QStringLiteral("<CPF>11144477735</CPF>"));
    EXPECT_TRUE(g.ListaDeAlertas.isEmpty());
}

TEST(Gerador, DozeDigitosViramCNPJInvalido)
{
    TGerador g;
    // Twelve digits are too many for a CPF, so the value is padded to a 14-digit CNPJ. Its check
    // digits then fail, giving one alert under the CNPJ id E02.
    g.wCampoCNPJCPF(QStringLiteral("E02"), QStringLiteral("E03"), QStringLiteral("123456789012"));
    EXPECT_EQ(g.ArquivoFormatoXML, QStringLiteral("<CNPJ>00123456789012</CNPJ>"));
    ASSERT_EQ(g.ListaDeAlertas.size(), 1);
    EXPECT_TRUE(g.ListaDeAlertas[0].contains(S("ID:E02/CNPJ(CNPJ) - Conteúdo inválido.")));
}

TEST(Gerador, CNPJObrigatorioVazioViraZerosComAlerta)
{
    TGerador g;
    // Mandatory by default: an empty value is written as fourteen zeros, with one alert.
    g.wCampoCNPJCPF(QStringLiteral("C02"), QStringLiteral("C02a"), QString());
    EXPECT_EQ(g.ArquivoFormatoXML, QStringLiteral("<CNPJ>00000000000000</CNPJ>"));
    EXPECT_EQ(g.ListaDeAlertas.size(), 1);
}

TEST(Gerador, CNPJOpcionalVazioSemPreencherNadaEscreve)
{
    TGerador g;
    // With both trailing flags false, an empty value writes nothing and raises no alert.
    g.wCampoCNPJCPF(QStringLiteral("F02"), QStringLiteral("F02a"), QString(), false, false);
    EXPECT_TRUE(g.ArquivoFormatoXML.isEmpty());
    EXPECT_TRUE(g.ListaDeAlertas.isEmpty());
}

TEST(Gerador, CampoCNPJDeOutroPaisFicaVazio)
{
    TGerador g;
    // The first call gives digits only, with punctuation removed. The second passes another
    // country's code, so its element is written empty and the short value raises no alert.
    g.wCampoCNPJ(QStringLiteral("#82"), QStringLiteral("11.222.333/0001-81"), true, 1058);
    g.wCampoCNPJ(QStringLiteral("#82"), QStringLiteral("123"), true, 2496);
    EXPECT_EQ(g.ArquivoFormatoXML, QStringLiteral("<CNPJ>11222333000181</CNPJ><CNPJ/>"));
    EXPECT_TRUE(g.ListaDeAlertas.isEmpty());
}

TEST(Gerador, IndentacaoOpcional)
{
    TGerador g;
    // Indentation adds CR LF after each element and three spaces per nesting level.
    g.Opcoes.IdentarXML = true;
    g.wGrupo(QStringLiteral("a"));
    g.wCampo(tcStr, QStringLiteral("X"), QStringLiteral("b"), 0, 9, 1, QStringLiteral("1"));
    g.wGrupo(QStringLiteral("/a"));
    EXPECT_EQ(g.ArquivoFormatoXML, QStringLiteral("<a>\r\n   <b>1</b>\r\n</a>\r\n"));
}

TEST(Gerador, SalvaArquivoInteiro)
{
    QTemporaryDir dir;
    TGerador g;
    // The last argument true runs the text filter, so the accents are gone before saving.
    g.wCampo(tcStr, QStringLiteral("X"), QStringLiteral("a"), 0, 9, 1, S("ação"), {}, true);
    const QString arq = dir.filePath(QStringLiteral("saida.xml"));
    // The file holds exactly the built text: no declaration and no line break are added.
    ASSERT_TRUE(g.SalvarArquivo(arq));
    QFile f(arq);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("<a>acao</a>"));
    QString erro;
    // A path whose folders do not exist fails and fills the error text.
    EXPECT_FALSE(g.SalvarArquivo(dir.filePath(QStringLiteral("nao/existe/x.xml")), &erro));
    EXPECT_FALSE(erro.isEmpty());
}

} // namespace

namespace
{
TEST(ValorCampo, InteirosDeQualquerLargura)
{
    TGerador g;
    // ValorCampo takes qint64, short and unsigned values alike; each is written as plain digits.
    g.wCampo(tcInt, QStringLiteral("X"), QStringLiteral("a"), 1, 12, 1, qint64(123456789012LL));
    g.wCampo(tcInt, QStringLiteral("X"), QStringLiteral("b"), 1, 3, 1, short(7));
    g.wCampo(tcInt, QStringLiteral("X"), QStringLiteral("c"), 1, 3, 1, 8u);
    EXPECT_EQ(g.ArquivoFormatoXML, QStringLiteral("<a>123456789012</a><b>7</b><c>8</c>"));
}
} // namespace
