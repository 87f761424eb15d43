#pragma once
// The main menu (TfrmInicial, "Nota Fiscal Eletrônica (NF-e)"): seven numbered buttons behind a login,
// the clock check of the first activation, the support box (F10), and the status bar that the issuing
// workflow also writes to. What the buttons open lives in other folders and is plugged in through
// TAcoesMenu; a button whose action is not installed says so.

#include <QDateTime>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

// The actions of the buttons and the menu's own screens, installed by the program.
struct TAcoesMenu {
    // Button 1: the order choice and issue. `botao` is disabled while the option dialog is open.
    // True when the main menu must close.
    std::function<bool(QWidget *botao)> EmitirNFe;
    // Note search: the chosen TabNotaEM key, or -1.
    std::function<int()> PesquisaNota;
    // DANFE printing screen for a note.
    std::function<void(int controleNotaEM)> ImprimeDANFe;
    // The SEFAZ service check; true when the service answered.
    std::function<bool()> VerificaServico;
    std::function<void(int controleNotaEM)> CancelaNFe;
    std::function<void(int controleNotaEM)> CartaCorrecao;
    // Prints the correction letter already sent for a note.
    std::function<void(int controleNotaEM)> ImprimeCCe;
    std::function<void()> Gerenciamento;
    // Button 6 (empty: the configuration screen of this folder).
    std::function<void()> Configuracoes;
    std::function<void()> ArquivosXML;
    // Sends the support report to the address; true on success.
    std::function<bool(const QString &email)> EnviaSuporte;
    // Computes and creates the month XML folder.
    std::function<void()> DefinePastaXML;

    // The first activation and the support box; empty: the default named.
    // Internet time: an invalid date-time when none came back (default: DataHoraInternet()).
    std::function<QDateTime()> HoraInternet;
    // The login: true when a user logged in (default: the modal login window).
    std::function<bool(QWidget *parent)> TelaLogin;
    // The support e-mail address question: (address in and out) -> true for OK (default: an input box).
    std::function<bool(QString &email)> PerguntaEmailSuporte;
};

void DefineAcoesMenu(TAcoesMenu acoes);
const TAcoesMenu &AcoesMenu();

// Release date shown in the support box.
inline const QString kDataLiberacao = QStringLiteral("19/08/2020");
// Difference from internet time, in whole minutes, beyond which the clock counts as wrong.
inline constexpr int kToleranciaRelogioMinutos = 15;

// True when the local clock differs from the internet time by more than 15 whole minutes; an invalid
// internet time never does.
bool RelogioErrado(const QDateTime &local, const QDateTime &internet);
// Whether the access level opens a button (1 to 7): buttons 1 and 2 need only a login, the others
// level 2.
bool NivelPermiteBotao(int botao, int nivel);
// "Usuário: " + name + " (Nível " + level + ")" of the logged-in user.
QString TextoPainelUsuario();
// The text of the correction-letter notice of button 4.
QString AvisoCartaCorrecao();

class TfrmInicial : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmInicial(QWidget *parent = nullptr);
    ~TfrmInicial() override;

    QPushButton *btEmitirNFe() const { return m_botoes[0]; }
    QPushButton *btImprimirDANFe() const { return m_botoes[1]; }
    QPushButton *btCancelarNFe() const { return m_botoes[2]; }
    QPushButton *btEnviarCCe() const { return m_botoes[3]; }
    QPushButton *btGerenciamento() const { return m_botoes[4]; }
    QPushButton *btConfiguracoes() const { return m_botoes[5]; }
    QPushButton *btArquivosXML() const { return m_botoes[6]; }
    QPushButton *btSair() const { return m_sair; }
    // Button 1..7.
    QPushButton *Botao(int n) const { return m_botoes[n - 1]; }
    QLabel *PainelStatus(int painel) const { return painel == 1 ? m_painel1 : m_painel2; }

    // Runs once, at the first activation (called by the first show; may be called directly).
    void PrimeiraAtivacao();
    // Buttons 1 to 6 enabled exactly with a logged-in user, button 7 when button 1 is and the
    // configuration is valid.
    void AtualizaBotoes();

    void btEmitirNFeClick();
    void btImprimirDANFeClick();
    void btCancelarNFeClick();
    void btEnviarCCeClick();
    void btGerenciamentoClick();
    void btConfiguracoesClick();
    void btArquivosXMLClick();
    void btSairClick();
    // F10.
    void SuporteTecnico();

Q_SIGNALS:
    void Fechado();

protected:
    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;

private:
    bool nivelPermite(int botao);

    QPushButton *m_botoes[7];
    QPushButton *m_sair;
    QLabel *m_painel1;
    QLabel *m_painel2;
    bool m_ativado = false;
};

// The main menu of the run (null when none exists).
TfrmInicial *FormInicial();
// Creates the main menu of the run (replacing an earlier one).
TfrmInicial *CriaFormInicial();
// Frees the main menu of the run.
void LiberaFormInicial();
// Shows the main menu and waits until it closes; the exit code of the run (0).
int ExecutaMenuPrincipal();
// Writes a panel (1 or 2) of the main menu's status bar; nothing when there is no menu.
void DefinePainelStatus(int painel, const QString &texto);
