// The event printout: PDFs of events built by the engine, signed with the test PKI and processed with
// SEFAZ's result, written through the engine's print-event operation and read back with pdfinfo,
// pdffonts, pdfimages and zbarimg; the blocks each event type lays out; the note matched by key; file
// names and ArquivoPDF; failures; long texts over two pages; the print job. The printouts' whole text,
// case by case, is in EventoOuroTest (data/evento).
#include "EventoApoio.h"

#include "engine/core/TMotorDFe.h"
#include "engine/core/TNotasFiscais.h"
#include "printouts/TfrlDANFeEventoRLRetrato.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>

namespace
{

using evento::Cena;

QString texto(const char *s)
{
    return QString::fromUtf8(s);
}

// Draws a form into an in-memory PDF, so that its blocks are laid out.
int renderizar(danfe::FormaRelatorio &forma)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setResolution(300);
    pdf.setPageLayout(forma.LayoutPagina());
    QPainter p(&pdf);
    const int paginas = forma.Renderizar(p, pdf);
    p.end();
    return paginas;
}

// Every block lies inside the printable area of its page and no two blocks of a page overlap.
void ConferirBlocos(const danfe::FormaRelatorio &forma, const QRectF &area)
{
    const auto &blocos = forma.Blocos();
    ASSERT_FALSE(blocos.isEmpty());
    for (int i = 0; i < blocos.size(); ++i) {
        const auto &a = blocos.at(i);
        EXPECT_TRUE(area.adjusted(-0.01, -0.01, 0.01, 0.01).contains(a.area))
            << a.nome.toStdString() << " page " << a.pagina << " y " << a.area.top() << ".." << a.area.bottom();
        for (int j = i + 1; j < blocos.size(); ++j) {
            const auto &b = blocos.at(j);
            if (a.pagina != b.pagina)
                continue;
            const QRectF comum = a.area.intersected(b.area);
            EXPECT_TRUE(comum.height() < 0.01 || comum.width() < 0.01)
                << a.nome.toStdString() << " overlaps " << b.nome.toStdString() << " on page " << a.pagina;
        }
    }
}

// The printable area of the default margins (8, 8, 6, 5.1 mm) on A4, in report pixels.
QRectF areaPadrao()
{
    const double mm = 96.0 / 25.4;
    return QRectF(6 * mm, 8 * mm, 210 * mm - 6 * mm - 5.1 * mm, 297 * mm - 16 * mm);
}

// ---- one event with its note, value by value -----------------------------------------------------

TEST(EventoPdf, CancelamentoComANotaNoArquivoDoEventoComOCodigoDeBarrasEOsMetadados)
{
    Cena c;
    c.CarregarNota();
    c.CarregarEvento(evento::EventoProcessado(teCancelamento));
    c.motor.ImprimirEventoPDF();

    const QString id = evento::IdEvento(teCancelamento);
    const QString arquivo = c.Pasta() + id.mid(2) + QStringLiteral("-procEventoNFe.pdf");
    EXPECT_EQ(id.mid(2).size(), 52);
    EXPECT_EQ(c.danfe.ArquivoPDF(), arquivo);
    ASSERT_TRUE(QFileInfo(arquivo).isFile());
    evento::GuardarAmostra(arquivo, QStringLiteral("evento-cancelamento.pdf"));
    EXPECT_EQ(apoio::PaginasPDF(arquivo), 1);

    // Each value, the title in the header and over the event block: the golden case
    // data/evento/cancelamento.
    const QString chave = evento::ChaveNota();
    // The key's barcode reads back.
    EXPECT_EQ(apoio::CodigosDeBarras(arquivo), chave);

    // The note gives the PDF its title and keywords.
    EXPECT_TRUE(apoio::InfoPDF(arquivo).contains(texto("Evento - Nota fiscal nº 000.000.123")));
    const QString meta = apoio::InfoPDF(arquivo, true);
    EXPECT_TRUE(meta.contains(texto("Número:000.000.123; Data de emissão: 10/03/2024; Destinatário: NF-E EMITIDA EM "
                                    "AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL; "
                                    "CNPJ: 44555666000181; Valor total: ")))
        << meta.toStdString();
}

// ---- blocks by event type ---------------------------------------------------------------------------

// The blocks and texts each type prints are the golden cases data/evento/<nome>.
struct CasoTipo {
    const char *nome;
    TTpEvento tipo;
    const char *marca; // block whose bottom the watermark's centre halves; null: design position
};

