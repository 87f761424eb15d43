#pragma once
// General options of a report component of the engine (printer, copies, preview, PDF folder and file
// name, logo, foot texts, margins), the first link of the DANFE component's option chain:
// TMotorDFeReport -> TMotorDFeDANFeReport -> TMotorNFeDANFEClass -> TMotorNFeDANFeRL.

#include <QString>

enum TDetFormato { tdetInteger, tdetMascara };

// Decimal places of quantities and unit values on the forms.
class TCasasDecimais
{
public:
    TDetFormato Formato = tdetInteger;
    int qCom() const { return FqCom; }
    void SetqCom(int casas); // clamped to 0..4
    int vUnCom() const { return FvUnCom; }
    void SetvUnCom(int casas); // clamped to 0..10
    QString MaskqCom = QStringLiteral(",0.00");
    QString MaskvUnCom = QStringLiteral(",0.00");

private:
    int FqCom = 2;
    int FvUnCom = 2;
};

// Where the logo goes when it takes the whole emitter box.
struct TExpandeLogoMarcaConfig {
    int Altura = 0;
    int Esquerda = 0;
    int Topo = 0;
    int Largura = 0;
    bool Dimensionar = false;
    bool Esticar = true;
};

class TMotorDFeReport
{
public:
    TMotorDFeReport() = default;
    virtual ~TMotorDFeReport() = default;
    TMotorDFeReport(const TMotorDFeReport &) = delete;
    TMotorDFeReport &operator=(const TMotorDFeReport &) = delete;

    // Printer name; empty keeps the current printer.
    QString Impressora;
    int NumCopias() const { return FNumCopias; }
    // A negative value is ignored.
    void SetNumCopias(int copias);
    bool MostraPreview = true;
    bool MostraSetup = false;
    bool MostraStatus = true;

    QString PathPDF() const { return FPathPDF; }
    // A value with a file extension is split: its folder (with a trailing "/") becomes PathPDF and its
    // file name NomeDocumento.
    void SetPathPDF(const QString &caminho);
    QString NomeDocumento() const { return FNomeDocumento; }
    // A folder part moves to PathPDF; a name without extension gets ".pdf".
    void SetNomeDocumento(const QString &nome);
    bool UsaSeparadorPathPDF = false;
    // File name(s) written by the last PDF job, several separated by CR LF.
    QString ArquivoPDF() const { return FArquivoPDF; }

    // A file name, or the image data itself.
    QString Logo;
    // Credit line printed at the foot when not empty.
    QString Sistema = QStringLiteral("Ravendo - motor NF-e para Linux - www.quintara.com.br");
    QString Usuario;
    QString Fax;
    QString Site;
    QString Email;
    // Page margins of every form, in millimetres.
    double MargemSuperior = 8;
    double MargemInferior = 8;
    double MargemEsquerda = 6;
    double MargemDireita = 5.1;
    bool ExpandeLogoMarca = false;
    bool AlterarEscalaPadrao = false;
    int NovaEscala = 96;
    // Pre-printed form: fixed texts and frames are not printed.
    bool FormularioContinuo = false;

    TCasasDecimais CasasDecimais;
    TExpandeLogoMarcaConfig ExpandeLogoMarcaConfig;

protected:
    QString FArquivoPDF;

private:
    int FNumCopias = 1;
    QString FPathPDF;
    QString FNomeDocumento;
};
