// The NF-e reader on stored documents: a processed note with every kind of group, the rules that
// make a rewrite identical, and broken or hostile texts.

#include "engine/model/EMotorDFeException.h"
#include "engine/model/TNFe.h"
#include "engine/xml/DataHoraDFe.h"
#include "engine/xml/TNFeR.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

namespace
{

// Reads a stored file from the leitor folder under the test data directory and decodes it as
// UTF-8. SetUp checks that the text is not empty before reading it.
QString lerFixture(const char *nome)
{
    return QString::fromUtf8(
        testsupport::readFile(QStringLiteral(RAVENDO_TEST_DATA_DIR "/leitor/") + QString::fromUtf8(nome)));
}

// Unlike a silent parse, a literal that tryParse rejects fails the current test and names the
// text.
Currency m(const char *texto)
{
    Currency c;
    EXPECT_TRUE(Currency::tryParse(QString::fromUtf8(texto), &c)) << texto;
    return c;
}

// A bare NFe holding the given groups inside infNFe.
QString nfeCom(const QString &grupos, const QString &versao = QStringLiteral("4.00"))
{
    // Wraps the groups in NFe and infNFe with the portal namespace and a fixed Id that has digits,
    // so the reader accepts it (see id_sem_digitos). versao defaults to 4.00, and a test can pass
    // 3.10 to read as that layout.
    return QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"%1\" "
                          "Id=\"NFe35240311222333000181550010000001231000000007\">%2</infNFe></NFe>")
        .arg(versao, grupos);
}

// SetUp reads the complete processed note before each test; each test then checks one area of it.
class ReaderNotaCompleta : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString xml = lerFixture("nfeProc-completa.xml");
        ASSERT_FALSE(xml.isEmpty());
        // A fatal failure in SetUp stops it, and gtest then skips the test body.
        ASSERT_TRUE(nfe.SetXMLString(xml));
    }
    // The document read by SetUp, a fresh one for each test.
    TNFe nfe;
};

TEST_F(ReaderNotaCompleta, IdentificacaoEReferencias)
{
    EXPECT_EQ(nfe.infNFe.ID, QStringLiteral("NFe35240311222333000181550010000001231000000007"));
    EXPECT_DOUBLE_EQ(nfe.infNFe.Versao(), 4.0);
    const TIde &ide = nfe.Ide;
    EXPECT_EQ(ide.cUF, 35);
    EXPECT_EQ(ide.cNF, -2) << "a numeric code of 00000000 must be kept on regeneration";
    EXPECT_EQ(ide.natOp, QStringLiteral("VENDA DE MERCADORIA"));
    EXPECT_EQ(ide.modelo, 55);
    EXPECT_EQ(ide.serie, 1);
    EXPECT_EQ(ide.nNF, 123);
    // The wall-clock time as written, and beside it the offset it was written with.
    EXPECT_EQ(dfe::ParaQDateTime(ide.dEmi), QDateTime(QDate(2024, 3, 10), QTime(14, 3, 22), Qt::UTC));
    // dSaiEnt is compared the same way: the written time with no offset applied, tagged UTC only
    // for the comparison.
    EXPECT_EQ(dfe::ParaQDateTime(ide.dSaiEnt), QDateTime(QDate(2024, 3, 11), QTime(8, 0, 0), Qt::UTC));
    EXPECT_EQ(ide.fusoEmi, QStringLiteral("-03:00"));
    EXPECT_EQ(ide.tpNF, tnSaida);
    EXPECT_EQ(ide.idDest, doInterestadual);
    EXPECT_EQ(ide.cMunFG, 3550308);
    EXPECT_EQ(ide.tpImp, tiRetrato);
    EXPECT_EQ(ide.cDV, 7);
    EXPECT_EQ(ide.tpAmb, taHomologacao);
    EXPECT_EQ(ide.indFinal, cfConsumidorFinal);
    EXPECT_EQ(ide.indPres, pcPresencial);
    EXPECT_EQ(ide.indPag, ipVista) << "absent in 4.00: stays at its default";
    EXPECT_EQ(ide.verProc, QStringLiteral("Ravendo.exe 4.0.0"));
    // The first reference is by access key and leaves RefNF at its defaults (nNF 0). The second is
    // a model 1 reference with its own CNPJ, AAMM and number.
    ASSERT_EQ(ide.NFref.Count(), 2);
    EXPECT_EQ(ide.NFref[0].refNFe, QStringLiteral("35240311222333000181550010000001001000000010"));
    EXPECT_EQ(ide.NFref[0].RefNF.nNF, 0);
    EXPECT_EQ(ide.NFref[1].RefNF.AAMM, QStringLiteral("2401"));
    EXPECT_EQ(ide.NFref[1].RefNF.CNPJ, QStringLiteral("11222333000181"));
    EXPECT_EQ(ide.NFref[1].RefNF.modelo, 1);
    EXPECT_EQ(ide.NFref[1].RefNF.nNF, 77);
}

