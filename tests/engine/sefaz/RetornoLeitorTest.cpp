// The answers' reader: groups by level and occurrence, fields as first occurrences without case or
// prefix, the value rules (integers, dates), and texts that are not XML.

#include "engine/sefaz/TLeitor.h"

#include "engine/xml/DataHoraDFe.h"

#include <gtest/gtest.h>

namespace
{

// A SOAP answer whose NF-e elements all carry the ns2 prefix, with two protNFe groups. The second
// group spells its status tag as CSTAT, to show that lookups ignore both prefix and case.
const QString kLote = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
    "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4\">"
    "<ns2:retConsReciNFe xmlns:ns2=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
    "<ns2:cStat>104</ns2:cStat><ns2:xMotivo>Lote processado</ns2:xMotivo>"
    "<ns2:protNFe versao=\"4.00\"><ns2:infProt Id=\"ID1\"><ns2:cStat>100</ns2:cStat></ns2:infProt></ns2:protNFe>"
    "<ns2:protNFe versao=\"4.00\"><ns2:infProt Id=\"ID2\"><ns2:CSTAT>302</ns2:CSTAT></ns2:infProt></ns2:protNFe>"
    "</ns2:retConsReciNFe></nfeResultMsg></soap:Body></soap:Envelope>");

TEST(Leitor, GruposPorNivelEOcorrenciaSemPrefixoNemCaixa)
{
    TLeitor l;
    l.Arquivo = kLote;
    // rExtrai(level, name[, occurrence]) selects a group at a level, and the later field and
    // attribute reads look only inside the selected group.
    ASSERT_FALSE(l.rExtrai(1, QStringLiteral("RETCONSRECINFE")).isEmpty());
    // The first occurrence inside the group is the batch's own status, not a protocol's.
    EXPECT_EQ(l.rCampoInt(QStringLiteral("cStat")), 104);
    // With no element given, the attribute is read from the selected group's own element.
    EXPECT_EQ(l.rAtributo(QStringLiteral("versao")), QStringLiteral("4.00"));

    // Occurrence 2 selects the second protNFe at level 2. The attribute is then read from the
    // named child element infProt within it.
    ASSERT_FALSE(l.rExtrai(2, QStringLiteral("protNFe"), 2).isEmpty());
    EXPECT_EQ(l.rAtributo(QStringLiteral("Id"), QStringLiteral("infProt")), QStringLiteral("ID2"));
    // The second protocol's cStat is written in capitals, and it still reads as 302.
    EXPECT_EQ(l.rCampoInt(QStringLiteral("cStat")), 302);

    // A third protocol does not exist: the group is empty and its fields read as nothing.
    EXPECT_TRUE(l.rExtrai(2, QStringLiteral("protNFe"), 3).isEmpty());
    // After a failed selection, level 2 holds nothing and reads return their empty values (0 here)
    // rather than values from the last good group.
    EXPECT_EQ(l.rCampoInt(QStringLiteral("cStat")), 0);
    EXPECT_FALSE(l.TemNivel(2));
    // The level above is still there.
    l.SelecionarNivel(1);
    // Selecting level 1 again makes the batch group current, so the read finds the batch's
    // xMotivo.
    EXPECT_EQ(l.rCampoStr(QStringLiteral("xMotivo")), QStringLiteral("Lote processado"));
}

TEST(Leitor, ElementoExtraidoETextoXmlDoElemento)
{
    TLeitor l;
    l.Arquivo = QStringLiteral("<a><b x=\"1\"><c>A &amp; B</c></b><b x=\"2\"/></a>");
    // rExtrai returns the element's own XML text with entities still escaped. rCampoStr returns
    // the decoded text.
    EXPECT_EQ(l.rExtrai(1, QStringLiteral("b")), QStringLiteral("<b x=\"1\"><c>A &amp; B</c></b>"));
    EXPECT_EQ(l.rCampoStr(QStringLiteral("c")), QStringLiteral("A & B"));
    // A self-closing element is returned as it is written.
    EXPECT_EQ(l.rExtrai(1, QStringLiteral("b"), 2), QStringLiteral("<b x=\"2\"/>"));
    // Contem also ignores case: "C" finds the c element.
    EXPECT_TRUE(l.Contem(QStringLiteral("C")));
    EXPECT_FALSE(l.Contem(QStringLiteral("d")));
}

TEST(Leitor, CamposInteirosDecimaisEListas)
{
    TLeitor l;
    l.Arquivo = QStringLiteral("<r><n> 42 </n><x>4a</x><v>12.5</v><vc>0,30</vc><p>K1</p><p>K2</p><e></e></r>");
    // Surrounding spaces are trimmed before the number is parsed. Text that is not a whole number
    // ("4a"), an empty element and a missing element all give 0.
    EXPECT_EQ(l.rCampoInt(QStringLiteral("n")), 42);
    EXPECT_EQ(l.rCampoInt(QStringLiteral("x")), 0);
    EXPECT_EQ(l.rCampoInt(QStringLiteral("e")), 0);
    EXPECT_EQ(l.rCampoInt(QStringLiteral("ausente")), 0);
    EXPECT_DOUBLE_EQ(l.rCampoDe(QStringLiteral("v")), 12.5);
    // The comma is taken as the decimal separator. 0,30 equals fromRaw(3000), so the raw value
    // holds four decimal places (0.30 × 10000).
    EXPECT_EQ(l.rCampoCurrency(QStringLiteral("vc")), Currency::fromRaw(3000));
    // rCampos returns every occurrence in document order, not just the first.
    EXPECT_EQ(l.rCampos(QStringLiteral("p")), (QStringList{QStringLiteral("K1"), QStringLiteral("K2")}));
    EXPECT_TRUE(l.rCampoStr(QStringLiteral("ausente")).isEmpty());
}

