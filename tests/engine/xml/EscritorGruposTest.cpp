// The document frame and the non-tax groups: key and Id, nfeProc, signature, parties, product,
// billing, payment, transport and additional-data rules, alerts and limits.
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

QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

class Escritor : public ::testing::Test
{
protected:
    void SetUp() override { notasteste::PreencherNotaBase(nfe); }
    escritor::Resultado gerar(const std::function<void(TNFeW &)> &ajustar = {})
    {
        return escritor::Gerar(nfe, ajustar);
    }
    QString grupo(const char *tag) { return escritor::Fragmento(gerar().xml, QLatin1String(tag)); }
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
    const escritor::Resultado r = gerar();
    EXPECT_TRUE(r.xml.startsWith(QStringLiteral(
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" "
        "Id=\"NFe35240311222333000181550010000001231102030404\"><ide><cUF>35</cUF><cNF>10203040</cNF>")));
    EXPECT_EQ(nfe.infNFe.ID, QStringLiteral("NFe35240311222333000181550010000001231102030404"));
    EXPECT_EQ(nfe.Ide.cDV, 4);
    EXPECT_EQ(nfe.Ide.cNF, 10203040);
    EXPECT_TRUE(r.xml.contains(QLatin1String("<cDV>4</cDV>")));
    EXPECT_TRUE(r.xml.endsWith(QLatin1String("</infNFe></NFe>")));
}

TEST_F(Escritor, CodigoNumericoZeroSobreviveAVariasGeracoes)
{
    nfe.Ide.cNF = -2; // as the reader stores a document whose cNF is 00000000
    const QString primeira = gerar().xml;
    EXPECT_TRUE(primeira.contains(QLatin1String("<cNF>00000000</cNF>")));
    EXPECT_EQ(nfe.infNFe.ID, QStringLiteral("NFe35240311222333000181550010000001231000000000"));
    EXPECT_EQ(gerar().xml, primeira); // a second run must not draw a new code
}

TEST_F(Escritor, CodigoSorteadoQuandoZeroEFixadoNoModelo)
{
    nfe.Ide.cNF = 0;
    const QString primeira = gerar().xml;
    EXPECT_TRUE(dfe::ValidarChave(nfe.infNFe.ID));
    EXPECT_NE(nfe.Ide.cNF, 0);
    EXPECT_EQ(gerar().xml, primeira);
}

TEST_F(Escritor, AvulsaEntraNaChave)
{
    nfe.Avulsa.CNPJ = QStringLiteral("11144477000107");
    gerar();
    EXPECT_EQ(nfe.infNFe.ID.mid(9, 14), QStringLiteral("11144477000107"));
}

TEST_F(Escritor, ProtocoloEnvolveEmNfeProc)
{
    for (const notasteste::Variante &v : notasteste::Variantes())
        if (v.nome == "assinada_e_autorizada")
            v.preparar(nfe);
    const QString xml = gerar().xml;
    EXPECT_TRUE(xml.startsWith(QLatin1String("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                                             "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">")));
    EXPECT_TRUE(xml.endsWith(QLatin1String(
        "</Signature></NFe><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic>"
        "<chNFe>35240311222333000181550010000001231102030405</chNFe><dhRecbto>2024-03-10T14:05:00-03:00</dhRecbto>"
        "<nProt>135240000012345</nProt><digVal>q1w2e3r4t5y6u7i8o9p0AAAAAAA=</digVal><cStat>100</cStat>"
        "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>")))
        << xml.right(600).toStdString();
}

TEST_F(Escritor, AssinaturaConformeOpcao)
{
    // Unsigned document: written only with taSempre or taSomenteParaNaoAssinada.
    EXPECT_FALSE(gerar().xml.contains(QLatin1String("<Signature")));
    EXPECT_TRUE(gerar([](TNFeW &w) {
                    w.Opcoes.GerarTagAssinatura = taSomenteParaNaoAssinada;
                }).xml.contains(QLatin1String("<Signature")));
    nfe.signature.DigestValue = QStringLiteral("ZGln");
    nfe.signature.SignatureValue = QStringLiteral("c2ln");
    nfe.signature.X509Certificate = QStringLiteral("Y2VydA==");
    EXPECT_FALSE(
        gerar([](TNFeW &w) { w.Opcoes.GerarTagAssinatura = taNunca; }).xml.contains(QLatin1String("<Signature")));
    const QString xml = gerar().xml;
    EXPECT_TRUE(xml.endsWith(QLatin1String(
        "</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
        "<CanonicalizationMethod "
        "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></CanonicalizationMethod>"
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"></SignatureMethod>"
        "<Reference URI=\"#NFe35240311222333000181550010000001231102030404\"><Transforms>"
        "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"></Transform>"
        "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></Transform></Transforms>"
        "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"></DigestMethod>"
        "<DigestValue>ZGln</DigestValue></Reference></SignedInfo><SignatureValue>c2ln</SignatureValue>"
        "<KeyInfo><X509Data><X509Certificate>Y2VydA==</X509Certificate></X509Data></KeyInfo></Signature></NFe>")))
        << xml.right(900).toStdString();
}

