// The event and voiding printouts of the DANFE component: one print job or PDF file per event of the
// linked engine's event set, each with its note when the document set holds it, and one for the
// engine's voiding request.
#include "printouts/TMotorNFeDANFeRL.h"

#include "engine/core/TNotasFiscais.h"
#include "engine/model/EMotorDFeException.h"
#include "engine/sefaz/TMotorNFe.h"
#include "platform/GravacaoArquivo.h"
#include "platform/Pastas.h"
#include "printouts/FormatosDANFE.h"
#include "printouts/TfrlDANFeEventoRLRetrato.h"
#include "printouts/TfrmNFeDAInutRLRetrato.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace
{

// A function-local static holds the test seam shared by all components. It is empty by default,
// which lets imprimir print normally.
TMotorNFeDANFeRL::TImpressaoFormaSubstituta &impressaoFormaSubstituta()
{
    static TMotorNFeDANFeRL::TImpressaoFormaSubstituta f;
    return f;
}

// Keeps only the digit characters, so identifiers compare and name files by their digits alone;
// "AB-12.3" gives "123".
QString digitos(const QString &texto)
{
    QString d;
    for (const QChar c : texto)
        if (c.isDigit())
            d += c;
    return d;
}

// Fails in two distinct ways: with no engine linked, and with an engine that is not a TMotorNFe.
TMotorNFe &motorNFe(const TMotorNFeDANFeRL &relatorio)
{
    if (!relatorio.Motor())
        throw EMotorNFeException(QStringLiteral("Componente DANFE não associado."));
    auto *motor = dynamic_cast<TMotorNFe *>(relatorio.Motor());
    if (!motor)
        throw EMotorNFeException(QStringLiteral("MotorDANFE.NFE deve ser do tipo TMotorNFe"));
    return *motor;
}

// The note an event is printed with: the one given; else, when the document set is not empty, the
// first whose key is the event's; else none.
const TNFe *notaDoEvento(TMotorNFe &motor, NotaFiscal *nota, const TInfEvento &evento)
{
    // A given note wins even when its key differs from the event's.
    if (nota)
        return &nota->NFe;
    const QString chave = digitos(evento.chNFe);
    // Linear scan comparing digits only. The first match wins.
    for (int i = 0; i < motor.NotasFiscais.Count(); ++i)
        if (digitos(motor.NotasFiscais[i].NFe.infNFe.ID) == chave)
            return &motor.NotasFiscais[i].NFe;
    return nullptr;
}

// Returns 0 when the painter cannot begin on the device, and callers treat 0 as failure. Ending
// the painter finishes the output before the caller uses the device again.
int desenhar(danfe::FormaRelatorio &forma, QPagedPaintDevice &dispositivo)
{
    QPainter painter;
    if (!painter.begin(&dispositivo))
        return 0;
    const int paginas = forma.Renderizar(painter, dispositivo);
    painter.end();
    return paginas;
}

// One print job: the printer adjusted to the options, then the preview, or the printer dialog and the
// print. `oQue` names the printout in the failure texts.
void imprimir(const TMotorNFeDANFeRL &o, danfe::FormaRelatorio &forma, const QString &oQue)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(forma.LayoutPagina());
    printer.setDocName(forma.Titulo());
    danfe::AjustarImpressora(o, printer);

    // The lambda holds the form by reference, so it is only valid during this call.
    const auto paginas = [&forma](QPagedPaintDevice &d) { return desenhar(forma, d); };
    // The seam replaces the preview, the dialog and the printer checks altogether.
    if (impressaoFormaSubstituta()) {
        impressaoFormaSubstituta()(printer, paginas);
        return;
    }
    // Dialogs need a widget application. Under a console application, or with none at all, preview
    // and setup are skipped and the job goes straight to the printer.
    const bool widgets = QCoreApplication::instance() && QCoreApplication::instance()->inherits("QApplication");
    // The preview draws the form again on each paint request. It returns without the validity
    // check below.
    if (o.MostraPreview && widgets) {
        QPrintPreviewDialog previa(&printer);
        QObject::connect(&previa, &QPrintPreviewDialog::paintRequested, [&forma](QPrinter *p) { desenhar(forma, *p); });
        previa.exec();
        return;
    }
    if (o.MostraSetup && widgets) {
        QPrintDialog dialogo(&printer);
        // A cancelled dialog ends the job silently, with no exception.
        if (dialogo.exec() != QDialog::Accepted)
            return;
    }
    // For example, oQue "o evento" gives "Nenhuma impressora disponível para imprimir o evento".
    if (!printer.isValid())
        throw EMotorNFeException(QStringLiteral("Nenhuma impressora disponível para imprimir ") + oQue);
    danfe::ConferirImpressora(printer);
    if (desenhar(forma, printer) == 0)
        throw EMotorNFeException(QStringLiteral("Não foi possível imprimir na impressora \"") + printer.printerName() +
                                 QLatin1Char('"'));
}

