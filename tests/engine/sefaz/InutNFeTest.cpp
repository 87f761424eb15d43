// The voiding request: identifier, the inutNFe text, alerts, signing with the test certificate
// (checked by xmllint and xmlsec1), the processed voiding and reading it back.

#include "EventoInutApoio.h"
#include "PkiTeste.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/sefaz/TinutNFe.h"
#include "engine/xml/DataHoraDFe.h"

#include <gtest/gtest.h>

namespace
{

// Fills every field a voiding request needs with values that pass the generator's checks, so each
// test changes only the field it is about. The CNPJ is given with punctuation to show it is
// stripped, and the justification with accents to show they are removed.
void Preencher(TinutNFe &i)
{
    i.tpAmb = taHomologacao;
    i.cUF = 35;
    i.ano = 2024;
    i.CNPJ = QStringLiteral("11.222.333/0001-81");
    i.modelo = 55;
    i.serie = 1;
    i.nNFIni = 10;
    i.nNFFin = 20;
    i.xJust = QStringLiteral("Numeração pulada por falha no sistema");
}

// The identifier joins, in this order: "ID", cUF, a two-digit year, the CNPJ digits, the model, a
// three-digit series and two nine-digit numbers. For the filled request that is 2 + 2 + 2 + 14 + 2
// + 3 + 9 + 9 = 43 characters.
TEST(InutNFe, IdentificadorComAnoDeDoisDigitos)
{
    TinutNFe i;
    Preencher(i);
    EXPECT_EQ(i.IDInutilizacao(), QStringLiteral("ID35") + QStringLiteral("24") + QStringLiteral("11222333000181") +
                                      QStringLiteral("55") + QStringLiteral("001") + QStringLiteral("000000010") +
                                      QStringLiteral("000000020"));
    EXPECT_EQ(i.IDInutilizacao().size(), 43);
    // Year 2024 and year 24 give the same two digits at positions 4–5, so both four-digit and
    // two-digit years are accepted.
    i.ano = 24;
    EXPECT_EQ(i.IDInutilizacao().mid(4, 2), QStringLiteral("24"));
    // The file name is the identifier without its leading "ID", plus the request suffix.
    EXPECT_EQ(i.NomeArquivo(), i.IDInutilizacao().mid(2) + QStringLiteral("-ped-inu.xml"));
}

TEST(InutNFe, DocumentoCompleto)
{
    TinutNFe i;
    Preencher(i);
    ASSERT_TRUE(i.GerarXML()) << i.Gerador.ListaDeAlertas.join(QLatin1Char('\n')).toStdString();
    // The written text is the exact expected form: the namespace and version 4.00 on the root,
    // tpAmb 2 for the test environment, the year as 24, the CNPJ as bare digits, the series
    // unpadded, and the justification with its accents removed. The infInut Id is the same
    // identifier that IDInutilizacao builds.
    EXPECT_EQ(i.XML(), QStringLiteral("<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                      "<infInut Id=\"%1\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF>"
                                      "<ano>24</ano><CNPJ>11222333000181</CNPJ><mod>55</mod><serie>1</serie>"
                                      "<nNFIni>10</nNFIni><nNFFin>20</nNFFin>"
                                      "<xJust>Numeracao pulada por falha no sistema</xJust></infInut></inutNFe>")
                           .arg(i.IDInutilizacao()));
}

TEST(InutNFe, JustificativaEmUmaLinhaSemAcentos)
{
    TinutNFe i;
    Preencher(i);
    // The double space is collapsed to one and the CR/LF pair becomes ";". Accents are removed and
    // "&" is escaped as "&amp;", as the expected text on the next check shows.
    i.xJust = QStringLiteral("Falha  na impressão\r\nnúmeros perdidos & descartados");
    ASSERT_TRUE(i.GerarXML());
    EXPECT_TRUE(
        i.XML().contains(QStringLiteral("<xJust>Falha na impressao;numeros perdidos &amp; descartados</xJust>")))
        << i.XML().toStdString();
}

// One invalid-request case: a name for the test, a function that breaks one field of an otherwise
// valid request, and a fragment the alert list must contain.
struct CasoAlerta {
    const char *nome;
    void (*ajustar)(TinutNFe &);
    const char *alerta;
};

class InutAlerta : public ::testing::TestWithParam<CasoAlerta>
{
};

// A request with a bad field still makes GerarXML return false while the whole document is
// written, ending in the closing root tag. Callers must therefore check the result and the alerts,
// not whether XML() is empty.
TEST_P(InutAlerta, DocumentoEscritoComAlertaEResultadoFalso)
{
    TinutNFe i;
    Preencher(i);
    GetParam().ajustar(i);
    EXPECT_FALSE(i.GerarXML());
    const QString alertas = i.Gerador.ListaDeAlertas.join(QLatin1Char('\n'));
    EXPECT_TRUE(alertas.contains(QString::fromUtf8(GetParam().alerta))) << alertas.toStdString();
    EXPECT_TRUE(i.XML().endsWith(QStringLiteral("</inutNFe>")));
}

// One case per rule: a final number below the initial one (9 < 10), an unknown UF code, a CNPJ
// whose last digit differs from the valid one, a 13-digit CNPJ, and a justification that is too
// short. The short CNPJ is reported through the identifier's alert, not the CNPJ's, because it
// makes the identifier the wrong length.
INSTANTIATE_TEST_SUITE_P(
    Alertas, InutAlerta,
    ::testing::Values(
        CasoAlerta{"final_menor_que_inicial", [](TinutNFe &i) { i.nNFFin = 9; },
                   "ID:DP13/nNFFin(Número da NF-e final) - O numero final não pode ser menor que o inicial."},
        CasoAlerta{"uf_desconhecida", [](TinutNFe &i) { i.cUF = 99; },
                   "/cUF(Código da UF do solicitante) - Conteúdo inválido."},
        CasoAlerta{"cnpj_invalido", [](TinutNFe &i) { i.CNPJ = QStringLiteral("11222333000182"); },
                   "/CNPJ(CNPJ do emitente) - Conteúdo inválido."},
        CasoAlerta{"cnpj_curto", [](TinutNFe &i) { i.CNPJ = QStringLiteral("1122233300018"); },
                   "ID:DP04/Id(Identificador da TAG a ser assinada) - ID de inutilização inválido."},
        CasoAlerta{"justificativa_curta", [](TinutNFe &i) { i.xJust = QStringLiteral("Erro qualquer"); },
                   "/xJust(Justificativa) - Tamanho menor que o mínimo permitido [Erro qualquer]."}),
    [](const ::testing::TestParamInfo<CasoAlerta> &i) { return std::string(i.param.nome); });

// Round trip of a voiding: sign the request, check it against the official schema and with
// xmlsec1, wrap it with the SEFAZ answer into the processed form, read that back, and rewrite it.
TEST(InutNFe, AssinadaValidaNoSchemaENoXmlsec1EProcessadaComORetorno)
{
    TinutNFe i;
    Preencher(i);
    ASSERT_TRUE(i.GerarXML());
    auto ssl = pki::FacadeEmpresa();
    // The signature is placed in the inutNFe root and refers to the infInut element by its Id.
    const QString assinado = ssl->Assinar(i.XML(), QStringLiteral("inutNFe"), QStringLiteral("infInut"));
    QByteArray saida;
    EXPECT_TRUE(verificacao::XmllintValida(assinado, verificacao::Schema("inutNFe_v4.00.xsd"), &saida))
        << saida.toStdString();
    EXPECT_TRUE(verificacao::XmlSecAceita(assinado, "infInut", &saida)) << saida.toStdString();
    QString msg;
    EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, QStringLiteral("infInut"))) << msg.toStdString();

    // Builds the processed voiding from the signed request and the stored answer with status 102.
    // The result must again pass the procInutNFe schema and keep a signature that xmlsec1 accepts.
    const QString proc =
        GerarXMLProcInutNFe(QStringLiteral("4.00"), assinado, apoio::Dado("retornos/retInutNFe-102.xml"));
    EXPECT_TRUE(verificacao::XmllintValida(proc, verificacao::Schema("procInutNFe_v4.00.xsd"), &saida))
        << saida.toStdString() << proc.toStdString();
    EXPECT_TRUE(verificacao::XmlSecAceita(proc, "infInut", &saida)) << saida.toStdString();

    // Read back: the request, its signature and the answer.
    TinutNFe lida;
    // Reading the processed form fills the request fields, the signature and the answer
    // (RetInutNFe) from the one text. The year comes back as 24, and the CNPJ and justification
    // come back as they were written, not as first filled.
    ASSERT_TRUE(lida.LerXMLFromString(proc));
    EXPECT_EQ(lida.Versao, QStringLiteral("4.00"));
    EXPECT_EQ(lida.tpAmb, taHomologacao);
    EXPECT_EQ(lida.cUF, 35);
    EXPECT_EQ(lida.ano, 24);
    EXPECT_EQ(lida.CNPJ, QStringLiteral("11222333000181"));
    EXPECT_EQ(lida.modelo, 55);
    EXPECT_EQ(lida.serie, 1);
    EXPECT_EQ(lida.nNFIni, 10);
    EXPECT_EQ(lida.nNFFin, 20);
    EXPECT_EQ(lida.xJust, QStringLiteral("Numeracao pulada por falha no sistema"));
    EXPECT_EQ(lida.IDInutilizacao(), i.IDInutilizacao());
    // The signature's reference is "#" followed by the request identifier, so reading proves the
    // signed element is infInut.
    EXPECT_EQ(lida.signature.URI, QStringLiteral("#") + i.IDInutilizacao());
    EXPECT_EQ(lida.signature.X509Certificate, ssl->CertDERBase64());
    EXPECT_EQ(lida.RetInutNFe.Id, i.IDInutilizacao());
    EXPECT_EQ(lida.RetInutNFe.cStat, 102);
    EXPECT_EQ(lida.RetInutNFe.nProt, QStringLiteral("135240000030001"));
    EXPECT_EQ(lida.RetInutNFe.xJust, QStringLiteral("Numeracao pulada por falha no sistema"));
    EXPECT_DOUBLE_EQ(lida.RetInutNFe.dhRecbto, dfe::DeDataHora(2024, 3, 16, 14, 22, 10));

    // Written again from what was read, the signature still holds.
    ASSERT_TRUE(lida.GerarXML());
    // Regenerating from the read values must reproduce the signed infInut closely enough for
    // xmlsec1 to verify it again. Any change in how a field is written would break this check.
    EXPECT_TRUE(verificacao::XmlSecAceita(lida.XML(), "infInut", &saida)) << saida.toStdString();
}

