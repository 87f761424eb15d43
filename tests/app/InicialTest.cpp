// The main menu: clock check and login of the first activation, the buttons behind the access level,
// the cancellation and correction-letter entries, the configure-first loop and the support box.
#include "InicialTestSupport.h"

#include "hostdb/TabelasNFe.h"
#include "platform/Formatos.h"
#include "platform/Relogio.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace menutest;

namespace
{

// One clock case: a name for the test output, the signed offset in seconds added to the fixed
// local time to make the internet time, and whether RelogioErrado must report the clock as wrong.
struct CasoRelogio {
    const char *nome;
    qint64 diferencaSegundos; // internet minus local
    bool errado;
};
// gtest finds this overload by argument-dependent lookup, so a failing case prints as its name
// instead of as raw bytes of the struct.
void PrintTo(const CasoRelogio &c, std::ostream *os)
{
    *os << c.nome;
}

class Relogio : public ::testing::TestWithParam<CasoRelogio>
{
};

TEST_P(Relogio, WrongBeyondFifteenWholeMinutes)
{
    // The local time is fixed, so each case depends only on its offset; the cases show that 15 min
    // 50 s still passes while 16 min fails, whether the clock is ahead or behind.
    const QDateTime local(QDate(2024, 3, 10), QTime(10, 0));
    EXPECT_EQ(RelogioErrado(local, local.addSecs(GetParam().diferencaSegundos)), GetParam().errado);
}

// The cases sit on both sides of the limit: equal times, exactly fifteen minutes, fifteen minutes
// and fifty seconds, sixteen minutes ahead and behind, and a whole day.
INSTANTIATE_TEST_SUITE_P(Casos, Relogio,
                         ::testing::Values(CasoRelogio{"Igual", 0, false}, CasoRelogio{"QuinzeMinutos", 15 * 60, false},
                                           CasoRelogio{"QuinzeMinutosECinquentaSegundos", 15 * 60 + 50, false},
                                           CasoRelogio{"DezesseisMinutos", 16 * 60, true},
                                           CasoRelogio{"DezesseisMinutosAtrasado", -16 * 60, true},
                                           CasoRelogio{"UmDia", 86400, true}),
                         [](const ::testing::TestParamInfo<CasoRelogio> &caso) {
                             // The case name becomes the test name's suffix, so it must stay
                             // letters, digits or underscores, as these names are.
                             return std::string(caso.param.nome);
                         });

TEST(RelogioSemHora, NoInternetTimeMeansNoCheck)
{
    // A null QDateTime stands for an internet time that could not be fetched; the check must then
    // accept the clock, whatever the local time is.
    EXPECT_FALSE(RelogioErrado(QDateTime::currentDateTime(), QDateTime()));
}

// The menu with recorded actions and a scripted login.
class Menu : public ProgramaIniciado
{
protected:
    // Each action is replaced by a fake that appends its name, plus the note key when it takes
    // one, to m_chamadas, so tests can check both which actions ran and in what order.
    void SetUp() override
    {
        // The base setup runs first, so the fakes and the form are built over an environment and
        // session that already exist.
        ProgramaIniciado::SetUp();
        TAcoesMenu a;
        a.HoraInternet = [this] { return m_horaInternet; };
        // The fake counts every login request and fails when no user is scripted, so a test that
        // never sets m_usuario gets a failed login.
        a.TelaLogin = [this](QWidget *) {
            ++m_loginsPedidos;
            return !m_usuario.isEmpty() && Login(m_usuario, m_senha);
        };
        a.EmitirNFe = [this](QWidget *botao) {
            m_chamadas << QStringLiteral("EmitirNFe");
            // Keeps the widget the menu passes in, so a test can check that the emit button hands
            // over itself.
            m_botaoEmitir = botao;
            return false;
        };
        a.PesquisaNota = [this] {
            m_chamadas << QStringLiteral("PesquisaNota");
            return m_nota;
        };
        a.ImprimeDANFe = [this](int n) { m_chamadas << QStringLiteral("ImprimeDANFe %1").arg(n); };
        a.VerificaServico = [this] {
            m_chamadas << QStringLiteral("VerificaServico");
            return m_servicoOk;
        };
        a.CancelaNFe = [this](int n) { m_chamadas << QStringLiteral("CancelaNFe %1").arg(n); };
        a.CartaCorrecao = [this](int n) { m_chamadas << QStringLiteral("CartaCorrecao %1").arg(n); };
        a.ImprimeCCe = [this](int n) { m_chamadas << QStringLiteral("ImprimeCCe %1").arg(n); };
        a.Gerenciamento = [this] { m_chamadas << QStringLiteral("Gerenciamento"); };
        a.ArquivosXML = [this] { m_chamadas << QStringLiteral("ArquivosXML"); };
        a.EnviaSuporte = [this](const QString &email) {
            m_chamadas << QStringLiteral("EnviaSuporte ") + email;
            // The panel text and enabled state are captured during the send, because the menu
            // restores both once this call returns.
            m_painelDuranteEnvio = m_form->PainelStatus(1)->text();
            m_habilitadoDuranteEnvio = m_form->isEnabled();
            return true;
        };
        a.DefinePastaXML = [this] { m_chamadas << QStringLiteral("DefinePastaXML"); };
        a.Configuracoes = [this] {
            m_chamadas << QStringLiteral("Configuracoes");
            // This is the only moment the test can see button 6 while its own screen is open.
            m_botao6DuranteTela = m_form->btConfiguracoes()->isEnabled();
        };
        DefineAcoesMenu(a);
        // The configure-first loop's screen.
        DefineTelaConfiguracoes([this] {
            m_chamadas << QStringLiteral("ConfiguracoesObrigatorias");
            // With no script set by the test, the configure-first screen simply reports success.
            return m_telaConfiguracoes ? m_telaConfiguracoes() : true;
        });
        // The form is built last, after the actions and the configuration screen are installed.
        m_form = std::make_unique<TfrmInicial>();
    }
    void TearDown() override
    {
        // The form is destroyed before the base teardown, so it never outlives the environment it
        // was built over.
        m_form.reset();
        ProgramaIniciado::TearDown();
    }

