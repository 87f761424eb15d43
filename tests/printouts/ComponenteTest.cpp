// The DANFE component: options and their setter rules, the link with the engine, the PDF job (folder,
// names, ArquivoPDF, failures) and the print job (printer adjustments, one job for several notes).
#include "ApoioDANFE.h"

#include "engine/core/TMotorDFe.h"
#include "engine/core/TNotasFiscais.h"
#include "engine/model/EMotorDFeException.h"
#include "printouts/TMotorNFeDANFeRL.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

namespace
{

// An engine that owns a document set, as TMotorNFe does.
struct MotorTeste : TMotorDFe {
    // The document set receives the engine as its owner, so it can reach the engine's DANFE
    // component when asked to print.
    TNotasFiscais NotasFiscais{this};
};

// Runs f and returns the message of an EMotorDFeException it throws, or an empty string when
// nothing is thrown. Other exception types propagate to the test.
QString mensagemDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EMotorDFeException &e) {
        return e.mensagem();
    }
    return QString();
}

TEST(Opcoes, PadroesDaCadeia)
{
    // A freshly built component with no setter called, so every value checked is a constructor
    // default.
    TMotorNFeDANFeRL d;
    EXPECT_EQ(d.NumCopias(), 1);
    EXPECT_TRUE(d.MostraPreview);
    EXPECT_FALSE(d.MostraSetup);
    EXPECT_TRUE(d.MostraStatus);
    EXPECT_DOUBLE_EQ(d.MargemSuperior, 8);
    EXPECT_DOUBLE_EQ(d.MargemInferior, 8);
    EXPECT_DOUBLE_EQ(d.MargemEsquerda, 6);
    EXPECT_DOUBLE_EQ(d.MargemDireita, 5.1);
    // Sistema only has to be non-empty; its text is not fixed here.
    EXPECT_FALSE(d.Sistema.isEmpty());
    EXPECT_EQ(d.NovaEscala, 96);
    EXPECT_EQ(d.TipoDANFE(), tiRetrato);
    EXPECT_TRUE(d.ImprimeTotalLiquido);
    EXPECT_EQ(d.ExibeInforAdicProduto, infDescricao);
    EXPECT_EQ(d.ImprimeValor, iuComercial);
    EXPECT_EQ(d.ImprimeDescAcrescItem, idaiSempre);
    EXPECT_EQ(d.PosCanhoto, prCabecalho);
    EXPECT_EQ(d.ExibeCampoDePagamento, eipNunca);
    EXPECT_EQ(d.LarguraCodProd, 54);
    EXPECT_EQ(d.AltLinhaComun, 30);
    EXPECT_EQ(d.EspacoEntreProdutos, 7);
    EXPECT_EQ(d.Fonte.Nome, nfTimesNewRoman);
    EXPECT_EQ(d.Fonte.TamanhoFonteRazaoSocial, 8);
    EXPECT_EQ(d.Fonte.TamanhoFonteEndereco, 0);
    EXPECT_EQ(d.CasasDecimais.qCom(), 2);
    EXPECT_EQ(d.CasasDecimais.MaskvUnCom, QStringLiteral(",0.00"));
    EXPECT_TRUE(d.ExpandeLogoMarcaConfig.Esticar);
    EXPECT_TRUE(d.DetVeiculos.Tem(dv_chassi));
}