// An unsigned, unanswered request still reads. It leaves the signature URI empty and the answer
// status at 0.
TEST(InutNFe, PedidoSemRespostaELidoSemStatus)
{
    TinutNFe i;
    Preencher(i);
    ASSERT_TRUE(i.GerarXML());
    TinutNFe lida;
    ASSERT_TRUE(lida.LerXMLFromString(i.XML()));
    EXPECT_EQ(lida.nNFFin, 20);
    EXPECT_TRUE(lida.signature.URI.isEmpty());
    EXPECT_EQ(lida.RetInutNFe.cStat, 0);
    // A bare answer has no inutNFe request in it, so it is refused. A truncated text is refused as
    // well.
    EXPECT_FALSE(lida.LerXMLFromString(apoio::Dado("retornos/retInutNFe-102.xml")));
    EXPECT_FALSE(lida.LerXMLFromString(QStringLiteral("<inutNFe><infInut>")));
}

// Building the processed form from an unsigned request, or from an answer that is cut off, throws
// EMotorDFeException instead of returning text.
TEST(InutNFe, ProcessadaSemAssinaturaOuSemRetornoFalha)
{
    TinutNFe i;
    Preencher(i);
    // The result is ignored here: only the unsigned text is needed.
    i.GerarXML();
    const QString ret = apoio::Dado("retornos/retInutNFe-102.xml");
    EXPECT_THROW(GerarXMLProcInutNFe(QStringLiteral("4.00"), i.XML(), ret), EMotorDFeException);
    EXPECT_THROW(GerarXMLProcInutNFe(QStringLiteral("4.00"), i.XML(), QStringLiteral("<retInutNFe>")),
                 EMotorDFeException);
}

} // namespace