    // Shows the menu and runs its first activation with this user.
    void entra(const QString &usuario, const QString &senha)
    {
        m_usuario = usuario;
        m_senha = senha;
        m_form->show();
        m_form->PrimeiraAtivacao();
        // Dialogs and calls made by the login itself (such as DefinePastaXML) are cleared, so each
        // test counts only what its own clicks cause.
        respostas().limpa();
        m_chamadas.clear();
    }

    // Adds an authorised note of order 1 and returns its key.
    int notaAutorizada()
    {
        TentativaNFe t;
        t.lkEst3a = 1;
        t.numNota = 12;
        t.serie = QStringLiteral("1");
        t.dataHoraEmissao = QDateTime(QDate(2024, 3, 1), QTime(10, 0));
        t.status = 0;
        // Forty-four characters, filled with a single repeated digit.
        t.chave = QString(44, QLatin1Char('3'));
        // The inserted row's key, narrowed to int, is what tests then hand to the PesquisaNota
        // fake through m_nota.
        return int(InsereTentativa(t));
    }

    QDateTime m_horaInternet;
    QString m_usuario, m_senha;
    int m_loginsPedidos = 0;
    // PesquisaNota returns -1 until a test picks a note.
    int m_nota = -1;
    bool m_servicoOk = true;
    QStringList m_chamadas;
    QWidget *m_botaoEmitir = nullptr;
    QString m_painelDuranteEnvio;
    bool m_habilitadoDuranteEnvio = true;
    bool m_botao6DuranteTela = true;
    std::function<bool()> m_telaConfiguracoes;
    std::unique_ptr<TfrmInicial> m_form;
};

TEST_F(Menu, AWrongClockEndsTheProgramBeforeTheLogin)
{
    // Sixteen minutes and five seconds ahead is past the limit, so the first activation must close
    // the menu before asking for any login.
    m_horaInternet = Agora().addSecs(16 * 60 + 5);
    m_usuario = QStringLiteral("ADMIN");
    m_senha = QStringLiteral("123456");
    QSignalSpy fechado(m_form.get(), &TfrmInicial::Fechado);
    m_form->show();
    m_form->PrimeiraAtivacao();
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(fechado.count(), 1);
    EXPECT_EQ(m_loginsPedidos, 0);
    ASSERT_EQ(respostas().registros().size(), 1);
    const auto &m = respostas().registros().first();
    EXPECT_EQ(m.tipo, 2);
    EXPECT_TRUE(m.texto.startsWith(QStringLiteral("O relógio deste computador (")));
    EXPECT_TRUE(m.texto.endsWith(QStringLiteral(") está incorreto. Acerte o relógio para executar este programa.")));
    // Besides the message box, the wrong clock is also written to the log.
    EXPECT_TRUE(log().contains(QStringLiteral(" - RELÓGIO ERRADO!\n")));
}

TEST_F(Menu, AClockWithinFifteenMinutesGoesOnToTheLogin)
{
    // Fourteen minutes is inside the limit, so the activation goes on to exactly one login.
    m_horaInternet = Agora().addSecs(14 * 60);
    entra(QStringLiteral("ADMIN"), QStringLiteral("123456"));
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_EQ(m_loginsPedidos, 1);
    EXPECT_FALSE(log().contains(QStringLiteral("RELÓGIO ERRADO!")));
}

TEST_F(Menu, BeforeALoginEverythingIsDisabledAndAFailedLoginCloses)
{
    // Before the first activation, all seven buttons start disabled.
    for (int b = 1; b <= 7; ++b)
        EXPECT_FALSE(m_form->Botao(b)->isEnabled()) << b;
    m_usuario = QStringLiteral("ADMIN");
    m_senha = QStringLiteral("000000");
    m_form->show();
    // A wrong password hides the menu, leaves every button off and never sets the XML folder,
    // which only follows a successful login.
    m_form->PrimeiraAtivacao();
    EXPECT_FALSE(m_form->isVisible());
    for (int b = 1; b <= 7; ++b)
        EXPECT_FALSE(m_form->Botao(b)->isEnabled()) << b;
    EXPECT_FALSE(m_chamadas.contains(QStringLiteral("DefinePastaXML")));
}

TEST_F(Menu, ALoginOpensTheButtonsAndFillsTheStatusBar)
{
    m_usuario = QStringLiteral("ADMIN");
    m_senha = QStringLiteral("123456");
    m_form->show();
    m_form->PrimeiraAtivacao();
    ASSERT_TRUE(m_form->isVisible());
    for (int b = 1; b <= 7; ++b)
        EXPECT_TRUE(m_form->Botao(b)->isEnabled()) << b;
    EXPECT_EQ(m_form->PainelStatus(1)->text(), QStringLiteral("Pasta de dados: ") + Sessao.PastaDeDados);
    EXPECT_EQ(m_form->PainelStatus(2)->text(), QStringLiteral("Usuário: ADMIN (Nível 2)"));
    // A successful login triggers exactly one action: setting the XML folder.
    EXPECT_EQ(m_chamadas, QStringList{QStringLiteral("DefinePastaXML")});
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("Nota Fiscal Eletrônica (NF-e)"));
    // The XML button's tooltip stays up for 30 seconds.
    EXPECT_EQ(m_form->btArquivosXML()->toolTipDuration(), 30000);
    // The first activation runs once.
    m_form->PrimeiraAtivacao();
    EXPECT_EQ(m_loginsPedidos, 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    // The screenshot is saved only once the window is actually exposed.
    EXPECT_TRUE(SalvaImagem(*m_form, "menu-principal"));
}

TEST_F(Menu, LevelOneIssuesAndPrintsButIsRefusedEverythingElse)
{
    entra(QStringLiteral("CAIXA"), QStringLiteral("caixa1"));
    ASSERT_TRUE(UsuarioLogado.Logado);
    // At level 1, buttons 3 to 7 are each refused with the same text; button 3's refusal uses tipo
    // 1, the others tipo 2.
    for (int b = 3; b <= 7; ++b) {
        SCOPED_TRACE(b);
        respostas().limpa();
        QTest::mouseClick(m_form->Botao(b), Qt::LeftButton);
        ASSERT_EQ(respostas().registros().size(), 1) << textos().toStdString();
        EXPECT_EQ(respostas().registros().first().texto,
                  QStringLiteral("Você não pode acessar esta opção do sistema."));
        EXPECT_EQ(respostas().registros().first().tipo, b == 3 ? 1 : 2);
    }
    EXPECT_TRUE(m_chamadas.isEmpty()) << m_chamadas.join(QLatin1Char(',')).toStdString();
    // A refusal does not disable button 6.
    EXPECT_TRUE(m_form->btConfiguracoes()->isEnabled());

    // Emitting needs no note, while printing first asks PesquisaNota and then prints the note it
    // returned (5 here).
    QTest::mouseClick(m_form->btEmitirNFe(), Qt::LeftButton);
    m_nota = 5;
    QTest::mouseClick(m_form->btImprimirDANFe(), Qt::LeftButton);
    EXPECT_EQ(m_chamadas, (QStringList{QStringLiteral("EmitirNFe"), QStringLiteral("PesquisaNota"),
                                       QStringLiteral("ImprimeDANFe 5")}));
    EXPECT_EQ(m_botaoEmitir, m_form->btEmitirNFe());
    // After emitting and printing, both session control values are still -1.
    EXPECT_EQ(Sessao.ControleEst3a, -1);
    EXPECT_EQ(Sessao.ControleNotaEM, -1);
}

TEST_F(Menu, LevelTwoOpensManagementConfigurationAndXmlFiles)
{
    entra(QStringLiteral("ADMIN"), QStringLiteral("123456"));
    QTest::mouseClick(m_form->btGerenciamento(), Qt::LeftButton);
    QTest::mouseClick(m_form->btConfiguracoes(), Qt::LeftButton);
    QTest::mouseClick(m_form->btArquivosXML(), Qt::LeftButton);
    EXPECT_EQ(m_chamadas, (QStringList{QStringLiteral("Gerenciamento"), QStringLiteral("Configuracoes"),
                                       QStringLiteral("ArquivosXML")}));
    // Button 6 is off only while its screen runs and comes back on afterwards.
    EXPECT_FALSE(m_botao6DuranteTela) << "button 6 is disabled while its screen is open";
    EXPECT_TRUE(m_form->btConfiguracoes()->isEnabled());
    EXPECT_TRUE(respostas().registros().isEmpty());
}

TEST_F(Menu, CancellationRefusesANoteAlreadyCancelled)
{
    entra(QStringLiteral("ADMIN"), QStringLiteral("123456"));
    m_nota = notaAutorizada();

    // Not cancelled: the cancellation screen opens for it.
    QTest::mouseClick(m_form->btCancelarNFe(), Qt::LeftButton);
    EXPECT_EQ(m_chamadas, (QStringList{QStringLiteral("VerificaServico"), QStringLiteral("PesquisaNota"),
                                       QStringLiteral("CancelaNFe %1").arg(m_nota)}));
    EXPECT_TRUE(respostas().registros().isEmpty());

    // A refused cancellation does not count; an accepted one does.
    ExecutaSQL(
        QStringLiteral("INSERT INTO TabNotaCan(LkNotaEm, DataHora, NFeStatus) VALUES (%1, '2024-03-02 09:30:15', 573)")
            .arg(m_nota));
    ExecutaSQL(
        QStringLiteral("INSERT INTO TabNotaCan(LkNotaEm, DataHora, NFeStatus) VALUES (%1, '2024-03-02 11:45:00', 135)")
            .arg(m_nota));
    m_chamadas.clear();
    QTest::mouseClick(m_form->btCancelarNFe(), Qt::LeftButton);
    // For a cancelled note the flow stops after the search: CancelaNFe is not called.
    EXPECT_EQ(m_chamadas, (QStringList{QStringLiteral("VerificaServico"), QStringLiteral("PesquisaNota")}));
    ASSERT_EQ(respostas().registros().size(), 1);
    EXPECT_EQ(respostas().registros().first().tipo, 2);
    EXPECT_EQ(respostas().registros().first().texto,
              QStringLiteral("Esta NF-e já foi cancelada em 02/03/2024 11:45:00"));

    // Without the service, no note is searched.
    m_servicoOk = false;
    m_chamadas.clear();
    QTest::mouseClick(m_form->btCancelarNFe(), Qt::LeftButton);
    EXPECT_EQ(m_chamadas, QStringList{QStringLiteral("VerificaServico")});
}

TEST_F(Menu, CorrectionLetterShowsTheNoticeThenFollowsTheService)
{
    entra(QStringLiteral("ADMIN"), QStringLiteral("123456"));
    m_nota = notaAutorizada();
    QTest::mouseClick(m_form->btEnviarCCe(), Qt::LeftButton);
    ASSERT_EQ(respostas().registros().size(), 1);
    EXPECT_EQ(respostas().registros().first().titulo, QStringLiteral("ATENÇÃO!"));
    EXPECT_EQ(respostas().registros().first().tipo, 2);
    EXPECT_EQ(respostas().registros().first().texto, AvisoCartaCorrecao());
    // The notice text begins with two carriage returns.
    EXPECT_TRUE(AvisoCartaCorrecao().startsWith(QStringLiteral("\r\rA carta de correção eletrônica é um evento")));
    EXPECT_EQ(m_chamadas, (QStringList{QStringLiteral("VerificaServico"), QStringLiteral("PesquisaNota"),
                                       QStringLiteral("CartaCorrecao %1").arg(m_nota)}));

    // Without the service: a letter already sent may be printed.
    m_servicoOk = false;
    // This runs twice, first without and then with a CCe row for the note; after a Yes, only the
    // run with a letter ends in ImprimeCCe.
    for (const bool temCarta : {false, true}) {
        SCOPED_TRACE(temCarta);
        if (temCarta)
            ExecutaSQL(QStringLiteral("INSERT INTO TabNotaCCe(LkNotaEm, NumSeqEvento, NfeStatus) VALUES (%1, 1, 135)")
                           .arg(m_nota));
        respostas().limpa();
        m_chamadas.clear();
        // Queued answers are used in order: OK for the notice, then Yes for the question.
        respostas().enfileira(IDOK); // the notice
        respostas().enfileira(IDYES);
        QTest::mouseClick(m_form->btEnviarCCe(), Qt::LeftButton);
        ASSERT_EQ(respostas().registros().size(), 2);
        const auto &pergunta = respostas().registros().at(1);
        EXPECT_EQ(pergunta.texto, QStringLiteral("Deseja imprimir uma carta de correção já enviada?"));
        // The question is a Yes/No box whose default is the second button, No.
        EXPECT_EQ(pergunta.estilo & MB_TYPEMASK, MB_YESNO);
        EXPECT_EQ(pergunta.estilo & MB_DEFMASK, MB_DEFBUTTON2);
        QStringList esperado{QStringLiteral("VerificaServico"), QStringLiteral("PesquisaNota")};
        if (temCarta)
            esperado << QStringLiteral("ImprimeCCe %1").arg(m_nota);
        EXPECT_EQ(m_chamadas, esperado);
    }

    // "No" (the default) ends there.
    respostas().limpa();
    m_chamadas.clear();
    // With nothing queued, the default No skips even PesquisaNota, so the question comes before
    // the note is searched.
    QTest::mouseClick(m_form->btEnviarCCe(), Qt::LeftButton);
    EXPECT_EQ(m_chamadas, QStringList{QStringLiteral("VerificaServico")});
}

TEST_F(Menu, ActionsMissingFromTheBuildSaySo)
{
    entra(QStringLiteral("ADMIN"), QStringLiteral("123456"));
    // An empty TAcoesMenu leaves every action unset; the clicked option then shows the unavailable
    // message and logs its own name.
    DefineAcoesMenu({});
    QTest::mouseClick(m_form->btGerenciamento(), Qt::LeftButton);
    ASSERT_EQ(respostas().registros().size(), 1);
    EXPECT_EQ(respostas().registros().first().texto,
              QStringLiteral("Esta opção não está disponível nesta versão do programa."));
    EXPECT_TRUE(log().contains(QStringLiteral("Opção do menu principal indisponível nesta versão: gerenciamento")));
}

TEST_F(Menu, SupportSendsOnlyToTheMakersDomain)
{
    entra(QStringLiteral("ADMIN"), QStringLiteral("123456"));
    const QString painel = m_form->PainelStatus(1)->text();
    QString email;
    // The installed actions are copied and only the e-mail prompt is replaced, so the EnviaSuporte
    // fake still records the send.
    TAcoesMenu a = AcoesMenu();
    a.PerguntaEmailSuporte = [&email](QString &e) {
        e = email;
        return true;
    };
    DefineAcoesMenu(std::move(a));

    // "No" (the default) asks nothing more.
    QTest::keyClick(m_form.get(), Qt::Key_F10);
    ASSERT_EQ(respostas().registros().size(), 1);
    const auto &pergunta = respostas().registros().first();
    EXPECT_EQ(pergunta.titulo, QStringLiteral("Suporte técnico"));
    EXPECT_EQ(pergunta.texto,
              QStringLiteral("Versão: 4.0.0 (19/08/2020)\r\rDeseja enviar informações de uso deste software "
                             "para o suporte técnico da Quintara?"));
    EXPECT_EQ(pergunta.estilo & MB_DEFMASK, MB_DEFBUTTON2);

    email = QStringLiteral("fulano@exemplo.com.br");
    respostas().limpa();
    respostas().enfileira(IDYES);
    // An address outside the maker's domain is refused with an ERRO box, and EnviaSuporte is never
    // called.
    m_form->SuporteTecnico();
    ASSERT_EQ(respostas().registros().size(), 2);
    EXPECT_EQ(respostas().registros().at(1).titulo, QStringLiteral("ERRO"));
    EXPECT_EQ(
        respostas().registros().at(1).texto,
        QStringLiteral("Não é possível enviar estas informações para um endereço de e-mail que não seja da Quintara."));
    EXPECT_TRUE(m_chamadas.isEmpty());

    // The domain in capitals is accepted, so the domain check ignores case.
    email = QStringLiteral("suporte@QUINTARA.com.br");
    respostas().limpa();
    respostas().enfileira(IDYES);
    m_form->SuporteTecnico();
    EXPECT_EQ(m_chamadas, QStringList{QStringLiteral("EnviaSuporte suporte@QUINTARA.com.br")});
    EXPECT_EQ(m_painelDuranteEnvio, QStringLiteral("Aguarde, enviando e-mail..."));
    EXPECT_FALSE(m_habilitadoDuranteEnvio);
    ASSERT_EQ(respostas().registros().size(), 2);
    EXPECT_EQ(respostas().registros().at(1).texto, QStringLiteral("As informações foram enviadas com sucesso."));
    // Once the send is over, the panel text and the enabled state are back as they were before it.
    EXPECT_EQ(m_form->PainelStatus(1)->text(), painel);
    EXPECT_TRUE(m_form->isEnabled());
}

TEST_F(Menu, SairClosesTheMenu)
{
    entra(QStringLiteral("ADMIN"), QStringLiteral("123456"));
    // Sair hides the menu and emits Fechado exactly once.
    QSignalSpy fechado(m_form.get(), &TfrmInicial::Fechado);
    QTest::mouseClick(m_form->btSair(), Qt::LeftButton);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(fechado.count(), 1);
}

// --- Configure-first loop at the first activation ---------------------------------------------------------

class MenuConfiguracaoInvalida : public Menu
{
protected:
    void SetUp() override
    {
        // The hook writes telephone "123" into ORVO.INI in the demo data folder. It is set before
        // Menu::SetUp runs, so the session starts with emitter settings that are not valid.
        m_prepara = [](iniciotest::AmbienteDemo &d) {
            TIniFile(d.dados() + QStringLiteral("/ORVO.INI"))
                .WriteString(QStringLiteral("Geral"), QStringLiteral("Telefone"), QStringLiteral("123"));
        };
        Menu::SetUp();
    }
};

TEST_F(MenuConfiguracaoInvalida, TheScreenComesBackUntilTheEmitterIsValid)
{
    ASSERT_FALSE(Sessao.ConfigsValidas);
    int vezes = 0;
    // On the first pass the telephone is left wrong, so the warning and the screen come back; the
    // second pass stores a valid number and runs validation again, ending the loop after two
    // warnings.
    m_telaConfiguracoes = [&vezes] {
        // The first time the user closes the screen with the telephone still wrong.
        if (++vezes == 2) {
            DadosEmitente.Telefone = QStringLiteral("1133334444");
            ValidaEmitente(false);
        }
        return true;
    };
    m_usuario = QStringLiteral("ADMIN");
    m_senha = QStringLiteral("123456");
    m_form->show();
    m_form->PrimeiraAtivacao();
    EXPECT_EQ(vezes, 2);
    EXPECT_TRUE(Sessao.ConfigsValidas);
    const QString aviso =
        QStringLiteral("Para emitir NF-e, será necessário configurar corretamente os dados da empresa "
                       "emitente. A seguir será exibida a tela para fazer esta configuração.");
    EXPECT_EQ(respostas().textos().count(aviso), 2);
    EXPECT_TRUE(m_form->btArquivosXML()->isEnabled());
}

TEST_F(MenuConfiguracaoInvalida, CancellingTheScreenKeepsTheXmlButtonOff)
{
    // When the screen is cancelled, the menu stays open with emitting still enabled. The XML
    // button stays off, and the last message explains why.
    m_telaConfiguracoes = [] { return false; };
    m_usuario = QStringLiteral("ADMIN");
    m_senha = QStringLiteral("123456");
    m_form->show();
    m_form->PrimeiraAtivacao();
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_TRUE(m_form->btEmitirNFe()->isEnabled());
    EXPECT_FALSE(m_form->btArquivosXML()->isEnabled());
    EXPECT_EQ(respostas().textos().last(),
              QStringLiteral(
                  "Não é possível emitir NF-e neste momento, pois as configurações do emitente não foram feitas ou "
                  "estão incorretas."));
}

} // namespace