TEST_F(ReaderNotaCompleta, Partes)
{
    EXPECT_EQ(nfe.Emit.CNPJCPF, QStringLiteral("11222333000181"));
    EXPECT_EQ(nfe.Emit.EnderEmit.CEP, 1310100);
    EXPECT_EQ(nfe.Emit.EnderEmit.xCpl, QString());
    EXPECT_EQ(nfe.Emit.CRT, crtRegimeNormal);
    EXPECT_EQ(nfe.Dest.CNPJCPF, QStringLiteral("12345678909"));
    EXPECT_EQ(nfe.Dest.indIEDest, inNaoContribuinte);
    EXPECT_EQ(nfe.Dest.Email, QStringLiteral("cliente@example.com"));
    // The receiver's address has neither cPais nor xPais: Brazil.
    EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1058);
    EXPECT_EQ(nfe.Dest.EnderDest.xPais, QStringLiteral("BRASIL"));
    EXPECT_EQ(nfe.Dest.EnderDest.cMun, 3304557);
    EXPECT_EQ(nfe.Retirada.xLgr, QStringLiteral("RUA B"));
    EXPECT_EQ(nfe.Retirada.cPais, 0);
    // With no entrega group, its fields stay empty.
    EXPECT_TRUE(nfe.Entrega.xLgr.isEmpty());
    ASSERT_EQ(nfe.autXML.Count(), 2);
    EXPECT_EQ(nfe.autXML[1].CNPJCPF, QStringLiteral("11144477735"));
}

