// Login of a host user: the routine against the demo's user table and the login window.
#include "InicialTestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace menutest;

namespace
{

// Adds nothing to ProgramaIniciado. The tests read the program state it provides through
// UsuarioLogado, Sessao, ConfiguracoesEstacao, respostas(), log() and m_demo.
class Login_ : public ProgramaIniciado
{
};

// The name is typed as "admin" but the user comes back as "ADMIN", so the name lookup does not
// depend on case. The preference file, however, keeps the name exactly as it was typed.
TEST_F(Login_, SuccessKeepsTheUserAndRemembersTheTypedName)
{
    ASSERT_TRUE(Login(QStringLiteral("admin"), QStringLiteral("123456")));
    EXPECT_TRUE(UsuarioLogado.Logado);
    EXPECT_EQ(UsuarioLogado.Controle, 1);
    EXPECT_EQ(UsuarioLogado.Nome, QStringLiteral("ADMIN"));
    EXPECT_EQ(UsuarioLogado.Nivel, 2);
    EXPECT_DOUBLE_EQ(UsuarioLogado.DescMax, 10.0);
    EXPECT_EQ(UsuarioLogado.LkVend, 1);
    EXPECT_TRUE(UsuarioLogado.PVAltPreco);
    // The assertion message says LkLoja is read only in multi-store mode, so a value of 0 here
    // means the demo runs outside that mode.
    EXPECT_EQ(UsuarioLogado.LkLoja, 0) << "read only in multi-store mode";
    EXPECT_EQ(Sessao.LkUser, 1);
    EXPECT_EQ(Sessao.Usuario, QStringLiteral("ADMIN"));

    // The name as typed is remembered for the next login.
    TIniFile pref(m_demo.home() + QStringLiteral("/pref.Ravendo.ini"));
    // The refused-login cases below expect "ADMIN" under Login/Usuario afterwards. So the demo
    // starts with that value, and only a successful login overwrites it (here with "admin").
    EXPECT_EQ(pref.ReadString(QStringLiteral("Login"), QStringLiteral("Usuario"), QString()), QStringLiteral("admin"));
    EXPECT_EQ(ConfiguracoesEstacao.UltimoUsuario, QStringLiteral("admin"));

    // A success shows exactly one box, of type 2. Its text joins the stored name and the level
    // with "\n\r", in that order.
    ASSERT_EQ(respostas().registros().size(), 1);
    const auto &m = respostas().registros().first();
    EXPECT_EQ(m.tipo, 2);
    EXPECT_EQ(m.titulo, QStringLiteral("Login"));
    EXPECT_EQ(m.texto, QStringLiteral("Usuário: ADMIN\n\rNível de acesso: 2"));
    // NaOrdem requires the request line to come before the success line. The request line quotes
    // the name as typed and the success line the stored name.
    EXPECT_TRUE(iniciotest::NaOrdem(log(), {QStringLiteral(" - Usuário \"admin\" está solicitando login no sistema.\n"),
                                            QStringLiteral(" - Login com sucesso. Usuário: ADMIN\n")}));
}

TEST_F(Login_, AUserWithoutMaximumDiscountGetsTheHostsPercentage)
{
    // This user has no maximum discount of its own, so DescMax must take the station's
    // PercDesconto. It is set before Login because the value is read during login.
    ConfiguracoesEstacao.PercDesconto = 7.5;
    // If the login fails, the recorded message texts are printed to show why.
    ASSERT_TRUE(Login(QStringLiteral("CAIXA"), QStringLiteral("CAIXA1")))
        << textos().toStdString(); // password any case
    EXPECT_DOUBLE_EQ(UsuarioLogado.DescMax, 7.5);
    EXPECT_EQ(UsuarioLogado.Nivel, 1);
    EXPECT_FALSE(UsuarioLogado.PVAltPreco);
}

// nome names the instance (through PrintTo and the name lambda). tipo, titulo and texto are the
// one box expected, and linhaLog is a line that must appear somewhere in the log.
struct CasoRecusa {
    const char *nome;
    QString usuario;
    QString senha;
    int tipo;
    QString titulo;
    QString texto;
    QString linhaLog;
};
// Without this overload gtest would print the parameter as raw bytes; with it, a failing case is
// shown by its name.
void PrintTo(const CasoRecusa &c, std::ostream *os)
{
    *os << c.nome;
}

class LoginRecusado : public ProgramaIniciado, public ::testing::WithParamInterface<CasoRecusa>
{
};

// Every refusal must leave no user logged in and Sessao.LkUser at 0. It must show exactly one box
// and keep the remembered name from before the attempt.
TEST_P(LoginRecusado, IsShownLoggedAndChangesNothing)
{
    const CasoRecusa &c = GetParam();
    EXPECT_FALSE(Login(c.usuario, c.senha));
    EXPECT_FALSE(UsuarioLogado.Logado);
    EXPECT_EQ(Sessao.LkUser, 0);
    ASSERT_EQ(respostas().registros().size(), 1) << textos().toStdString();
    const auto &m = respostas().registros().first();
    EXPECT_EQ(m.tipo, c.tipo);
    EXPECT_EQ(m.titulo, c.titulo);
    EXPECT_EQ(m.texto, c.texto);
    EXPECT_TRUE(log().contains(c.linhaLog)) << log().toStdString();
    TIniFile pref(m_demo.home() + QStringLiteral("/pref.Ravendo.ini"));
    // "ADMIN" is the name remembered before the test. A refused attempt such as "FULANO" must not
    // replace it.
    EXPECT_EQ(pref.ReadString(QStringLiteral("Login"), QStringLiteral("Usuario"), QString()), QStringLiteral("ADMIN"));
}

// The wrong-password and unknown-user cases share this text, so the box does not tell which of the
// two was wrong.
const QString kIncorretos = QStringLiteral("Usuário ou senha incorretos.");

INSTANTIATE_TEST_SUITE_P(
    Casos, LoginRecusado,
    ::testing::Values(
        CasoRecusa{"SenhaErrada", QStringLiteral("ADMIN"), QStringLiteral("654321"), 1, QStringLiteral("Login"),
                   kIncorretos, QStringLiteral(" - Usuário ou senha incorretos.\n")},
        CasoRecusa{"UsuarioDesconhecido", QStringLiteral("FULANO"), QStringLiteral("123456"), 1,
                   QStringLiteral("Login"), kIncorretos, QStringLiteral(" - Usuário ou senha incorretos.\n")},
        CasoRecusa{"Inativo", QStringLiteral("antigo"), QStringLiteral("ANTIGO"), 0, QStringLiteral("ATENÇÃO !"),
                   QStringLiteral("Este usuário está inativo, portanto não pode acessar este módulo."),
                   QStringLiteral(" - Usuário ANTIGO está inativo.\n")},
        // Typed text never changes the query: quotes are only characters of a name or a password.
        CasoRecusa{"AspasDuplasNaSenha", QStringLiteral("ADMIN"), QStringLiteral("\" or \"1\"=\"1"), 1,
                   QStringLiteral("Login"), kIncorretos, QStringLiteral(" - Usuário ou senha incorretos.\n")},
        CasoRecusa{"AspasSimplesNoNome", QStringLiteral("x' or '1'='1"), QStringLiteral("' or 1"), 1,
                   QStringLiteral("Login"), kIncorretos, QStringLiteral(" - Usuário ou senha incorretos.\n")},
        CasoRecusa{"NomeIgualAColuna", QStringLiteral("nome"), QStringLiteral("senha"), 1, QStringLiteral("Login"),
                   kIncorretos, QStringLiteral(" - Usuário ou senha incorretos.\n")}),
    [](const ::testing::TestParamInfo<CasoRecusa> &caso) { return std::string(caso.param.nome); });

// Dropping tabuser makes the user query itself fail. Only the fixed prefix of the box and of the
// log line is checked, because the database's own message follows it.
TEST_F(Login_, ADatabaseFailureIsShownWithItsMessage)
{
    ExecutaSQL(QStringLiteral("DROP TABLE tabuser"));
    EXPECT_FALSE(Login(QStringLiteral("ADMIN"), QStringLiteral("123456")));
    ASSERT_EQ(respostas().registros().size(), 1);
    EXPECT_EQ(respostas().registros().first().tipo, 1);
    EXPECT_TRUE(respostas().registros().first().texto.startsWith(
        QStringLiteral("Erro ao consultar a tabela de usuários, mensagem de erro: ")));
    EXPECT_TRUE(log().contains(
        QStringLiteral(" - Ocorreu um erro do tipo EDatabaseError em TBancoDeDados.Login com a mensagem: ")));
}

// habilitado is whether the OK button is expected to be enabled for this name and password.
struct CasoOK {
    const char *nome;
    QString usuario;
    QString senha;
    bool habilitado;
};
void PrintTo(const CasoOK &c, std::ostream *os)
{
    *os << c.nome;
}

class BotaoOK : public ::testing::TestWithParam<CasoOK>
{
};

// The same pair goes to LoginPodeConfirmar and to the edits of a fresh window, so the button's
// state must agree with the function's rule.
TEST_P(BotaoOK, FollowsNameAndPassword)
{
    const CasoOK &c = GetParam();
    EXPECT_EQ(LoginPodeConfirmar(c.usuario, c.senha), c.habilitado);
    TfrmLogin form;
    form.edtUsu()->setText(c.usuario);
    form.edtSenha()->setText(c.senha);
    EXPECT_EQ(form.btOK()->isEnabled(), c.habilitado);
}

// With these cases a six-character password enables OK and a five-character one does not. An empty
// name, or the literal "Usuário" with its accent, disables it, while "Usuario" without the accent
// counts as a name.
INSTANTIATE_TEST_SUITE_P(
    Casos, BotaoOK,
    ::testing::Values(CasoOK{"SenhaDeSeis", QStringLiteral("ADMIN"), QStringLiteral("123456"), true},
                      CasoOK{"SenhaDeCinco", QStringLiteral("ADMIN"), QStringLiteral("12345"), false},
                      CasoOK{"NomeVazio", QString(), QStringLiteral("123456"), false},
                      CasoOK{"NomeUsuario", QStringLiteral("Usuário"), QStringLiteral("123456"), false},
                      CasoOK{"NomeUsuarioSemAcento", QStringLiteral("Usuario"), QStringLiteral("123456"), true}),
    [](const ::testing::TestParamInfo<CasoOK> &caso) { return std::string(caso.param.nome); });

// "ADMIN" is remembered from the demo, so the window fills it in and puts the focus on the
// password. The password edit holds at most 6 characters and hides them.
TEST_F(Login_, TheWindowOffersTheRememberedNameAndAsksForThePassword)
{
    TfrmLogin form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Nota Fiscal Eletrônica - Login"));
    EXPECT_EQ(form.edtSenha()->maxLength(), 6);
    EXPECT_EQ(form.edtSenha()->echoMode(), QLineEdit::Password);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The short wait lets the events queued by showing the window run before the name and the
    // focus are checked.
    QTest::qWait(20);
    EXPECT_EQ(form.edtUsu()->text(), QStringLiteral("ADMIN"));
    EXPECT_EQ(QApplication::focusWidget(), form.edtSenha());
    QTest::keyClicks(form.edtSenha(), QStringLiteral("123456"));
    // SalvaImagem is expected to succeed in saving a picture of the window with the password typed
    // in.
    EXPECT_TRUE(menutest::SalvaImagem(form, "login"));
    // The right password accepts the dialog and leaves the user logged in.
    QTest::mouseClick(form.btOK(), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(UsuarioLogado.Logado);
}

TEST_F(Login_, WithoutARememberedNameTheFocusGoesToTheName)
{
    // With no remembered name the name edit starts empty, which is why the focus is expected there
    // instead of on the password.
    ConfiguracoesEstacao.UltimoUsuario.clear();
    TfrmLogin form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(20);
    EXPECT_EQ(QApplication::focusWidget(), form.edtUsu());
    // Enter moves to the password instead of pressing a button.
    QTest::keyClicks(form.edtUsu(), QStringLiteral("CAIXA"));
    QTest::keyClick(form.edtUsu(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form.edtSenha());
    EXPECT_TRUE(form.isVisible());
    // No box was recorded, so pressing Return in the name edit did not attempt a login.
    EXPECT_TRUE(respostas().registros().isEmpty());
}

// Each click with a wrong password raises Tentativas by one. After the sixth, the window closes as
// rejected.
TEST_F(Login_, TheSixthFailureEndsTheLogin)
{
    TfrmLogin form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (int tentativa = 1; tentativa <= 6; ++tentativa) {
        SCOPED_TRACE(tentativa);
        ASSERT_TRUE(form.isVisible());
        form.edtSenha()->setText(QStringLiteral("errada"));
        QTest::mouseClick(form.btOK(), Qt::LeftButton);
        EXPECT_EQ(form.Tentativas(), tentativa);
    }
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(UsuarioLogado.Logado);
    // Six failures show six identical boxes. A cancellation message like the one in
    // CancelTellsTheUser would make a seventh entry and fail this.
    EXPECT_EQ(respostas().textos(), QStringList(6, kIncorretos)) << "no cancellation box after the sixth failure";
    for (int n = 1; n <= 5; ++n)
        EXPECT_TRUE(log().contains(QStringLiteral(" - Tentativa de login %1\n").arg(n))) << n;
    EXPECT_FALSE(log().contains(QStringLiteral("Tentativa de login 6")));
}

TEST_F(Login_, CancelTellsTheUser)
{
    // Escape and the Cancel button are tested in turn. respostas() is cleared on each pass, so the
    // count of 1 is per pass.
    for (const bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "Cancelar");
        respostas().limpa();
        TfrmLogin form;
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        if (esc)
            QTest::keyClick(&form, Qt::Key_Escape);
        else
            QTest::mouseClick(form.btCancelar(), Qt::LeftButton);
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_FALSE(form.isVisible());
        ASSERT_EQ(respostas().registros().size(), 1);
        EXPECT_EQ(respostas().registros().first().tipo, 1);
        EXPECT_EQ(respostas().registros().first().titulo, QStringLiteral("Login"));
        EXPECT_EQ(respostas().registros().first().texto, QStringLiteral("Entrada no sistema cancelada."));
    }
}

} // namespace