TEST_F(Escritor, FusoDoDhEmiVemDaConfiguracao)
{
    const QString xml = gerar([](TNFeW &w) {
                            w.TimeZoneConf.setModoDeteccao(tzManual);
                            w.TimeZoneConf.setTimeZoneStr(QStringLiteral("-05:00"));
                        }).xml;
    EXPECT_TRUE(xml.contains(QLatin1String("<dhEmi>2024-03-10T14:03:22-05:00</dhEmi>")));
    nfe.Ide.dSaiEnt = nfe.Ide.dEmi;
    const QString pcn = gerar([](TNFeW &w) { w.TimeZoneConf.setModoDeteccao(tzPCN); }).xml;
    EXPECT_TRUE(pcn.contains(QLatin1String("<dhEmi>2024-03-10T14:03:22-03:00</dhEmi>"
                                           "<dhSaiEnt>2024-03-10T14:03:22-03:00</dhSaiEnt>")));
}

TEST_F(Escritor, NatOpVazioDaAlertaComNivelEIdentificador)
{
    nfe.Ide.natOp.clear();
    const escritor::Resultado r = gerar();
    EXPECT_FALSE(r.semAlertas);
    ASSERT_EQ(r.alertas.size(), 1);
    EXPECT_EQ(r.alertas[0], S("TAG:<ide> ID:B04/natOp(Descrição da Natureza da Operação) - Nenhum valor informado."));
    EXPECT_TRUE(r.xml.contains(QLatin1String("<natOp/>")));
}

TEST_F(Escritor, DestinatarioNoExterior)
{
    TenderDest &e = nfe.Dest.EnderDest;
    e.cPais = 2496;
    e.xPais = QStringLiteral("ESTADOS UNIDOS");
    nfe.Dest.idEstrangeiro = QStringLiteral("P123");
    const QString dest = grupo("dest");
    EXPECT_TRUE(dest.startsWith(QLatin1String("<dest><idEstrangeiro>P123</idEstrangeiro><xNome>")));
    EXPECT_TRUE(dest.contains(QLatin1String("<cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF>")));
    EXPECT_FALSE(dest.contains(QLatin1String("<CNPJ>")));
    // Country 0 is also adjusted to abroad, and keeps the CNPJ.
    nfe.Dest.idEstrangeiro.clear();
    e.cPais = 0;
    const QString zero = grupo("dest");
    EXPECT_TRUE(zero.contains(QLatin1String("<cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF>")));
    EXPECT_TRUE(zero.startsWith(QLatin1String("<dest><CNPJ>44555666000181</CNPJ>")));
}

TEST_F(Escritor, EmitenteComPaisEstrangeiroMantemMunicipio)
{
    nfe.Emit.EnderEmit.cPais = 2496;
    const QString ender = grupo("enderEmit");
    EXPECT_TRUE(ender.contains(QLatin1String("<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>")));
    EXPECT_TRUE(ender.contains(QLatin1String("<cPais>2496</cPais>")));
}

TEST_F(Escritor, NomeDoDestinatarioEmHomologacaoEProducao)
{
    EXPECT_TRUE(grupo("dest").contains(
        QLatin1String("<xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome>")));
    nfe.Ide.tpAmb = taProducao;
    EXPECT_TRUE(grupo("dest").contains(QLatin1String("<xNome>CLIENTE TESTE SA</xNome>")));
}

TEST_F(Escritor, InscricaoDoDestinatario)
{
    nfe.Dest.indIEDest = inIsento;
    nfe.Dest.IE = QStringLiteral("ISENTO");
    EXPECT_TRUE(grupo("dest").contains(QLatin1String("<indIEDest>2</indIEDest></dest>")));
    nfe.Dest.indIEDest = inContribuinte;
    nfe.Dest.IE = QStringLiteral("12.345.678-9");
    EXPECT_TRUE(grupo("dest").contains(QLatin1String("<indIEDest>1</indIEDest><IE>123456789</IE>")));
}

