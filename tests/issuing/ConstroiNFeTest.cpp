// Notes built from the demo orders through the same routines the issue screens call (step 1, step 2,
// PreencheProdutos, ConstroiNFe), signed with the test PKI and validated against the shipped schemas;
// their totals must follow the layout's sum rules.

#include "AmbienteEmissao.h"

#include "app/uTipos.h"
#include "engine/core/TMotorDFe.h"
#include "engine/core/TNotasFiscais.h"
#include "engine/model/EMotorDFeException.h"
#include "hostdb/ConsultaSQL.h"
#include "issuing/uConstroiNFe.h"
#include "issuing/uEspelhoNotaDados.h"
#include "issuing/uListaProdutos.h"
#include "issuing/uListaProdutosDados.h"
#include "issuing/uPergunta.h"
#include "issuing/uTiposEmissao.h"

#include "tests/engine/security/PkiTeste.h"
#include "tests/support/TestSupport.h"

#include <QDir>

#include <functional>
#include <ostream>

namespace
{

// Parses money written with a dot, such as "41.80". A parse failure marks the test failed and
// returns a default Currency.
Currency M(const char *texto)
{
    Currency c;
    EXPECT_TRUE(Currency::tryParse(QString::fromLatin1(texto), &c));
    return c;
}

// One demo order taken through issuing. The hooks left null are skipped; `confere` is always
// called.
struct Cenario {
    std::string nome;
    demo::Regime regime;
    int pedido;
    std::function<void(const QString &pasta)> banco; // extra rows and files before step 1 (scratch folder)
    std::function<void(TCamposEspelhoNota &)> tela;  // the user's changes in step 1
    std::function<void(TItensEtapa2 &)> itens;       // the user's changes in step 2
    std::function<void(const TNFe &)> confere;       // what this note must carry
};
// Lets gtest print the scenario by its name.
void PrintTo(const Cenario &c, std::ostream *os)
{
    *os << c.nome;
}

class NotaDoPedido : public AmbienteEmissao, public ::testing::WithParamInterface<Cenario>
{
protected:
    TMotorDFe motor;
    TNotasFiscais notas{&motor};

    // The test PKI certificate signs the note. Output goes under `dir`, and the shipped schemas
    // validate it.
    void configuraMotor()
    {
        TConfiguracoesNFe &c = motor.Configuracoes();
        c.Geral.SetSSLLib(TSSLLib::libWinCrypt);
        c.Certificados.SetArquivoPFX(pki::Arquivo("empresa.pfx"));
        c.Certificados.SetSenha(pki::Senha());
        c.Arquivos.SetPathSalvar(dir.path() + QStringLiteral("/xml"));
        c.Arquivos.SetPathNFe(dir.path() + QStringLiteral("/nfe"));
        c.Arquivos.SetPathSchemas(testsupport::resourcesDir() + QStringLiteral("/schemas"));
        c.WebServices.Ambiente = taHomologacao;
    }

