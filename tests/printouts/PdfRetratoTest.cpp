// The portrait DANFE as PDF, checked with what poppler (pdftotext, pdfinfo) and zbar read back.
#include "ApoioDANFE.h"

#include "NotasTesteCobertura.h"
#include "engine/xml/DataHoraDFe.h"
#include "platform/Texto.h"
#include "printouts/TMotorNFeDANFeRL.h"
#include "printouts/TfrlDANFeRLRetrato.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace
{

const QString kChave = QStringLiteral("35240311222333000181550010000001231102030404");

class PdfRetrato : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    TMotorNFeDANFeRL danfe;
    void SetUp() override
    {
        // The program's settings (ConfiguraDANFE): address font 8, code column 65, no credit line.
        danfe.Fonte.TamanhoFonteEndereco = 8;
        danfe.LarguraCodProd = 65;
        danfe.Sistema.clear();
        danfe.Site = QStringLiteral("www.empresateste.com.br");
        danfe.Email = QStringLiteral("nfe@empresateste.com.br");
    }
    QString pdf(const TNFe &nfe) { return apoio::GerarPDF(danfe, nfe, dir.path()); }
};

bool temLinha(const QString &texto, const QString &padrao)
{
    return QRegularExpression(padrao, QRegularExpression::MultilineOption).match(texto).hasMatch();
}

TEST_F(PdfRetrato, NotaAutorizadaMostraCamposValoresEOCodigoDeBarrasDaChave)
{
    TNFe nfe;
    apoio::LerNota(nfe);
    ASSERT_EQ(nfe.infNFe.ID, QStringLiteral("NFe") + kChave);
    const QString arquivo = pdf(nfe);
    ASSERT_FALSE(arquivo.isEmpty());
    EXPECT_EQ(apoio::PaginasPDF(arquivo), 1);
    const QString t = apoio::TextoPDF(arquivo);
    for (const char *esperado :
         {"RECEBEMOS DE EMPRESA TESTE LTDA OS PRODUTOS / SERVIÇOS CONSTANTES DA NOTA FISCAL INDICADO AO LADO",
          "IDENTIFICAÇAO DO EMITENTE",
          "EMPRESA TESTE LTDA",
          "RUA DAS FLORES, 100 SALA 1 - CENTRO -",
          "TEL: (11)3333-4444",
          "www.empresateste.com.br",
          "DANFE",
          "DOCUMENTO AUXILIAR DA",
          "NOTA FISCAL ELETRÔNICA",
          "0 - ENTRADA",
          "1 - SAÍDA",
          "Nº 000.000.123",
          "SÉRIE 001",
          "fl. 1/1",
          "CHAVE DE ACESSO",
          "3524 0311 2223 3300 0181 5500 1000 0001 2311 0203 0404",
          "Consulta de autenticidade no portal nacional da NF-e",
          "ou no site da Sefaz Autorizadora",
          "NATUREZA DE OPERAÇÃO",
          "VENDA DE MERCADORIA",
          "PROTOCOLO DE AUTORIZAÇÃO DE USO",
          "135240000012345 10/03/2024 14:05:00",
          "INSCRIÇÃO ESTADUAL DO SUBST. TRIB.",
          "11.222.333/0001-81",
          "DESTINATÁRIO / REMETENTE",
          "44.555.666/0001-81",
          "AV BRASIL, S/N",
          "13010-000",
          "(19)3222-3333",
          "CÁLCULO DO IMPOSTO",
          "VALOR APROX. DOS TRIBUTOS",
          "VALOR TOTAL DA NOTA",
          "TRANSPORTADOR / VOLUMES TRANSPORTADOS",
          "9 - Sem Frete",
          "DADOS DO PRODUTO / SERVIÇOS",
          "DESCRIÇÃO DO PRODUTO / SERVIÇO",
          "NCM / SH",
          "DESCONTO",
          "LÍQUIDO",
          "DADOS ADICIONAIS",
          "INFORMAÇÕES COMPLEMENTARES",
          "RESERVADO AO FISCO",
          "DOCUMENTO DE TESTE",
          "AMBIENTE DE HOMOLOGAÇÃO - NF-E SEM VALOR FISCAL"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado;
    // The item row: code, description, NCM, CST, CFOP, unit, quantity, unit value, discount, net value.
    EXPECT_TRUE(
        temLinha(t, QStringLiteral("^001 +PARAFUSO SEXTAVADO +73181500 +000 +5102 +UN +10,00 +10,00 +0,00 +100,00")))
        << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("NF-E NÃO ENVIADA")));
    EXPECT_FALSE(t.contains(QStringLiteral("CONTINUAÇÃO")));

    EXPECT_EQ(apoio::CodigosDeBarras(arquivo), kChave);
    const QString info = apoio::InfoPDF(arquivo, true);
    EXPECT_TRUE(info.contains(QStringLiteral("DANFE - Nota fiscal nº 000.000.123"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Número:000.000.123; Data de emissão: 10/03/2024; Destinatário: NF-E "
                                             "EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL; CNPJ: "
                                             "44555666000181; Valor total: 100,00")))
        << info.toStdString();
    // The XMP packet opens with a real byte-order mark, not its UTF-8 bytes read as Latin-1 ("ï»¿").
    EXPECT_TRUE(info.contains(QStringLiteral("begin=\"\uFEFF\""))) << info.toStdString();
    EXPECT_FALSE(info.contains(QStringLiteral("\u00EF\u00BB\u00BF"))) << info.toStdString();
}