TEST_F(ReaderNotaCompleta, ItensNaOrdemComSeusNumeros)
{
    // Items keep file order and their own nItem values, even with a gap: 1, 2, 5.
    ASSERT_EQ(nfe.Det.Count(), 3);
    EXPECT_EQ(nfe.Det[0].Prod.nItem, 1);
    EXPECT_EQ(nfe.Det[1].Prod.nItem, 2);
    EXPECT_EQ(nfe.Det[2].Prod.nItem, 5);

    const TDetCollectionItem &d1 = nfe.Det[0];
    EXPECT_EQ(d1.Prod.xProd, QStringLiteral("PARAFUSO & PORCA"));
    EXPECT_EQ(d1.Prod.cEAN, QStringLiteral("SEM GTIN"));
    ASSERT_EQ(d1.Prod.NVE.Count(), 1);
    EXPECT_EQ(d1.Prod.NVE[0].NVE, QStringLiteral("AA0001"));
    EXPECT_EQ(d1.Prod.CEST, QStringLiteral("0100300"));
    EXPECT_EQ(d1.Prod.indEscala, ieRelevante);
    EXPECT_EQ(d1.Prod.qCom, Currency::fromInt(3));
    // vUnCom is a double, not a Currency, and must keep all ten decimal places.
    EXPECT_DOUBLE_EQ(d1.Prod.vUnCom, 1.2345678901);
    EXPECT_EQ(d1.Prod.vProd, m("3.70"));
    EXPECT_EQ(d1.Prod.vDesc, m("0.10"));
    ASSERT_EQ(d1.Prod.rastro.Count(), 1);
    EXPECT_EQ(dfe::ParaQDateTime(d1.Prod.rastro[0].dVal).date(), QDate(2026, 1, 2));
    ASSERT_EQ(d1.Prod.med.Count(), 1);
    EXPECT_EQ(d1.Prod.med[0].vPMC, m("9.90"));
    EXPECT_EQ(d1.infAdProd, QStringLiteral("LINHA 1;LINHA 2"));
    EXPECT_EQ(d1.Imposto.vTotTrib, m("1.11"));
    EXPECT_EQ(d1.Imposto.ICMS.CST, cst00);
    EXPECT_EQ(d1.Imposto.ICMS.modBC, dbiValorOperacao);
    EXPECT_EQ(d1.Imposto.ICMS.pICMS, Currency::fromInt(12));
    EXPECT_EQ(d1.Imposto.IPI.CST, ipi50);
    EXPECT_EQ(d1.Imposto.IPI.cEnq, QStringLiteral("999"));
    EXPECT_EQ(d1.Imposto.IPI.vIPI, m("0.18"));
    EXPECT_EQ(d1.Imposto.PIS.pPIS, m("1.65"));
    EXPECT_EQ(d1.Imposto.COFINS.vCOFINS, m("0.27"));

    const TDetCollectionItem &d2 = nfe.Det[1];
    EXPECT_EQ(d2.Prod.IndTot, itSomaTotalNFe);
    EXPECT_EQ(d2.Imposto.ICMS.CST, cstPart90) << "ICMSPart with CST 90";
    EXPECT_EQ(d2.Imposto.ICMS.orig, oeEstrangeiraAdquiridaBrasil);
    EXPECT_EQ(d2.Imposto.ICMS.UFST, QStringLiteral("RJ"));
    EXPECT_EQ(d2.Imposto.ICMS.pBCOp, Currency::fromInt(100));
    EXPECT_EQ(d2.Imposto.IPI.CST, ipi53);
    EXPECT_EQ(d2.Imposto.PIS.CST, pis07);
    EXPECT_EQ(d2.Imposto.COFINS.CST, cof99);
    EXPECT_EQ(d2.Imposto.COFINS.qBCProd, Currency::fromInt(2));

    // The third read item is the one written with nItem 5. Its lookup is by position, not by
    // number.
    const TDetCollectionItem &d5 = nfe.Det[2];
    EXPECT_EQ(d5.Prod.IndTot, itNaoSomaTotalNFe);
    EXPECT_EQ(d5.Imposto.ICMS.CST, cst51);
    EXPECT_EQ(d5.Imposto.ICMS.modBC, dbiNenhum) << "ICMS51 without modBC";
    EXPECT_EQ(d5.Imposto.ICMS.pDif, m("33.33"));
    EXPECT_EQ(d5.Prod.comb.cProdANP, 320102001);
    EXPECT_EQ(d5.Prod.comb.UFcons, QStringLiteral("RJ"));
    EXPECT_EQ(d5.Prod.comb.CIDE.vCIDE, Currency::fromInt(2));
    EXPECT_EQ(d5.Prod.comb.encerrante.nTanque, 2);
    EXPECT_EQ(d5.Prod.comb.encerrante.vEncFin, Currency::fromInt(1020));
    EXPECT_EQ(d5.Imposto.ICMSUFDest.pICMSInterPart, Currency::fromInt(100));
    EXPECT_EQ(d5.Imposto.ICMSUFDest.vICMSUFDest, m("9.58"));
    EXPECT_EQ(d5.pDevol, Currency::fromInt(50));
    EXPECT_EQ(d5.vIPIDevol, m("1.25"));
}