    // Step 1 and step 2 as the screens run them, then the build.
    NotaFiscal *constroi(const Cenario &c)
    {
        TCamposEspelhoNota campos;
        // Loads the order's fields as the step 1 screen shows them.
        EXPECT_TRUE(ExibeEtapa1(c.pedido, campos));
        // Freight is set to the recipient by default; a scenario may change it in `tela`.
        campos.Frete = freteDestinatario;
        if (c.tela)
            c.tela(campos);
        PreencheNfe(campos);
        const bool sn = c.regime == demo::Regime::SimplesNacional;
        // Step 2 items, built from the CFOP and fuel flag recorded in step 1.
        TItensEtapa2 itens =
            ItensParaEtapa2(c.pedido, EmissaoAtual.DadosEtapa1.CFOP, EmissaoAtual.DadosEtapa1.Combustivel, sn);
        if (c.itens)
            c.itens(itens);
        // On failure the responder's texts show why the items were refused.
        EXPECT_TRUE(VerificaItensEtapa2(itens, sn)) << respostas.textos().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(PreencheProdutos(itens));
        configuraMotor();
        // The engine is configured only after the steps have filled the issuing records.
        return ConstroiNFe(notas);
    }
};

// The sums the layout demands of ICMSTot, checked against the items.
void confereTotais(const TNFe &nfe, bool simples)
{
    // Sums the item fields one by one, to compare them with ICMSTot.
    Currency vProd, vDesc, vFrete, vOutro, vSeg, vBC, vICMS;
    for (const TDetCollectionItem &d : nfe.Det) {
        vProd += d.Prod.vProd;
        vDesc += d.Prod.vDesc;
        vFrete += d.Prod.vFrete;
        vOutro += d.Prod.vOutro;
        vSeg += d.Prod.vSeg;
        vBC += d.Imposto.ICMS.vBC;
        vICMS += d.Imposto.ICMS.vICMS;
    }
    const TICMSTot &t = nfe.Total.ICMSTot;
    EXPECT_EQ(t.vProd, vProd);
    EXPECT_EQ(t.vDesc, vDesc);
    EXPECT_EQ(t.vFrete, vFrete);
    EXPECT_EQ(t.vOutro, vOutro);
    EXPECT_EQ(t.vSeg, vSeg);
    // For example, items summing to 159.00 with 15.90 discount and 15.00 freight give vNF 158.10,
    // when the other terms are zero.
    EXPECT_EQ(t.vNF, t.vProd - t.vDesc + t.vFrete + t.vSeg + t.vOutro + t.vII + t.vIPI + t.vST);
    EXPECT_EQ(t.vBC, vBC);
    EXPECT_EQ(t.vICMS, vICMS);
    // Under Simples Nacional there is no ICMS base or value at all.
    if (simples) {
        EXPECT_TRUE(t.vBC.isZero());
        EXPECT_TRUE(t.vICMS.isZero());
    }
}

TEST_P(NotaDoPedido, BuildsASchemaValidSignedNoteWhoseTotalsAddUp)
{
    const Cenario &c = GetParam();
    Prepara(c.regime);
    // Technical-responsible data read from the run configuration; its CNPJ is checked on the note.
    EscreveConfiguracao("[ResponsavelTecnico]\nCNPJ=11222333000181\nContato=Suporte Teste\n"
                        "Email=suporte@exemplo.com.br\nFone=1133334444\n");
    // Extra rows run after Prepara, so they land in this test's database.
    if (c.banco)
        c.banco(dir.path());
    NotaFiscal *n = constroi(c);
    ASSERT_NE(n, nullptr);
    // Signing and validation report through EMotorDFeException. The alerts and the XML are printed
    // to locate the schema failure.
    try {
        notas.Assinar();
        notas.Validar();
    } catch (const EMotorDFeException &e) {
        FAIL() << e.mensagem().toStdString() << "\n"
               << n->Alertas.toStdString() << "\n"
               << n->XMLOriginal().toStdString();
    }
    const TNFe &nfe = n->NFe;
    EXPECT_EQ(n->NumID().size(), 44);
    // The demo database is fresh, so the first note is number 1.
    EXPECT_EQ(nfe.Ide.nNF, 1);
    EXPECT_EQ(nfe.Ide.tpAmb, taHomologacao);
    EXPECT_EQ(nfe.infRespTec.CNPJ, QStringLiteral("11222333000181"));
    confereTotais(nfe, c.regime == demo::Regime::SimplesNacional);
    // The XML carries what the model says.
    EXPECT_TRUE(n->XMLOriginal().contains(QStringLiteral("<vNF>") + nfe.Total.ICMSTot.vNF.toString(2) +
                                          QStringLiteral("</vNF>")));
    // Scenario-specific checks run last.
    c.confere(nfe);
}

// Declared ahead of its definition because a scenario's lambda calls it.
void insereTabEst3r(int pedido, int lkEst7, const char *valor);

// One test per entry; the order number selects the demo order.
const Cenario kCenarios[] = {
    {"simples_csosn102_pessoa_no_estado_dinheiro", demo::Regime::SimplesNacional, 1, nullptr, nullptr, nullptr,
     [](const TNFe &nfe) {
         ASSERT_EQ(nfe.Det.Count(), 2);
         for (const TDetCollectionItem &d : nfe.Det) {
             EXPECT_EQ(d.Imposto.ICMS.CSOSN, csosn102);
             EXPECT_EQ(d.Prod.CFOP, QStringLiteral("5102"));
             EXPECT_EQ(d.Imposto.PIS.CST, pis99);
             EXPECT_EQ(d.Imposto.COFINS.CST, cof99);
         }
         EXPECT_EQ(nfe.Emit.CRT, crtSimplesNacional);
         EXPECT_EQ(nfe.Ide.idDest, doInterna);
         EXPECT_EQ(nfe.Dest.indIEDest, inNaoContribuinte); // person with "ISENTO" in SP
         EXPECT_TRUE(nfe.Dest.IE.isEmpty());
         EXPECT_EQ(nfe.Dest.CNPJCPF.size(), 11);
         ASSERT_EQ(nfe.pag.Count(), 1);
         EXPECT_EQ(nfe.pag[0].tPag, fpDinheiro);
         EXPECT_EQ(nfe.pag[0].vPag, nfe.Total.ICMSTot.vNF);
         EXPECT_EQ(nfe.Cobr.Dup.Count(), 0);
         EXPECT_EQ(nfe.Total.ICMSTot.vProd, M("41.80")); // 4 x 2.50 + 2 x 15.90
     }},
    {"simples_csosn500_empresa_a_prazo_frete_do_emitente", demo::Regime::SimplesNacional, 2, nullptr,
     [](TCamposEspelhoNota &c) {
         // Order 2 has freight in its data, and this scenario charges it to the emitter.
         EXPECT_EQ(c.ValorFrete, QStringLiteral("15,00"));
         c.Frete = freteEmitente;
     },
     nullptr,
     [](const TNFe &nfe) {
         ASSERT_EQ(nfe.Det.Count(), 3);
         EXPECT_EQ(nfe.Det[0].Imposto.ICMS.CSOSN, csosn102);
         EXPECT_EQ(nfe.Det[1].Imposto.ICMS.CSOSN, csosn500);
         EXPECT_EQ(nfe.Det[2].Imposto.ICMS.orig, oeEstrangeiraImportacaoDireta); // product origin column
         for (const TDetCollectionItem &d : nfe.Det)
             EXPECT_EQ(d.Prod.vFrete, M("5.00"));
         EXPECT_EQ(nfe.Transp.modFrete, mfContaEmitente);
         EXPECT_EQ(nfe.Total.ICMSTot.vFrete, M("15.00"));
         EXPECT_EQ(nfe.Ide.indPag, ipPrazo);
         EXPECT_EQ(nfe.Dest.indIEDest, inContribuinte);
         ASSERT_EQ(nfe.pag.Count(), 1);
         EXPECT_EQ(nfe.pag[0].tPag, fpBoletoBancario);
         ASSERT_EQ(nfe.Cobr.Dup.Count(), 2);
         EXPECT_EQ(nfe.Cobr.Dup[0].nDup, QStringLiteral("001"));
         EXPECT_EQ(nfe.Cobr.Dup[1].nDup, QStringLiteral("002"));
         EXPECT_EQ(nfe.Cobr.Fat.nFat, QStringLiteral("2"));
         EXPECT_EQ(nfe.Cobr.Fat.vOrig, nfe.Cobr.Dup[0].vDup + nfe.Cobr.Dup[1].vDup);
         EXPECT_EQ(nfe.Cobr.Fat.vLiq, nfe.Cobr.Fat.vOrig);
     }},
    {"normal_cst00_20_60_com_desconto", demo::Regime::Normal, 2, nullptr, nullptr,
     [](TItensEtapa2 &itens) {
         ASSERT_EQ(itens.size(), 3);
         itens[0].setValue(QStringLiteral("TotVenda"), QStringLiteral("143.1000")); // 10% off 159.00
         itens[2].setValue(QStringLiteral("CST"), QStringLiteral("020"));
         itens[2].setValue(QStringLiteral("BaseCalculo"), QStringLiteral("61.1100"));
     },
     [](const TNFe &nfe) {
         ASSERT_EQ(nfe.Det.Count(), 3);
         const TICMS &i0 = nfe.Det[0].Imposto.ICMS;
         EXPECT_EQ(i0.CST, cst00);
         EXPECT_EQ(nfe.Det[0].Prod.vProd, M("159.00"));
         EXPECT_EQ(nfe.Det[0].Prod.vDesc, M("15.90"));
         // 159.00 minus the 15.90 discount, as entered through TotVenda.
         EXPECT_EQ(i0.vBC, M("143.10")); // the net value; the freight is the recipient's
         // 18 % of 143.10 is 25.758, which rounds to 25.76.
         EXPECT_EQ(i0.vICMS, M("25.76"));
         EXPECT_EQ(i0.modBC, dbiValorOperacao);
         const TICMS &i1 = nfe.Det[1].Imposto.ICMS;
         EXPECT_EQ(i1.CST, cst60);
         EXPECT_TRUE(i1.vBC.isZero());
         EXPECT_TRUE(i1.vICMS.isZero());
         const TICMS &i2 = nfe.Det[2].Imposto.ICMS;
         EXPECT_EQ(i2.CST, cst20);
         EXPECT_EQ(i2.vBC, M("60.99"));   // 61.11 % of 99.80
         // 60.99 × 18 % = 10.978, which rounds to 10.98.
         EXPECT_EQ(i2.vICMS, M("10.98")); // 18 %
         EXPECT_EQ(nfe.Total.ICMSTot.vDesc, M("15.90"));
         EXPECT_EQ(nfe.Total.ICMSTot.vFrete, M("15.00"));
         EXPECT_EQ(nfe.Transp.modFrete, mfContaDestinatario);
         EXPECT_EQ(nfe.Emit.CRT, crtRegimeNormal);
     }},
    // Rates typed in the grid as an operator types them, and a customer's phone longer than the note's field.
    {"normal_aliquotas_digitadas_e_telefone_longo", demo::Regime::Normal, 2,
     [](const QString &) {
         // The phone is changed in the database before step 1, so the screen loads it.
         ExecutaSQL(QStringLiteral("UPDATE TabCli SET telefone='+55 (19) 98765-4321' "
                                   "WHERE Controle=(SELECT LkCliente FROM TabEst3a WHERE Controle=2)"));
     },
     [](TCamposEspelhoNota &c) { EXPECT_EQ(c.Telefone, QStringLiteral("+55 (19) 98765-4321")); },
     [](TItensEtapa2 &itens) {
         ASSERT_EQ(itens.size(), 3);
         TModeloItensEtapa2 grade(&itens);
         // A single-column grid over the ICMS field, so each cell at column 0 is an item's rate.
         grade.DefineColunas({{QStringLiteral("ICMS"), QStringLiteral("ICMS %"), 55, false, {}}});
         EXPECT_EQ(grade.data(grade.index(0, 0)).toString(), QStringLiteral("18"));
         // A decimal comma is accepted.
         EXPECT_TRUE(grade.setData(grade.index(0, 0), QStringLiteral("12,5")));
         // A dot is accepted too, and shown back with a comma.
         EXPECT_TRUE(grade.setData(grade.index(2, 0), QStringLiteral("7.5")));
         EXPECT_EQ(grade.data(grade.index(0, 0)).toString(), QStringLiteral("12,5"));
         EXPECT_EQ(grade.data(grade.index(2, 0)).toString(), QStringLiteral("7,5"));
         // Not a number: refused, the item keeps its rate.
         EXPECT_FALSE(grade.setData(grade.index(2, 0), QStringLiteral("7,5%")));
         // Only the refused entry is counted.
         EXPECT_EQ(grade.Recusas(), 1);
         EXPECT_DOUBLE_EQ(CampoReal(itens[2].value(QStringLiteral("ICMS"))), 7.5);
     },
     [](const TNFe &nfe) {
         ASSERT_EQ(nfe.Det.Count(), 3);
         const TICMS &i0 = nfe.Det[0].Imposto.ICMS;
         // The rate typed with a comma reaches the note as 12.50.
         EXPECT_EQ(i0.pICMS, M("12.50"));
         EXPECT_EQ(i0.vBC, M("159.00"));
         EXPECT_NEAR(i0.vICMS.toDouble(), 159.00 * 12.5 / 100, 0.0051); // 19.875 to the cent
         EXPECT_EQ(nfe.Det[2].Imposto.ICMS.pICMS, M("7.50"));
         EXPECT_FALSE(nfe.Det[2].Imposto.ICMS.vICMS.isZero());
         // The note's phone is cut to the layout's 14 digits; the step record keeps the whole number.
         EXPECT_EQ(nfe.Dest.EnderDest.fone, QStringLiteral("5519987654321"));
         // The expected note phone is only the digits, 5519987654321, while the step record keeps
         // the number with its punctuation.
         EXPECT_EQ(EmissaoAtual.DadosDestinatario.Telefone, QStringLiteral("+55 (19) 98765-4321"));
     }},
    {"normal_fora_do_estado_cartao_de_credito", demo::Regime::Normal, 3, nullptr,
     [](TCamposEspelhoNota &c) { EXPECT_EQ(c.CFOP(), QStringLiteral("6102")); }, nullptr,
     [](const TNFe &nfe) {
         EXPECT_EQ(nfe.Ide.idDest, doInterestadual);
         EXPECT_EQ(nfe.Dest.EnderDest.UF, QStringLiteral("RJ"));
         EXPECT_EQ(nfe.Dest.EnderDest.cMun, 3304557);
         EXPECT_EQ(nfe.Dest.indIEDest, inContribuinte);
         EXPECT_EQ(nfe.Dest.IE.size(), 8);
         for (const TDetCollectionItem &d : nfe.Det)
             EXPECT_EQ(d.Prod.CFOP, QStringLiteral("6102"));
         ASSERT_EQ(nfe.pag.Count(), 1);
         EXPECT_EQ(nfe.pag[0].tPag, fpCartaoCredito);
         EXPECT_EQ(nfe.pag[0].tpIntegra, tiPagNaoIntegrado);
     }},
    {"normal_combustivel", demo::Regime::Normal, 4, nullptr,
     [](TCamposEspelhoNota &c) {
         c.Combustivel = true;
         // The CFOP is chosen by its position in ListaCFOP, as the screen's list does.
         c.IndiceCFOP = int(ListaCFOP().indexOf(QStringLiteral("5656")));
     },
     nullptr,
     [](const TNFe &nfe) {
         ASSERT_EQ(nfe.Det.Count(), 1);
         const TComb &comb = nfe.Det[0].Prod.comb;
         EXPECT_EQ(comb.cProdANP, 320102001);
         EXPECT_EQ(comb.descANP, QStringLiteral("GASOLINA C COMUM")); // from TabCodANP
         EXPECT_EQ(comb.UFcons, QStringLiteral("SP"));
         EXPECT_EQ(nfe.Det[0].Prod.CFOP, QStringLiteral("5656"));
         EXPECT_EQ(nfe.Det[0].Prod.uCom, QStringLiteral("L"));
         EXPECT_EQ(nfe.Det[0].Imposto.ICMS.CST, cst60);
     }},
    {"normal_varias_formas_de_pagamento", demo::Regime::Normal, 1,
     [](const QString &) {
         // Adds two payment rows to order 1, of 10.00 and 5.00, beside its cash payment.
         insereTabEst3r(1, 6, "10.0000");
         insereTabEst3r(1, 1, "5.0000");
     },
     nullptr, nullptr,
     [](const TNFe &nfe) {
         // The cash payment comes first, then the added rows in insertion order.
         ASSERT_EQ(nfe.pag.Count(), 3);
         EXPECT_EQ(nfe.pag[0].tPag, fpDinheiro);
         EXPECT_EQ(nfe.pag[1].tPag, fpCartaoDebito);
         EXPECT_EQ(nfe.pag[1].tpIntegra, tiPagNaoIntegrado);
         EXPECT_EQ(nfe.pag[1].vPag, M("10.00"));
         EXPECT_EQ(nfe.pag[2].tPag, fpCheque);
         EXPECT_EQ(nfe.pag[2].vPag, M("5.00"));
     }},
    {"simples_outras_despesas_observacoes_e_tributos_ibpt", demo::Regime::SimplesNacional, 2,
     [](const QString &pasta) {
         // Set before step 1, so the build spreads it over the items.
         EmissaoAtual.OutrasDespesas = Currency::fromInt(10);
         ASSERT_TRUE(testsupport::writeFile(pasta + QStringLiteral("/progdata/Quintara/TabelaIBPT.csv"),
                                            "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual\n"
                                            "48202000;;0;CADERNOS;13.45;15.45;18.00\n"
                                            "84439933;;0;PARTES;0;0;0\n"
                                            "84729010;;0;GRAMPEADORES;0;0;0\n"));
     },
     [](TCamposEspelhoNota &c) {
         c.MemoOBS = {QStringLiteral("Pedido 2"), QStringLiteral("Entregar pela manhã")};
     },
     nullptr,
     [](const TNFe &nfe) {
         ASSERT_EQ(nfe.Det.Count(), 3);
         // 10.00 over three items gives 3.33 each, and the last item takes the leftover cent: 3.33
         // + 3.33 + 3.34 = 10.00.
         EXPECT_EQ(nfe.Det[0].Prod.vOutro, M("3.33"));
         EXPECT_EQ(nfe.Det[1].Prod.vOutro, M("3.33"));
         EXPECT_EQ(nfe.Det[2].Prod.vOutro, M("3.34"));
         EXPECT_EQ(nfe.Total.ICMSTot.vOutro, M("10.00"));
         // 13.45 % of the notebooks' 159.00; the other NCMs have no positive rate.
         EXPECT_EQ(nfe.InfAdic.infCpl,
                   QStringLiteral("Pedido 2;Entregar pela manhã;Valor aproximado dos tributos: R$ 21,39 (13,45%). "
                                  "Fonte: IBPT."));
     }},
};

void insereTabEst3r(int pedido, int lkEst7, const char *valor)
{
    // The value is passed as quoted text with four decimals, as the scenarios give it.
    ExecutaSQL(QStringLiteral("INSERT INTO TabEst3r(LkEst3a, LkEst7, Valor) VALUES (%1, %2, '%3')")
                   .arg(pedido)
                   .arg(lkEst7)
                   .arg(QString::fromLatin1(valor)));
}

// Each test is named after its scenario.
INSTANTIATE_TEST_SUITE_P(PedidosDemo, NotaDoPedido, ::testing::ValuesIn(kCenarios),
                         [](const ::testing::TestParamInfo<Cenario> &i) { return i.param.nome; });

} // namespace
