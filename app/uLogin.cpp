/*
 * Checks a host user's name and password against the user table and turns the returned row into
 * the global UsuarioLogado, the session's user and the remembered last name. TfrmLogin wraps this
 * in a modal window. The window enables OK only for input that LoginPodeConfirmar accepts and
 * calls Login on each press. It counts failures and closes as cancelled at kTentativasMaximas.
 * ExecutaLogin opens the window only when an operator is present, and reports success only when
 * the window was accepted and a user is logged in.
 */
#include "app/uLogin.h"

#include "app/uOperador.h"
#include "app/uTeclado.h"
#include "app/uTipos.h"
#include "hostdb/TabelasNFe.h"
#include "platform/Excecao.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "platform/TIniFile.h"
#include "platform/TextoErro.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Replaced whole on a successful login; reset by LimpaUsuarioLogado.
TUsuarioLogado UsuarioLogado;

void LimpaUsuarioLogado()
{
    UsuarioLogado = TUsuarioLogado();
}

bool Login(const QString &usuario, const QString &senha)
{
    RegistraLog(QStringLiteral("Usuário \"") + usuario + QStringLiteral("\" está solicitando login no sistema."));
    std::optional<QSqlRecord> linha;
    try {
        // An empty optional means no matching user; a database error arrives as Excecao instead.
        linha = ConsultaLogin(usuario, senha);
    } catch (const Excecao &e) {
        RegistraLog(TextoErro(e, QStringLiteral("TBancoDeDados.Login")));
        ExibeMensagem(1, QString(),
                      QStringLiteral("Erro ao consultar a tabela de usuários, mensagem de erro: ") + e.mensagem());
        return false;
    }
    if (!linha) {
        RegistraLog(QStringLiteral("Usuário ou senha incorretos."));
        ExibeMensagem(1, QStringLiteral("Login"), QStringLiteral("Usuário ou senha incorretos."));
        return false;
    }
    const QString nome = CampoTexto(linha->value(QStringLiteral("Nome")));
    // An inactive user is refused even when the password matched, and nothing is stored.
    if (CampoLogico(linha->value(QStringLiteral("Inativo")))) {
        RegistraLog(QStringLiteral("Usuário ") + nome + QStringLiteral(" está inativo."));
        ExibeMensagem(0, QString(),
                      QStringLiteral("Este usuário está inativo, portanto não pode acessar este módulo."));
        return false;
    }

    RegistraLog(QStringLiteral("Login com sucesso. Usuário: ") + nome);
    // Stores the name as typed, not as the table spells it. Without a preferences INI, only the
    // in-memory value is updated.
    if (TIniFile *pref = Sessao.INIPreferencias.get())
        pref->WriteString(QStringLiteral("Login"), QStringLiteral("Usuario"), usuario);
    ConfiguracoesEstacao.UltimoUsuario = usuario;

    // Filled in a local record, so UsuarioLogado changes only after every field has been read.
    TUsuarioLogado u;
    u.Logado = true;
    u.Controle = CampoInteiro(linha->value(QStringLiteral("Controle")));
    u.Nome = nome;
    u.Senha = senha;
    u.Nivel = CampoInteiro(linha->value(QStringLiteral("Nivel")));
    u.DescMax = CampoReal(linha->value(QStringLiteral("DescMax")));
    // A zero limit takes the station's discount: DescMax 0 with PercDesconto 10 gives 10. A
    // nonzero value is kept as it is.
    if (u.DescMax == 0)
        u.DescMax = ConfiguracoesEstacao.PercDesconto;
    u.LkVend = CampoInteiro(linha->value(QStringLiteral("LkVend")));
    u.PVAltPreco = CampoLogico(linha->value(QStringLiteral("PVAltPreco")));
    if (MultiLoja)
        u.LkLoja = CampoInteiro(linha->value(QStringLiteral("LkLoja")));
    UsuarioLogado = u;
    // The session's user follows the login and overwrites an LkUser given on the command line.
    Sessao.LkUser = u.Controle;
    Sessao.Usuario = u.Nome;

    ExibeMensagem(2, QStringLiteral("Login"),
                  QStringLiteral("Usuário: ") + u.Nome + QStringLiteral("\n\r") + QStringLiteral("Nível de acesso: ") +
                      QString::number(u.Nivel));
    return true;
}

