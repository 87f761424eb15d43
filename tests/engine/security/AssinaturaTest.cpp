// Signing and checking NF-e, event and voiding documents: what leaves is checked by xmlsec1 too.
#include "PkiTeste.h"
#include "VerificacaoTeste.h"

#include "engine/model/EMotorDFeException.h"
#include "engine/security/TDFeSSL.h"
#include "engine/security/TDFeSSLXmlSignLibXml2.h"
#include "tests/support/TestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// The signed element carries an Id, an escaped ampersand, non-ASCII text and an empty element, so
// the signature must survive each of these. Unlike the other two documents, it has no tpAmb.
const QString kNFe = QStringLiteral(
    "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" "
    "Id=\"NFe35240111222333000181550010000000011000000010\"><ide><cUF>35</cUF><natOp>Venda de "
    "mercadoria</natOp></ide><emit><CNPJ>11222333000181</CNPJ><xNome>EMPRESA TESTE &amp; CIA</xNome></emit>"
    "<det nItem=\"1\"><prod><xProd>Pão de queijo</xProd><vProd>12.50</vProd></prod></det>"
    "<infAdic><infCpl></infCpl></infAdic></infNFe></NFe>");

// The Signature goes into evento, inside the envEvento wrapper. The Id ends in 001, which the
// batch test changes.
const QString kEvento = QStringLiteral(
    "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote>"
    "<evento versao=\"1.00\"><infEvento Id=\"ID1101113524011122233300018155001000000001100000001001\">"
    "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ>"
    "<chNFe>35240111222333000181550010000000011000000010</chNFe><dhEvento>2024-01-15T10:00:00-03:00</dhEvento>"
    "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
    "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>135240000000001</nProt>"
    "<xJust>Erro na emissao da nota fiscal de teste</xJust></detEvento></infEvento></evento></envEvento>");

const QString kInut = QStringLiteral(
    "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut "
    "Id=\"ID35241122233300018155001000000010000000020\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ>"
    "<cUF>35</cUF><ano>24</ano><CNPJ>11222333000181</CNPJ><mod>55</mod><serie>1</serie><nNFIni>10</nNFIni>"
    "<nNFFin>20</nNFFin><xJust>Numeracao pulada por falha no sistema</xJust></infInut></inutNFe>");

using verificacao::XmlSecAceita;

// Holds a pointer to one of the shared documents. docElement receives the Signature, and
// infElement is the signed element.
struct CasoDocumento {
    const char *nome;
    const QString *xml;
    const char *docElement;
    const char *infElement;
};

class AssinarDocumento : public ::testing::TestWithParam<CasoDocumento>
{
};

TEST_P(AssinarDocumento, AssinaturaAceitaPorNosEPeloXmlsec1)
{
    const CasoDocumento &c = GetParam();
    auto ssl = pki::FacadeEmpresa();
    // Assinar takes the text, the element that receives the Signature and the element to sign.
    const QString assinado = ssl->Assinar(*c.xml, QLatin1String(c.docElement), QLatin1String(c.infElement));

    // The Signature is the last child of the document element, right after the signed element.
    const QRegularExpression lugar(QStringLiteral("</%1><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"
                                                  ".*</Signature></%2>")
                                       .arg(QLatin1String(c.infElement), QLatin1String(c.docElement)));
    EXPECT_TRUE(lugar.match(assinado).hasMatch()) << assinado.toStdString();
    EXPECT_FALSE(assinado.contains(QLatin1Char('\n')));

    QString msg;
    EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, QLatin1String(c.infElement))) << msg.toStdString();
    QByteArray saida;
    EXPECT_TRUE(XmlSecAceita(assinado, c.infElement, &saida)) << saida.toStdString();

    // One changed character inside the signed element breaks both checks.
    QString alterado = assinado;
    // The event and voiding documents contain tpAmb 2, and the NFe does not, so its cUF 35 becomes
    // 36 instead. 16 and 13 are the lengths of the replaced tags.
    const int pos = alterado.indexOf(QStringLiteral("<tpAmb>2</tpAmb>"));
    const int posNFe = alterado.indexOf(QStringLiteral("<cUF>35</cUF>"));
    if (pos >= 0)
        alterado.replace(pos, 16, QStringLiteral("<tpAmb>1</tpAmb>"));
    else
        alterado.replace(posNFe, 13, QStringLiteral("<cUF>36</cUF>"));
    // Stops here if no tag was found to change, since the checks below would then prove nothing.
    ASSERT_NE(alterado, assinado);
    EXPECT_FALSE(ssl->VerificarAssinatura(alterado, msg, QLatin1String(c.infElement)));
    // The failure message names the altered element.
    EXPECT_EQ(
        msg,
        QStringLiteral("DigestValue não confere. Conteúdo de \"%1\" foi alterado").arg(QLatin1String(c.infElement)));
    EXPECT_FALSE(XmlSecAceita(alterado, c.infElement));
}