TEST_F(ReaderNotaCompleta, TotaisTransporteCobrancaPagamento)
{
    EXPECT_EQ(nfe.Total.ICMSTot.vNF, m("13.68"));
    EXPECT_EQ(nfe.Total.ICMSTot.vIPIDevol, m("1.25"));
    EXPECT_EQ(nfe.Total.ISSQNtot.cRegTrib, RTISSMicroempresaMunicipal) << "no ISSQNtot: default kept";
    EXPECT_EQ(nfe.Transp.modFrete, mfContaEmitente);
    EXPECT_EQ(nfe.Transp.Transporta.IE, QStringLiteral("ISENTO"));
    EXPECT_EQ(nfe.Transp.Transporta.xEnder, QStringLiteral("RUA C, 3"));
    EXPECT_EQ(nfe.Transp.veicTransp.placa, QStringLiteral("ABC1D23"));
    ASSERT_EQ(nfe.Transp.Reboque.Count(), 2);
    EXPECT_EQ(nfe.Transp.Reboque[1].UF, QStringLiteral("MG"));
    ASSERT_EQ(nfe.Transp.Vol.Count(), 1);
    EXPECT_EQ(nfe.Transp.Vol[0].pesoL, m("10.5"));
    ASSERT_EQ(nfe.Transp.Vol[0].Lacres.Count(), 2);
    EXPECT_EQ(nfe.Transp.Vol[0].Lacres[1].nLacre, QStringLiteral("LAC2"));
    EXPECT_EQ(nfe.Cobr.Fat.nFat, QStringLiteral("123"));
    ASSERT_EQ(nfe.Cobr.Dup.Count(), 1);
    EXPECT_EQ(dfe::ParaQDateTime(nfe.Cobr.Dup[0].dVenc).date(), QDate(2024, 4, 10));

    // Two payment entries. vTroco belongs to the collection, not to an entry.
    ASSERT_EQ(nfe.pag.Count(), 2);
    EXPECT_EQ(nfe.pag.vTroco, Currency::fromInt(2));
    EXPECT_EQ(nfe.pag[0].indPag, ipNenhum);
    EXPECT_EQ(nfe.pag[0].tPag, fpDinheiro);
    EXPECT_EQ(nfe.pag[0].tpIntegra, tiNaoInformado);
    EXPECT_EQ(nfe.pag[1].indPag, ipPrazo);
    EXPECT_EQ(nfe.pag[1].tPag, fpCartaoCredito);
    EXPECT_EQ(nfe.pag[1].tpIntegra, tiPagNaoIntegrado);
    EXPECT_EQ(nfe.pag[1].tBand, bcMasterCard);
    EXPECT_EQ(nfe.pag[1].cAut, QStringLiteral("AUT123"));
}

TEST_F(ReaderNotaCompleta, GruposAdicionaisAssinaturaEProtocolo)
{
    EXPECT_EQ(nfe.InfAdic.infCpl, QStringLiteral("PEDIDO 55"));
    ASSERT_EQ(nfe.InfAdic.obsCont.Count(), 1);
    EXPECT_EQ(nfe.InfAdic.obsCont[0].xCampo, QStringLiteral("Vendedor"));
    EXPECT_EQ(nfe.InfAdic.obsCont[0].xTexto, QStringLiteral("JOAO"));
    ASSERT_EQ(nfe.InfAdic.procRef.Count(), 1);
    EXPECT_EQ(nfe.InfAdic.procRef[0].indProc, ipOutros);
    EXPECT_EQ(nfe.compra.xPed, QStringLiteral("PED-9"));
    ASSERT_EQ(nfe.cana.fordia.Count(), 2);
    EXPECT_EQ(nfe.cana.fordia[1].dia, 2);
    EXPECT_EQ(nfe.cana.fordia[1].qtde, m("12.5"));
    EXPECT_DOUBLE_EQ(nfe.cana.qTotGer, 122.5);
    EXPECT_EQ(nfe.cana.vLiqFor, Currency::fromInt(49));
    EXPECT_EQ(nfe.infRespTec.xContato, QStringLiteral("SUPORTE"));

    // The signature's reference URI is "#" followed by the infNFe Id.
    EXPECT_EQ(nfe.signature.URI, QStringLiteral("#NFe35240311222333000181550010000001231000000007"));
    EXPECT_EQ(nfe.signature.DigestValue, QStringLiteral("q1w2e3r4t5y6u7i8o9p0AAAAAAA="));
    EXPECT_EQ(nfe.signature.SignatureValue, QStringLiteral("c2lnbmF0dXJl"));
    EXPECT_EQ(nfe.signature.X509Certificate, QStringLiteral("Y2VydGlmaWNhZG8="));

    // chNFe equals the infNFe Id without its leading NFe.
    EXPECT_EQ(nfe.procNFe.cStat, 100);
    EXPECT_EQ(nfe.procNFe.nProt, QStringLiteral("135240000012345"));
    EXPECT_EQ(nfe.procNFe.tpAmb, taHomologacao);
    EXPECT_EQ(nfe.procNFe.chNFe, QStringLiteral("35240311222333000181550010000001231000000007"));
    EXPECT_EQ(nfe.procNFe.Versao, QStringLiteral("4.00"));
    EXPECT_EQ(dfe::ParaQDateTime(nfe.procNFe.dhRecbto), QDateTime(QDate(2024, 3, 10), QTime(14, 5, 0), Qt::UTC));
}

