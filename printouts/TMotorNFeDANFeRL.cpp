/*
 * Drives NF-e DANFE output. The entry points resolve a note set (the one linked to the engine or
 * one passed in) and take the single note given or every note. They then either write one PDF file
 * per note or send all notes to a printer in one job. Each note gets its own form from
 * TfrlDANFeRL::Criar, whose page layout is set on the device before drawing. A process-wide
 * substitute can take over printing once the printer is prepared.
 */
#include "printouts/TMotorNFeDANFeRL.h"

#include "engine/core/TMotorDFe.h"
#include "engine/core/TNotasFiscais.h"
#include "engine/model/EMotorDFeException.h"
#include "platform/GravacaoArquivo.h"
#include "platform/Pastas.h"
#include "printouts/FormaRelatorio.h"
#include "printouts/FormatosDANFE.h"
#include "printouts/TfrlDANFeRL.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace
{

// Function-local static, shared by every instance and empty until DefineImpressaoSubstituta stores
// one.
TMotorNFeDANFeRL::TImpressaoSubstituta &impressaoSubstituta()
{
    static TMotorNFeDANFeRL::TImpressaoSubstituta f;
    return f;
}

bool temAplicacaoWidgets()
{
    // Dialogs need a QApplication; under a plain QCoreApplication, or with no application, preview
    // and setup are skipped.
    return QCoreApplication::instance() && QCoreApplication::instance()->inherits("QApplication");
}

} // namespace

TMotorNFeDANFeRL::TMotorNFeDANFeRL() = default;
TMotorNFeDANFeRL::~TMotorNFeDANFeRL() = default;

void TMotorNFeDANFeRL::DefineImpressaoSubstituta(TImpressaoSubstituta f)
{
    impressaoSubstituta() = std::move(f);
}

void TMotorNFeDANFeRL::SetTipoDANFE(TTipoImpressao tipo)
{
    TMotorNFeDANFEClass::SetTipoDANFE(tipo);
}

void TMotorNFeDANFeRL::vincular(TMotorDFe *motor, TNotasFiscais *notas)
{
    // Linking an engine makes it point back here; passing null unlinks the current engine so it
    // keeps no reference to this report.
    if (motor)
        motor->SetDANFE(this);
    else if (Motor())
        Motor()->SetDANFE(nullptr);
    // Engine and set are remembered together so notasDoMotor can later check that the set still
    // belongs to the linked engine.
    FMotorNotas = motor;
    FNotas = notas;
}

TNotasFiscais &TMotorNFeDANFeRL::notasDoMotor() const
{
    if (!Motor())
        throw EMotorNFeException(QStringLiteral("Componente DANFE não associado."));
    // The engine clears its link when freed, so a set remembered for another engine is never touched.
    if (Motor() != FMotorNotas || !FNotas)
        throw EMotorNFeException(QStringLiteral("MotorDANFE.NFE deve ser do tipo TMotorNFe"));
    return *FNotas;
}

// A given note yields a one-element list and the set is not read; with null every note of the set
// is listed in order. The pointers refer into the set, so it must outlive the list.
QList<const TNFe *> TMotorNFeDANFeRL::documentos(TNotasFiscais &notas, NotaFiscal *nota) const
{
    QList<const TNFe *> lista;
    if (nota) {
        lista << &nota->NFe;
        return lista;
    }
    for (int i = 0; i < notas.Count(); ++i)
        lista << &notas[i].NFe;
    return lista;
}

void TMotorNFeDANFeRL::ImprimirDANFE(NotaFiscal *nota)
{
    ImprimirDANFE(notasDoMotor(), nota);
}

void TMotorNFeDANFeRL::ImprimirDANFECancelado(NotaFiscal *nota)
{
    TNotasFiscais &notas = notasDoMotor();
    // notasDoMotor runs first, so a missing link throws before the flag changes; the guard then
    // sets the flag to false on every exit, normal or by exception.
    Cancelada = true;
    struct Restaurar {
        bool &flag;
        ~Restaurar() { flag = false; }
    } restaurar{Cancelada};
    ImprimirDANFE(notas, nota);
}

void TMotorNFeDANFeRL::ImprimirDANFEPDF(NotaFiscal *nota)
{
    ImprimirDANFEPDF(notasDoMotor(), nota);
}

void TMotorNFeDANFeRL::ImprimirDANFEResumido(NotaFiscal *)
{
    throw EMotorNFeException(QStringLiteral("ImprimirDANFEResumido não implementado em: TMotorNFeDANFeRL"));
}