TEST(Opcoes, RegrasDosSetters)
{
    TMotorNFeDANFeRL d;
    d.SetNumCopias(3);
    // A negative count is ignored: the earlier value 3 remains.
    d.SetNumCopias(-2);
    EXPECT_EQ(d.NumCopias(), 3);

    // A path ending in a file name is split into the folder, keeping its trailing slash, and the
    // document name.
    d.SetPathPDF(QStringLiteral("/srv/pdfs/nota.pdf"));
    EXPECT_EQ(d.PathPDF(), QStringLiteral("/srv/pdfs/"));
    EXPECT_EQ(d.NomeDocumento(), QStringLiteral("nota.pdf"));
    // Surrounding spaces are trimmed. A path without a .pdf name is kept whole as the folder, with
    // no slash appended.
    d.SetPathPDF(QStringLiteral("  /srv/outra  "));
    EXPECT_EQ(d.PathPDF(), QStringLiteral("/srv/outra"));

    // SetNomeDocumento also splits off the folder into PathPDF, and it appends ".pdf" to a bare
    // name.
    d.SetNomeDocumento(QStringLiteral("/tmp/danfes/arquivo"));
    EXPECT_EQ(d.PathPDF(), QStringLiteral("/tmp/danfes/"));
    EXPECT_EQ(d.NomeDocumento(), QStringLiteral("arquivo.pdf"));

    // Setting 12 clamps the unit-value decimal places to 10, and -1 clamps the quantity places to
    // 0.
    d.CasasDecimais.SetvUnCom(12);
    EXPECT_EQ(d.CasasDecimais.vUnCom(), 10);
    d.CasasDecimais.SetqCom(-1);
    EXPECT_EQ(d.CasasDecimais.qCom(), 0);

    // ExibeEAN reads false while the layout is portrait, yet the request is kept: switching to
    // landscape makes it read true without setting it again.
    d.SetExibeEAN(true);
    EXPECT_FALSE(d.ExibeEAN()); // forced off while portrait
    d.SetTipoDANFE(tiPaisagem);
    EXPECT_TRUE(d.ExibeEAN());
}

TEST(Vinculo, ReportEMotorMantemAsReferenciasNosDoisSentidos)
{
    // Checks the link in both directions: setting it from the component also registers the
    // component in the engine.
    auto motor = std::make_unique<MotorTeste>();
    auto danfe = std::make_unique<TMotorNFeDANFeRL>();
    danfe->SetMotorNFe(motor.get());
    EXPECT_EQ(motor->DANFE(), danfe.get());
    EXPECT_EQ(danfe->MotorNFe(), motor.get());

    // Destroying the component clears the engine's pointer to it, and destroying the engine clears
    // the component's pointer in turn.
    danfe.reset();
    EXPECT_EQ(motor->DANFE(), nullptr);

    danfe = std::make_unique<TMotorNFeDANFeRL>();
    danfe->SetMotorNFe(motor.get());
    motor.reset();
    EXPECT_EQ(danfe->MotorNFe(), nullptr);
    // With the engine gone, a PDF job fails with this message instead of dereferencing a stale
    // pointer.
    EXPECT_EQ(mensagemDe([&] { danfe->ImprimirDANFEPDF(); }), QStringLiteral("Componente DANFE não associado."));
}

TEST(Vinculo, OperacoesNaoImplementadasEMotorSemReport)
{
    TMotorNFeDANFeRL d;
    // The summary printouts are not provided by this component and fail with a message naming the
    // class.
    EXPECT_EQ(mensagemDe([&] { d.ImprimirDANFEResumido(); }),
              QStringLiteral("ImprimirDANFEResumido não implementado em: TMotorNFeDANFeRL"));
    EXPECT_EQ(mensagemDe([&] { d.ImprimirDANFEResumidoPDF(); }),
              QStringLiteral("ImprimirDANFEResumidoPDF não implementado em: TMotorNFeDANFeRL"));
    MotorTeste motor;
    motor.NotasFiscais.LoadFromString(apoio::XmlNota());
    // An engine with no component linked refuses to print its notes.
    EXPECT_EQ(mensagemDe([&] { motor.NotasFiscais.ImprimirPDF(); }), QStringLiteral("Componente DANFE não associado."));
}

// Links the component and the engine, then loads two notes: the stored one and a copy numbered 124
// with another recipient.
class JobPDF : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    MotorTeste motor;
    TMotorNFeDANFeRL danfe;
    void SetUp() override
    {
        danfe.SetMotorNFe(&motor);
        motor.NotasFiscais.LoadFromString(apoio::XmlNota());
        motor.NotasFiscais.LoadFromString(apoio::XmlNota([](TNFe &n) {
            n.Ide.nNF = 124;
            n.Dest.xNome = QStringLiteral("SEGUNDO CLIENTE");
        }));
        ASSERT_EQ(motor.NotasFiscais.Count(), 2);
    }
    // Returns the access key of note i as NumID gives it, the same key used in PDF file names.
    QString chave(int i) { return motor.NotasFiscais[i].NumID(); }
};

