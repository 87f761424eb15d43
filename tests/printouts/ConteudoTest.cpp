// What the DANFE shows, by rule, before any drawing: status and protocol, contingency, addresses,
// additional data, item columns, invoice and duplicates.
#include "ApoioDANFE.h"

#include "engine/xml/DataHoraDFe.h"
#include "platform/Relogio.h"
#include "printouts/ConteudoDANFE.h"
#include "printouts/TMotorNFeDANFeRL.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using danfe::ConteudoDANFE;
using danfe::MontarConteudo;

namespace
{

// Builds a note through LerNota, applies ajuste and passes the autorizada flag, then builds the
// content from a default component that opcoes may change. Nothing is drawn.
ConteudoDANFE conteudo(const std::function<void(TNFe &)> &ajuste,
                       const std::function<void(TMotorNFeDANFeRL &)> &opcoes = {}, bool autorizada = true)
{
    TNFe nfe;
    apoio::LerNota(nfe, ajuste, autorizada);
    TMotorNFeDANFeRL danfe;
    if (opcoes)
        opcoes(danfe);
    return MontarConteudo(nfe, danfe);
}

// ------------------------------------------------------------------ status rows

struct CasoStatus {
    std::string nome;
    std::function<void(TNFe &)> ajuste;
    bool cancelada;
    const char *status;
    const char *carimbo;
    bool protocolo;
};
// Makes gtest print a case by its name instead of dumping the raw bytes of the struct.
void PrintTo(const CasoStatus &c, std::ostream *os)
{
    *os << c.nome;
}

class Status : public ::testing::TestWithParam<CasoStatus>
{
};

TEST_P(Status, TextoCarimboEProtocolo)
{
    const CasoStatus &c = GetParam();
    // Only the Cancelada option comes from the case; every other option keeps its default.
    const ConteudoDANFE r = conteudo(c.ajuste, [&c](TMotorNFeDANFeRL &d) { d.Cancelada = c.cancelada; });
    EXPECT_EQ(r.status.toStdString(), c.status);
    EXPECT_EQ(r.carimbo.toStdString(), c.carimbo);
    EXPECT_EQ(r.mostraProtocolo, c.protocolo);
}

// Sets the status code and reason inside the authorization record of the note.
void situacao(TNFe &n, int cStat, const char *motivo)
{
    n.procNFe.cStat = cStat;
    n.procNFe.xMotivo = QString::fromUtf8(motivo);
}

// As the table shows: the Cancelada option wins over both authorized and denied notes. Codes 101,
// 135 and 155 give the cancelled text without a stamp, while 110 and 301 give the denied text with
// a stamp. Code 150 shows its own reason and hides the protocol.
INSTANTIATE_TEST_SUITE_P(
    Danfe, Status,
    ::testing::Values(
        CasoStatus{"autorizada", {}, false, "", "", true},
        CasoStatus{"opcao_cancelada_vale_sobre_autorizada", {}, true, "NF-e CANCELADA", "NF-e CANCELADA", true},
        CasoStatus{"opcao_cancelada_vale_sobre_denegada", [](TNFe &n) { situacao(n, 302, "Denegado"); }, true,
                   "NF-e CANCELADA", "NF-e CANCELADA", true},
        CasoStatus{"nao_enviada_normal", [](TNFe &n) { n.procNFe = TProcNFe(); }, false, "NF-E NÃO ENVIADA PARA SEFAZ",
                   "", false},
        CasoStatus{"nao_enviada_scan",
                   [](TNFe &n) {
                       // An empty TProcNFe means the note has no authorization record, so the
                       // protocol is hidden.
                       n.procNFe = TProcNFe();
                       n.Ide.tpEmis = teSCAN;
                   },
                   false, "NF-E NÃO ENVIADA PARA SEFAZ", "", false},
        CasoStatus{"nao_enviada_svc_sem_texto",
                   [](TNFe &n) {
                       n.procNFe = TProcNFe();
                       // SVC-AN emission without a record shows no "not sent" text, unlike normal
                       // and SCAN emission.
                       n.Ide.tpEmis = teSVCAN;
                   },
                   false, "", "", false},
        CasoStatus{"cancelada_101", [](TNFe &n) { situacao(n, 101, "Cancelamento homologado"); }, false,
                   "NF-e CANCELADA", "", true},
        CasoStatus{"cancelada_135", [](TNFe &n) { situacao(n, 135, "Evento registrado"); }, false, "NF-e CANCELADA", "",
                   true},
        CasoStatus{"cancelada_155", [](TNFe &n) { situacao(n, 155, "Cancelamento fora de prazo"); }, false,
                   "NF-e CANCELADA", "", true},
        CasoStatus{"denegada_110", [](TNFe &n) { situacao(n, 110, "Uso Denegado"); }, false, "NF-e DENEGADA",
                   "NF-e DENEGADA", true},
        CasoStatus{"denegada_301", [](TNFe &n) { situacao(n, 301, "Irregularidade do emitente"); }, false,
                   "NF-e DENEGADA", "NF-e DENEGADA", true},
        CasoStatus{"situacao_150_mostra_motivo",
                   [](TNFe &n) { situacao(n, 150, "Autorizado o uso da NF-e, autorização fora de prazo"); }, false,
                   "Autorizado o uso da NF-e, autorização fora de prazo", "", false}),
    [](const ::testing::TestParamInfo<CasoStatus> &i) { return i.param.nome; });

// ------------------------------------------------------------------ protocol and contingency

TEST(Protocolo, NumeroEDataOuTextoDaOpcao)
{
    // By default the value is the protocol number, a space and the receipt time from the note.
    EXPECT_EQ(conteudo({}).protocoloValor, QStringLiteral("135240000012345 10/03/2024 14:05:00"));
    EXPECT_EQ(conteudo({}).protocoloTitulo, QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"));
    // A non-empty Protocolo option replaces the value taken from the note.
    const ConteudoDANFE r = conteudo({}, [](TMotorNFeDANFeRL &d) { d.Protocolo = QStringLiteral("999 01/01/2024"); });
    EXPECT_EQ(r.protocoloValor, QStringLiteral("999 01/01/2024"));
}

TEST(Contingencia, FSMostraChaveDeContingenciaNoLugarDoProtocolo)
{
    // FS contingency without authorization: a 36-character contingency key takes the protocol's
    // place, shown with spaces, and the online query text is hidden.
    const ConteudoDANFE r = conteudo(
        [](TNFe &n) {
            n.procNFe = TProcNFe();
            n.Ide.tpEmis = teContingencia;
            // The entry time and the justification are combined into the entrada line checked
            // below.
            n.Ide.dhCont = dfe::DeDataHora(2024, 3, 10, 13, 0, 0);
            n.Ide.xJust = QStringLiteral("SEFAZ FORA DO AR POR TEMPO INDETERMINADO");
        },
        {}, false);
    EXPECT_EQ(r.chaveContingencia.size(), 36);
    EXPECT_EQ(r.protocoloTitulo, QStringLiteral("DADOS DA NF-E"));
    EXPECT_TRUE(r.mostraProtocolo);
    EXPECT_EQ(QString(r.protocoloValor).remove(QLatin1Char(' ')), r.chaveContingencia);
    EXPECT_FALSE(r.mostraConsulta);
    EXPECT_EQ(r.avisoContingencia,
              QStringLiteral("DANFE em Contingência - Impresso em decorrência de problemas técnicos"));
    EXPECT_EQ(r.entradaContingencia, QStringLiteral("Data / Hora da entrada em contingência: 10/03/2024 13:00:00 "
                                                    "Motivo contingência: SEFAZ FORA DO AR POR TEMPO INDETERMINADO"));
    // The additional data ends with the contingency notice in capitals.
    EXPECT_TRUE(r.dadosAdicionais.endsWith(
        QStringLiteral("DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS")));
}

TEST(Contingencia, EPECSemProtocoloMostraRegistroDoEvento)
{
    // EPEC without authorization: the Protocolo option is shown as the event registration number,
    // and the query text stays visible.
    const ConteudoDANFE r = conteudo(
        [](TNFe &n) {
            n.procNFe = TProcNFe();
            n.Ide.tpEmis = teDPEC;
        },
        [](TMotorNFeDANFeRL &d) { d.Protocolo = QStringLiteral("891240000000001"); }, false);
    EXPECT_EQ(
        r.avisoContingencia,
        QStringLiteral("DANFE impresso em contingência - DPEC regularmente recebida pela Receita Federal do Brasil"));
    EXPECT_EQ(r.protocoloTitulo, QStringLiteral("NÚMERO DE REGISTRO DO EPEC"));
    EXPECT_EQ(r.protocoloValor, QStringLiteral("891240000000001"));
    EXPECT_TRUE(r.mostraConsulta);
    EXPECT_TRUE(r.dadosAdicionais.contains(QStringLiteral("DATA/HORA INÍCIO:")));

    // The same emission type on an authorized note shows no contingency warning and the normal
    // protocol.
    const ConteudoDANFE autorizada = conteudo([](TNFe &n) { n.Ide.tpEmis = teDPEC; });
    EXPECT_TRUE(autorizada.avisoContingencia.isEmpty());
    EXPECT_EQ(autorizada.protocoloValor, QStringLiteral("135240000012345 10/03/2024 14:05:00"));
}

// ------------------------------------------------------------------ parties

TEST(Enderecos, NumeroZeroNaoApareceEComplementoSegueORegraDoBloco)
{
    // A number of "0" is left out: the emitter line has no ", 0" and the recipient line is "AV
    // BRASIL FUNDOS". The delivery block keeps its own ", number - complement" form.
    const ConteudoDANFE r = conteudo([](TNFe &n) {
        n.Emit.EnderEmit.nro = QStringLiteral("0");
        n.Dest.EnderDest.nro = QStringLiteral("0");
        n.Dest.EnderDest.xCpl = QStringLiteral("FUNDOS");
        n.Entrega.xLgr = QStringLiteral("RUA DA ENTREGA");
        n.Entrega.nro = QStringLiteral("45");
        n.Entrega.xCpl = QStringLiteral("DOCA 2");
    });
    EXPECT_TRUE(
        r.emitenteEndereco.first().startsWith(QStringLiteral("RUA DAS FLORES SALA 1 - CENTRO - CEP:01310-100")));
    EXPECT_FALSE(r.emitenteEndereco.first().contains(QStringLiteral(", 0")));
    EXPECT_EQ(r.destEndereco, QStringLiteral("AV BRASIL FUNDOS"));
    EXPECT_TRUE(r.entrega.mostrar);
    // Only the delivery place was filled, so only the delivery block is shown.
    EXPECT_FALSE(r.retirada.mostrar);
    EXPECT_EQ(r.entrega.endereco, QStringLiteral("RUA DA ENTREGA, 45 - DOCA 2"));
}

TEST(Enderecos, LinhasDoEmitenteComFaxSiteEmailENomeFantasia)
{
    // Fax, site and e-mail add lines after the address, four in all. The fax is formatted like the
    // phone, so "1133335555" becomes "(11)3333-5555".
    const ConteudoDANFE r = conteudo({}, [](TMotorNFeDANFeRL &d) {
        d.Fax = QStringLiteral("1133335555");
        d.Site = QStringLiteral("www.exemplo.com.br");
        d.Email = QStringLiteral("nfe@exemplo.com.br");
        d.ImprimeNomeFantasia = true;
    });
    // With ImprimeNomeFantasia, the name shown is the trade name rather than the company name that
    // appears on the receipt.
    EXPECT_EQ(r.emitenteNome, QStringLiteral("TESTE"));
    ASSERT_EQ(r.emitenteEndereco.size(), 4);
    EXPECT_EQ(r.emitenteEndereco.at(1), QStringLiteral("TEL: (11)3333-4444 - FAX: (11)3333-5555"));
    EXPECT_EQ(r.emitenteEndereco.at(2), QStringLiteral("www.exemplo.com.br"));
    EXPECT_EQ(r.emitenteEndereco.at(3), QStringLiteral("nfe@exemplo.com.br"));
}

TEST(Destinatario, EstrangeiroMostraIdentificadorEHoraDaSaida)
{
    // With no CNPJ or CPF, the foreign identifier fills the recipient's CNPJ field.
    const ConteudoDANFE r = conteudo([](TNFe &n) {
        n.Dest.CNPJCPF.clear();
        n.Dest.idEstrangeiro = QStringLiteral("AR123456");
        // The exit date and time are split into two fields.
        n.Ide.dSaiEnt = dfe::DeDataHora(2024, 3, 11, 8, 30, 0);
    });
    EXPECT_EQ(r.destCNPJ, QStringLiteral("AR123456"));
    EXPECT_EQ(r.dataSaida, QStringLiteral("11/03/2024"));
    EXPECT_EQ(r.horaSaida, QStringLiteral("08:30:00"));
}

TEST(Recibo, ResumoPadraoTextoProprioOuNenhum)
{
    // The default receipt summary joins emission date, recipient name and total value, separated
    // by "  -  ".
    EXPECT_EQ(
        conteudo({}).reciboResumo,
        QStringLiteral("EMISSÃO: 10/03/2024  -  DEST. / REM.: NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR "
                       "FISCAL  -  VALOR TOTAL: R$ 100,00"));
    // A custom text replaces the summary, and ExibeResumoCanhoto set to false empties it.
    EXPECT_EQ(conteudo({}, [](TMotorNFeDANFeRL &d) { d.TextoResumoCanhoto = QStringLiteral("X"); }).reciboResumo,
              QStringLiteral("X"));
    EXPECT_TRUE(conteudo({}, [](TMotorNFeDANFeRL &d) { d.ExibeResumoCanhoto = false; }).reciboResumo.isEmpty());
    EXPECT_EQ(conteudo({}).reciboTexto, QStringLiteral("RECEBEMOS DE EMPRESA TESTE LTDA OS PRODUTOS / SERVIÇOS "
                                                       "CONSTANTES DA NOTA FISCAL INDICADO AO LADO"));
}

// ------------------------------------------------------------------ additional data

TEST(DadosAdicionais, PartesNaOrdemComQuebrasNoLugarDePontoEVirgula)
{
    // Fills every source of additional data at once so their order can be checked. eipAdicionais
    // moves the payments into this block.
    const ConteudoDANFE r = conteudo(
        [](TNFe &n) {
            n.Dest.ISUF = QStringLiteral("123456789");
            n.InfAdic.infAdFisco = QStringLiteral("FISCO");
            n.InfAdic.infCpl = QStringLiteral("COMPLEMENTO A;COMPLEMENTO B");
            TobsFiscoCollectionItem *f = n.InfAdic.obsFisco.New();
            f->xCampo = QStringLiteral("Regime");
            f->xTexto = QStringLiteral("ESPECIAL");
            TprocRefCollectionItem *p = n.InfAdic.procRef.New();
            p->nProc = QStringLiteral("PROC1");
            p->indProc = ipJusticaFederal;
            TobsContCollectionItem *o = n.InfAdic.obsCont.New();
            o->xCampo = QStringLiteral("Vendedor");
            o->xTexto = QStringLiteral("JOAO");
            TNFrefCollectionItem *ref = n.Ide.NFref.New();
            ref->refNFe = QStringLiteral("35240311222333000181550010000000991102030405");
            TNFrefCollectionItem *ref2 = n.Ide.NFref.New();
            ref2->refNFe = QStringLiteral("35240311222333000181650010000000981102030405");
        },
        [](TMotorNFeDANFeRL &d) { d.ExibeCampoDePagamento = eipAdicionais; });
    // The order is SUFRAMA, payments, referenced notes, fiscal text, fiscal fields, processes,
    // taxpayer fields and complement. The two referenced keys are joined on one line with their
    // labels.
    const QStringList esperado = {QStringLiteral("INSCRIÇÃO SUFRAMA: 123456789"),
                                  QStringLiteral("Dinheiro R$ 100,00"),
                                  QStringLiteral("NFe Ref.: (35240311222333000181550010000000991102030405), NFCe Ref.: "
                                                 "(35240311222333000181650010000000981102030405)"),
                                  QStringLiteral("FISCO"),
                                  QStringLiteral("Regime: ESPECIAL"),
                                  QStringLiteral("PROCESSO OU ATO CONCESSÓRIO Nº: PROC1 - ORIGEM: JUSTIÇA FEDERAL"),
                                  QStringLiteral("Vendedor: JOAO"),
                                  QStringLiteral("COMPLEMENTO A"),
                                  QStringLiteral("COMPLEMENTO B")};
    // Each ";" in infCpl became a line break, which is why the complement splits into two entries.
    EXPECT_EQ(r.dadosAdicionais.split(QLatin1Char('\n')), esperado);

    const ConteudoDANFE semContribuinte = conteudo(
        [](TNFe &n) {
            TobsContCollectionItem *o = n.InfAdic.obsCont.New();
            o->xCampo = QStringLiteral("Vendedor");
            o->xTexto = QStringLiteral("JOAO");
        },
        [](TMotorNFeDANFeRL &d) { d.ImprimeInfContr = false; });
    EXPECT_FALSE(semContribuinte.dadosAdicionais.contains(QStringLiteral("Vendedor")));
}

// ------------------------------------------------------------------ items and columns

TEST(Itens, PadraoMostraValorDescontoEValorLiquido)
{
    // With the default net total, the columns swap roles. The total column, titled VALOR DESCONTO,
    // shows the 5,00 discount, and the discount column shows 10 x 10,00 - 5,00 = 95,00.
    const ConteudoDANFE r = conteudo([](TNFe &n) { n.Det[0].Prod.vDesc = Currency::fromInt(5); });
    EXPECT_TRUE(r.mostraDesconto);
    EXPECT_EQ(r.tituloTotal.texto(), QStringLiteral("VALOR DESCONTO"));
    EXPECT_EQ(r.tituloDesconto.texto(), QStringLiteral("VALOR LÍQUIDO"));
    ASSERT_EQ(r.itens.size(), 1);
    EXPECT_EQ(r.itens[0].valorTotal, QStringLiteral("5,00"));
    EXPECT_EQ(r.itens[0].valorDesconto, QStringLiteral("95,00"));
    EXPECT_EQ(r.itens[0].quantidade, QStringLiteral("10,00"));
    EXPECT_EQ(r.itens[0].cst, QStringLiteral("000"));
    EXPECT_EQ(r.tituloCST.texto(), QStringLiteral("CST"));
}

TEST(Itens, SemTotalLiquidoEComDescontoPercentual)
{
    // With the net total off, each column holds its own value: gross 100,00 and discount 5,00.
    const ConteudoDANFE bruto = conteudo([](TNFe &n) { n.Det[0].Prod.vDesc = Currency::fromInt(5); },
                                         [](TMotorNFeDANFeRL &d) { d.ImprimeTotalLiquido = false; });
    EXPECT_EQ(bruto.itens[0].valorTotal, QStringLiteral("100,00"));
    EXPECT_EQ(bruto.itens[0].valorDesconto, QStringLiteral("5,00"));
    EXPECT_EQ(bruto.tituloTotal.texto(), QStringLiteral("VALOR TOTAL"));

    // A discount of 5,00 on 100,00 shown as a percentage is again 5,00.
    const ConteudoDANFE perc = conteudo([](TNFe &n) { n.Det[0].Prod.vDesc = Currency::fromInt(5); },
                                        [](TMotorNFeDANFeRL &d) { d.ImprimeDescPorPercentual = true; });
    EXPECT_EQ(perc.tituloDesconto.texto(), QStringLiteral("PERC.(%) DESCONTO"));
    EXPECT_EQ(perc.itens[0].valorDesconto, QStringLiteral("5,00")); // 5 of 10 x 10,00
    EXPECT_EQ(perc.itens[0].valorTotal, QStringLiteral("100,00"));  // total liquid switched off
}

TEST(Itens, ColunaDeDescontoSempreNuncaOuComValor)
{
    // Sets the note's total discount and the column mode, then reports whether the discount column
    // is shown. Sempre shows it even at zero, Nunca hides it even at 5, and ComValor follows the
    // total.
    auto mostra = [](TImprimeDescAcrescItem modo, int desconto) {
        return conteudo([desconto](TNFe &n) { n.Total.ICMSTot.vDesc = Currency::fromInt(desconto); },
                        [modo](TMotorNFeDANFeRL &d) { d.ImprimeDescAcrescItem = modo; })
            .mostraDesconto;
    };
    EXPECT_TRUE(mostra(idaiSempre, 0));
    EXPECT_FALSE(mostra(idaiNunca, 5));
    EXPECT_FALSE(mostra(idaiComValor, 0));
    EXPECT_TRUE(mostra(idaiComValor, 5));
    // Without the discount column the freed width goes to quantity, unit value and total.
    const ConteudoDANFE r = conteudo({}, [](TMotorNFeDANFeRL &d) { d.ImprimeDescAcrescItem = idaiNunca; });
    // The full titles fit now that the discount column's width has been handed out.
    EXPECT_EQ(r.tituloQuantidade.texto(), QStringLiteral("QUANTIDADE"));
    EXPECT_EQ(r.tituloValorUnitario.texto(), QStringLiteral("VALOR UNITÁRIO"));
    EXPECT_EQ(r.tituloTotal.texto(), QStringLiteral("VALOR TOTAL"));
    EXPECT_EQ(r.itens[0].valorTotal, QStringLiteral("100,00"));
}

TEST(Itens, TitulosDasColunasDeCodigoEDescricaoPelaLargura)
{
    // Titles are chosen by column width. For the code column: 54 abbreviated, 65 split over two
    // lines, 100 abbreviated on one line, 114 in full. For the description column: 60 abbreviated,
    // 100 on two lines, 200 in full.
    EXPECT_EQ(danfe::TituloColunaCodigo(54).texto(), QStringLiteral("CÓDIGO DO PROD. / SERV."));
    EXPECT_FALSE(danfe::TituloColunaCodigo(65).linha2.isEmpty());
    EXPECT_TRUE(danfe::TituloColunaCodigo(100).linha2.isEmpty());
    EXPECT_EQ(danfe::TituloColunaCodigo(100).texto(), QStringLiteral("CÓDIGO DO PROD. / SERV."));
    EXPECT_EQ(danfe::TituloColunaCodigo(114).texto(), QStringLiteral("CÓDIGO DO PRODUTO / SERVIÇO"));
    EXPECT_EQ(danfe::TituloColunaDescricao(60).texto(), QStringLiteral("DESCR. PROD. / SERV."));
    EXPECT_FALSE(danfe::TituloColunaDescricao(100).linha2.isEmpty());
    EXPECT_EQ(danfe::TituloColunaDescricao(200).texto(), QStringLiteral("DESCRIÇÃO DO PRODUTO / SERVIÇO"));
}

TEST(Itens, DescricaoComInformacaoAdicionalTributosEDetalhes)
{
    // The item's extra text is trimmed and split at ";". One batch is added with quantity and
    // fabrication and expiry dates.
    const auto ajuste = [](TNFe &n) {
        n.Det[0].infAdProd = QStringLiteral(" LOTE A;LOTE B ");
        TRastroCollectionItem *r = n.Det[0].Prod.rastro.New();
        r->nLote = QStringLiteral("L1");
        r->qLote = Currency::fromInt(2);
        r->dFab = dfe::DeDataHora(2024, 1, 2);
        r->dVal = dfe::DeDataHora(2025, 1, 2);
    };
    // By default each part goes on its own line: extra text, item tax estimate (30,00 of 100,00,
    // that is 30,00%) and batch data, with quantity to three places.
    const ConteudoDANFE r = conteudo(ajuste, [](TMotorNFeDANFeRL &d) { d.ExibeTotalTributosItem = true; });
    EXPECT_EQ(r.itens[0].descricao,
              QStringLiteral("PARAFUSO SEXTAVADO\nLOTE A\nLOTE B\nVal Aprox Tributos: 30,00 (30,00%)\nLOTE: L1\n"
                             "QTDADE: 2,000\nFABR.: 02/01/2024\nVAL.: 02/01/2025"));

    // With breaks off, the parts join with " - ". With specific details off, the batch lines and,
    // by default, the tax line are dropped.
    const ConteudoDANFE emLinha = conteudo(ajuste, [](TMotorNFeDANFeRL &d) {
        d.QuebraLinhaEmDetalhamentos = false;
        d.ImprimeDetalhamentoEspecifico = false;
    });
    EXPECT_EQ(emLinha.itens[0].descricao, QStringLiteral("PARAFUSO SEXTAVADO - LOTE A - LOTE B"));

    // infSeparadamente moves the extra text out of the description into its own field, lines
    // joined by "\n".
    const ConteudoDANFE separada = conteudo(ajuste, [](TMotorNFeDANFeRL &d) {
        d.ExibeInforAdicProduto = infSeparadamente;
        d.ImprimeDetalhamentoEspecifico = false;
    });
    EXPECT_EQ(separada.itens[0].descricao, QStringLiteral("PARAFUSO SEXTAVADO"));
    EXPECT_EQ(separada.itens[0].infAdicionalSeparada, QStringLiteral("LOTE A\nLOTE B"));
}

TEST(Itens, CodigoGTINUnidadesTributaveisECSOSN)
{
    // Simples Nacional switches the tax column to CSOSN, shown with a leading 0 as "0102".
    const auto ajuste = [](TNFe &n) {
        n.Emit.CRT = crtSimplesNacional;
        n.Det[0].Imposto.ICMS.CSOSN = csosn102;
        n.Det[0].Prod.cEAN = QStringLiteral("7891234567895");
        n.Det[0].Prod.uTrib = QStringLiteral("KG");
        n.Det[0].Prod.qTrib = Currency::fromInt(5);
        n.Det[0].Prod.vUnTrib = 20;
    };
    // ImprimeCodigoEan puts the GTIN in the code column. iuComercialETributavel stacks the
    // commercial and taxable unit, quantity and value, separated by "\n".
    const ConteudoDANFE r = conteudo(ajuste, [](TMotorNFeDANFeRL &d) {
        d.ImprimeCodigoEan = true;
        d.ImprimeValor = iuComercialETributavel;
    });
    EXPECT_EQ(r.itens[0].codigo, QStringLiteral("7891234567895"));
    EXPECT_EQ(r.itens[0].cst, QStringLiteral("0102"));
    EXPECT_EQ(r.tituloCST.texto(), QStringLiteral("CSOSN"));
    EXPECT_EQ(r.itens[0].unidade, QStringLiteral("UN\nKG"));
    EXPECT_EQ(r.itens[0].quantidade, QStringLiteral("10,00\n5,00"));
    EXPECT_EQ(r.itens[0].valorUnitario, QStringLiteral("10,00\n20,00"));

    // "SEM GTIN" is not a code, so the product code 001 is shown instead.
    const ConteudoDANFE semGtin = conteudo([](TNFe &n) { n.Det[0].Prod.cEAN = QStringLiteral("SEM GTIN"); },
                                           [](TMotorNFeDANFeRL &d) { d.ImprimeCodigoEan = true; });
    EXPECT_EQ(semGtin.itens[0].codigo, QStringLiteral("001"));
}

TEST(Itens, CasasDecimaisPorNumeroOuMascara)
{
    // 9 quantity places clamp to 4, giving 10,0000. 3 unit-value places are kept, giving 10,000.
    const ConteudoDANFE r = conteudo({}, [](TMotorNFeDANFeRL &d) {
        d.CasasDecimais.SetqCom(9); // clamped to 4
        d.CasasDecimais.SetvUnCom(3);
    });
    EXPECT_EQ(r.itens[0].quantidade, QStringLiteral("10,0000"));
    EXPECT_EQ(r.itens[0].valorUnitario, QStringLiteral("10,000"));
    // In mask format, MaskqCom decides the places: "0.0" gives one, printed with a decimal comma.
    const ConteudoDANFE m = conteudo({}, [](TMotorNFeDANFeRL &d) {
        d.CasasDecimais.Formato = tdetMascara;
        d.CasasDecimais.MaskqCom = QStringLiteral("0.0");
    });
    EXPECT_EQ(m.itens[0].quantidade, QStringLiteral("10,0"));
}

// ------------------------------------------------------------------ blocks shown

TEST(Blocos, FaturaDuplicatasEPagamentos)
{
    // Returns an adjustment that fills invoice 123 with n duplicates numbered 001, 002 and so on,
    // each due one day after the previous one.
    const auto duplicatas = [](int n) {
        return [n](TNFe &nfe) {
            nfe.Cobr.Fat.nFat = QStringLiteral("123");
            nfe.Cobr.Fat.vOrig = Currency::fromInt(118);
            nfe.Cobr.Fat.vLiq = Currency::fromInt(118);
            for (int i = 1; i <= n; ++i) {
                TDupCollectionItem *d = nfe.Cobr.Dup.New();
                d->nDup = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
                d->dVenc = dfe::DeDataHora(2024, 4, 10) + i;
                d->vDup = Currency::fromInt(1);
            }
        };
    };
    // 61 duplicates yield only 60 entries, ending at 060.
    const ConteudoDANFE r = conteudo(duplicatas(61));
    EXPECT_TRUE(r.mostraFatura);
    EXPECT_EQ(r.faturaCondicao, QStringLiteral("DADOS DA FATURA"));
    EXPECT_TRUE(r.faturaTituloEsquerda.isEmpty());
    EXPECT_EQ(r.faturaNumero, QStringLiteral("123"));
    EXPECT_EQ(r.duplicatas.size(), 60);
    EXPECT_EQ(r.duplicatas.last().numero, QStringLiteral("060"));

    // Without billing data there is no invoice block, and ExibeCampoFatura set to false hides it
    // even with a duplicate.
    EXPECT_FALSE(conteudo({}).mostraFatura);
    EXPECT_FALSE(conteudo(duplicatas(1), [](TMotorNFeDANFeRL &d) { d.ExibeCampoFatura = false; }).mostraFatura);
    EXPECT_TRUE(conteudo({}).pagamentosQuadro.isEmpty());
    // The payments frame is filled only in eipQuadro mode, with one entry here.
    EXPECT_EQ(conteudo({}, [](TMotorNFeDANFeRL &d) { d.ExibeCampoDePagamento = eipQuadro; }).pagamentosQuadro.size(),
              1);
}

TEST(Blocos, ISSQNSoComServicoEInscricaoMunicipalOuOpcao)
{
    // ISSQN shows when forced by the option, or when there is service value and the emitter has a
    // municipal registration. Clearing that registration hides it.
    EXPECT_FALSE(conteudo({}).mostraISSQN);
    EXPECT_TRUE(conteudo({}, [](TMotorNFeDANFeRL &d) { d.ExibeDadosISSQN = true; }).mostraISSQN);
    EXPECT_TRUE(conteudo([](TNFe &n) { n.Total.ISSQNtot.vServ = Currency::fromInt(10); }).mostraISSQN);
    EXPECT_FALSE(conteudo([](TNFe &n) {
                     n.Total.ISSQNtot.vServ = Currency::fromInt(10);
                     n.Emit.IM.clear();
                 }).mostraISSQN);
}

TEST(Blocos, TributosAproximadosEFrete)
{
    EXPECT_TRUE(conteudo({}).mostraTotTrib);
    // A zero tax estimate hides the approximate-tax block.
    EXPECT_FALSE(conteudo([](TNFe &n) { n.Total.ICMSTot.vTotTrib = Currency(); }).mostraTotTrib);
    // The freight text is the mode's code followed by its label.
    EXPECT_EQ(conteudo({}).transpModFrete, QStringLiteral("9 - Sem Frete"));
    EXPECT_EQ(conteudo([](TNFe &n) { n.Transp.modFrete = mfContaDestinatario; }).transpModFrete,
              QStringLiteral("1 - Destinatário (FOB)"));
}

} // namespace

namespace
{

// ------------------------------------------------------------------ times of the document

class FusoHorarioDANFE : public ::testing::Test
{
protected:
    // Restores the default clock after each test so later tests do not see the fixed instant.
    void TearDown() override { DefineRelogio({}); }
};

// The DANFE shows the document's times as written (date and wall time in the document's own offset),
// never converted to the machine's zone; the printing time is the clock's instant in the state's zone.
TEST_F(FusoHorarioDANFE, MostraOsTemposComoEscritos)
{
    // 23:30 at -02:00 falls on the next day in UTC, yet the date shown stays as written in the
    // note.
    const ConteudoDANFE r = conteudo(
        [](TNFe &n) {
            n.Ide.dEmi = dfe::DeDataHora(2018, 12, 10, 23, 30, 0);
            n.Ide.fusoEmi = QStringLiteral("-02:00");
            n.Ide.dSaiEnt = dfe::DeDataHora(2018, 12, 10, 23, 45, 0);
            n.Ide.fusoSaiEnt = QStringLiteral("-02:00");
            n.procNFe.dhRecbto = dfe::DeDataHora(2018, 12, 10, 23, 31, 0);
            n.procNFe.fusoRecbto = QStringLiteral("-02:00");
        },
        [](TMotorNFeDANFeRL &d) {
            // The user footer begins with the print time, taken from the clock that DefineRelogio
            // sets.
            d.Usuario = QStringLiteral("OPERADOR");
            // 01:30 UTC on 16 June: the 15th in São Paulo, the 16th in UTC and in Tokyo.
            DefineRelogio([] { return QDateTime(QDate(2026, 6, 16), QTime(1, 30), Qt::UTC).toLocalTime(); });
        });
    EXPECT_EQ(r.dataEmissao, QStringLiteral("10/12/2018"));
    EXPECT_EQ(r.dataSaida, QStringLiteral("10/12/2018"));
    EXPECT_EQ(r.horaSaida, QStringLiteral("23:45:00"));
    EXPECT_TRUE(r.protocoloValor.endsWith(QStringLiteral(" 10/12/2018 23:31:00"))) << r.protocoloValor.toStdString();
    // 01:30 UTC minus three hours gives 22:30 on the previous day, the time in the state's zone.
    EXPECT_TRUE(r.rodapeUsuario.startsWith(QStringLiteral("DATA / HORA DA IMPRESSÃO: 15/06/2026 22:30:00")))
        << r.rodapeUsuario.toStdString();
}

} // namespace