TEST(ReaderDocumento, NFeSemProtocoloTemCStatZero)
{
    // Without a protocol, procNFe stays at its defaults: cStat 0 and an empty nProt.
    TNFe nfe;
    ASSERT_TRUE(nfe.SetXMLString(nfeCom(QStringLiteral("<ide><nNF>9</nNF></ide>"))));
    EXPECT_EQ(nfe.Ide.nNF, 9);
    EXPECT_EQ(nfe.procNFe.cStat, 0);
    EXPECT_TRUE(nfe.procNFe.nProt.isEmpty());
}

TEST(ReaderDocumento, SemNamespaceTambemLe)
{
    TNFe nfe;
    // The declaration names ISO-8859-1, but the input is already a QString. The ã passes
    // unchanged, and the three entities decode to <&>.
    ASSERT_TRUE(nfe.SetXMLString(QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><NFe><infNFe versao=\"4.00\" Id=\"NFe1\"><emit><xNome>Jo"
        "\u00e3o &lt;&amp;&gt;</xNome></emit></infNFe></NFe>")));
    EXPECT_EQ(nfe.Emit.xNome, QStringLiteral("João <&>")) << "entities decoded, the text is taken as Unicode";
}

TEST(ReaderDocumento, ItensSubstituemOsExistentesEListasAcrescentam)
{
    // Items replace what the document held: the preset nNItem 99 entry is gone, and the two read
    // items stay in file order, not sorted by nItem. autXML appends instead: the preset entry
    // stays, giving two.
    TNFe nfe;
    nfe.Det.New()->Prod.nItem = 99;
    nfe.autXML.New()->CNPJCPF = QStringLiteral("1");
    ASSERT_TRUE(nfe.SetXMLString(
        nfeCom(QStringLiteral("<autXML><CNPJ>2</CNPJ></autXML><det nItem=\"3\"><prod><cProd>A</cProd></prod></det>"
                              "<det nItem=\"1\"><prod><cProd>B</cProd></prod></det>"))));
    ASSERT_EQ(nfe.Det.Count(), 2);
    EXPECT_EQ(nfe.Det[0].Prod.nItem, 3);
    EXPECT_EQ(nfe.Det[1].Prod.cProd, QStringLiteral("B"));
    EXPECT_EQ(nfe.autXML.Count(), 2);
}

// One ICMS reading case: the group placed inside ICMS, and the CST, CSOSN and modBC expected after
// reading.
struct CasoIcms {
    const char *nome;
    const char *grupo;
    TCSTIcms cst;
    TCSOSNIcms csosn;
    TDeterminacaoBaseIcms modBC;
};

class ReaderSituacaoIcms : public ::testing::TestWithParam<CasoIcms>
{
};

TEST_P(ReaderSituacaoIcms, SituacaoPeloCodigoEPeloGrupo)
{
    TNFe nfe;
    // The item holds only the ICMS group, so the result depends on the group name and the code
    // alone.
    const QString det = QStringLiteral("<det nItem=\"1\"><imposto><ICMS>%1</ICMS></imposto></det>")
                            .arg(QString::fromUtf8(GetParam().grupo));
    ASSERT_TRUE(nfe.SetXMLString(nfeCom(det)));
    ASSERT_EQ(nfe.Det.Count(), 1);
    const TICMS &icms = nfe.Det[0].Imposto.ICMS;
    EXPECT_EQ(icms.CST, GetParam().cst);
    EXPECT_EQ(icms.CSOSN, GetParam().csosn);
    EXPECT_EQ(icms.modBC, GetParam().modBC);
}