bool LoginPodeConfirmar(const QString &usuario, const QString &senha)
{
    // For example, ("Usuário", "123456") gives false, and ("ana", "12345") gives false for the
    // short password.
    return senha.size() == 6 && !usuario.isEmpty() && usuario != QStringLiteral("Usuário");
}

TfrmLogin::TfrmLogin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Nota Fiscal Eletrônica - Login"));
    setModal(true);

    m_usuario = new QLineEdit(this);
    m_usuario->setObjectName(QStringLiteral("edtUsu"));
    m_senha = new QLineEdit(this);
    m_senha->setObjectName(QStringLiteral("edtSenha"));
    // The six-character limit matches the exact length LoginPodeConfirmar requires.
    m_senha->setMaxLength(6);
    m_senha->setEchoMode(QLineEdit::Password);

    auto *rotuloUsuario = new QLabel(QStringLiteral("Usuário: "), this);
    rotuloUsuario->setBuddy(m_usuario);
    auto *rotuloSenha = new QLabel(QStringLiteral("Senha: "), this);
    rotuloSenha->setBuddy(m_senha);

    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("btOK"));
    m_cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("btCancelar"));
    // Enter moves between the fields; the buttons are pressed on purpose only.
    m_ok->setAutoDefault(false);
    m_cancelar->setAutoDefault(false);

    auto *campos = new QGridLayout;
    campos->addWidget(rotuloUsuario, 0, 0);
    campos->addWidget(m_usuario, 0, 1);
    campos->addWidget(rotuloSenha, 1, 0);
    campos->addWidget(m_senha, 1, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(m_ok);
    botoes->addWidget(m_cancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addLayout(botoes);
    setMinimumWidth(320);

    // Each edit rechecks OK. The AtualizaOK call at the end sets the starting state, which is
    // disabled while the fields are empty.
    connect(m_usuario, &QLineEdit::textChanged, this, &TfrmLogin::AtualizaOK);
    connect(m_senha, &QLineEdit::textChanged, this, &TfrmLogin::AtualizaOK);
    connect(m_ok, &QPushButton::clicked, this, &TfrmLogin::btOKClick);
    connect(m_cancelar, &QPushButton::clicked, this, &TfrmLogin::btCancelarClick);
    InstalaEnterProximo(this);
    AtualizaOK();
}

void TfrmLogin::AtualizaOK()
{
    m_ok->setEnabled(LoginPodeConfirmar(m_usuario->text(), m_senha->text()));
}

void TfrmLogin::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // Filled on each show rather than in the constructor, so a name saved earlier in the run is
    // used.
    m_usuario->setText(ConfiguracoesEstacao.UltimoUsuario);
    // Focus goes to the password when a name is already filled.
    QWidget *foco = m_usuario->text().isEmpty() ? m_usuario : m_senha;
    foco->setFocus();
    // The window system gives the focus to the first control once the window is up.
    QTimer::singleShot(0, foco, [foco] { foco->setFocus(); });
}

void TfrmLogin::btOKClick()
{
    // btOKClick is public and may be called directly, so the enabled state is checked again here.
    if (!m_ok->isEnabled())
        return;
    if (Login(m_usuario->text(), m_senha->text())) {
        accept();
        return;
    }
    // With kTentativasMaximas at 6, the sixth failure closes the window. QDialog::reject is called
    // directly to skip the cancel message of the overridden reject.
    ++m_tentativas;
    if (m_tentativas >= kTentativasMaximas) {
        QDialog::reject();
        return;
    }
    RegistraLog(QStringLiteral("Tentativa de login ") + QString::number(m_tentativas));
    m_usuario->setFocus();
}

void TfrmLogin::btCancelarClick()
{
    ExibeMensagem(1, QStringLiteral("Login"), QStringLiteral("Entrada no sistema cancelada."));
    // The base reject is called, because the overridden reject calls back into this method.
    QDialog::reject();
}

bool ExecutaLogin(QWidget *parent)
{
    if (!PodeExibirTela(QStringLiteral("Nota Fiscal Eletrônica - Login")))
        return false;
    TfrmLogin form(parent);
    // Accepted alone is not enough; Logado must also be set.
    return form.exec() == QDialog::Accepted && UsuarioLogado.Logado;
}