INSTANTIATE_TEST_SUITE_P(Documentos, AssinarDocumento,
                         ::testing::Values(CasoDocumento{"NFe", &kNFe, "NFe", "infNFe"},
                                           CasoDocumento{"Evento", &kEvento, "evento", "infEvento"},
                                           CasoDocumento{"Inutilizacao", &kInut, "inutNFe", "infInut"}),
                         [](const ::testing::TestParamInfo<CasoDocumento> &i) { return std::string(i.param.nome); });

// By default the signature uses inclusive C14N, RSA-SHA1 and SHA-1, with enveloped-signature and
// C14N transforms. The Reference URI is "#" plus the signed element's Id. KeyInfo carries
// CertDERBase64 and closes just before </NFe>.
TEST(Assinatura, EstruturaEsperadaPelaSefaz)
{
    auto ssl = pki::FacadeEmpresa();
    const QString assinado = ssl->Assinar(kNFe, QStringLiteral("NFe"), QStringLiteral("infNFe"));
    const QString esperado = QStringLiteral(
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
        "<CanonicalizationMethod "
        "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></CanonicalizationMethod>"
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"></SignatureMethod>"
        "<Reference URI=\"#NFe35240111222333000181550010000000011000000010\"><Transforms>"
        "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"></Transform>"
        "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></Transform></Transforms>"
        "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"></DigestMethod><DigestValue>");
    EXPECT_TRUE(assinado.contains(esperado)) << assinado.toStdString();
    EXPECT_TRUE(assinado.contains(QStringLiteral("<KeyInfo><X509Data><X509Certificate>") + ssl->CertDERBase64() +
                                  QStringLiteral("</X509Certificate></X509Data></KeyInfo></Signature></NFe>")));
    // The empty element of the input keeps its start and end tags.
    EXPECT_TRUE(assinado.contains(QStringLiteral("<infCpl></infCpl>")));
    // RSA-2048: a 256-byte signature value.
    const QRegularExpression valor(QStringLiteral("<SignatureValue>([^<]+)</SignatureValue>"));
    // A 2048-bit key gives a 256-byte signature value, so the decoded Base64 must have exactly
    // that size.
    EXPECT_EQ(QByteArray::fromBase64(valor.match(assinado).captured(1).toLatin1()).size(), 256);
}

// Signing an already signed text replaces the old Signature instead of adding a second one. With
// the same key and content the result is identical.
TEST(Assinatura, AssinarDeNovoSubstituiAAssinatura)
{
    auto ssl = pki::FacadeEmpresa();
    const QString uma = ssl->Assinar(kNFe, QStringLiteral("NFe"), QStringLiteral("infNFe"));
    const QString duas = ssl->Assinar(uma, QStringLiteral("NFe"), QStringLiteral("infNFe"));
    EXPECT_EQ(duas.count(QStringLiteral("<Signature ")), 1);
    EXPECT_EQ(uma, duas); // PKCS#1 v1.5 is deterministic
    EXPECT_TRUE(XmlSecAceita(duas, "infNFe"));
}

// Without an Id, the Reference URI is empty, so the whole document is referenced. Both checks
// still accept it.
TEST(Assinatura, SemIdAReferenciaEOProprioDocumento)
{
    auto ssl = pki::FacadeEmpresa();
    QString semId = kNFe;
    semId.remove(QStringLiteral(" Id=\"NFe35240111222333000181550010000000011000000010\""));
    const QString assinado = ssl->Assinar(semId, QStringLiteral("NFe"), QStringLiteral("infNFe"));
    EXPECT_TRUE(assinado.contains(QStringLiteral("<Reference URI=\"\">")));
    QString msg;
    EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, QStringLiteral("infNFe"))) << msg.toStdString();
    EXPECT_TRUE(XmlSecAceita(assinado, "infNFe"));
}

struct CasoDeclaracao {
    const char *nome;
    const char *prefixo;  // put before the document
    const char *esperado; // start of the signed text
};

class DeclaracaoXml : public ::testing::TestWithParam<CasoDeclaracao>
{
};

