#pragma once
// Shared routines that need the window system: clearing and enabling a screen's controls, the folder
// chooser, the printer list and opening PDF files. Each outside service sits behind a seam that tests
// replace.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWidget;
class TIniFile;

// Mode 0 clears every edit, button, spin box, combo box, memo, grid, radio group and check box of the
// form (empty texts, spin value 0, combo and radio choice none, boxes unticked) and enables it;
// mode 1 enables them; mode 2 disables them.
void HabilitaControles(int modo, QWidget *form);

// Folder chooser: (title, initial folder) -> chosen folder or empty.
using EscolhedorPasta = std::function<QString(const QString &titulo, const QString &pastaInicial)>;
// Replaces the folder dialog (an empty function restores it).
void DefineEscolhedorPasta(EscolhedorPasta escolhedor);
// Folder-browse dialog owned by the active window; flags are kept for the callers' sake and unused.
QString EscolhePasta(const QString &titulo, int flags = 0, const QString &pastaInicial = QString());

// Printers of the system and the selected (default) one.
struct FonteImpressoras {
    std::function<QStringList()> lista;
    std::function<QString()> padrao;
};
// Replaces the system's printers (empty functions restore them).
void DefineFonteImpressoras(FonteImpressoras fonte);
QStringList ListaImpressoras();
// Name of the selected printer when its position in the list is greater than 0, else empty.
QString ImpressoraPadrao();

// Opens files and pages with the desktop's applications.
class AbridorArquivos
{
public:
    virtual ~AbridorArquivos() = default;
    // True when an application for PDF files is configured.
    virtual bool temLeitorPDF() = 0;
    // False with the reason in *erro when nothing could be opened.
    virtual bool abre(const QUrl &url, QString *erro) = 0;
};
// Replaces the desktop (nullptr restores it; not owned).
void DefineAbridorArquivos(AbridorArquivos *abridor);
// Opens the PDF file; without a PDF application it offers the download page of a reader.
void AbrePDF(const QString &arquivo);
// Opens a web page (or any URL) with the desktop's application. False with the reason in *erro.
bool AbreURL(const QUrl &url, QString *erro = nullptr);

// Outcome of DefinePastaPDF.
struct PastaPDF {
    QString pasta; // with a trailing "/"
    bool escolhidaNestaExecucao = false;
};
// Folder for DANFE PDF files: the configured "CaminhoPDF" when it names an existing folder; when it
// is set but invalid, the user is told and asked for another (saved as "DANFE"/"CaminhoPDF" of the
// configuration INI); otherwise the program-data folder + "PDF/", created when missing.
PastaPDF DefinePastaPDF(const QString &caminhoPDF, TIniFile &iniConfiguracoes, const QString &pastaProgData);
