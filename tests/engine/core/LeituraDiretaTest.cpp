// The direct reader against libxml2's parser: for every test note (as the signer reads it) and for a
// table of edge cases, it either builds the very tree the parser builds (nodes, names, namespaces,
// attributes, texts, lines, the document's fields) or gives up, and Interpretar then gives the parser's
// tree or the parser's failure.

#include "engine/core/TMotorDFe.h"
#include "engine/core/TNotasFiscais.h"
#include "engine/security/XmlLibXml2.h"

#include "fuzz/LeituraDireta.h"
#include "tests/engine/xml/NotasTesteCobertura.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>

namespace
{

// Both readings agree (the shared check of the fuzz target), the direct reader took the text, and the
// saver writes the same of both trees.
void mesmoQueOParser(const QByteArray &xml)
{
    bool tomou = false;
    EXPECT_EQ(fuzzleitura::ConferirLeituraDireta(xml.constData(), std::size_t(xml.size()), &tomou), "");
    ASSERT_TRUE(tomou) << "the direct reader gave up";
    xmllib::DocPtr direto = xmllib::InterpretarDireto(xml.constData(), xml.size(), true);
    xmllib::DocPtr parser(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr,
                                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT));
    ASSERT_TRUE(direto && parser);
    EXPECT_EQ(xmllib::SerializarComLibxml2(direto.get(), true), xmllib::SerializarComLibxml2(parser.get(), true));
}

class LeituraDireta : public ::testing::TestWithParam<notasteste::Variante>
{
};

