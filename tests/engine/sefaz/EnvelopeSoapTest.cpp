// The SOAP envelope and the namespace and action of each service.

#include "engine/sefaz/EnvelopeSoap.h"
#include "engine/sefaz/TLayOut.h"

#include "engine/model/EMotorDFeException.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

// The comparison is exact against a data file, so any change of order, whitespace or namespace in
// the envelope shows. ASSERT_FALSE turns a missing fixture into a clear failure rather than a
// mismatch.
TEST(EnvelopeSoap, StatusDoServico400IgualAoEsperado)
{
    TEnvelopeSoap e;
    e.Servico =
        DefinirServicoEAction(LayNfeStatusServico, QString(), QString(), QStringLiteral("TNFeStatusServico")).Servico;
    const QString dados = QStringLiteral("<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                         "<tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>");
    const QString esperado =
        QString::fromUtf8(testsupport::readFile(QStringLiteral(RAVENDO_TEST_DATA_DIR "/envelope-status-sp-h.xml")));
    ASSERT_FALSE(esperado.isEmpty());
    EXPECT_EQ(MontarEnvelopeSoap(e, dados), esperado);
}

// With HeaderElement set, a soap12:Header carries cUF and versaoDados under the service namespace.
// The body element is nfeDadosMsg when none is given, and the payload, accent included, is copied
// unchanged.
TEST(EnvelopeSoap, CabecalhoSoQuandoHaElementoDeCabecalho)
{
    TEnvelopeSoap e;
    e.HeaderElement = QStringLiteral("nfeCabecMsg");
    e.Servico = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico2");
    e.cUF = QStringLiteral("43");
    e.VersaoDados = QStringLiteral("3.10");
    EXPECT_EQ(MontarEnvelopeSoap(e, QStringLiteral("<a>ç</a>")),
              QStringLiteral(
                  "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                  "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                  "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
                  "<soap12:Header><nfeCabecMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico2\">"
                  "<cUF>43</cUF><versaoDados>3.10</versaoDados></nfeCabecMsg></soap12:Header>"
                  "<soap12:Body><nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico2\">"
                  "<a>ç</a></nfeDadosMsg></soap12:Body></soap12:Envelope>"));
}

// Servico lands in an attribute and is escaped (& to &amp;, " to &quot;). The data, already XML
// with its own &amp;, is inserted as is.
TEST(EnvelopeSoap, ValoresSaoEscapadosEDadosVaoComoEstao)
{
    TEnvelopeSoap e;
    e.BodyElement = QStringLiteral("nfeDadosMsgZip");
    e.Servico = QStringLiteral("urn:a&b\"c");
    const QString dados = QStringLiteral("<NFe><infNFe Id=\"NFe35\">&amp;</infNFe><Signature/></NFe>");
    const QString r = MontarEnvelopeSoap(e, dados);
    EXPECT_TRUE(r.contains(QStringLiteral("<nfeDadosMsgZip xmlns=\"urn:a&amp;b&quot;c\">") + dados +
                           QStringLiteral("</nfeDadosMsgZip>")))
        << r.toStdString();
}

// The name/value overload writes each pair as an element with escaped text, and an empty value
// still gives <B></B>. DeclaracaoXml adds the declaration plus newline before the envelope and a
// newline after it. SoapVersion sets the prefix, and SoapEnvelopeAtributtes replaces the default
// namespace declarations.
TEST(EnvelopeSoap, ParametrosEscapadosComDeclaracao)
{
    TEnvelopeSoap e;
    e.SoapVersion = QStringLiteral("soap");
    e.SoapEnvelopeAtributtes = {{QStringLiteral("soap"), QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/")}};
    e.BodyElement = QStringLiteral("Op");
    e.Servico = QStringLiteral("urn:x/");
    e.DeclaracaoXml = true;
    EXPECT_EQ(MontarEnvelopeSoap(e, {{QStringLiteral("A"), QStringLiteral("<1 & \"2\">")}, {QStringLiteral("B"), {}}}),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                             "<Op xmlns=\"urn:x/\"><A>&lt;1 &amp; &quot;2&quot;&gt;</A><B></B></Op>"
                             "</soap:Body></soap:Envelope>\n"));
}

// One row per case. servicoTabela and acaoTabela stand for table overrides, with "" meaning none;
// servico and acao are the expected results, and nome becomes the test name.
struct CasoAcao {
    const char *nome;
    TLayOut layout;
    const char *servicoTabela;
    const char *acaoTabela;
    const char *servico;
    const char *acao;
};

class ServicoEAction : public testing::TestWithParam<CasoAcao>
{
};

// A table service replaces the default namespace, and the action is built from it plus "/" plus
// the operation. A table action is used verbatim, and "*" yields an empty SOAPAction.
TEST_P(ServicoEAction, PadraoOuTabela)
{
    const auto &c = GetParam();
    const auto r = DefinirServicoEAction(c.layout, QString::fromLatin1(c.servicoTabela),
                                         QString::fromLatin1(c.acaoTabela), QStringLiteral("TNFeTeste"));
    EXPECT_EQ(r.Servico.toStdString(), c.servico);
    EXPECT_EQ(r.SoapAction.toStdString(), c.acao);
}

// String-literal concatenation at compile time; undefined right after the list.
#define NS "http://www.portalfiscal.inf.br/nfe/wsdl/"
INSTANTIATE_TEST_SUITE_P(
    Servicos, ServicoEAction,
    testing::Values(
        CasoAcao{"Status", LayNfeStatusServico, "", "", NS "NFeStatusServico4",
                 NS "NFeStatusServico4/nfeStatusServicoNF"},
        CasoAcao{"Autorizacao", LayNfeAutorizacao, "", "", NS "NFeAutorizacao4",
                 NS "NFeAutorizacao4/nfeAutorizacaoLote"},
        CasoAcao{"RetAutorizacao", LayNfeRetAutorizacao, "", "", NS "NFeRetAutorizacao4",
                 NS "NFeRetAutorizacao4/nfeRetAutorizacaoLote"},
        CasoAcao{"Consulta", LayNfeConsulta, "", "", NS "NFeConsultaProtocolo4",
                 NS "NFeConsultaProtocolo4/nfeConsultaNF"},
        CasoAcao{"Inutilizacao", LayNfeInutilizacao, "", "", NS "NFeInutilizacao4",
                 NS "NFeInutilizacao4/nfeInutilizacaoNF"},
        CasoAcao{"Evento", LayNFeEvento, "", "", NS "NFeRecepcaoEvento4", NS "NFeRecepcaoEvento4/nfeRecepcaoEvento"},
        CasoAcao{"ServicoDaTabela", LayNFeEvento, "http://x/wsdl/E", "", "http://x/wsdl/E",
                 "http://x/wsdl/E/nfeRecepcaoEvento"},
        CasoAcao{"AcaoDaTabela", LayNfeConsulta, "", "http://x/acao", NS "NFeConsultaProtocolo4", "http://x/acao"},
        CasoAcao{"AcaoAsteriscoFicaVazia", LayNfeConsulta, "", "*", NS "NFeConsultaProtocolo4", ""}),
    [](const testing::TestParamInfo<CasoAcao> &i) { return std::string(i.param.nome); });
#undef NS

// A layout with no default must throw with the class name. Without a service the service is
// reported; with a service but no action, the action is reported.
TEST(ServicoEAction, SemPadraoFalhaComONomeDaClasse)
{
    try {
        DefinirServicoEAction(LayNfeCancelamento, QString(), QString(), QStringLiteral("TNFeCancelamento"));
        FAIL() << "no exception";
    } catch (const EMotorDFeException &e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Servico não definido para: TNFeCancelamento"));
    }
    try {
        DefinirServicoEAction(LayNfeCancelamento, QStringLiteral("urn:x"), QString(),
                              QStringLiteral("TNFeCancelamento"));
        FAIL() << "no exception";
    } catch (const EMotorDFeException &e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("SoapAction não definido para: TNFeCancelamento"));
    }
}

// LayNFeCCe and LayNFeEventoAN share RecepcaoEvento. These table names differ from the namespace
// suffixes, for example NfeStatusServico versus NFeStatusServico4.
TEST(TLayOut, NomesDosServicosNaTabela)
{
    EXPECT_EQ(LayOutToServico(LayNfeStatusServico), QStringLiteral("NfeStatusServico"));
    EXPECT_EQ(LayOutToServico(LayNfeConsulta), QStringLiteral("NfeConsultaProtocolo"));
    EXPECT_EQ(LayOutToServico(LayNFeCCe), QStringLiteral("RecepcaoEvento"));
    EXPECT_EQ(LayOutToServico(LayNFeEventoAN), QStringLiteral("RecepcaoEvento"));
    EXPECT_EQ(LayOutToServico(LayDistDFeInt), QStringLiteral("NFeDistribuicaoDFe"));
    EXPECT_EQ(LayOutToServico(LayNFCeEPEC), QStringLiteral("EventoEPEC"));
}