void TMotorNFeDANFeRL::ImprimirDANFEResumidoPDF(NotaFiscal *)
{
    throw EMotorNFeException(QStringLiteral("ImprimirDANFEResumidoPDF não implementado em: TMotorNFeDANFeRL"));
}

void TMotorNFeDANFeRL::ImprimirDANFE(TNotasFiscais &notas, NotaFiscal *nota)
{
    // Replaces what vincular stored; notasDoMotor accepts this set later only while its engine is
    // the linked one.
    FMotorNotas = &notas.Motor();
    FNotas = &notas;
    trabalhoImpressao(documentos(notas, nota));
}

void TMotorNFeDANFeRL::ImprimirDANFEPDF(TNotasFiscais &notas, NotaFiscal *nota)
{
    FMotorNotas = &notas.Motor();
    FNotas = &notas;
    trabalhoPDF(notas, nota);
}

QString TMotorNFeDANFeRL::PastaPDF(const TNFe *nfe) const
{
    QString pasta = PathPDF().trimmed();
    // An empty PathPDF falls back to a "pdf/" folder beside the executable.
    if (pasta.isEmpty())
        pasta = PastaExecutavel() + QStringLiteral("pdf/");
    // With UsaSeparadorPathPDF the note's emission date, IE and CNPJ/CPF go to the engine's file
    // settings, which return the folder; without a note they are 0 or empty.
    if (UsaSeparadorPathPDF && Motor()) {
        const double data = nfe ? nfe->Ide.dEmi : 0;
        const QString ie = nfe ? nfe->Emit.IE : QString();
        const QString cnpj = nfe ? nfe->Emit.CNPJCPF : QString();
        pasta = Motor()->Configuracoes().Arquivos.GetPath(pasta, QStringLiteral("NFe"), QStringLiteral("NFe"), data, ie,
                                                          cnpj);
    }
    return IncluiBarra(pasta);
}

QString TMotorNFeDANFeRL::NomeArquivoPDF(const TNFe &nfe) const
{
    // A fixed NomeDocumento gives every note in the same folder the same path.
    if (!NomeDocumento().isEmpty())
        return PastaPDF(&nfe) + NomeDocumento();
    // Otherwise the name keeps only the digits of the note ID: "NFe123" becomes "123-nfe.pdf".
    QString chave;
    for (const QChar ch : nfe.infNFe.ID)
        if (ch.isDigit())
            chave += ch;
    return PastaPDF(&nfe) + chave + QStringLiteral("-nfe.pdf");
}

int TMotorNFeDANFeRL::Renderizar(QPagedPaintDevice &dispositivo, const QList<const TNFe *> &notas,
                                 double correcaoLarguraPDF)
{
    // Returns the page count; 0 when the list is empty or the painter cannot start on the device.
    if (notas.isEmpty())
        return 0;
    // The first note's layout is set before begin so the first page is laid out for it.
    std::unique_ptr<TfrlDANFeRL> form = TfrlDANFeRL::Criar(*this, *notas.first());
    dispositivo.setPageLayout(form->LayoutPagina());
    QPainter p;
    if (!p.begin(&dispositivo))
        return 0;
    int paginas = 0;
    for (int i = 0; i < notas.size(); ++i) {
        // Each later note gets its own form, and its layout is set before newPage so the new page
        // uses it.
        if (i > 0) {
            form = TfrlDANFeRL::Criar(*this, *notas.at(i));
            dispositivo.setPageLayout(form->LayoutPagina());
            dispositivo.newPage();
        }
        form->CorrecaoLarguraPDF = correcaoLarguraPDF;
        paginas += form->Renderizar(p, dispositivo);
    }
    p.end();
    return paginas;
}

bool TMotorNFeDANFeRL::GravarPDF(const TNFe &nfe, const QString &arquivo, QString *erro)
{
    // The PDF is built in memory; the inner block ends the painter and destroys the writer before
    // buffer.data() is read.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        std::unique_ptr<TfrlDANFeRL> form = TfrlDANFeRL::Criar(*this, nfe);
        form->CorrecaoLarguraPDF = 10;
        QPdfWriter pdf(&buffer);
        // At this resolution Escala96 maps one design pixel to 600 / 96 = 6.25 device units.
        pdf.setResolution(600);
        pdf.setPageLayout(form->LayoutPagina());
        pdf.setCreator(QStringLiteral("Ravendo"));
        const QString numero = danfe::FormatarNumeroNota(nfe.Ide.nNF);
        const QString titulo = QStringLiteral("DANFE - Nota fiscal nº ") + numero;
        const QString palavras = QStringLiteral("Número:") + numero + QStringLiteral("; Data de emissão: ") +
                                 danfe::FormatarData(nfe.Ide.dEmi) + QStringLiteral("; Destinatário: ") +
                                 nfe.Dest.xNome + QStringLiteral("; CNPJ: ") + nfe.Dest.CNPJCPF +
                                 QStringLiteral("; Valor total: ") + danfe::FormatarValor(nfe.Total.ICMSTot.vNF);
        pdf.setTitle(titulo);
        pdf.setDocumentXmpMetadata(danfe::MetadadosPdf(titulo, palavras));
        QPainter painter;
        // Returning here skips GravaArquivoInteiro, so no file is written.
        if (!painter.begin(&pdf)) {
            if (erro)
                *erro = QStringLiteral("não foi possível iniciar o documento PDF");
            return false;
        }
        form->Renderizar(painter, pdf);
        painter.end();
    }
    return GravaArquivoInteiro(arquivo, buffer.data(), erro);
}