class EventoPorTipo : public ::testing::TestWithParam<CasoTipo>
{
};

TEST_P(EventoPorTipo, ArquivoCodigoDeBarrasEBlocos)
{
    const CasoTipo &k = GetParam();
    Cena c;
    c.CarregarNota();
    c.CarregarEvento(evento::EventoProcessado(k.tipo));
    c.motor.ImprimirEventoPDF();
    const QString arquivo = c.danfe.ArquivoPDF();
    ASSERT_TRUE(QFileInfo(arquivo).isFile());
    EXPECT_TRUE(arquivo.endsWith(evento::IdEvento(k.tipo).mid(2) + QStringLiteral("-procEventoNFe.pdf")));
    evento::GuardarAmostra(arquivo, QStringLiteral("evento-%1.pdf").arg(QLatin1String(k.nome)));

    EXPECT_EQ(apoio::CodigosDeBarras(arquivo), evento::ChaveNota());

    // The same form laid out again: its blocks stay on the page and apart, and the watermark's centre
    // halves the bottom of the block the type names.
    TfrlDANFeEventoRLRetrato forma(c.danfe, c.motor.EventoNFe.Evento[0], &c.motor.NotasFiscais[0].NFe);
    ASSERT_EQ(renderizar(forma), 1);
    ConferirBlocos(forma, areaPadrao());
    const double topo = areaPadrao().top();
    if (!k.marca) {
        EXPECT_NEAR(forma.CentroMarcaDagua(), areaPadrao().height() / 2, 0.01);
    } else {
        double fundo = -1;
        for (const auto &b : forma.Blocos())
            if (b.nome == QLatin1String(k.marca))
                fundo = b.area.bottom() - topo;
        ASSERT_GT(fundo, 0) << k.marca;
        EXPECT_NEAR(forma.CentroMarcaDagua(), fundo / 2, 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(Tipos, EventoPorTipo,
                         ::testing::Values(CasoTipo{"cancelamento", teCancelamento, "destinatario"},
                                           CasoTipo{"carta_correcao", teCCe, "correcao"},
                                           CasoTipo{"confirmacao", teManifDestConfirmacao, "destinatario"},
                                           CasoTipo{"ciencia", teManifDestCiencia, "destinatario"},
                                           CasoTipo{"desconhecimento", teManifDestDesconhecimento, "destinatario"},
                                           CasoTipo{"operacao_nao_realizada", teManifDestOperNaoRealizada,
                                                    "destinatario"},
                                           CasoTipo{"epec", teEPECNFe, "condicoes"},
                                           CasoTipo{"cancelamento_substituicao", teCancSubst, nullptr},
                                           CasoTipo{"prorrogacao_outro_tipo", tePedProrrog1, nullptr}),
                         [](const ::testing::TestParamInfo<CasoTipo> &i) { return std::string(i.param.nome); });

TEST(EventoConteudo, CartaDeCorrecaoComecaCadaItemDasCondicoesNumaLinha)
{
    Cena c;
    c.CarregarNota();
    c.CarregarEvento(evento::EventoProcessado(teCCe));
    const QString condicoes = danfe::MontarConteudoEvento(c.motor.EventoNFe.Evento[0], nullptr, c.danfe).condicoes;
    EXPECT_TRUE(condicoes.contains(QStringLiteral("relacionado com:\nI - as variaveis")));
    EXPECT_TRUE(condicoes.contains(QStringLiteral("prestacao\n II - a correcao")));
    EXPECT_TRUE(condicoes.contains(QStringLiteral("destinatario\n III - a data")));
    // On the printout each item starts a line, and the correction's ";" broke its line: the golden
    // case data/evento/carta_correcao.
}

TEST(EventoConteudo, EpecDescreveDestinatarioEValoresAlinhados)
{
    Cena c;
    c.CarregarEvento(evento::EventoProcessado(teEPECNFe));
    const danfe::ConteudoEvento k = danfe::MontarConteudoEvento(c.motor.EventoNFe.Evento[0], nullptr, c.danfe);
    EXPECT_EQ(k.tituloCondicoes, texto("DESCRIÇÃO"));
    EXPECT_EQ(k.condicoes, texto("Destinatário    : 123.456.789-09\nValor da Nota   : 1.234.567,89\n"
                                 "Valor do ICMS   : 222.222,22\nValor do ICMS ST: 0,00"));
    EXPECT_FALSE(k.mostraPartes);
}

// ---- the note an event is printed with ---------------------------------------------------------------

TEST(EventoPdf, SemNotasCadaEventoSaiNoSeuArquivoSemTitulo)
{
    Cena c;
    c.CarregarEvento(evento::EventoProcessado(teCancelamento));
    c.CarregarEvento(evento::EventoProcessado(teCCe, [](TInfEvento &e) { e.nSeqEvento = 2; }));
    c.motor.ImprimirEventoPDF();
    const QStringList arquivos = c.danfe.ArquivoPDF().split(QStringLiteral("\r\n"));
    ASSERT_EQ(arquivos.size(), 2);
    EXPECT_EQ(arquivos.at(0),
              c.Pasta() + evento::IdEvento(teCancelamento).mid(2) + QStringLiteral("-procEventoNFe.pdf"));
    EXPECT_EQ(arquivos.at(1), c.Pasta() + evento::IdEvento(teCCe, 2).mid(2) + QStringLiteral("-procEventoNFe.pdf"));
    // Their text, without emitter and recipient: the golden cases data/evento/cancelamento_sem_nota and
    // carta_correcao_sem_nota.
    for (const QString &a : arquivos) {
        EXPECT_FALSE(apoio::TextoPDF(a).isEmpty());
        EXPECT_FALSE(QRegularExpression(QStringLiteral("Title:[ \\t]*\\S")).match(apoio::InfoPDF(a)).hasMatch());
    }
    evento::GuardarAmostra(arquivos.at(1), QStringLiteral("evento-carta-sem-nota.pdf"));
}

TEST(EventoPdf, CadaEventoSaiComANotaDaSuaChaveOuComANotaDada)
{
    const QString outraChave = QStringLiteral("35240311222333000181550010000001241123456785");
    Cena c;
    c.CarregarNota();
    c.CarregarEvento(evento::EventoProcessado(teCancelamento));
    c.CarregarEvento(evento::EventoProcessado(teCancelamento, {}, outraChave));

    c.motor.ImprimirEventoPDF();
    QStringList arquivos = c.danfe.ArquivoPDF().split(QStringLiteral("\r\n"));
    ASSERT_EQ(arquivos.size(), 2);
    EXPECT_TRUE(apoio::TextoPDF(arquivos.at(0)).contains(texto("EMPRESA TESTE LTDA")));
    const QString semNota = apoio::TextoPDF(arquivos.at(1));
    EXPECT_FALSE(semNota.contains(texto("EMITENTE")));
    EXPECT_TRUE(semNota.contains(texto("000.000.124")));
    EXPECT_EQ(apoio::CodigosDeBarras(arquivos.at(1)), outraChave);

    // A note given is the note of every event.
    c.danfe.ImprimirEVENTOPDF(&c.motor.NotasFiscais[0]);
    arquivos = c.danfe.ArquivoPDF().split(QStringLiteral("\r\n"));
    ASSERT_EQ(arquivos.size(), 2);
    for (const QString &a : arquivos)
        EXPECT_TRUE(apoio::TextoPDF(a).contains(texto("EMPRESA TESTE LTDA"))) << a.toStdString();
}

TEST(EventoPdf, NomeDocumentoDaOMesmoNomeATodosOsEventos)
{
    Cena c;
    c.CarregarEvento(evento::EventoProcessado(teCancelamento));
    c.CarregarEvento(evento::EventoProcessado(teCCe));
    c.danfe.SetNomeDocumento(QStringLiteral("evento"));
    c.motor.ImprimirEventoPDF();
    const QString nome = c.Pasta() + QStringLiteral("evento.pdf");
    EXPECT_EQ(c.danfe.ArquivoPDF(), nome + QStringLiteral("\r\n") + nome);
    // The last event written is the one in the file.
    EXPECT_TRUE(apoio::TextoPDF(nome).contains(texto("CARTA DE CORREÇÃO ELETRÔNICA")));
}

// ---- failures ----------------------------------------------------------------------------------------

struct MotorSemEventos : TMotorDFe {
    TNotasFiscais NotasFiscais{this};
};

TEST(EventoPdf, Falhas)
{
    TMotorNFe sozinho;
    EXPECT_EQ(evento::MensagemDe([&] { sozinho.ImprimirEventoPDF(); }), texto("Componente DANFE não associado."));
    EXPECT_EQ(evento::MensagemDe([&] { sozinho.ImprimirEvento(); }), texto("Componente DANFE não associado."));

    MotorSemEventos outro;
    TMotorNFeDANFeRL danfe;
    danfe.SetMotorNFe(&outro);
    EXPECT_EQ(evento::MensagemDe([&] { danfe.ImprimirEVENTOPDF(); }),
              texto("MotorDANFE.NFE deve ser do tipo TMotorNFe"));
    danfe.SetMotorNFe<MotorSemEventos>(nullptr);
    EXPECT_EQ(evento::MensagemDe([&] { danfe.ImprimirEVENTOPDF(); }), texto("Componente DANFE não associado."));

    // A PDF folder that cannot be created: nothing is written, ArquivoPDF stays empty.
    Cena c;
    c.CarregarEvento(evento::EventoProcessado(teCancelamento));
    const QString arquivoComum = c.Pasta() + QStringLiteral("arquivo");
    ASSERT_TRUE(testsupport::writeFile(arquivoComum, "x"));
    c.danfe.SetPathPDF(arquivoComum + QStringLiteral("/sub/"));
    EXPECT_EQ(evento::MensagemDe([&] { c.motor.ImprimirEventoPDF(); }),
              texto("Erro ao gerar PDF. Diretório: ") + arquivoComum + texto("/sub/ não pode ser criado"));
    EXPECT_TRUE(c.danfe.ArquivoPDF().isEmpty());
}

// ---- fonts --------------------------------------------------------------------------------------------

struct CasoFonte {
    const char *nome;
    TNomeFonte fonte;
    const char *familia; // the only family the PDF embeds
};

class EventoFonte : public ::testing::TestWithParam<CasoFonte>
{
};

TEST_P(EventoFonte, TodoTextoNaFamiliaEscolhida)
{
    Cena c;
    c.CarregarNota();
    c.CarregarEvento(evento::EventoProcessado(teCCe));
    c.danfe.Fonte.Nome = GetParam().fonte;
    c.danfe.Usuario = QStringLiteral("OPERADOR");
    c.motor.ImprimirEventoPDF();
    QByteArray saida;
    ASSERT_EQ(testsupport::runProgram(QStringLiteral("pdffonts"), {c.danfe.ArquivoPDF()}, &saida), 0);
    const QStringList linhas = QString::fromUtf8(saida).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(linhas.isEmpty());
    for (const QString &l : linhas)
        EXPECT_TRUE(l.contains(QLatin1String(GetParam().familia))) << l.toStdString();
    evento::GuardarAmostra(c.danfe.ArquivoPDF(),
                           QStringLiteral("evento-fonte-%1.pdf").arg(QLatin1String(GetParam().nome)));
}

INSTANTIATE_TEST_SUITE_P(Fontes, EventoFonte,
                         ::testing::Values(CasoFonte{"times", nfTimesNewRoman, "LiberationSerif"},
                                           CasoFonte{"courier", nfCourierNew, "LiberationMono"},
                                           CasoFonte{"arial", nfArial, "LiberationSans"}),
                         [](const ::testing::TestParamInfo<CasoFonte> &i) { return std::string(i.param.nome); });

// Images a PDF holds, by pdfimages.
int imagens(const QString &pdf)
{
    QByteArray saida;
    testsupport::runProgram(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}, &saida);
    return int(QString::fromUtf8(saida).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()) - 2;
}

TEST(EventoPdf, LogoEMarcaDaguaSoQuandoOsArquivosExistem)
{
    Cena c;
    c.CarregarNota();
    c.CarregarEvento(evento::EventoProcessado(teCancelamento));
    c.motor.ImprimirEventoPDF();
    EXPECT_EQ(imagens(c.danfe.ArquivoPDF()), 0);

    ASSERT_TRUE(c.ComLogoEMarcaDagua());
    c.motor.ImprimirEventoPDF();
    EXPECT_EQ(imagens(c.danfe.ArquivoPDF()), 2);
    evento::GuardarAmostra(c.danfe.ArquivoPDF(), QStringLiteral("evento-logo-marca.pdf"));
    // The title moves right of the logo and still reads whole: the golden case data/evento/logo_e_marca_dagua.

    c.danfe.Logo = c.Pasta() + QStringLiteral("nao-existe.png");
    c.danfe.MarcadAgua = c.Pasta() + QStringLiteral("nao-existe.png");
    c.motor.ImprimirEventoPDF();
    EXPECT_EQ(imagens(c.danfe.ArquivoPDF()), 0);
}

// ---- long texts ----------------------------------------------------------------------------------------

TEST(EventoPdf, TextosLongosContinuamNaPaginaSeguinteComOsBlocosNasPaginas)
{
    // A correction letter read from a file with conditions of use far longer than the fixed text. Every
    // word once and in order, the header on every page: the golden case data/evento/textos_longos.
    Cena c;
    c.CarregarNota();
    TInfEventoCollectionItem &item = c.CarregarCartaLonga();
    c.motor.ImprimirEventoPDF();
    const QString arquivo = c.danfe.ArquivoPDF();
    evento::GuardarAmostra(arquivo, QStringLiteral("evento-longo.pdf"));
    const int paginas = apoio::PaginasPDF(arquivo);
    EXPECT_GE(paginas, 2);

    TfrlDANFeEventoRLRetrato forma(c.danfe, item, &c.motor.NotasFiscais[0].NFe);
    EXPECT_EQ(renderizar(forma), paginas);
    ConferirBlocos(forma, areaPadrao());
}

TEST(EventoPdf, MargensDoComponenteLimitamOsBlocos)
{
    Cena c;
    c.CarregarNota();
    c.CarregarEvento(evento::EventoProcessado(teCCe));
    c.danfe.MargemEsquerda = 20;
    c.danfe.MargemDireita = 20;
    c.danfe.MargemSuperior = 25;
    c.danfe.MargemInferior = 25;
    TfrlDANFeEventoRLRetrato forma(c.danfe, c.motor.EventoNFe.Evento[0], &c.motor.NotasFiscais[0].NFe);
    renderizar(forma);
    const double mm = 96.0 / 25.4;
    ConferirBlocos(forma, QRectF(20 * mm, 25 * mm, 170 * mm, 247 * mm));
}

// ---- the print job ---------------------------------------------------------------------------------------

TEST(EventoImpressao, UmTrabalhoPorEventoComAImpressoraAjustada)
{
    Cena c;
    c.CarregarNota();
    c.CarregarEvento(evento::EventoProcessado(teCancelamento));
    c.CarregarEvento(evento::EventoProcessado(teCCe));
    c.danfe.SetNumCopias(2);
    c.danfe.MostraPreview = true; // the seam stands in for the preview too

    struct Trabalho {
        QString nome;
        int copias;
        QString texto;
    };
    QList<Trabalho> trabalhos;
    QTemporaryDir dir;
    TMotorNFeDANFeRL::DefineImpressaoFormaSubstituta(
        [&](QPrinter &printer, const std::function<int(QPagedPaintDevice &)> &desenhar) {
            const QString arquivo = dir.filePath(QStringLiteral("trabalho%1.pdf").arg(trabalhos.size()));
            {
                QPdfWriter pdf(arquivo);
                pdf.setPageLayout(printer.pageLayout());
                EXPECT_EQ(desenhar(pdf), 1);
            }
            trabalhos.append({printer.docName(), printer.copyCount(), apoio::TextoPDF(arquivo)});
        });
    c.motor.ImprimirEvento();
    TMotorNFeDANFeRL::DefineImpressaoFormaSubstituta({});

    ASSERT_EQ(trabalhos.size(), 2);
    EXPECT_EQ(trabalhos.at(0).nome, evento::IdEvento(teCancelamento).mid(2));
    EXPECT_EQ(trabalhos.at(1).nome, evento::IdEvento(teCCe).mid(2));
    EXPECT_EQ(trabalhos.at(0).copias, 2);
    EXPECT_TRUE(trabalhos.at(0).texto.contains(texto("CANCELAMENTO DE NF-E")));
    EXPECT_TRUE(trabalhos.at(0).texto.contains(texto("EMPRESA TESTE LTDA")));
    EXPECT_TRUE(trabalhos.at(1).texto.contains(texto("CARTA DE CORREÇÃO ELETRÔNICA")));

    // An unknown printer fails before anything is printed.
    c.danfe.Impressora = QStringLiteral("impressora-que-nao-existe");
    EXPECT_EQ(evento::MensagemDe([&] { c.motor.ImprimirEvento(); }),
              texto("Impressora \"impressora-que-nao-existe\" não encontrada"));
}

} // namespace