// CST 60 reads as cstRep60 under ICMSST but as cst60 under ICMS60, and CST 10 reads as cstPart10
// under ICMSPart. A group with no suffix still reads CST 45. CSOSN 0 and an unknown CST 99 read as
// empty. modBC 0 maps to dbiMargemValorAgregado, while an absent modBC gives dbiNenhum.
INSTANTIATE_TEST_SUITE_P(
    Grupos, ReaderSituacaoIcms,
    ::testing::Values(
        CasoIcms{"cst10", "<ICMS10><orig>0</orig><CST>10</CST><modBC>0</modBC></ICMS10>", cst10, csosnVazio,
                 dbiMargemValorAgregado},
        CasoIcms{"part10", "<ICMSPart><orig>0</orig><CST>10</CST><modBC>1</modBC></ICMSPart>", cstPart10, csosnVazio,
                 dbiPauta},
        CasoIcms{"part90", "<ICMSPart><orig>0</orig><CST>90</CST><modBC>3</modBC></ICMSPart>", cstPart90, csosnVazio,
                 dbiValorOperacao},
        CasoIcms{"rep41", "<ICMSST><orig>0</orig><CST>41</CST><vBCSTRet>1.00</vBCSTRet></ICMSST>", cstRep41, csosnVazio,
                 dbiNenhum},
        CasoIcms{"rep60", "<ICMSST><orig>0</orig><CST>60</CST></ICMSST>", cstRep60, csosnVazio, dbiNenhum},
        CasoIcms{"cst60", "<ICMS60><orig>0</orig><CST>60</CST></ICMS60>", cst60, csosnVazio, dbiNenhum},
        CasoIcms{"cst45_sem_sufixo", "<ICMS><orig>0</orig><CST>45</CST></ICMS>", cst45, csosnVazio, dbiNenhum},
        CasoIcms{"sn102", "<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>", cstVazio, csosn102, dbiNenhum},
        CasoIcms{"sn900", "<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>2</modBC></ICMSSN900>", cstVazio, csosn900,
                 dbiPrecoTabelado},
        CasoIcms{"sn_vazio", "<ICMSSN><orig>0</orig><CSOSN>0</CSOSN></ICMSSN>", cstVazio, csosnVazio, dbiNenhum},
        CasoIcms{"cst_desconhecido", "<ICMS99><orig>0</orig><CST>99</CST></ICMS99>", cstVazio, csosnVazio, dbiNenhum}),
    [](const ::testing::TestParamInfo<CasoIcms> &caso) { return std::string(caso.param.nome); });

// In layout 3.10, pag entries sit straight under infNFe with tPag and vPag, and tPag 04 reads as
// fpCartaoDebito. indEscala, read in 4.00, is ignored here and stays ieNenhum, while CEST is still
// read.
TEST(ReaderDocumento, Versao310LePagamentosDiretosEIgnoraCamposDe400)
{
    TNFe nfe;
    ASSERT_TRUE(nfe.SetXMLString(
        nfeCom(QStringLiteral("<det nItem=\"1\"><prod><CEST>0100300</CEST><indEscala>S</indEscala></prod></det>"
                              "<pag><tPag>04</tPag><vPag>7.00</vPag></pag><pag><tPag>01</tPag><vPag>1.00</vPag></pag>"),
               QStringLiteral("3.10"))));
    EXPECT_DOUBLE_EQ(nfe.infNFe.Versao(), 3.10);
    ASSERT_EQ(nfe.pag.Count(), 2);
    EXPECT_EQ(nfe.pag[0].tPag, fpCartaoDebito);
    EXPECT_EQ(nfe.pag[1].vPag, Currency::fromInt(1));
    EXPECT_EQ(nfe.Det[0].Prod.indEscala, ieNenhum);
    EXPECT_EQ(nfe.Det[0].Prod.CEST, QStringLiteral("0100300"));
}