// A leading declaration is kept verbatim only when it declares UTF-8, in any letter case or
// quoting. An ISO-8859-1 declaration is dropped, and the text starts at <NFe.
TEST_P(DeclaracaoXml, MantidaSomenteQuandoUTF8)
{
    auto ssl = pki::FacadeEmpresa();
    const QString assinado =
        ssl->Assinar(QString::fromUtf8(GetParam().prefixo) + kNFe, QStringLiteral("NFe"), QStringLiteral("infNFe"));
    EXPECT_TRUE(assinado.startsWith(QString::fromUtf8(GetParam().esperado))) << assinado.left(80).toStdString();
    QString msg;
    EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, QStringLiteral("infNFe"))) << msg.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Declaracoes, DeclaracaoXml,
    ::testing::Values(CasoDeclaracao{"sem", "", "<NFe xmlns"},
                      CasoDeclaracao{"utf8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns"},
                      CasoDeclaracao{"utf8MinusculoAspasSimples", "<?xml version='1.0' encoding='utf-8'?>",
                                     "<?xml version='1.0' encoding='utf-8'?><NFe xmlns"},
                      CasoDeclaracao{"latin1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "<NFe xmlns"}),
    [](const ::testing::TestParamInfo<CasoDeclaracao> &i) { return std::string(i.param.nome); });

// Line breaks and indentation between tags are removed from the output, and xmlsec1 still accepts
// the signature.
TEST(Assinatura, QuebrasDeLinhaDaEntradaNaoInvalidamAAssinatura)
{
    auto ssl = pki::FacadeEmpresa();
    QString formatado = kNFe;
    formatado.replace(QStringLiteral("><"), QStringLiteral(">\r\n  <"));
    const QString assinado = ssl->Assinar(formatado, QStringLiteral("NFe"), QStringLiteral("infNFe"));
    EXPECT_FALSE(assinado.contains(QLatin1Char('\n')) || assinado.contains(QLatin1Char('\r')));
    EXPECT_TRUE(XmlSecAceita(assinado, "infNFe"));
}

// The input declares a DOCTYPE with an external entity used in natOp. Assinar throws, and
// VerificarAssinatura returns false without throwing.
TEST(Assinatura, DocumentoComDoctypeERecusado)
{
    auto ssl = pki::FacadeEmpresa();
    const QString xxe = QStringLiteral("<!DOCTYPE NFe [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>") +
                        QString(kNFe).replace(QStringLiteral("<natOp>Venda de mercadoria</natOp>"),
                                              QStringLiteral("<natOp>&x;</natOp>"));
    EXPECT_THROW(ssl->Assinar(xxe, QStringLiteral("NFe"), QStringLiteral("infNFe")), EMotorDFeException);
    QString msg;
    EXPECT_FALSE(ssl->VerificarAssinatura(xxe, msg, QStringLiteral("infNFe")));
}

// A missing element and a text that cannot be parsed both throw, each with its own message.
TEST(Assinatura, ElementoInexistente)
{
    auto ssl = pki::FacadeEmpresa();
    try {
        ssl->Assinar(kNFe, QStringLiteral("evento"), QStringLiteral("infEvento"));
        FAIL();
    } catch (const EMotorDFeException &e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Nenhum elemento encontrado"));
    }
    try {
        ssl->Assinar(QStringLiteral("<NFe><infNFe"), QStringLiteral("NFe"), QStringLiteral("infNFe"));
        FAIL();
    } catch (const EMotorDFeException &e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\""));
    }
}

// When AntesDeAssinar is set, its return value becomes Assinar's result, and the certificate is
// never read.
TEST(Assinatura, AntesDeAssinarSubstituiOResultado)
{
    auto ssl = pki::FacadeEmpresa();
    ssl->AntesDeAssinar = [](const QString &, const QString &doc, const QString &inf) {
        return doc + QLatin1Char('/') + inf;
    };
    EXPECT_EQ(ssl->Assinar(kNFe, QStringLiteral("NFe"), QStringLiteral("infNFe")), QStringLiteral("NFe/infNFe"));
    EXPECT_FALSE(ssl->CertificadoLido()); // nothing else was done
}

// SetSSLDgst switches both the signature and digest algorithm URIs to SHA-256.
TEST(Assinatura, Sha256QuandoPedido)
{
    auto ssl = pki::FacadeEmpresa();
    ssl->SetSSLDgst(TSSLDgst::dgstSHA256);
    const QString assinado = ssl->Assinar(kNFe, QStringLiteral("NFe"), QStringLiteral("infNFe"));
    EXPECT_TRUE(assinado.contains(QStringLiteral("http://www.w3.org/2001/04/xmldsig-more#rsa-sha256")));
    EXPECT_TRUE(assinado.contains(QStringLiteral("http://www.w3.org/2001/04/xmlenc#sha256")));
    EXPECT_TRUE(XmlSecAceita(assinado, "infNFe"));
}