// The PDF file name checks: an empty name fails, a name without folder goes to the program's folder,
// a missing folder is created.
QString prepararArquivoPDF(const QString &nome)
{
    // Names are trimmed first. A name without '/' goes to the program's folder: "ev.pdf" becomes
    // that folder + "ev.pdf". Any name with '/', relative or not, is kept as it is.
    QString arquivo = nome.trimmed();
    if (arquivo.isEmpty())
        throw EMotorNFeException(QStringLiteral("Erro ao gerar PDF. Arquivo não informado"));
    if (!arquivo.contains(QLatin1Char('/')))
        arquivo = PastaExecutavel() + arquivo;
    // The folder is everything up to and including the last '/': "a/b/c.pdf" gives "a/b/".
    const QString pasta = arquivo.left(arquivo.lastIndexOf(QLatin1Char('/')) + 1);
    if (!QDir(pasta).exists() && !QDir().mkpath(pasta))
        throw EMotorNFeException(QStringLiteral("Erro ao gerar PDF. Diretório: ") + pasta +
                                 QStringLiteral(" não pode ser criado"));
    return arquivo;
}

// Renders the form into a PDF and writes the file whole; the title and keywords only when given.
void gravarPDF(danfe::FormaRelatorio &forma, const QString &arquivo, const QString &titulo, const QString &palavras)
{
    // The PDF is rendered into memory first, so a failed rendering throws before the file is
    // touched.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(600);
        pdf.setPageLayout(forma.LayoutPagina());
        pdf.setCreator(QStringLiteral("Ravendo"));
        // Without a title, neither the title nor the XMP metadata is set.
        if (!titulo.isEmpty()) {
            pdf.setTitle(titulo);
            pdf.setDocumentXmpMetadata(danfe::MetadadosPdf(titulo, palavras));
        }
        if (desenhar(forma, pdf) == 0)
            throw EMotorNFeException(QStringLiteral("Erro ao gerar PDF. Arquivo: ") + arquivo +
                                     QStringLiteral(" não pode ser gravado: não foi possível iniciar o documento PDF"));
    }
    QString erro;
    if (!GravaArquivoInteiro(arquivo, buffer.data(), &erro))
        throw EMotorNFeException(QStringLiteral("Erro ao gerar PDF. Arquivo: ") + arquivo +
                                 QStringLiteral(" não pode ser gravado: ") + erro);
}

QString palavrasChave(const TNFe &nfe)
{
    const QString numero = danfe::FormatarNumeroNota(nfe.Ide.nNF);
    return QStringLiteral("Número:") + numero + QStringLiteral("; Data de emissão: ") +
           danfe::FormatarData(nfe.Ide.dEmi) + QStringLiteral("; Destinatário: ") + nfe.Dest.xNome +
           QStringLiteral("; CNPJ: ") + nfe.Dest.CNPJCPF;
}

} // namespace

void TMotorNFeDANFeRL::DefineImpressaoFormaSubstituta(TImpressaoFormaSubstituta f)
{
    // Setting an empty function restores normal printing.
    impressaoFormaSubstituta() = std::move(f);
}

QString TMotorNFeDANFeRL::NomeArquivoPDFEvento(const TInfEventoCollectionItem &evento, const TNFe *nfe) const
{
    // When NomeDocumento is set, each event gets that same file name.
    if (!NomeDocumento().isEmpty())
        return PastaPDF(nfe) + NomeDocumento();
    // An event without an Id is named by the identifier generated from its data.
    const QString id = evento.InfEvento.Id.isEmpty() ? TEventoNFe::GerarID(evento.InfEvento) : evento.InfEvento.Id;
    return PastaPDF(nfe) + digitos(id) + QStringLiteral("-procEventoNFe.pdf");
}