void TMotorNFeDANFeRL::trabalhoPDF(TNotasFiscais &notas, NotaFiscal *nota)
{
    // Cleared first, so after an exception it lists only the files written before the failing
    // note.
    FArquivoPDF.clear();
    const QList<const TNFe *> docs = documentos(notas, nota);
    for (const TNFe *nfe : docs) {
        QString arquivo = NomeArquivoPDF(*nfe).trimmed();
        if (arquivo.isEmpty())
            throw EMotorNFeException(QStringLiteral("Erro ao gerar PDF. Arquivo não informado"));
        // A bare file name without '/' is placed beside the executable.
        if (!arquivo.contains(QLatin1Char('/')))
            arquivo = PastaExecutavel() + arquivo;
        // Cut after the last '/': "/srv/pdf/123-nfe.pdf" gives "/srv/pdf/", which is created with
        // its parents when missing.
        const QString pasta = arquivo.left(arquivo.lastIndexOf(QLatin1Char('/')) + 1);
        if (!QDir(pasta).exists() && !QDir().mkpath(pasta))
            throw EMotorNFeException(QStringLiteral("Erro ao gerar PDF. Diretório: ") + pasta +
                                     QStringLiteral(" não pode ser criado"));
        QString erro;
        if (!GravarPDF(*nfe, arquivo, &erro))
            throw EMotorNFeException(QStringLiteral("Erro ao gerar PDF. Arquivo: ") + arquivo +
                                     QStringLiteral(" não pode ser gravado: ") + erro);
        // Names are joined with CR LF, e.g. "a.pdf\r\nb.pdf" after two notes.
        if (!FArquivoPDF.isEmpty())
            FArquivoPDF += QStringLiteral("\r\n");
        FArquivoPDF += arquivo;
    }
}

void TMotorNFeDANFeRL::trabalhoImpressao(const QList<const TNFe *> &notas)
{
    if (notas.isEmpty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    // Full page measures positions from the paper's corner instead of the printable area.
    printer.setFullPage(true);
    {
        // Only the first note's form is built here, to give the job its page layout and document
        // name; it is freed before printing.
        std::unique_ptr<TfrlDANFeRL> primeiro = TfrlDANFeRL::Criar(*this, *notas.first());
        printer.setPageLayout(primeiro->LayoutPagina());
        printer.setDocName(primeiro->Titulo());
    }

    // Runs before the substitute and the dialogs, so they all see the adjusted printer.
    danfe::AjustarImpressora(*this, printer);

    // A stored substitute gets the prepared printer and the notes and replaces preview, dialog and
    // printing.
    if (impressaoSubstituta()) {
        impressaoSubstituta()(printer, notas);
        return;
    }
    const bool widgets = temAplicacaoWidgets();
    // The preview draws on demand through paintRequested, possibly several times, and printing
    // happens from the dialog itself. The function returns after the dialog closes, skipping the
    // checks below.
    if (MostraPreview && widgets) {
        QPrintPreviewDialog previa(&printer);
        QObject::connect(&previa, &QPrintPreviewDialog::paintRequested,
                         [this, &notas](QPrinter *p) { Renderizar(*p, notas); });
        previa.exec();
        return;
    }
    if (MostraSetup && widgets) {
        QPrintDialog dialogo(&printer);
        // A cancelled setup dialog ends the job without an exception.
        if (dialogo.exec() != QDialog::Accepted)
            return;
    }
    if (!printer.isValid())
        throw EMotorNFeException(QStringLiteral("Nenhuma impressora disponível para imprimir o DANFE"));
    danfe::ConferirImpressora(printer);
    // A page count of zero is reported as an exception that names the printer.
    if (Renderizar(printer, notas) == 0)
        throw EMotorNFeException(QStringLiteral("Não foi possível imprimir na impressora \"") + printer.printerName() +
                                 QLatin1Char('"'));
}