// The second event differs in its Id (002) and nSeqEvento, and is spliced in after the first
// evento. VerificarTodas returns one result per Signature, in document order, each with Valida,
// Mensagem and Referencia. Changing only the second event's content fails only the second result.
TEST(Assinatura, VerificarTodasAsAssinaturasDeUmLote)
{
    auto ssl = pki::FacadeEmpresa();
    QString evento2 = kEvento;
    evento2.replace(QStringLiteral("001\">"), QStringLiteral("002\">"))
        .replace(QStringLiteral("<nSeqEvento>1<"), QStringLiteral("<nSeqEvento>2<"));
    const QString a = ssl->Assinar(kEvento, QStringLiteral("evento"), QStringLiteral("infEvento"));
    const QString b = ssl->Assinar(evento2, QStringLiteral("evento"), QStringLiteral("infEvento"));
    const QRegularExpression evento(QStringLiteral("<evento .*</evento>"));
    QString lote = a;
    lote.replace(QStringLiteral("</evento>"), QStringLiteral("</evento>") + evento.match(b).captured(0));
    auto resultados = TDFeSSLXmlSignLibXml2::VerificarTodas(lote);
    ASSERT_EQ(resultados.size(), 2u);
    EXPECT_TRUE(resultados[0].Valida) << resultados[0].Mensagem.toStdString();
    EXPECT_TRUE(resultados[1].Valida) << resultados[1].Mensagem.toStdString();
    EXPECT_EQ(resultados[1].Referencia, QStringLiteral("#ID1101113524011122233300018155001000000001100000001002"));

    lote.replace(QStringLiteral("<nSeqEvento>2<"), QStringLiteral("<nSeqEvento>3<"));
    resultados = TDFeSSLXmlSignLibXml2::VerificarTodas(lote);
    ASSERT_EQ(resultados.size(), 2u);
    EXPECT_TRUE(resultados[0].Valida);
    EXPECT_FALSE(resultados[1].Valida);
}

// Validar reports through its return value and msg. A valid signed event leaves msg empty. The
// tpAmb of 7 fails, with a message that names the element and contains " - ". Unparsable text
// returns false with the parse message instead of throwing.
TEST(Validacao, EventoAssinadoPassaNoSchemaEDefeituosoNao)
{
    auto ssl = pki::FacadeEmpresa();
    const QString schema = testsupport::resourcesDir() + QStringLiteral("/schemas/envEventoCancNFe_v1.00.xsd");
    const QString assinado = ssl->Assinar(kEvento, QStringLiteral("evento"), QStringLiteral("infEvento"));
    QString msg;
    EXPECT_TRUE(ssl->Validar(assinado, schema, msg)) << msg.toStdString();
    EXPECT_TRUE(msg.isEmpty());

    QString ruim = assinado;
    ruim.replace(QStringLiteral("<tpAmb>2</tpAmb>"), QStringLiteral("<tpAmb>7</tpAmb>"));
    EXPECT_FALSE(ssl->Validar(ruim, schema, msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("tpAmb"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral(" - "))) << msg.toStdString();

    EXPECT_FALSE(ssl->Validar(QStringLiteral("<envEvento"), schema, msg));
    EXPECT_EQ(msg, QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\""));
}

// Problems with the schema file itself throw instead. An empty path and a missing file each have
// their own message, the second with CRLF around the path.
TEST(Validacao, FalhasDoArquivoDeSchema)
{
    auto ssl = pki::FacadeEmpresa();
    QString msg;
    try {
        ssl->Validar(kEvento, QString(), msg);
        FAIL();
    } catch (const EMotorDFeException &e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Arquivo de Schema não especificado"));
    }
    try {
        ssl->Validar(kEvento, QStringLiteral("/nao/existe.xsd"), msg);
        FAIL();
    } catch (const EMotorDFeException &e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Arquivo \r\n/nao/existe.xsd\r\nNão encontrado"));
    }
}

} // namespace

namespace
{

// After RemoverDeclaracao, the signed note is placed inside nfeProc next to protNFe. The signature
// still verifies in all three checks, because the Reference points by Id to infNFe and the
// enveloped transform removes only the Signature.
TEST(Assinatura, NotaAssinadaContinuaValidaDentroDoNfeProc)
{
    auto ssl = pki::FacadeEmpresa();
    const QString assinado = ssl->Assinar(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kNFe,
                                          QStringLiteral("NFe"), QStringLiteral("infNFe"));
    const QString proc = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc "
                                        "xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") +
                         TDFeSSLXmlSignLibXml2::RemoverDeclaracao(assinado) +
                         QStringLiteral("<protNFe versao=\"4.00\"><infProt><cStat>100</cStat></infProt></protNFe>"
                                        "</nfeProc>");
    QString msg;
    EXPECT_TRUE(ssl->VerificarAssinatura(proc, msg, QStringLiteral("infNFe"))) << msg.toStdString();
    const auto resultados = TDFeSSLXmlSignLibXml2::VerificarTodas(proc);
    ASSERT_EQ(resultados.size(), 1u);
    EXPECT_TRUE(resultados[0].Valida) << resultados[0].Mensagem.toStdString();
    EXPECT_TRUE(XmlSecAceita(proc, "infNFe"));
}

} // namespace
