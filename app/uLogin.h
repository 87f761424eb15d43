#pragma once
// Login of a host-suite user: the routine Login (the user table, the remembered name, the logged-in
// user's record) and the login window TfrmLogin that asks for name and password.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The user logged in for this run.
struct TUsuarioLogado {
    bool Logado = false;
    int Controle = 0; // tabuser.Controle (also the session's LkUser)
    QString Nome;
    QString Senha;           // as typed; kept in memory only
    int Nivel = 0;           // access level
    double DescMax = 0;      // maximum discount; the host's "PV"/"PercDesconto" when the user has 0
    int LkVend = 0;          // salesperson
    bool PVAltPreco = false; // may change prices at the point of sale
    int LkLoja = 0;          // store, multi-store databases only
};

extern TUsuarioLogado UsuarioLogado;

// Forgets the logged-in user (start of a run; tests).
void LimpaUsuarioLogado();

// Lowest access level for cancellation, correction letters, management, configuration and XML files.
inline constexpr int kNivelMinimoRestrito = 2;

// Checks name and password against the host's user table (both compared upper-cased). Success fills
// UsuarioLogado and the session's user, remembers the typed name in the preferences INI and tells the
// user; every failure is logged and shown.
bool Login(const QString &usuario, const QString &senha);

// "&OK" of the login window may be pressed: a password of exactly 6 characters and a name that is
// neither empty nor "Usuário".
bool LoginPodeConfirmar(const QString &usuario, const QString &senha);

class TfrmLogin : public QDialog
{
    Q_OBJECT
public:
    // Failed attempts that end the login (the last one closes the window as cancelled).
    static constexpr int kTentativasMaximas = 6;

    explicit TfrmLogin(QWidget *parent = nullptr);

    QLineEdit *edtUsu() const { return m_usuario; }
    QLineEdit *edtSenha() const { return m_senha; }
    QPushButton *btOK() const { return m_ok; }
    QPushButton *btCancelar() const { return m_cancelar; }
    int Tentativas() const { return m_tentativas; }

    void btOKClick();
    void btCancelarClick();
    // Esc and closing the window cancel as "&Cancelar" does.
    void reject() override { btCancelarClick(); }

protected:
    void showEvent(QShowEvent *evento) override;

private:
    void AtualizaOK();

    QLineEdit *m_usuario;
    QLineEdit *m_senha;
    QPushButton *m_ok;
    QPushButton *m_cancelar;
    int m_tentativas = 0;
};

// Shows the login window modally; true when a user logged in.
bool ExecutaLogin(QWidget *parent = nullptr);