// An ISSQNtot group without cRegTrib reads as RTISSNenhum. In the complete note, which has no
// ISSQNtot group, the default RTISSMicroempresaMunicipal is kept instead.
TEST(ReaderDocumento, ServicoSemRegimeLeComoNenhum)
{
    TNFe nfe;
    ASSERT_TRUE(nfe.SetXMLString(nfeCom(
        QStringLiteral("<total><ISSQNtot><vServ>10.00</vServ><dCompet>2024-03-01</dCompet></ISSQNtot></total>"))));
    EXPECT_EQ(nfe.Total.ISSQNtot.cRegTrib, RTISSNenhum);
    EXPECT_EQ(nfe.Total.ISSQNtot.vServ, Currency::fromInt(10));
    EXPECT_EQ(dfe::ParaQDateTime(nfe.Total.ISSQNtot.dCompet).date(), QDate(2024, 3, 1));
}

// Bad values do not fail the read. A number, an empty tag, a date or an amount that does not parse
// becomes zero, overwriting the earlier nNF of 5. An unknown code takes the enum's first value.
TEST(ReaderDocumento, ValoresMalFormadosLemComoZero)
{
    TNFe nfe;
    nfe.Ide.nNF = 5;
    ASSERT_TRUE(nfe.SetXMLString(
        nfeCom(QStringLiteral("<ide><nNF>abc</nNF><serie></serie><dhEmi>ontem</dhEmi><tpAmb>7</tpAmb></ide>"
                              "<total><ICMSTot><vNF>1,2,3</vNF></ICMSTot></total>"))));
    EXPECT_EQ(nfe.Ide.nNF, 0);
    EXPECT_EQ(nfe.Ide.serie, 0);
    EXPECT_EQ(nfe.Ide.dEmi, 0.0);
    EXPECT_EQ(nfe.Ide.tpAmb, taProducao) << "unknown code: first value";
    EXPECT_TRUE(nfe.Total.ICMSTot.vNF.isZero());
}

TEST(ReaderDocumento, QrCodeEmCDataSemOsMarcadores)
{
    // CDATA content is taken as it stands: the & needs no escaping, and the markers are not part
    // of the value.
    TNFe nfe;
    const QString xml = QStringLiteral(
        "<NFe><infNFe versao=\"4.00\" Id=\"NFe1\"></infNFe><infNFeSupl><qrCode><![CDATA[https://x/?p=1&b=2]]>"
        "</qrCode><urlChave>https://x/consulta</urlChave></infNFeSupl></NFe>");
    ASSERT_TRUE(nfe.SetXMLString(xml));
    EXPECT_EQ(nfe.infNFeSupl.qrCode, QStringLiteral("https://x/?p=1&b=2"));
    EXPECT_EQ(nfe.infNFeSupl.urlChave, QStringLiteral("https://x/consulta"));
}

// Texts that are not read: false and the document untouched.
struct CasoNaoLido {
    const char *nome;
    const char *xml;
};

class ReaderNaoLido : public ::testing::TestWithParam<CasoNaoLido>
{
};

// SetXMLString returns false when there is no infNFe, or when its Id or versao cannot be used. The
// document keeps its earlier state: natOp unchanged, no Id and no items.
TEST_P(ReaderNaoLido, DevolveFalsoSemAlterarODocumento)
{
    TNFe nfe;
    nfe.Ide.natOp = QStringLiteral("ANTES");
    EXPECT_FALSE(nfe.SetXMLString(QString::fromUtf8(GetParam().xml)));
    EXPECT_EQ(nfe.Ide.natOp, QStringLiteral("ANTES"));
    EXPECT_TRUE(nfe.infNFe.ID.isEmpty());
    EXPECT_EQ(nfe.Det.Count(), 0);
}

// A document with another root, an Id of only "NFe" with no digits, a missing Id and a non-numeric
// versao are all refused.
INSTANTIATE_TEST_SUITE_P(
    Textos, ReaderNaoLido,
    ::testing::Values(CasoNaoLido{"sem_infNFe", "<retConsStatServ><cStat>107</cStat></retConsStatServ>"},
                      CasoNaoLido{"id_sem_digitos",
                                  "<NFe><infNFe versao=\"4.00\" Id=\"NFe\"><ide><natOp>X</natOp></ide></infNFe></NFe>"},
                      CasoNaoLido{"sem_id", "<NFe><infNFe versao=\"4.00\"><ide><natOp>X</natOp></ide></infNFe></NFe>"},
                      CasoNaoLido{
                          "versao_nao_numero",
                          "<NFe><infNFe versao=\"quatro\" Id=\"NFe1\"><ide><natOp>X</natOp></ide></infNFe></NFe>"}),
    [](const ::testing::TestParamInfo<CasoNaoLido> &caso) { return std::string(caso.param.nome); });