// Every test note as the signer reads it: the writer's text without line breaks.
TEST_P(LeituraDireta, NotaIgualAoParser)
{
    TMotorDFe motor;
    TNotasFiscais notas{&motor};
    NotaFiscal *n = notas.Add();
    notasteste::PreencherNotaBase(n->NFe);
    GetParam().preparar(n->NFe);
    const QString xml = n->GerarXML();
    mesmoQueOParser(xmllib::Utf8(QString(xml).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'))));
}

INSTANTIATE_TEST_SUITE_P(Notas, LeituraDireta, ::testing::ValuesIn(notasteste::TodasAsNotas({1, 50})),
                         [](const ::testing::TestParamInfo<notasteste::Variante> &caso) {
                             return caso.param.nome + "_" + std::to_string(caso.index);
                         });

struct Caso {
    const char *nome;
    const char *xml;
};

// What the direct reader takes: the same tree as the parser.
const Caso kAceitos[] = {
    {"declaracao_utf8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a xmlns=\"urn:x\"><b>1</b></a>"},
    {"declaracao_minusculas", "<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>"},
    {"declaracao_sem_codificacao", "<?xml version=\"1.0\"?><a/>"},
    {"sem_declaracao_sem_namespace", "<a><b x=\"1\">t</b></a>"},
    {"entidades_no_texto", "<a>&amp;&lt;&gt;&quot;&apos; e &#233;&#xE9;&#x1F600; fim</a>"},
    {"entidades_no_atributo", "<a v=\"&amp;&lt;&gt;&quot;&apos;&#10;&#x9;\"/>"},
    {"texto_curto_e_longo",
     "<a><b>1</b><c>exatamente15byte</c><d>dezesseis bytes!</d><e>um texto bem mais longo que isso</e></a>"},
    {"tab_colchete_e_maior_no_texto", "<a>x\ty ] ]] > a]b</a>"},
    {"utf8_de_dois_tres_e_quatro_bytes", "<a n=\"ação\">Pão — 日本 \xF0\x9F\x98\x80</a>"},
    {"vazios", "<a><b/><c></c><d /><e x=\"\"/><f x=\"\"></f></a>"},
    {"espacos_entre_elementos", "<a> <b> </b>\t<c/> </a>"},
    {"espacos_antes_e_depois_da_raiz", "  <a/>\t "},
    {"espaco_no_fechamento", "<a><b></b ></a >"},
    {"namespaces", "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe1\"><x/></infNFe>"
                   "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo/></Signature></NFe>"},
    {"mesmo_namespace_redeclarado", "<a xmlns=\"urn:x\"><b xmlns=\"urn:x\"><c/></b></a>"},
    {"namespace_nao_absoluto", "<a xmlns=\"x\"/>"},
    {"ordem_dos_atributos", "<a z=\"1\" a=\"2\" Id=\"3\" m=\"4\" xmlns=\"urn:x\" b=\"5\"/>"},
    {"nomes_com_ponto_hifen_sublinhado", "<_a.b-c d.e-f_g=\"1\"><A1/></_a.b-c>"},
};

TEST(LeituraDireta, CasosIguaisAoParser)
{
    for (const Caso &c : kAceitos) {
        SCOPED_TRACE(c.nome);
        mesmoQueOParser(QByteArray(c.xml));
    }
}

// What it leaves to the parser: well-formed documents outside what it takes, and malformed ones
// (whose failure text is the parser's).
const Caso kRecusados[] = {
    {"comentario", "<a><!-- x --></a>"},
    {"cdata", "<a><![CDATA[<x>]]></a>"},
    {"instrucao", "<a><?pi x?></a>"},
    {"doctype", "<!DOCTYPE a><a/>"},
    {"prefixo", "<p:a xmlns:p=\"urn:p\"/>"},
    {"xml_lang", "<a xml:lang=\"pt\"/>"},
    {"desdeclaracao", "<a xmlns=\"urn:x\"><b xmlns=\"\"/></a>"},
    {"namespace_que_nao_e_uri", "<a xmlns=\"http://a^b\"/>"},
    {"namespace_xml", "<a xmlns=\"http://www.w3.org/XML/1998/namespace\"/>"},
    {"namespace_xmlns", "<a xmlns=\"http://www.w3.org/2000/xmlns/\"/>"},
    {"namespace_com_referencia", "<a xmlns=\"urn:a&amp;b\"/>"},
    {"quebra_de_linha", "<a>\n<b/></a>"},
    {"retorno_de_carro", "<a>x\ry</a>"},
    {"tab_no_atributo", "<a v=\"x\ty\"/>"},
    {"aspas_simples", "<a v='1'/>"},
    {"espaco_no_igual", "<a v = \"1\"/>"},
    {"outra_declaracao", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE7</a>"},
    {"declaracao_standalone", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><a/>"},
    {"bom", "\xEF\xBB\xBF<a/>"},
    {"entidade_de_acento", "<a>&aacute;</a>"},
    {"referencia_a_caractere_proibido", "<a>&#1;</a>"},
    {"caractere_de_controle", "<a>x\x01y</a>"},
    {"utf8_invalido", "<a>\xC3(</a>"},
    {"utf8_longo_demais", "<a>\xC0\xAF</a>"},
    {"substituto_em_utf8", "<a>\xED\xA0\x80</a>"},
    {"fim_de_cdata_no_texto", "<a>x]]>y</a>"},
    {"atributo_repetido", "<a v=\"1\" v=\"2\"/>"},
    {"menor_no_atributo", "<a v=\"<\"/>"},
    {"atributos_sem_espaco", "<a v=\"1\"w=\"2\"/>"},
    {"fechamento_trocado", "<a><b></a></b>"},
    {"raiz_aberta", "<a><b/>"},
    {"texto_depois_da_raiz", "<a/>x"},
    {"duas_raizes", "<a/><b/>"},
    {"vazio", ""},
    {"so_texto", "texto"},
    {"nome_nao_ascii", "<ação/>"},
};

TEST(LeituraDireta, OutrosFicamComOParser)
{
    for (const Caso &c : kRecusados) {
        SCOPED_TRACE(c.nome);
        const QByteArray xml(c.xml);
        bool tomou = true;
        EXPECT_EQ(fuzzleitura::ConferirLeituraDireta(xml.constData(), std::size_t(xml.size()), &tomou), "");
        EXPECT_FALSE(tomou);
        xmllib::DocPtr parser(
            xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT));
        QString erro;
        xmllib::DocPtr lido = xmllib::Interpretar(xml, &erro, true);
        if (parser && xmlDocGetRootElement(parser.get()) && !parser->intSubset) {
            ASSERT_TRUE(lido) << erro.toStdString();
            EXPECT_EQ(fuzzleitura::DiferencaEntreArvores(lido.get(), parser.get()), "");
        } else {
            EXPECT_FALSE(lido);
            EXPECT_FALSE(erro.isEmpty());
        }
    }
}

// Deeper than the parser goes without XML_PARSE_HUGE: left to the parser, which refuses it.
TEST(LeituraDireta, ProfundidadeExcessivaFicaComOParser)
{
    QByteArray xml;
    for (int i = 0; i < 300; ++i)
        xml += "<a>";
    for (int i = 0; i < 300; ++i)
        xml += "</a>";
    EXPECT_FALSE(xmllib::InterpretarDireto(xml.constData(), xml.size(), true));
    EXPECT_FALSE(xmllib::Interpretar(xml));
    QByteArray raso = xml.mid(300 * 3 - 150 * 3, 150 * 3) + xml.mid(300 * 3, 150 * 4);
    mesmoQueOParser(raso);
}

// A text of megabytes (beyond anything a note holds) is left to the parser, which has its own limits.
TEST(LeituraDireta, TextoEnormeFicaComOParser)
{
    const QByteArray enorme = "<a>" + QByteArray(2 * 1024 * 1024, 'x') + "</a>";
    EXPECT_FALSE(xmllib::InterpretarDireto(enorme.constData(), enorme.size(), true));
    EXPECT_TRUE(xmllib::Interpretar(enorme));
    const QByteArray atributo = "<a v=\"" + QByteArray(2 * 1024 * 1024, 'x') + "\"/>";
    EXPECT_FALSE(xmllib::InterpretarDireto(atributo.constData(), atributo.size(), true));
}

} // namespace