TEST_F(Escritor, GTINDoProduto)
{
    escritor::Resultado r = gerar();
    EXPECT_TRUE(r.xml.contains(QLatin1String("<cEAN>SEM GTIN</cEAN>")));
    EXPECT_TRUE(r.xml.contains(QLatin1String("<cEANTrib>SEM GTIN</cEANTrib>")));
    EXPECT_EQ(nfe.Det[0].Prod.cEAN, QStringLiteral("SEM GTIN"));
    EXPECT_TRUE(r.alertas.isEmpty());

    nfe.Det[0].Prod.cEAN = QStringLiteral("7891000000015");
    nfe.Det[0].Prod.cEANTrib = QStringLiteral("78910A0000014");
    r = gerar();
    EXPECT_TRUE(temAlerta(r, "ID:I03/cEAN(GTIN (Global Trade Item Number) do produto) - Código GTIN inválido."));
    EXPECT_TRUE(temAlerta(r, "ID:I12/cEANTrib(GTIN (Global Trade Item Number) da unidade tributável) - Código GTIN "
                             "inválido, o código GTIN deve conter somente números."));
    EXPECT_TRUE(r.xml.contains(QLatin1String("<cEAN>7891000000015</cEAN>")));
}

TEST_F(Escritor, CESTEEscala)
{
    TProd &p = nfe.Det[0].Prod;
    p.CEST = QStringLiteral("01.003.00");
    EXPECT_TRUE(grupo("prod").contains(QLatin1String("<NCM>73181500</NCM><CEST>0100300</CEST><CFOP>")));
    p.indEscala = ieRelevante;
    p.CNPJFab = QStringLiteral("11222333000181");
    EXPECT_TRUE(grupo("prod").contains(
        QLatin1String("<CEST>0100300</CEST><indEscala>S</indEscala><CNPJFab>11222333000181</CNPJFab><CFOP>")));
}

TEST_F(Escritor, FaturaComDescontoZeroEm400EOmitidoEm310)
{
    nfe.Cobr.Fat.nFat = QStringLiteral("1");
    nfe.Cobr.Fat.vOrig = Currency::fromInt(100);
    nfe.Cobr.Fat.vLiq = Currency::fromInt(100);
    EXPECT_EQ(grupo("cobr"), QStringLiteral("<cobr><fat><nFat>1</nFat><vOrig>100.00</vOrig><vDesc>0.00</vDesc>"
                                            "<vLiq>100.00</vLiq></fat></cobr>"));
    nfe.infNFe.SetVersao(3.10);
    EXPECT_EQ(grupo("cobr"),
              QStringLiteral("<cobr><fat><nFat>1</nFat><vOrig>100.00</vOrig><vLiq>100.00</vLiq></fat></cobr>"));
}

TEST_F(Escritor, Layout310)
{
    nfe.infNFe.SetVersao(3.10);
    const QString xml = gerar().xml;
    EXPECT_TRUE(xml.contains(QLatin1String("<infNFe versao=\"3.10\"")));
    EXPECT_TRUE(xml.contains(QLatin1String("<natOp>VENDA DE MERCADORIA</natOp><indPag>0</indPag><mod>55</mod>")));
    EXPECT_FALSE(xml.contains(QLatin1String("<pag>")));        // model 55 in 3.10 has no payment group
    EXPECT_FALSE(xml.contains(QLatin1String("<infRespTec>"))); // 4.00 only
    EXPECT_FALSE(xml.contains(QLatin1String("<vFCP>")));
    EXPECT_TRUE(xml.contains(QLatin1String("<pICMS>18.0000</pICMS>")));
}

TEST_F(Escritor, GrupoDeCartao)
{
    nfe.pag[0].tPag = fpDinheiro;
    nfe.pag[0].tpIntegra = tiPagIntegrado;
    nfe.pag[0].CNPJ = QStringLiteral("01027058000191");
    EXPECT_EQ(grupo("pag"), QStringLiteral("<pag><detPag><tPag>01</tPag><vPag>100.00</vPag></detPag></pag>"));
    nfe.pag[0].tPag = fpCartaoCredito;
    nfe.pag[0].tpIntegra = tiPagNaoIntegrado;
    nfe.pag[0].CNPJ.clear();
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
    ASSERT_EQ(r.alertas.size(), 7);
    EXPECT_TRUE(r.alertas[0].contains(S("ID:X22/reboque(Dados do reboque/Dolly) - Número de ocorrências maior que o "
                                        "máximo permitido - Máximo 5.")));
    EXPECT_TRUE(r.alertas[1].contains(QLatin1String("ID:X24/UF")));
    EXPECT_EQ(r.xml.count(QLatin1String("<reboque>")), 6);
}