// One date case: the test name, the text as it arrives, and the expected value (0 when the text
// must be refused).
struct CasoData {
    const char *nome;
    const char *texto;
    double esperado;
};

class LeitorDataHora : public ::testing::TestWithParam<CasoData>
{
};

TEST_P(LeitorDataHora, FormaLidaComoEscrita)
{
    EXPECT_DOUBLE_EQ(TLeitor::LerDataHora(QString::fromLatin1(GetParam().texto)), GetParam().esperado);
}

// ISO date and time with or without an offset, a bare date, and the day/month/year form with a
// time are all read as written. Empty text, words, month 13 and hour 25 give 0.
INSTANTIATE_TEST_SUITE_P(
    Formas, LeitorDataHora,
    ::testing::Values(
        // The offset is ignored: the time is taken as written.
        CasoData{"com_fuso", "2019-05-10T14:03:22-03:00", dfe::DeDataHora(2019, 5, 10, 14, 3, 22)},
        CasoData{"fuso_positivo", "2019-05-10T14:03:22+01:00", dfe::DeDataHora(2019, 5, 10, 14, 3, 22)},
        CasoData{"sem_fuso", "2019-05-10T14:03:22", dfe::DeDataHora(2019, 5, 10, 14, 3, 22)},
        CasoData{"so_data", "2019-05-10", dfe::DeDataHora(2019, 5, 10)},
        CasoData{"brasileira", "10/05/2019 14:03:22", dfe::DeDataHora(2019, 5, 10, 14, 3, 22)},
        CasoData{"vazia", "", 0}, CasoData{"texto", "ontem", 0}, CasoData{"mes_13", "2019-13-10T14:03:22", 0},
        CasoData{"hora_invalida", "2019-05-10T25:03:22", 0}),
    [](const ::testing::TestParamInfo<CasoData> &i) { return std::string(i.param.nome); });

// One case of text that must not parse: the test name and the raw text.
struct CasoTexto {
    const char *nome;
    const char *texto;
};

class LeitorTextoNaoXml : public ::testing::TestWithParam<CasoTexto>
{
};

// Text that is not well-formed is marked as not interpreted and gives a non-empty error. Every
// read returns its empty value instead of throwing, so callers can read an unparsed answer without
// checking first.
TEST_P(LeitorTextoNaoXml, NadaELidoENadaQuebra)
{
    TLeitor l;
    l.Arquivo = QString::fromUtf8(GetParam().texto);
    EXPECT_FALSE(l.Interpretado());
    EXPECT_FALSE(l.Erro().isEmpty());
    EXPECT_TRUE(l.rExtrai(1, QStringLiteral("retConsStatServ")).isEmpty());
    EXPECT_TRUE(l.rCampoStr(QStringLiteral("cStat")).isEmpty());
    EXPECT_TRUE(l.rAtributo(QStringLiteral("versao")).isEmpty());
    EXPECT_TRUE(l.rCampos(QStringLiteral("cStat")).isEmpty());
    EXPECT_FALSE(l.Contem(QStringLiteral("cStat")));
}

INSTANTIATE_TEST_SUITE_P(
    Textos, LeitorTextoNaoXml,
    ::testing::Values(CasoTexto{"truncado", "<retConsStatServ versao=\"4.00\"><cStat>107</cStat><xMot"},
                      CasoTexto{"fechamento_trocado", "<retConsStatServ><cStat>107</xMotivo></retConsStatServ>"},
                      CasoTexto{"doctype", "<!DOCTYPE r [<!ENTITY e \"x\">]><retConsStatServ>&e;</retConsStatServ>"},
                      CasoTexto{"menor_solto", "<retConsStatServ><xMotivo>a < b</xMotivo></retConsStatServ>"}),
    [](const ::testing::TestParamInfo<CasoTexto> &i) { return std::string(i.param.nome); });

TEST(Leitor, TextoVazioOuSemXmlNaoTemGrupos)
{
    TLeitor l;
    // A reader whose Arquivo was never set behaves like one given text that is not XML.
    EXPECT_TRUE(l.rExtrai(1, QStringLiteral("retConsStatServ")).isEmpty());
    l.Arquivo = QStringLiteral("Service Unavailable");
    EXPECT_TRUE(l.rExtrai(1, QStringLiteral("retConsStatServ")).isEmpty());
    EXPECT_EQ(l.rCampoInt(QStringLiteral("cStat")), 0);
}

TEST(Leitor, RespostaDecodificadaComEComercialEEntidadeDeAcentoEReparada)
{
    TLeitor l;
    // A named HTML entity, a bare "&" and a numeric reference are all accepted: the entities are
    // decoded and the bare ampersand is kept as a literal.
    l.Arquivo = QStringLiteral("<r><xMotivo>Servi&ccedil;o &amp; Cia & filhos &#233;</xMotivo></r>");
    EXPECT_TRUE(l.Interpretado());
    EXPECT_EQ(l.rCampoStr(QStringLiteral("xMotivo")), QStringLiteral("Serviço & Cia & filhos é"));
}

// Setting Arquivo again discards the earlier parse, so the second read sees the new text rather
// than a cached value.
TEST(Leitor, TextoNovoEInterpretadoDeNovo)
{
    TLeitor l;
    l.Arquivo = QStringLiteral("<r><cStat>1</cStat></r>");
    EXPECT_EQ(l.rCampoInt(QStringLiteral("cStat")), 1);
    l.Arquivo = QStringLiteral("<r><cStat>2</cStat></r>");
    EXPECT_EQ(l.rCampoInt(QStringLiteral("cStat")), 2);
}

} // namespace
