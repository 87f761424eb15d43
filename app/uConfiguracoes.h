#pragma once
// The configuration screen (TfrmConfiguracoes, "NFe - Configurações"): the emitter's company data, the
// tax regime, the note numbers and series per environment, the DANFE printing and PDF preferences, the
// issue environment, the rounding decimals and the default PIS and COFINS CSTs. The values travel as a
// TValoresConfiguracoes: LeValoresConfiguracoes fills it from memory, SalvarConfiguracoes checks it and
// writes it to the host INI, TabConfig2 and the configuration INI. The window only binds its controls.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

// The values of the screen, as its controls hold them.
struct TValoresConfiguracoes {
    // "Informações"
    QString CNPJ, IE, RazaoSocial, Fantasia, Email, Telefone, CEP, UF, Municipio, Logradouro, Numero, Complemento,
        Bairro, Site;
    int CRT = 0; // 0 "Regime Normal", 1 "Simples Nacional", 2 excess of the gross revenue sub-limit
    // "Numerações": last number used (empty for none) and series, normal and contingency (SVC)
    QString NumDocHomologacao, NumDocProducao, NumDocHomologacaoSCAN, NumDocProducaoSCAN;
    int NumSerieHomologacao = 1, NumSerieProducao = 1, NumSerieHomologacaoSCAN = 10, NumSerieProducaoSCAN = 10;
    // "DANFe"
    int ImpressoraIndex = -1;
    QString Impressora;
    int NumCopias = 1;
    QString CaminhoPDF;
    bool CriarCopia = false;
    QString CaminhoCopia;
    bool ExibirDanfe = false;
    bool PerguntaCaminho = false;
    // "Emissão"
    int Ambiente = 0; // 0 homologation, 1 production
    QString CasasDecimais;
    QString CSTPis, CSTCofins;
    int Versao = 1; // 0 "3.10", 1 "4.00"
};

// The values held in memory by the settings (what the screen shows when it opens).
TValoresConfiguracoes LeValoresConfiguracoes();

// Why a save did not happen: the control to focus (its object name) and the tab that holds it.
struct TFalhaConfiguracoes {
    QString campo;
    int aba = -1;
};

// Checks and writes the values (the edits trimmed first). A check that fails fills *falha, calls
// mostraCampo with it (the screen brings the field's tab forward) and only then shows its message; an
// invalid emitter is shown as a list and the stored values are read back. True when everything was
// written; either way the user is told the outcome of a write.
bool SalvarConfiguracoes(TValoresConfiguracoes &valores, TFalhaConfiguracoes *falha = nullptr,
                         const std::function<void(const TFalhaConfiguracoes &)> &mostraCampo = {});

class TfrmConfiguracoes : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmConfiguracoes(QWidget *parent = nullptr);

    // The screen's values, read from and written to the controls.
    TValoresConfiguracoes Valores() const;
    void DefineValores(const TValoresConfiguracoes &v);

    bool Modificado() const { return m_modificado; }
    bool Salvo() const { return m_salvo; }
    QTabWidget *Abas() const { return m_abas; }
    QGroupBox *GrupoVersao() const { return m_grupoVersao; }
    QPushButton *btSalvar() const { return m_salvar; }
    QPushButton *btSair() const { return m_sair; }

    // Enables the copy path and its "..." button only while the copy box is ticked.
    void AtualizaControlesTela();
    void btSalvarClick();
    // Ctrl+Shift+W.
    void ExibeVersao();

protected:
    void showEvent(QShowEvent *evento) override;

private:
    void Carrega();
    void marcaModificado() { m_modificado = true; }
    QLineEdit *edit(const char *nome, int tamanhoMaximo = 0, bool soNumeros = false);
    void escolhePasta(QLineEdit *destino);

    QTabWidget *m_abas;
    QLineEdit *m_cnpj, *m_ie, *m_razao, *m_fantasia, *m_email, *m_telefone, *m_cep, *m_municipio, *m_logradouro,
        *m_numero, *m_complemento, *m_bairro, *m_site;
    QComboBox *m_uf;
    QRadioButton *m_crt[3];
    QLineEdit *m_numDoc[4];
    QSpinBox *m_serie[4];
    QComboBox *m_impressora;
    QSpinBox *m_copias;
    QLineEdit *m_caminhoPDF, *m_caminhoCopia;
    QPushButton *m_botaoCaminhoPDF, *m_botaoCaminhoCopia;
    QCheckBox *m_criarCopia, *m_exibirDanfe, *m_perguntaCaminho;
    QRadioButton *m_ambiente[2];
    QLineEdit *m_casas, *m_cstPis, *m_cstCofins;
    QGroupBox *m_grupoVersao;
    QRadioButton *m_versao[2];
    QPushButton *m_salvar, *m_sair;
    bool m_modificado = false;
    bool m_salvo = false;
};

// Opens the configuration screen modally; true when it closed through "Salvar". Installed as the
// screen of the configure-first loop by InstalaTelaConfiguracoes.
bool AbreTelaConfiguracoes(QWidget *parent = nullptr);
void InstalaTelaConfiguracoes();