TEST_F(Escritor, NovecentosENoventaEUmItensAlertamDepoisDoUltimo)
{
    notasteste::PreencherNotaComItens(nfe, 991);
    nfe.Det[990].Prod.uCom.clear(); // an alert inside the last item, which must come first
    const escritor::Resultado r = gerar();
    ASSERT_EQ(r.alertas.size(), 2);
    EXPECT_TRUE(r.alertas[0].contains(QLatin1String("ID:I09/uCom")));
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
    EXPECT_TRUE(a >= 0 && a < b && b < c);
}

TEST_F(Escritor, ObservacoesComNomeLongoOuVazio)
{
    TobsContCollectionItem *o = nfe.InfAdic.obsCont.New();
    o->xCampo = QStringLiteral("123456789012345678901");
    o->xTexto = QStringLiteral("A");
    TobsFiscoCollectionItem *f = nfe.InfAdic.obsFisco.New();
    f->xTexto = QStringLiteral("B");
    const escritor::Resultado r = gerar();
    EXPECT_TRUE(temAlerta(r, "ID:Z05/xCampo(Identificação do campo) - Tamanho maior que o máximo permitido."));
    EXPECT_TRUE(temAlerta(r, "ID:Z08/xCampo(Identificação do campo) - Nenhum valor informado."));
    EXPECT_TRUE(r.xml.contains(QLatin1String("<obsCont xCampo=\"123456789012345678901\"><xTexto>A</xTexto></obsCont>"
                                             "<obsFisco xCampo=\"\"><xTexto>B</xTexto></obsFisco>")));
}

TEST_F(Escritor, TextoDeVariasLinhasViraUmaLinha)
{
    nfe.InfAdic.infCpl = S("Linha 1\r\nLinha  2 & <três>");
    EXPECT_EQ(grupo("infAdic"),
              QStringLiteral("<infAdic><infCpl>Linha 1;Linha 2 &amp; &lt;tres&gt;</infCpl></infAdic>"));
}

TEST_F(Escritor, HashCSRTDoResponsavelTecnico)
{
    const QString r = escritor::Fragmento(gerar([](TNFeW &w) {
                                              w.IdCSRT = 1;
                                              w.CSRT = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
                                          }).xml,
                                          QStringLiteral("infRespTec"));
    EXPECT_TRUE(
        r.endsWith(QLatin1String("<idCSRT>01</idCSRT><hashCSRT>DzP6hUuksMYXdVOTQREr+bYnWBk=</hashCSRT></infRespTec>")))
        << r.toStdString();
    EXPECT_FALSE(grupo("infRespTec").contains(QLatin1String("hashCSRT")));
}

TEST_F(Escritor, GrupoDoIntermediadorSoQuandoInformado)
{
    EXPECT_FALSE(gerar().xml.contains(QLatin1String("indIntermed")));
    nfe.Ide.indIntermed = iiOperacaoComIntermediador;
    nfe.infIntermed.CNPJ = QStringLiteral("11222333000181");
    nfe.infIntermed.idCadIntTran = QStringLiteral("LOJA01");
    const QString xml = gerar().xml;
    EXPECT_TRUE(xml.contains(QLatin1String("<indPres>1</indPres><indIntermed>1</indIntermed><procEmi>")));
    EXPECT_TRUE(
        xml.contains(QLatin1String("</pag><infIntermed><CNPJ>11222333000181</CNPJ><idCadIntTran>LOJA01</idCadIntTran>"
                                   "</infIntermed><infAdic>")));
    QString erro;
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
    nfe.Dest.EnderDest.UF = QStringLiteral("EX");
    nfe.Ide.tpEmis = teNormal;
    const QString exterior = GerarChaveContingencia(nfe);
    EXPECT_TRUE(exterior.startsWith(QLatin1String("990000000000000000")));
    EXPECT_EQ(exterior.size(), 36);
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
    ASSERT_TRUE(w.GerarXML());
    EXPECT_EQ(
        w.Gerador.ArquivoFormatoXML,
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
                       "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                       "<infNFe Id=\"NFe1\"/></NFe><protNFe versao=\"4.00\"><infProt><cStat>100</cStat></infProt>"
                       "</protNFe></nfeProc>"));
    p.XML_prot.clear();
    TProcNFeW sem(&p);
    EXPECT_FALSE(sem.GerarXML());
    EXPECT_TRUE(sem.Gerador.ArquivoFormatoXML.isEmpty());
    EXPECT_EQ(sem.Gerador.ListaDeAlertas.size(), 1);
}

TEST(Namespace, IgualAoDosSchemas)
{
    QFile f(testsupport::resourcesDir() + QStringLiteral("/schemas/leiauteNFe_v4.00.xsd"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains(QByteArray("targetNamespace=\"") + NAME_SPACE_NFE().toLatin1() + '"'));
}

} // namespace