QString TMotorNFeDANFeRL::NomeArquivoPDFInutilizacao(const TinutNFe &inut, const TNFe *nfe) const
{
    if (!NomeDocumento().isEmpty())
        return PastaPDF(nfe) + NomeDocumento();
    // The return's Id is used only when the request has no CNPJ and the return carries an Id.
    // Otherwise the request's own identifier is used.
    const QString id =
        inut.CNPJ.isEmpty() && !inut.RetInutNFe.Id.isEmpty() ? inut.RetInutNFe.Id : inut.IDInutilizacao();
    return PastaPDF(nfe) + digitos(id) + QStringLiteral("-procInutNFe.pdf");
}

void TMotorNFeDANFeRL::ImprimirEVENTO(NotaFiscal *nota)
{
    // Fails before anything is printed when the engine is missing or of another type.
    TMotorNFe &motor = motorNFe(*this);
    TInfEventoCollection &eventos = motor.EventoNFe.Evento;
    // One print job per event. An empty event set prints nothing.
    for (int i = 0; i < eventos.Count(); ++i) {
        TfrlDANFeEventoRLRetrato forma(*this, eventos[i], notaDoEvento(motor, nota, eventos[i].InfEvento));
        imprimir(*this, forma, QStringLiteral("o evento"));
    }
}

void TMotorNFeDANFeRL::ImprimirEVENTOPDF(NotaFiscal *nota)
{
    TMotorNFe &motor = motorNFe(*this);
    // Cleared up front and appended only after each write, so after a failure midway it lists the
    // files already written.
    FArquivoPDF.clear();
    TInfEventoCollection &eventos = motor.EventoNFe.Evento;
    for (int i = 0; i < eventos.Count(); ++i) {
        const TNFe *nfe = notaDoEvento(motor, nota, eventos[i].InfEvento);
        // The name is checked and its folder created before the form is rendered.
        const QString arquivo = prepararArquivoPDF(NomeArquivoPDFEvento(eventos[i], nfe));
        TfrlDANFeEventoRLRetrato forma(*this, eventos[i], nfe);
        QString titulo, palavras;
        // Without a note, the PDF gets no title and no keywords.
        if (nfe) {
            titulo = QStringLiteral("Evento - Nota fiscal nº ") + danfe::FormatarNumeroNota(nfe->Ide.nNF);
            palavras =
                palavrasChave(*nfe) + QStringLiteral("; Valor total: ") + danfe::FormatarValor(nfe->Total.ICMSTot.vNF);
        }
        gravarPDF(forma, arquivo, titulo, palavras);
        // File names are separated by CRLF.
        if (!FArquivoPDF.isEmpty())
            FArquivoPDF += QStringLiteral("\r\n");
        FArquivoPDF += arquivo;
    }
}

void TMotorNFeDANFeRL::ImprimirINUTILIZACAO(NotaFiscal *nota)
{
    TMotorNFe &motor = motorNFe(*this);
    // With no note given, the form gets none.
    TfrmNFeDAInutRLRetrato forma(*this, motor.InutNFe, nota ? &nota->NFe : nullptr);
    imprimir(*this, forma, QStringLiteral("a inutilização"));
}

void TMotorNFeDANFeRL::ImprimirINUTILIZACAOPDF(NotaFiscal *nota)
{
    TMotorNFe &motor = motorNFe(*this);
    FArquivoPDF.clear();
    const TNFe *nfe = nota ? &nota->NFe : nullptr;
    const QString arquivo = prepararArquivoPDF(NomeArquivoPDFInutilizacao(motor.InutNFe, nfe));
    TfrmNFeDAInutRLRetrato forma(*this, motor.InutNFe, nfe);
    QString titulo, palavras;
    if (nfe) {
        titulo = QStringLiteral("Inutilização - Nota fiscal nº ") + danfe::FormatarNumeroNota(nfe->Ide.nNF);
        palavras = palavrasChave(*nfe);
    }
    gravarPDF(forma, arquivo, titulo, palavras);
    // Only one file is written here, so the list is just its name.
    FArquivoPDF = arquivo;
}