// Texts that cannot be read at all: an exception of the engine with a clear text.
struct CasoQuebrado {
    const char *nome;
    const char *xml;
    const char *mensagem; // start of the expected text
};

class ReaderQuebrado : public ::testing::TestWithParam<CasoQuebrado>
{
};

// Unreadable input throws EMotorNFeException. The test checks the start of the message and the
// class name.
TEST_P(ReaderQuebrado, FalhaComTextoClaro)
{
    TNFe nfe;
    try {
        nfe.SetXMLString(QString::fromUtf8(GetParam().xml));
        FAIL() << "no exception";
    } catch (const EMotorNFeException &e) {
        EXPECT_TRUE(e.mensagem().startsWith(QString::fromUtf8(GetParam().mensagem))) << e.mensagem().toStdString();
        EXPECT_EQ(e.className(), QStringLiteral("EMotorNFeException"));
    }
    // Even the truncated case, whose xNome A comes before the break, leaves xNome empty, so a
    // failed parse fills nothing in.
    EXPECT_TRUE(nfe.Emit.xNome.isEmpty());
}

// Empty and blank texts have their own message. Any DOCTYPE is refused with one message, whether
// it declares an external or an internal entity. An undeclared entity, a wrong closing tag and
// text that is not XML give the general parse error.
INSTANTIATE_TEST_SUITE_P(
    Arquivos, ReaderQuebrado,
    ::testing::Values(
        CasoQuebrado{"vazio", "", "XML da NF-e vazio."}, CasoQuebrado{"so_espacos", "  \r\n ", "XML da NF-e vazio."},
        CasoQuebrado{"truncado", "<NFe><infNFe versao=\"4.00\" Id=\"NFe1\"><emit><xNome>A</xNome>",
                     "Erro ao ler o XML da NF-e: "},
        CasoQuebrado{"tag_errada", "<NFe><infNFe versao=\"4.00\" Id=\"NFe1\">\n<emit></ide></infNFe></NFe>",
                     "Erro ao ler o XML da NF-e: "},
        CasoQuebrado{"nao_xml", "isto não é XML", "Erro ao ler o XML da NF-e: "},
        CasoQuebrado{"entidade_externa",
                     "<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                     "<NFe><infNFe versao=\"4.00\" Id=\"NFe1\"><emit><xNome>&x;</xNome></emit></infNFe></NFe>",
                     "XML da NF-e recusado: declaração DOCTYPE não é permitida."},
        CasoQuebrado{"entidade_interna",
                     "<!DOCTYPE NFe [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                     "<NFe><infNFe versao=\"4.00\" Id=\"NFe1\"><emit><xNome>&b;</xNome></emit></infNFe></NFe>",
                     "XML da NF-e recusado: declaração DOCTYPE não é permitida."},
        CasoQuebrado{"entidade_nao_declarada",
                     "<NFe><infNFe versao=\"4.00\" Id=\"NFe1\"><emit><xNome>&x;</xNome></emit></infNFe></NFe>",
                     "Erro ao ler o XML da NF-e: "}),
    [](const ::testing::TestParamInfo<CasoQuebrado> &caso) { return std::string(caso.param.nome); });

TEST(ReaderDocumento, MensagemDeErroTrazALinha)
{
    TNFe nfe;
    try {
        nfe.SetXMLString(QStringLiteral("<NFe>\n<infNFe versao=\"4.00\" Id=\"NFe1\">\n<emit>\n</infNFe></NFe>"));
        FAIL() << "no exception";
    } catch (const EMotorNFeException &e) {
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("(linha 4)"))) << e.mensagem().toStdString();
    }
}

} // namespace