TEST_F(JobPDF, UmArquivoPorNotaComAChaveNoNomeEAListaEmArquivoPDF)
{
    danfe.SetPathPDF(dir.path() + QStringLiteral("/saida/"));
    // With no document argument, every loaded note is printed, in load order.
    motor.NotasFiscais.ImprimirPDF(); // through the engine, as the program does
    const QString a = dir.path() + QStringLiteral("/saida/") + chave(0) + QStringLiteral("-nfe.pdf");
    const QString b = dir.path() + QStringLiteral("/saida/") + chave(1) + QStringLiteral("-nfe.pdf");
    // ArquivoPDF lists the written paths in note order, joined by CRLF.
    EXPECT_EQ(danfe.ArquivoPDF(), a + QStringLiteral("\r\n") + b);
    EXPECT_TRUE(apoio::TextoPDF(a).contains(QStringLiteral("Nº 000.000.123")));
    EXPECT_TRUE(apoio::TextoPDF(b).contains(QStringLiteral("Nº 000.000.124")));

    // One document only, and the list cleared first.
    danfe.ImprimirDANFEPDF(motor.NotasFiscais.Items(1));
    // The earlier two-path list is gone: only the one file written by this call remains.
    EXPECT_EQ(danfe.ArquivoPDF(), b);
}

TEST_F(JobPDF, NomeDocumentoFixoValeParaTodasAsNotas)
{
    // A path that ends in a file name fixes the document name, so both notes write the same file
    // and the list repeats it.
    danfe.SetPathPDF(dir.path() + QStringLiteral("/fixo.pdf"));
    danfe.ImprimirDANFEPDF();
    const QString f = dir.path() + QStringLiteral("/fixo.pdf");
    EXPECT_EQ(danfe.ArquivoPDF(), f + QStringLiteral("\r\n") + f);
    EXPECT_TRUE(apoio::TextoPDF(f).contains(QStringLiteral("Nº 000.000.124"))); // the last one written stays
}

TEST_F(JobPDF, SemPastaUsaPdfAbaixoDaPastaDoPrograma)
{
    // RAVENDO_HOME is set only for this call and then put back. With no PathPDF set, the folder
    // becomes pdf/ beneath it.
    const QByteArray antes = qgetenv("RAVENDO_HOME");
    qputenv("RAVENDO_HOME", dir.path().toUtf8());
    danfe.ImprimirDANFEPDF(motor.NotasFiscais.Items(0));
    qputenv("RAVENDO_HOME", antes);
    EXPECT_EQ(danfe.ArquivoPDF(), dir.path() + QStringLiteral("/pdf/") + chave(0) + QStringLiteral("-nfe.pdf"));
    EXPECT_TRUE(QFile::exists(danfe.ArquivoPDF()));
}

TEST_F(JobPDF, PastaQueNaoPodeSerCriada)
{
    // A plain file named "arquivo" blocks creating any folder beneath that name.
    QFile bloqueio(dir.path() + QStringLiteral("/arquivo"));
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    danfe.SetPathPDF(dir.path() + QStringLiteral("/arquivo/pdfs/"));
    EXPECT_EQ(mensagemDe([&] { danfe.ImprimirDANFEPDF(); }), QStringLiteral("Erro ao gerar PDF. Diretório: ") +
                                                                 dir.path() +
                                                                 QStringLiteral("/arquivo/pdfs/ não pode ser criado"));
    // After the failure no path is listed.
    EXPECT_TRUE(danfe.ArquivoPDF().isEmpty());
}

