// The document frame and the non-tax groups: key and Id, billing, payment, transport and
// additional-data rules, alerts and limits. Whole written notes (nfeProc, signature, zones, parties,
// product, layout 3.10, technical party, intermediary) are golden cases of EscritorOuroTest.
#include "EscritorApoio.h"
#include "ImpressaoQt.h"
#include "NotasTesteCobertura.h"

#include "engine/xml/ChaveAcesso.h"
#include "engine/xml/ValidacoesDFe.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace
{

// Turns a UTF-8 literal into QString, so accented alert texts compare correctly.
QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

class Escritor : public ::testing::Test
{
protected:
    // Each test starts from a newly filled base note.
    void SetUp() override { notasteste::PreencherNotaBase(nfe); }
    escritor::Resultado gerar(const std::function<void(TNFeW &)> &ajustar = {})
    {
        return escritor::Gerar(nfe, ajustar);
    }
    // Generates with the default options and returns the first element named tag.
    QString grupo(const char *tag) { return escritor::Fragmento(gerar().xml, QLatin1String(tag)); }
    // Matches a substring of any alert, so the tests can ignore the alert's prefix and its
    // position in the list.
    bool temAlerta(const escritor::Resultado &r, const char *trecho)
    {
        for (const QString &a : r.alertas)
            if (a.contains(S(trecho)))
                return true;
        return false;
    }
    TNFe nfe;
};

TEST_F(Escritor, ChaveIdDigitoECodigoNumerico)
{
    gerar(); // the output is the golden case data/escritor/base
    // Generating fills in the Id, the check digit and the numeric code inside the model, which is
    // why the test reads them from nfe.
    EXPECT_EQ(nfe.infNFe.ID, QStringLiteral("NFe35240311222333000181550010000001231102030404"));
    EXPECT_EQ(nfe.Ide.cDV, 4);
    EXPECT_EQ(nfe.Ide.cNF, 10203040);
}

TEST_F(Escritor, CodigoNumericoZeroSobreviveAVariasGeracoes)
{
    // The model marks an all-zero code as -2, unlike 0, which asks for a new code.
    nfe.Ide.cNF = -2; // as the reader stores a document whose cNF is 00000000
    const QString primeira = gerar().xml;
    EXPECT_TRUE(primeira.contains(QLatin1String("<cNF>00000000</cNF>")));
    EXPECT_EQ(nfe.infNFe.ID, QStringLiteral("NFe35240311222333000181550010000001231000000000"));
    // Both runs must give the same text, so -2 is written as eight zeros and never drawn again.
    EXPECT_EQ(gerar().xml, primeira); // a second run must not draw a new code
}

TEST_F(Escritor, CodigoSorteadoQuandoZeroEFixadoNoModelo)
{
    nfe.Ide.cNF = 0;
    const QString primeira = gerar().xml;
    // The drawn code is stored in the model; the key built from it must pass the check-digit test,
    // and the second run reuses it.
    EXPECT_TRUE(dfe::ValidarChave(nfe.infNFe.ID));
    EXPECT_NE(nfe.Ide.cNF, 0);
    EXPECT_EQ(gerar().xml, primeira);
}

TEST_F(Escritor, AvulsaEntraNaChave)
{
    nfe.Avulsa.CNPJ = QStringLiteral("11144477000107");
    gerar();
    // The separate issuer's CNPJ must fill the 14 characters from index 9 of the Id, after the
    // three-letter prefix and six key digits.
    EXPECT_EQ(nfe.infNFe.ID.mid(9, 14), QStringLiteral("11144477000107"));
}

TEST_F(Escritor, NatOpVazioDaAlertaComNivelEIdentificador)
{
    nfe.Ide.natOp.clear();
    const escritor::Resultado r = gerar();
    EXPECT_FALSE(r.semAlertas);
    ASSERT_EQ(r.alertas.size(), 1);
    // The alert text is exact: the parent tag, the field's ID with its description, then the
    // message.
    EXPECT_EQ(r.alertas[0], S("TAG:<ide> ID:B04/natOp(Descrição da Natureza da Operação) - Nenhum valor informado."));
}

TEST_F(Escritor, GTINDoProduto)
{
    // The written GTINs are in the golden cases base and gtin_informado.
    escritor::Resultado r = gerar();
    // With no GTIN given, the writer stores "SEM GTIN" in the model and raises no alert.
    EXPECT_EQ(nfe.Det[0].Prod.cEAN, QStringLiteral("SEM GTIN"));
    EXPECT_TRUE(r.alertas.isEmpty());

    nfe.Det[0].Prod.cEAN = QStringLiteral("7891000000015");
    // The first code is all digits but fails the check, and the second has a letter, so each gets
    // its own message.
    nfe.Det[0].Prod.cEANTrib = QStringLiteral("78910A0000014");
    r = gerar();
    EXPECT_TRUE(temAlerta(r, "ID:I03/cEAN(GTIN (Global Trade Item Number) do produto) - Código GTIN inválido."));
    EXPECT_TRUE(temAlerta(r, "ID:I12/cEANTrib(GTIN (Global Trade Item Number) da unidade tributável) - Código GTIN "
                             "inválido, o código GTIN deve conter somente números."));
}

TEST_F(Escritor, FaturaComDescontoZeroEm400EOmitidoEm310)
{
    nfe.Cobr.Fat.nFat = QStringLiteral("1");
    nfe.Cobr.Fat.vOrig = Currency::fromInt(100);
    nfe.Cobr.Fat.vLiq = Currency::fromInt(100);
    EXPECT_EQ(grupo("cobr"), QStringLiteral("<cobr><fat><nFat>1</nFat><vOrig>100.00</vOrig><vDesc>0.00</vDesc>"
                                            "<vLiq>100.00</vLiq></fat></cobr>"));
    // Under layout 4.00 a zero discount is still written as 0.00; after switching to 3.10 the
    // vDesc tag is left out.
    nfe.infNFe.SetVersao(3.10);
    EXPECT_EQ(grupo("cobr"),
              QStringLiteral("<cobr><fat><nFat>1</nFat><vOrig>100.00</vOrig><vLiq>100.00</vLiq></fat></cobr>"));
}

TEST_F(Escritor, GrupoDeCartao)
{
    nfe.pag[0].tPag = fpDinheiro;
    nfe.pag[0].tpIntegra = tiPagIntegrado;
    nfe.pag[0].CNPJ = QStringLiteral("01027058000191");
    // For a cash payment the card group is left out, even with an integration type and a CNPJ set.
    EXPECT_EQ(grupo("pag"), QStringLiteral("<pag><detPag><tPag>01</tPag><vPag>100.00</vPag></detPag></pag>"));
    nfe.pag[0].tPag = fpCartaoCredito;
    nfe.pag[0].tpIntegra = tiPagNaoIntegrado;
    nfe.pag[0].CNPJ.clear();
    // A card payment with an integration type gets a card group that holds only tpIntegra, because
    // its CNPJ is empty.
    EXPECT_EQ(grupo("pag"), QStringLiteral("<pag><detPag><tPag>03</tPag><vPag>100.00</vPag>"
                                           "<card><tpIntegra>2</tpIntegra></card></detPag></pag>"));
    nfe.pag[0].tpIntegra = tiNaoInformado;
    EXPECT_FALSE(grupo("pag").contains(QLatin1String("<card>")));
}

TEST_F(Escritor, SeisReboquesAlertamAntesDoPrimeiro)
{
    for (int i = 0; i < 6; ++i) {
        TreboqueCollectionItem *r = nfe.Transp.Reboque.New();
        r->placa = QStringLiteral("ABC1234");
        r->UF = QStringLiteral("XX"); // each trailer also raises its own UF alert
    }
    const escritor::Resultado r = gerar();
    // Seven alerts: the count limit, then one UF alert for each of the six trailers.
    ASSERT_EQ(r.alertas.size(), 7);
    // The count alert comes first, and all six trailers are still written.
    EXPECT_TRUE(r.alertas[0].contains(S("ID:X22/reboque(Dados do reboque/Dolly) - Número de ocorrências maior que o "
                                        "máximo permitido - Máximo 5.")));
    EXPECT_TRUE(r.alertas[1].contains(QLatin1String("ID:X24/UF")));
    EXPECT_EQ(r.xml.count(QLatin1String("<reboque>")), 6);
}

TEST_F(Escritor, NovecentosENoventaEUmItensAlertamDepoisDoUltimo)
{
    notasteste::PreencherNotaComItens(nfe, 991);
    // Item 991 gets an item-level alert, which must come before the count alert.
    nfe.Det[990].Prod.uCom.clear(); // an alert inside the last item, which must come first
    const escritor::Resultado r = gerar();
    ASSERT_EQ(r.alertas.size(), 2);
    EXPECT_TRUE(r.alertas[0].contains(QLatin1String("ID:I09/uCom")));
    // The item-limit alert has an empty TAG part and is the last one, raised after all 991 items
    // are written.
    EXPECT_EQ(r.alertas[1], S("TAG: ID:H02/nItem(Número do item) - Número de ocorrências maior que o máximo permitido "
                              "- Máximo 990."));
    EXPECT_EQ(r.xml.count(QLatin1String("<det nItem=")), 991);
    EXPECT_TRUE(r.xml.contains(QLatin1String("<det nItem=\"991\">")));
}

TEST_F(Escritor, ItensComNumerosDoModelo)
{
    for (const notasteste::Variante &v : notasteste::Variantes())
        if (v.nome == "tres_itens_numerados")
            v.preparar(nfe);
    const QString xml = gerar().xml;
    const int a = xml.indexOf(QLatin1String("<det nItem=\"1\">")), b = xml.indexOf(QLatin1String("<det nItem=\"2\">")),
              c = xml.indexOf(QLatin1String("<det nItem=\"5\">"));
    // The writer keeps the item numbers from the model (1, 2, 5) rather than renumbering them, and
    // keeps their order.
    EXPECT_TRUE(a >= 0 && a < b && b < c);
}

TEST_F(Escritor, ObservacoesComNomeLongoOuVazio)
{
    TobsContCollectionItem *o = nfe.InfAdic.obsCont.New();
    // 21 characters is over the limit for xCampo, and the obsFisco entry has no xCampo, so each
    // raises its own alert.
    o->xCampo = QStringLiteral("123456789012345678901");
    o->xTexto = QStringLiteral("A");
    TobsFiscoCollectionItem *f = nfe.InfAdic.obsFisco.New();
    f->xTexto = QStringLiteral("B");
    const escritor::Resultado r = gerar();
    EXPECT_TRUE(temAlerta(r, "ID:Z05/xCampo(Identificação do campo) - Tamanho maior que o máximo permitido."));
    EXPECT_TRUE(temAlerta(r, "ID:Z08/xCampo(Identificação do campo) - Nenhum valor informado."));
}

TEST_F(Escritor, TextoDeVariasLinhasViraUmaLinha)
{
    nfe.InfAdic.infCpl = S("Linha 1\r\nLinha  2 & <três>");
    EXPECT_EQ(grupo("infAdic"),
              QStringLiteral("<infAdic><infCpl>Linha 1;Linha 2 &amp; &lt;tres&gt;</infCpl></infAdic>"));
}

TEST_F(Escritor, GrupoDoIntermediadorValidoNoSchema)
{
    // Where the group goes is in the golden case data/escritor/intermediador.
    nfe.Ide.indIntermed = iiOperacaoComIntermediador;
    nfe.infIntermed.CNPJ = QStringLiteral("11222333000181");
    nfe.infIntermed.idCadIntTran = QStringLiteral("LOJA01");
    const QString xml = gerar().xml;
    QString erro;
    // The text is cut after "</infNFe>" (9 characters) and given a Signature element and the
    // closing </NFe>, because the schema expects a signature there.
    EXPECT_TRUE(escritor::ValidarXsd(
        xml.left(xml.indexOf(QLatin1String("</infNFe>")) + 9) +
            QStringLiteral(
                "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"
                "<SignedInfo><CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
                "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
                "<Reference URI=\"#NFe1\"><Transforms>"
                "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
                "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
                "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
                "<DigestValue>AAAA</DigestValue></Reference></SignedInfo>"
                "<SignatureValue>AAAA</SignatureValue><KeyInfo><X509Data>"
                "<X509Certificate>AAAA</X509Certificate></X509Data></KeyInfo></Signature></NFe>"),
        QStringLiteral("nfe_v4.00.xsd"), &erro))
        << erro.toStdString();
}

TEST(ChaveContingencia, MontadaDosDadosDaNota)
{
    TNFe nfe;
    notasteste::PreencherNotaBase(nfe);
    nfe.Ide.tpEmis = teFSDA;
    // Place 35 (receiver's city, output), type 5, receiver's CNPJ, 100.00 in cents, ICMS yes, ST no,
    // day 10, check digit.
    EXPECT_EQ(GerarChaveContingencia(nfe), QStringLiteral("355445556660001810000000001000012102"));
    // Receiver abroad ("EX") with normal emission: the key must start with 99 and 16 zeros.
    nfe.Dest.EnderDest.UF = QStringLiteral("EX");
    nfe.Ide.tpEmis = teNormal;
    const QString exterior = GerarChaveContingencia(nfe);
    EXPECT_TRUE(exterior.startsWith(QLatin1String("990000000000000000")));
    EXPECT_EQ(exterior.size(), 36);
    // The 36th character is the modulo-11 check digit of the first 35.
    EXPECT_EQ(exterior.right(1).toInt(), dfe::Modulo11(exterior.left(35)));
}

TEST(ProcNFe, JuntaNotaAssinadaEProtocolo)
{
    TProcNFe p;
    p.Versao = QStringLiteral("4.00");
    p.XML_NFe =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                       "<infNFe Id=\"NFe1\"/></NFe>");
    p.XML_prot = QStringLiteral("<protNFe versao=\"4.00\"><infProt><cStat>100</cStat></infProt></protNFe>");
    TProcNFeW w(&p);
    // The note's own XML declaration is dropped and one declaration goes at the front of nfeProc,
    // whose version and namespace wrap the note and the protocol.
    ASSERT_TRUE(w.GerarXML());
    EXPECT_EQ(
        w.Gerador.ArquivoFormatoXML,
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
                       "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                       "<infNFe Id=\"NFe1\"/></NFe><protNFe versao=\"4.00\"><infProt><cStat>100</cStat></infProt>"
                       "</protNFe></nfeProc>"));
    p.XML_prot.clear();
    TProcNFeW sem(&p);
    // Without a protocol, generation fails, the text stays empty and exactly one alert is raised.
    EXPECT_FALSE(sem.GerarXML());
    EXPECT_TRUE(sem.Gerador.ArquivoFormatoXML.isEmpty());
    EXPECT_EQ(sem.Gerador.ListaDeAlertas.size(), 1);
}

TEST(Namespace, IgualAoDosSchemas)
{
    QFile f(testsupport::resourcesDir() + QStringLiteral("/schemas/leiauteNFe_v4.00.xsd"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The namespace constant must equal the layout schema's targetNamespace attribute, quotes
    // included.
    EXPECT_TRUE(f.readAll().contains(QByteArray("targetNamespace=\"") + NAME_SPACE_NFE().toLatin1() + '"'));
}

} // namespace
