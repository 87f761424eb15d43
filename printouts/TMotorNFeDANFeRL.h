#pragma once
// The DANFE report component: prints the documents of the attached engine's document set, or writes
// one PDF file per document, on the portrait, landscape or simplified form (TfrlDANFeRL*). Its
// failures are engine exceptions (EMotorNFeException), as the engine passes them on to its caller.

#include "printouts/TMotorNFeDANFEClass.h"

#include <QColor>
#include <QList>

#include <functional>

class NotaFiscal;
class QPrinter;
class QPagedPaintDevice;
class TNFe;
class TNotasFiscais;
class TinutNFe;
struct TInfEventoCollectionItem;

enum TNomeFonte { nfTimesNewRoman, nfCourierNew, nfArial };

struct TFonte {
    TNomeFonte Nome = nfTimesNewRoman;
    bool Negrito = false;
    int TamanhoFonteRazaoSocial = 8;
    // 0 or less means 7.
    int TamanhoFonteEndereco = 0;
    int TamanhoFonteDemaisCampos = 8;
    int TamanhoFonteInformacoesComplementares = 8;
};

class TMotorNFeDANFeRL : public TMotorNFeDANFEClass
{
public:
    TMotorNFeDANFeRL();
    ~TMotorNFeDANFeRL() override;

    // Links the report to an engine (and the engine back to it); null unlinks. The engine must own a
    // document set (TMotorNFe); the report reaches the documents through it.
    template <class TMotor> void SetMotorNFe(TMotor *motor) { vincular(motor, motor ? &motor->NotasFiscais : nullptr); }

    // Watermark image file, drawn when the file exists.
    QString MarcadAgua;
    // Width of the item code column, in report pixels.
    int LarguraCodProd = 54;
    TFonte Fonte;
    bool ExibeEAN() const { return FExibeEAN && TipoDANFE() != tiRetrato; }
    void SetExibeEAN(bool v) { FExibeEAN = v; }
    void SetTipoDANFE(TTipoImpressao tipo) override;
    // Height of one boxed field row of the header blocks, in report pixels.
    int AltLinhaComun = 30;
    // Item row height when 13 or more; below 13 the row is 12 pixels high.
    int EspacoEntreProdutos = 7;
    bool AlternaCoresProdutos = false;
    QColor CorDestaqueProdutos = Qt::white;
    int TamanhoLogoHeight = 0;
    int TamanhoLogoWidth = 0;
    int RecuoEndereco = 0;
    int RecuoEmpresa = 0;
    int RecuoLogo = 0;
    bool LogoemCima = false;
    bool ImprimeContinuacaoDadosAdicionaisPrimeiraPagina = false;

    // Prints (or previews) the DANFE of one document, or of every document of the engine's set as one
    // job.
    void ImprimirDANFE(NotaFiscal *nota = nullptr);
    // The same with Cancelada set for the duration of the call.
    void ImprimirDANFECancelado(NotaFiscal *nota = nullptr);
    // One PDF per document; ArquivoPDF lists the files written, in document order.
    void ImprimirDANFEPDF(NotaFiscal *nota = nullptr);
    // Not provided by this component: they fail with "<operation> não implementado em: TMotorNFeDANFeRL".
    void ImprimirDANFEResumido(NotaFiscal *nota = nullptr);
    void ImprimirDANFEResumidoPDF(NotaFiscal *nota = nullptr);

    // Called by the engine's document set.
    void ImprimirDANFE(TNotasFiscais &notas, NotaFiscal *nota) override;
    void ImprimirDANFEPDF(TNotasFiscais &notas, NotaFiscal *nota) override;

    // The PDF file of a document: folder (see PastaPDF) + NomeDocumento, or + the key + "-nfe.pdf".
    QString NomeArquivoPDF(const TNFe &nfe) const;
    // PathPDF trimmed; empty means the program's folder + "pdf/"; with UsaSeparadorPathPDF the
    // engine's folder rules are applied. Always ends with "/".
    QString PastaPDF(const TNFe *nfe = nullptr) const;

    // Draws the DANFE of the documents on a device (a printer or a PDF writer) that no painter holds,
    // one after the other, each in its form's page layout and with its own page numbering. Returns the
    // number of pages drawn (0 when the device could not be opened).
    int Renderizar(QPagedPaintDevice &dispositivo, const QList<const TNFe *> &notas, double correcaoLarguraPDF = 0);

    // Writes the PDF of one document to a file (whole). False with the reason in *erro.
    bool GravarPDF(const TNFe &nfe, const QString &arquivo, QString *erro);

    // Test seam: replaces the physical print of a print job (the printer, already adjusted, and the
    // documents); a preview is not shown while it is set.
    using TImpressaoSubstituta = std::function<void(QPrinter &, const QList<const TNFe *> &)>;
    static void DefineImpressaoSubstituta(TImpressaoSubstituta f);

    // The event and voiding printouts (TMotorNFeDANFeRLEventos.cpp). Events: one print job, or one PDF
    // file, per event of the engine's event set, each with the given note, else with the note of the
    // document set whose key is the event's (none when no note matches). Voiding: the engine's voiding
    // request, with the given note. ArquivoPDF lists the files written.
    void ImprimirEVENTO(NotaFiscal *nota = nullptr) override;
    void ImprimirEVENTOPDF(NotaFiscal *nota = nullptr) override;
    void ImprimirINUTILIZACAO(NotaFiscal *nota = nullptr) override;
    void ImprimirINUTILIZACAOPDF(NotaFiscal *nota = nullptr) override;
    // PDF folder + NomeDocumento, or + the event identifier's digits + "-procEventoNFe.pdf" (the voiding
    // identifier's digits + "-procInutNFe.pdf").
    QString NomeArquivoPDFEvento(const TInfEventoCollectionItem &evento, const TNFe *nfe) const;
    QString NomeArquivoPDFInutilizacao(const TinutNFe &inut, const TNFe *nfe) const;
    // Test seam of the event and voiding print jobs: replaces the physical print (the printer, already
    // adjusted, and the drawing of the job's pages on a device); a preview is not shown while it is set.
    using TImpressaoFormaSubstituta =
        std::function<void(QPrinter &, const std::function<int(QPagedPaintDevice &)> &desenhar)>;
    static void DefineImpressaoFormaSubstituta(TImpressaoFormaSubstituta f);

private:
    void vincular(TMotorDFe *motor, TNotasFiscais *notas);
    TNotasFiscais &notasDoMotor() const;
    QList<const TNFe *> documentos(TNotasFiscais &notas, NotaFiscal *nota) const;
    void trabalhoImpressao(const QList<const TNFe *> &notas);
    void trabalhoPDF(TNotasFiscais &notas, NotaFiscal *nota);

    bool FExibeEAN = false;
    TMotorDFe *FMotorNotas = nullptr;
    TNotasFiscais *FNotas = nullptr;
};