TEST_F(JobPDF, LogoEMarcaDaguaSaoImagensNoPDF)
{
    const QString png = dir.path() + QStringLiteral("/logo.png");
    QImage logo(120, 60, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    ASSERT_TRUE(logo.save(png));
    // Counts the images in a PDF. pdfimages -list prints two header lines before one line per
    // image, so the count is the line count minus 2.
    auto imagens = [](const QString &pdf) {
        QProcess p;
        p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size() - 2;
    };
    // Each call below overwrites a.pdf, so every count refers only to the latest settings.
    danfe.SetPathPDF(dir.path() + QStringLiteral("/a.pdf"));
    danfe.ImprimirDANFEPDF(motor.NotasFiscais.Items(0));
    EXPECT_EQ(imagens(danfe.ArquivoPDF()), 0);

    danfe.Logo = png;
    danfe.ImprimirDANFEPDF(motor.NotasFiscais.Items(0));
    EXPECT_EQ(imagens(danfe.ArquivoPDF()), 1);

    // A Logo value can also hold the image bytes themselves, read here as Latin-1 text.
    danfe.Logo = QString::fromLatin1(apoio::LerArquivo(png)); // the image data itself
    danfe.MarcadAgua = png;
    danfe.ImprimirDANFEPDF(motor.NotasFiscais.Items(0));
    EXPECT_EQ(imagens(danfe.ArquivoPDF()), 2);

    // A value that is neither a file nor image data, and a watermark file that does not exist,
    // each leave their image out. The job still succeeds.
    danfe.Logo = QStringLiteral("nem arquivo nem imagem"); // dropped without a failure
    danfe.MarcadAgua = dir.path() + QStringLiteral("/nao-existe.png");
    danfe.ImprimirDANFEPDF(motor.NotasFiscais.Items(0));
    EXPECT_EQ(imagens(danfe.ArquivoPDF()), 0);
}

// Swaps the real printer for a callback. The callback records the copy count, the duplex mode and
// the Cancelada flag the job set, then renders the notes into impresso.pdf.
class JobImpressao : public JobPDF
{
protected:
    QString saida;
    int copias = 0;
    QPrinter::DuplexMode duplex = QPrinter::DuplexAuto;
    bool canceladaDurante = false;
    void SetUp() override
    {
        JobPDF::SetUp();
        // Preview is turned off so the job goes straight to the callback.
        danfe.MostraPreview = false;
        saida = dir.path() + QStringLiteral("/impresso.pdf");
        // The printer as the job adjusted it, printed to a PDF file instead of paper.
        TMotorNFeDANFeRL::DefineImpressaoSubstituta([this](QPrinter &p, const QList<const TNFe *> &notas) {
            copias = p.copyCount();
            duplex = p.duplex();
            canceladaDurante = danfe.Cancelada;
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(saida);
            // Renderizar draws the given notes onto the printer as the job has configured it.
            danfe.Renderizar(p, notas);
        });
    }
    // Clears the callback so tests that run later print through the real path.
    void TearDown() override { TMotorNFeDANFeRL::DefineImpressaoSubstituta({}); }
};

TEST_F(JobImpressao, DuasNotasNumTrabalhoComAContagemDePaginasReiniciada)
{
    danfe.SetNumCopias(2);
    // Both notes go through a single call of the callback, so impresso.pdf holds one job of two
    // pages.
    motor.NotasFiscais.Imprimir();
    EXPECT_EQ(copias, 2);
    // The job sets simplex itself instead of keeping the DuplexAuto the fixture started with.
    EXPECT_EQ(duplex, QPrinter::DuplexNone);
    EXPECT_EQ(apoio::PaginasPDF(saida), 2);
    // Page numbering restarts for each note: every page reads "fl. 1/1" instead of 1/2 and 2/2.
    EXPECT_TRUE(apoio::TextoPDF(saida, 1).contains(QStringLiteral("fl. 1/1")));
    EXPECT_TRUE(apoio::TextoPDF(saida, 2).contains(QStringLiteral("fl. 1/1")));
    EXPECT_TRUE(apoio::TextoPDF(saida, 2).contains(QStringLiteral("Nº 000.000.124")));
}

TEST_F(JobImpressao, CanceladoSoDuranteAChamada)
{
    // Cancelada is true only while this call runs and is reset afterwards.
    danfe.ImprimirDANFECancelado(motor.NotasFiscais.Items(0));
    EXPECT_TRUE(canceladaDurante);
    EXPECT_FALSE(danfe.Cancelada);
    EXPECT_EQ(apoio::PaginasPDF(saida), 1);
    // "NF-e CANCELADA" appears twice because a cancelled print fills both the status text and the
    // stamp.
    EXPECT_EQ(apoio::Ocorrencias(apoio::TextoPDF(saida), QStringLiteral("NF-e CANCELADA")), 2);
}

TEST_F(JobImpressao, ImpressoraInexistente)
{
    // The printer is looked up by name, and the lookup fails before the substitute callback is
    // reached.
    danfe.Impressora = QStringLiteral("Impressora-Que-Nao-Existe");
    EXPECT_EQ(mensagemDe([&] { danfe.ImprimirDANFE(); }),
              QStringLiteral("Impressora \"Impressora-Que-Nao-Existe\" não encontrada"));
}

} // namespace