TEST_F(PdfRetrato, NotaCanceladaLevaOCarimboEOTextoDeSituacao)
{
    TNFe nfe;
    apoio::LerNota(nfe);
    danfe.Cancelada = true;
    const QString t = apoio::TextoPDF(pdf(nfe));
    EXPECT_EQ(apoio::Ocorrencias(t, QStringLiteral("NF-e CANCELADA")), 2) << t.toStdString();
}

TEST_F(PdfRetrato, NotaNaoEnviadaMostraSituacaoSemProtocolo)
{
    TNFe nfe;
    apoio::LerNota(nfe, {}, false);
    const QString arquivo = pdf(nfe);
    const QString t = apoio::TextoPDF(arquivo);
    EXPECT_TRUE(t.contains(QStringLiteral("NF-E NÃO ENVIADA PARA SEFAZ")));
    EXPECT_FALSE(t.contains(QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO")));
    EXPECT_FALSE(t.contains(QStringLiteral("Consulta de autenticidade")));
    // The barcode is drawn in front of the status text and still reads.
    EXPECT_EQ(apoio::CodigosDeBarras(arquivo), kChave);
}

TEST_F(PdfRetrato, NotaDenegadaLevaOCarimbo)
{
    TNFe nfe;
    apoio::LerNota(nfe, [](TNFe &n) {
        n.procNFe.cStat = 302;
        n.procNFe.xMotivo = QStringLiteral("Uso Denegado");
    });
    EXPECT_EQ(apoio::Ocorrencias(apoio::TextoPDF(pdf(nfe)), QStringLiteral("NF-e DENEGADA")), 2);
}

TEST_F(PdfRetrato, ContingenciaFSTemSegundoCodigoDeBarrasComOsDadosDaNFe)
{
    TNFe nfe;
    apoio::LerNota(
        nfe,
        [](TNFe &n) {
            n.Ide.tpEmis = teContingencia;
            n.Ide.dhCont = dfe::DeDataHora(2024, 3, 10, 13, 0, 0);
            n.Ide.xJust = QStringLiteral("SEFAZ FORA DO AR POR TEMPO INDETERMINADO");
        },
        false);
    const QString arquivo = pdf(nfe);
    const QString t = apoio::TextoPDF(arquivo);
    EXPECT_TRUE(t.contains(QStringLiteral("DADOS DA NF-E")));
    EXPECT_TRUE(t.contains(QStringLiteral("DANFE em Contingência - Impresso em decorrência de problemas técnicos")));
    EXPECT_TRUE(t.contains(QStringLiteral("Motivo contingência: SEFAZ FORA DO AR POR TEMPO INDETERMINADO")));
    const QStringList codigos = apoio::CodigosDeBarras(arquivo).split(QLatin1Char('\n'));
    ASSERT_EQ(codigos.size(), 2);
    EXPECT_TRUE(codigos.contains(SomenteNumeros(nfe.infNFe.ID)));
    const auto outro = codigos.at(0).size() == 36 ? codigos.at(0) : codigos.at(1);
    EXPECT_EQ(outro.size(), 36);
    QString compacto = t;
    EXPECT_TRUE(compacto.remove(QLatin1Char(' ')).contains(outro));
}

TEST_F(PdfRetrato, SessentaEUmaDuplicatasImprimemSessenta)
{
    TNFe nfe;
    apoio::LerNota(nfe, [](TNFe &n) {
        n.Cobr.Fat.nFat = QStringLiteral("123");
        n.Cobr.Fat.vOrig = Currency::fromInt(61);
        n.Cobr.Fat.vLiq = Currency::fromInt(61);
        for (int i = 1; i <= 61; ++i) {
            TDupCollectionItem *d = n.Cobr.Dup.New();
            d->nDup = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
            d->dVenc = dfe::DeDataHora(2024, 4, 1) + i;
            d->vDup = Currency::fromInt(1);
        }
    });
    const QString t = apoio::TextoPDF(pdf(nfe));
    EXPECT_TRUE(t.contains(QStringLiteral("DUPLICATAS")));
    EXPECT_TRUE(t.contains(QStringLiteral("DADOS DA FATURA")));
    EXPECT_TRUE(temLinha(t, QStringLiteral("\\b060 +31/05/2024 +1,00")));
    EXPECT_TRUE(temLinha(t, QStringLiteral("\\b001 +02/04/2024 +1,00")));
    EXPECT_FALSE(t.contains(QStringLiteral("01/06/2024"))) << "the 61st duplicate was printed";
}

// The page plan of a note, laid out on a PDF writer as the PDF job does.
QList<TfrlDANFeRLRetrato::Pagina> plano(const TMotorNFeDANFeRL &danfe, const TNFe &nfe, TfrlDANFeRLRetrato *&saida,
                                        std::unique_ptr<TfrlDANFeRLRetrato> &form)
{
    form = std::make_unique<TfrlDANFeRLRetrato>(danfe, nfe);
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    QPdfWriter w(&b);
    w.setResolution(600);
    w.setPageLayout(form->LayoutPagina());
    QPainter p(&w);
    form->Renderizar(p, w);
    p.end();
    saida = form.get();
    return form->Plano();
}

TEST_F(PdfRetrato, NotaDe990ItensOcupaAsPaginasCheiasComContinuacaoDaPagina2EmDiante)
{
    TNFe nfe;
    apoio::LerNota(nfe, [](TNFe &n) {
        notasteste::PreencherNotaComItens(n, 990);
        apoio::Autorizar(n);
    });
    ASSERT_EQ(nfe.Det.Count(), 990);

    // Every page but the last is full: the next item would not fit.
    TfrlDANFeRLRetrato *form = nullptr;
    std::unique_ptr<TfrlDANFeRLRetrato> dono;
    const auto paginas = plano(danfe, nfe, form, dono);
    ASSERT_GT(paginas.size(), 10);
    int esperado = 0;
    for (int i = 0; i < paginas.size(); ++i) {
        const auto &p = paginas.at(i);
        EXPECT_EQ(p.primeiroItem, esperado);
        esperado = p.fimItens;
        if (i + 1 < paginas.size()) {
            const double espaco = i == 0 ? form->EspacoItensPrimeiraPagina() : form->EspacoItensDemaisPaginas();
            EXPECT_LE(p.alturaItens, espaco + 0.01);
            EXPECT_GT(p.alturaItens + form->AlturasItens().at(p.fimItens), espaco) << "page " << i + 1 << " not full";
        }
    }
    EXPECT_EQ(esperado, 990);

    const QString arquivo = pdf(nfe);
    const int n = apoio::PaginasPDF(arquivo);
    EXPECT_EQ(n, paginas.size());
    const QString todo = apoio::TextoPDF(arquivo);
    for (int i = 1; i <= 990; ++i)
        ASSERT_EQ(apoio::Ocorrencias(todo, QStringLiteral("P%1 ").arg(i, 5, 10, QLatin1Char('0'))), 1) << "item " << i;
    const QString primeira = apoio::TextoPDF(arquivo, 1);
    EXPECT_TRUE(primeira.contains(QStringLiteral("fl. 1/%1").arg(n)));
    EXPECT_FALSE(primeira.contains(QStringLiteral("CONTINUAÇÃO DOS DADOS DO PRODUTO / SERVIÇOS")));
    EXPECT_TRUE(primeira.contains(QStringLiteral("DADOS ADICIONAIS")));
    for (int p : {2, n / 2, n}) {
        const QString pagina = apoio::TextoPDF(arquivo, p);
        EXPECT_TRUE(pagina.contains(QStringLiteral("CONTINUAÇÃO DOS DADOS DO PRODUTO / SERVIÇOS"))) << p;
        EXPECT_TRUE(pagina.contains(QStringLiteral("fl. %1/%2").arg(p).arg(n))) << p;
        EXPECT_FALSE(pagina.contains(QStringLiteral("DADOS ADICIONAIS"))) << p;
        EXPECT_FALSE(pagina.contains(QStringLiteral("DESTINATÁRIO / REMETENTE"))) << p;
    }
    EXPECT_TRUE(apoio::TextoPDF(arquivo, n).contains(QStringLiteral("P00990 ")));
}

QString textoLongo(int palavras)
{
    QStringList p;
    for (int i = 1; i <= palavras; ++i)
        p << QStringLiteral("PALAVRA%1").arg(i, 4, 10, QLatin1Char('0'));
    return p.join(QLatin1Char(' '));
}

TEST_F(PdfRetrato, DadosAdicionaisLongosContinuamNoFim)
{
    TNFe nfe;
    apoio::LerNota(nfe, [](TNFe &n) { n.InfAdic.infCpl = textoLongo(400); });
    const QString arquivo = pdf(nfe);
    ASSERT_EQ(apoio::PaginasPDF(arquivo), 2);
    const QString p1 = apoio::TextoPDF(arquivo, 1);
    const QString p2 = apoio::TextoPDF(arquivo, 2);
    EXPECT_FALSE(p1.contains(QStringLiteral("CONTINUAÇÃO DAS INFORMAÇÕES COMPLEMENTARES")));
    EXPECT_TRUE(p2.contains(QStringLiteral("CONTINUAÇÃO DAS INFORMAÇÕES COMPLEMENTARES")));
    EXPECT_TRUE(p1.contains(QStringLiteral("PALAVRA0001")));
    EXPECT_TRUE(p2.contains(QStringLiteral("PALAVRA0400")));
    // Every word printed once, in order, across both pages.
    const QString todo = p1 + p2;
    qsizetype pos = 0;
    for (int i = 1; i <= 400; ++i) {
        const QString w = QStringLiteral("PALAVRA%1").arg(i, 4, 10, QLatin1Char('0'));
        ASSERT_EQ(apoio::Ocorrencias(todo, w), 1) << w.toStdString();
        const qsizetype at = todo.indexOf(w);
        ASSERT_GT(at, pos - 1) << w.toStdString();
        pos = at;
    }
}

TEST_F(PdfRetrato, ContinuacaoNaPrimeiraPaginaQuandoPermitidaOuCaixaQueCresce)
{
    TNFe nfe;
    apoio::LerNota(nfe, [](TNFe &n) { n.InfAdic.infCpl = textoLongo(150); });
    danfe.ImprimeContinuacaoDadosAdicionaisPrimeiraPagina = true;
    QString arquivo = pdf(nfe);
    EXPECT_EQ(apoio::PaginasPDF(arquivo), 1);
    EXPECT_TRUE(apoio::TextoPDF(arquivo).contains(QStringLiteral("CONTINUAÇÃO DAS INFORMAÇÕES COMPLEMENTARES")));

    danfe.ImprimeContinuacaoDadosAdicionaisPrimeiraPagina = false;
    danfe.ExpandirDadosAdicionaisAuto = true;
    arquivo = pdf(nfe);
    EXPECT_EQ(apoio::PaginasPDF(arquivo), 1);
    const QString t = apoio::TextoPDF(arquivo);
    EXPECT_FALSE(t.contains(QStringLiteral("CONTINUAÇÃO DAS INFORMAÇÕES COMPLEMENTARES")));
    EXPECT_TRUE(t.contains(QStringLiteral("PALAVRA0150")));
}

TEST_F(PdfRetrato, CanhotoNoRodapeEComCodigoDeBarras)
{
    TNFe nfe;
    apoio::LerNota(nfe);
    danfe.PosCanhoto = prRodape;
    danfe.PosCanhotoLayout = prlBarra;
    const QString arquivo = pdf(nfe);
    const QString t = apoio::TextoPDF(arquivo);
    // The stub now comes after the additional data.
    EXPECT_GT(t.indexOf(QStringLiteral("RECEBEMOS DE")), t.indexOf(QStringLiteral("DADOS ADICIONAIS")));
    // The header's barcode in the top half, the stub's in the bottom quarter of the page (300 dpi).
    EXPECT_EQ(apoio::CodigosDeBarrasNaFaixa(arquivo, 0, 1750), kChave);
    EXPECT_EQ(apoio::CodigosDeBarrasNaFaixa(arquivo, 2630, 878), kChave);
}

TEST_F(PdfRetrato, LocaisDeRetiradaEEntregaEPagamentosNoQuadro)
{
    TNFe nfe;
    apoio::LerNota(nfe, [](TNFe &n) {
        n.Retirada.CNPJCPF = QStringLiteral("11222333000181");
        n.Retirada.xLgr = QStringLiteral("RUA DO DEPOSITO");
        n.Retirada.nro = QStringLiteral("7");
        n.Retirada.xBairro = QStringLiteral("INDUSTRIAL");
        n.Retirada.cMun = 3550308;
        n.Retirada.xMun = QStringLiteral("SAO PAULO");
        n.Retirada.UF = QStringLiteral("SP");
    });
    danfe.ExibeCampoDePagamento = eipQuadro;
    const QString t = apoio::TextoPDF(pdf(nfe));
    EXPECT_TRUE(t.contains(QStringLiteral("INFORMAÇÕES DO LOCAL DE RETIRADA")));
    EXPECT_TRUE(t.contains(QStringLiteral("RUA DO DEPOSITO, 7")));
    EXPECT_FALSE(t.contains(QStringLiteral("INFORMAÇÕES DO LOCAL DE ENTREGA")));
    EXPECT_TRUE(temLinha(t, QStringLiteral("Dinheiro +100,00")));
}

} // namespace
