// The choice of the order to issue: the order search screen in each mode and its refusals, the three
// options of button 1 (a found order, the last sale without a note, a new sale), the note already
// issued, and the entry of the issue (service check, the order's items, step 1) as the main menu and
// the external call reach it.
#include "VerificaServicoApoio.h"

#include "app/uInicial.h"
#include "app/uLogin.h"
#include "app/uTipos.h"
#include "issuing/uMotorNFe.h"
#include "issuing/uPesquisaPedido.h"
#include "issuing/uTiposEmissao.h"
#include "platform/Formatos.h"
#include "platform/Relogio.h"
#include "platform/TIniFile.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTest>

using namespace servicotest;

namespace
{

// The search screen with today's orders, for docs/ (a copy of <build>/docs/pesquisa-pedido.png).
::testing::AssertionResult SalvaImagemPesquisa(QWidget &janela)
{
    // mkpath creates the docs folder under the build folder, with any missing parents, and also
    // succeeds when the folder already exists.
    QDir().mkpath(QStringLiteral(RAVENDO_BINARY_DIR "/docs"));
    // grab renders the widget into a pixmap; when nothing can be rendered the image is null and no
    // file is written.
    const QImage imagem = janela.grab().toImage();
    // Returning an AssertionResult lets the EXPECT_TRUE that calls this function print the reason
    // for the failure.
    if (imagem.isNull() || !imagem.save(QStringLiteral(RAVENDO_BINARY_DIR "/docs/pesquisa-pedido.png")))
        return ::testing::AssertionFailure() << "a imagem da pesquisa não foi gravada";
    return ::testing::AssertionSuccess();
}

// Fixture for the order choice: the machine is started, each emission hook is replaced by a
// recorder of what would have been opened, and the user ADMIN is logged in.
class Pedidos : public MaquinaIniciada
{
protected:
    void SetUp() override
    {
        MaquinaIniciada::SetUp();
        // When the base SetUp has already failed fatally, the hooks and the login are skipped.
        if (HasFatalFailure())
            return;
        // Step 1 records the session's order, the DANFe print records the note, the sale screen
        // counts its openings, and the host program records its call and reports it started.
        GanchosEmissao().Etapa1 = [this] { m_etapa1 << Sessao.ControleEst3a; };
        GanchosEmissao().ImpressaoDANFe = [this](int nota) { m_danfe << nota; };
        GanchosEmissao().TelaVenda = [this] { ++m_vendas; };
        GanchosEmissao().InicioProgramaHost = [this](const TChamadaHost &c) {
            m_host << c;
            return true;
        };
        ASSERT_TRUE(Login(QStringLiteral("ADMIN"), QStringLiteral("123456")));
        // Any message raised during login is cleared, so each test counts only its own messages.
        respostas().limpa();
    }
    void TearDown() override
    {
        // The hooks are cleared and the user logged out, so the next test starts with neither.
        DefineGanchosEmissao({});
        LimpaUsuarioLogado();
        MaquinaIniciada::TearDown();
    }

    // An authorised note of the order, with an accepted cancellation when cancelamento > 0.
    int notaDoPedido(int pedido, int cancelamento = 0)
    {
        // Inserts an authorised note (status 0) for the order, with number 7, series 1 and a
        // 44-character key made of the digit 3.
        maquina->executa(QStringLiteral("INSERT INTO TabNotaEM(LkEst3a, NumNota, Serie, NFeStatus, NFE_CHAVE) "
                                        "VALUES (%1, 7, '1', 0, '%2')")
                             .arg(pedido)
                             .arg(QString(44, QLatin1Char('3'))));
        // max(Controle) is the row just inserted.
        const int nota = maquina->valor(QStringLiteral("SELECT max(Controle) FROM TabNotaEM")).toInt();
        // When a status is given, a cancellation of that note carrying that status is recorded as
        // well.
        if (cancelamento > 0)
            maquina->executa(
                QStringLiteral(
                    "INSERT INTO TabNotaCan(LkNotaEm, DataHora, NFeStatus) VALUES (%1, '2024-01-02 10:00:00', %2)")
                    .arg(nota)
                    .arg(cancelamento));
        return nota;
    }

    // Button 1 with the option chosen in the dialog and, for option 1, the order the search returns.
    bool botao1(int opcao, int pedido = -1)
    {
        // Both lambdas capture by value, so they keep the option and the order after botao1
        // returns.
        GanchosEmissao().DialogoOpcaoEmissao = [opcao] { return opcao; };
        GanchosEmissao().PesquisaPedido = [pedido] { return pedido; };
        // Runs button 1 with no parent widget; the dialog and the search are answered by the two
        // hooks above.
        return EscolhePedidoEmissao(nullptr);
    }

    // Orders that reached step 1, in the order they arrived.
    QList<int> m_etapa1;
    // Notes whose DANFe printing was asked for.
    QList<int> m_danfe;
    // How many times the sale screen was opened.
    int m_vendas = 0;
    // Each call made to the host program, with its program path, arguments and environment.
    QList<TChamadaHost> m_host;
};

// --- The search screen -------------------------------------------------------------------------------

struct CasoPesquisa {
    const char *nome;
    ModoPesquisaPedido modo;
    // A function rather than a value, so a date is computed when the test runs and not when the
    // cases are built at program start.
    std::function<QString()> texto;
    QStringList pedidos; // the Pedido column, in the grid's order
};
// gtest prints the case by its name instead of dumping the struct's bytes.
void PrintTo(const CasoPesquisa &c, std::ostream *os)
{
    *os << c.nome;
}

class PesquisaPorModo : public Pedidos, public ::testing::WithParamInterface<CasoPesquisa>
{
};

TEST_P(PesquisaPorModo, FindsTheOrders)
{
    const CasoPesquisa &c = GetParam();
    TfrmPesquisaPedido form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.cbPesquisarPor()->setCurrentIndex(int(c.modo));
    // The change handler is also called directly, so the test does not depend on the combo box
    // signal to switch the input.
    form.cbPesquisarPorChange(int(c.modo));
    QLineEdit *entrada = form.Entrada(c.modo);
    ASSERT_TRUE(entrada->isVisible());
    entrada->setText(c.texto());
    QTest::keyClick(entrada, Qt::Key_Return); // Enter searches
    ASSERT_TRUE(textos().isEmpty()) << textos().join(QLatin1Char('\n')).toStdString();

    QSqlQueryModel *m = form.Modelo();
    QStringList pedidos;
    // Column 2 of the grid holds the order number.
    for (int l = 0; l < m->rowCount(); ++l)
        pedidos << m->data(m->index(l, 2)).toString();
    // Two orders of the same customer share the sort key, so their relative order is not fixed;
    // sorting both lists compares them regardless of it.
    if (c.modo == ModoPesquisaPedido::NomeCliente) { // ordered by name only
        pedidos.sort();
        QStringList esperado = c.pedidos;
        esperado.sort();
        EXPECT_EQ(pedidos, esperado);
    } else {
        EXPECT_EQ(pedidos, c.pedidos);
    }
    EXPECT_TRUE(form.btSelecionar()->isEnabled());
    EXPECT_EQ(m->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Nome do cliente"));
    EXPECT_EQ(m->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Código do cliente"));
    EXPECT_TRUE(form.Grade()->isColumnHidden(0));
    // Column 1 holds the date: dd/MM/yyyy is 10 characters.
    EXPECT_EQ(m->data(m->index(0, 1)).toString().size(), 10) << "dates shown as dd/MM/yyyy";

    // Enter on the grid chooses the current row (the query is freed when the screen closes).
    const int controle = m->data(m->index(form.Grade()->currentIndex().row(), 0)).toInt();
    EXPECT_GT(controle, 0);
    form.Grade()->setFocus();
    // Return on the grid accepts the dialog with the current row.
    QTest::keyClick(form.Grade(), Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Escolhido(), controle);
    EXPECT_EQ(m->rowCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Casos, PesquisaPorModo,
                         ::testing::Values(CasoPesquisa{"NumeroDoPedido",
                                                        ModoPesquisaPedido::NumeroPedido,
                                                        [] { return QStringLiteral(" 2 "); },
                                                        {QStringLiteral("2")}},
                                           CasoPesquisa{"Data",
                                                        ModoPesquisaPedido::Data,
                                                        [] { return DateToStr(AgoraDoEmitente().date().addDays(-1)); },
                                                        {QStringLiteral("3"), QStringLiteral("2")}},
                                           CasoPesquisa{"CodigoDoCliente",
                                                        ModoPesquisaPedido::CodigoCliente,
                                                        [] { return QStringLiteral("000002"); },
                                                        {QStringLiteral("4"), QStringLiteral("2")}},
                                           CasoPesquisa{"NomeDoClienteEmParte",
                                                        ModoPesquisaPedido::NomeCliente,
                                                        [] { return QStringLiteral("paulista"); },
                                                        {QStringLiteral("2"), QStringLiteral("4")}}),
                         [](const ::testing::TestParamInfo<CasoPesquisa> &caso) {
                             // The case name becomes the test's name suffix, so it must hold only
                             // letters and digits.
                             return std::string(caso.param.nome);
                         });

struct CasoRecusa {
    const char *nome;
    ModoPesquisaPedido modo;
    QString texto;
    // The message type recorded for the refusal; the cases use 0 and 2.
    int tipo;
    QString mensagem;
    // Whether the refused input is expected to be emptied.
    bool limpa;
};
void PrintTo(const CasoRecusa &c, std::ostream *os)
{
    *os << c.nome;
}

class PesquisaRecusada : public Pedidos, public ::testing::WithParamInterface<CasoRecusa>
{
};

TEST_P(PesquisaRecusada, ShowsWhyAndSearchesNothing)
{
    const CasoRecusa &c = GetParam();
    TfrmPesquisaPedido form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Only the handler is called here; the combo box index is left where the stored mode put it.
    form.cbPesquisarPorChange(int(c.modo));
    form.Entrada(c.modo)->setText(c.texto);
    QTest::keyClick(form.Entrada(c.modo), Qt::Key_Return);
    ASSERT_EQ(respostas().registros().size(), 1);
    EXPECT_EQ(respostas().registros().first().tipo, c.tipo);
    EXPECT_EQ(respostas().registros().first().texto, c.mensagem);
    EXPECT_EQ(form.Modelo()->rowCount(), 0);
    EXPECT_FALSE(form.btSelecionar()->isEnabled());
    EXPECT_TRUE(form.btPesquisar()->isEnabled());
    if (c.limpa) {
        EXPECT_TRUE(form.Entrada(c.modo)->text().isEmpty());
    } else if (c.modo != ModoPesquisaPedido::Data) {
        EXPECT_EQ(form.Entrada(c.modo)->text(), c.texto);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, PesquisaRecusada,
    ::testing::Values(CasoRecusa{"PedidoVazio", ModoPesquisaPedido::NumeroPedido, QString(), 2,
                                 QStringLiteral("Você deve informar um número de pedido válido."), true},
                      CasoRecusa{"PedidoGrandeDemais", ModoPesquisaPedido::NumeroPedido, QStringLiteral("9999999999"),
                                 2, QStringLiteral("Você deve informar um número de pedido válido."), true},
                      CasoRecusa{"DataImpossivel", ModoPesquisaPedido::Data, QStringLiteral("31/02/2024"), 0,
                                 QStringLiteral("Você deve informar uma data válida para a pesquisa."), false},
                      CasoRecusa{"CodigoEmBranco", ModoPesquisaPedido::CodigoCliente, QStringLiteral("   "), 0,
                                 QStringLiteral("Informe o código do cliente."), false},
                      CasoRecusa{"NomeVazio", ModoPesquisaPedido::NomeCliente, QString(), 0,
                                 QStringLiteral("Informe um nome para pesquisa."), false},
                      CasoRecusa{"PedidoInexistente", ModoPesquisaPedido::NumeroPedido, QStringLiteral("999"), 2,
                                 QStringLiteral("Não foi encontrado nenhum resultado."), false},
                      // Quotes in a name are only characters of the name searched.
                      CasoRecusa{"NomeComAspas", ModoPesquisaPedido::NomeCliente,
                                 QStringLiteral("maria\" or \"1\"=\"1"), 2,
                                 QStringLiteral("Não foi encontrado nenhum resultado."), false}),
    [](const ::testing::TestParamInfo<CasoRecusa> &caso) { return std::string(caso.param.nome); });

TEST_F(Pedidos, TheStoredModeOpensTheScreenAndAChangeIsStored)
{
    TIniFile pref(maquina->demo().home() + QStringLiteral("/pref.Ravendo.ini"));
    // A stored mode of 5 is out of range; the test expects the stored mode read as 0 and the
    // screen to open on the order number search.
    ASSERT_TRUE(pref.WriteInteger(QStringLiteral("Pesquisa"), QStringLiteral("PesquisaPor"), 5));
    EXPECT_EQ(ModoPesquisaArmazenado(), 0);
    TfrmPesquisaPedido form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Pesquisa para emissão de NF-e"));
    EXPECT_EQ(form.cbPesquisarPor()->currentIndex(), 0);
    EXPECT_EQ(form.lbPrompt()->text(), QStringLiteral("Digite o número do pedido para pesquisa: "));
    // The "Hoje" button is hidden outside the date mode.
    EXPECT_FALSE(form.btHoje()->isVisible());

    form.Entrada(ModoPesquisaPedido::NumeroPedido)->setText(QStringLiteral("12"));
    // Changing the mode writes it to the preferences file at once, as the next line reads it back.
    form.cbPesquisarPorChange(2);
    EXPECT_EQ(pref.ReadInteger(QStringLiteral("Pesquisa"), QStringLiteral("PesquisaPor"), -1), 2);
    EXPECT_EQ(form.lbPrompt()->text(), QStringLiteral("Digite o código do cliente para a pesquisa: "));
    EXPECT_TRUE(form.Entrada(ModoPesquisaPedido::NumeroPedido)->text().isEmpty()) << "a mode change clears the inputs";
    EXPECT_FALSE(form.Entrada(ModoPesquisaPedido::NumeroPedido)->isVisible());
    EXPECT_TRUE(form.Entrada(ModoPesquisaPedido::CodigoCliente)->isVisible());
    // Input lengths: 8 for a customer code, 50 for a name, 10 for an order number.
    EXPECT_EQ(form.Entrada(ModoPesquisaPedido::CodigoCliente)->maxLength(), 8);
    EXPECT_EQ(form.Entrada(ModoPesquisaPedido::NomeCliente)->maxLength(), 50);
    EXPECT_EQ(form.Entrada(ModoPesquisaPedido::NumeroPedido)->maxLength(), 10);

    // Reopened, the screen starts in the stored mode.
    TfrmPesquisaPedido outra;
    outra.show();
    EXPECT_EQ(outra.cbPesquisarPor()->currentIndex(), 2);
}

TEST_F(Pedidos, HojeSearchesTodaysOrdersAndABadDateIsCleared)
{
    TfrmPesquisaPedido form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Mode 1 is the date search, the only one that shows the "Hoje" button.
    form.cbPesquisarPorChange(1);
    ASSERT_TRUE(form.btHoje()->isVisible());
    // The click fills in today's date and searches: the demo data has orders 5 and 4 for today, in
    // that order.
    QTest::mouseClick(form.btHoje(), Qt::LeftButton);
    EXPECT_EQ(form.Entrada(ModoPesquisaPedido::Data)->text(), DateToStr(AgoraDoEmitente().date()));
    QStringList pedidos;
    for (int l = 0; l < form.Modelo()->rowCount(); ++l)
        pedidos << form.Modelo()->data(form.Modelo()->index(l, 2)).toString();
    EXPECT_EQ(pedidos, (QStringList{QStringLiteral("5"), QStringLiteral("4")}));
    EXPECT_TRUE(SalvaImagemPesquisa(form));

    // Leaving a date input that holds no valid date.
    QLineEdit *data = form.Entrada(ModoPesquisaPedido::Data);
    data->setFocus();
    data->setText(QStringLiteral("30/02/2024"));
    // Moving focus away from the date input runs its check on leaving, which shows the message and
    // empties the input.
    form.cbPesquisarPor()->setFocus();
    EXPECT_EQ(textos(), QStringList{QStringLiteral("A data informada não é válida.")});
    // Only the mask's slashes and blanks may remain in the emptied input.
    EXPECT_TRUE(data->text().remove(QLatin1Char('/')).trimmed().isEmpty());
}

TEST_F(Pedidos, AFailedSearchSaysSoInsteadOfFindingNothing)
{
    TfrmPesquisaPedido form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.cbPesquisarPorChange(int(ModoPesquisaPedido::NomeCliente));
    // Renaming the customer table makes the name search fail; it is renamed back right after the
    // search so the table is in place again before any assertion can stop the test.
    maquina->executa(QStringLiteral("ALTER TABLE TabCli RENAME TO TabCliAusente"));
    form.Entrada(ModoPesquisaPedido::NomeCliente)->setText(QStringLiteral("silva"));
    form.btPesquisarClick();
    maquina->executa(QStringLiteral("ALTER TABLE TabCliAusente RENAME TO TabCli"));
    ASSERT_EQ(respostas().registros().size(), 1) << textos().join(QLatin1Char('\n')).toStdString();
    // A failed query is reported as type 1 with the database error, distinct from the type 2 "no
    // result" message, which must not appear.
    EXPECT_EQ(respostas().registros().first().tipo, 1);
    EXPECT_TRUE(respostas().registros().first().texto.startsWith(
        QStringLiteral("Não foi possível pesquisar os pedidos. Mensagem de erro: \r\r")))
        << respostas().registros().first().texto.toStdString();
    EXPECT_FALSE(textos().contains(QStringLiteral("Não foi encontrado nenhum resultado.")));
    EXPECT_TRUE(log().contains(QStringLiteral(" na pesquisa de pedidos com a mensagem: ")));
    EXPECT_FALSE(form.btSelecionar()->isEnabled());
    EXPECT_TRUE(form.btPesquisar()->isEnabled());
}

TEST_F(Pedidos, TheDateInputTakesTheDayAndMonthAsTypedAndNeedsTheWholeYear)
{
    TfrmPesquisaPedido form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.cbPesquisarPorChange(int(ModoPesquisaPedido::Data));
    QLineEdit *data = form.Entrada(ModoPesquisaPedido::Data);
    const QDate hoje = AgoraDoEmitente().date();

    // Typed as an operator types it, digits only: the separators are the mask's.
    data->setFocus();
    // Only the eight digits are typed; the input's mask supplies the slashes.
    QTest::keyClicks(data, hoje.toString(QStringLiteral("ddMMyyyy")));
    EXPECT_EQ(data->text(), DateToStr(hoje));
    EXPECT_TRUE(data->hasAcceptableInput());
    QTest::keyClick(data, Qt::Key_Return);
    // Today's two orders are found, as with the "Hoje" button.
    EXPECT_EQ(form.Modelo()->rowCount(), 2) << textos().join(QLatin1Char('\n')).toStdString();

    // Day and month may be left short; the year may not.
    form.cbPesquisarPorChange(int(ModoPesquisaPedido::Data));
    data->setFocus();
    // Only three digits of the year, so the input is not acceptable.
    QTest::keyClicks(data, QStringLiteral("0102202"));
    EXPECT_FALSE(data->hasAcceptableInput()) << data->text().toStdString();
    data->clear();
    // Day and month with one digit each are taken as typed and the input is acceptable.
    data->setText(QStringLiteral("1/2/2024"));
    EXPECT_TRUE(data->hasAcceptableInput()) << data->displayText().toStdString();
    respostas().limpa();
    form.btPesquisarClick();
    EXPECT_EQ(textos(), QStringList{QStringLiteral("Não foi encontrado nenhum resultado.")})
        << "a short day and month is a date, searched (1 February 2024 has no order)";
}

TEST_F(Pedidos, CancelReturnsNoOrder)
{
    TfrmPesquisaPedido form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The cancel button is found by its object name.
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("btCancelar")), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // With nothing chosen the screen returns -1.
    EXPECT_EQ(form.Escolhido(), -1);
}

// --- Button 1 -----------------------------------------------------------------------------------------

TEST_F(Pedidos, AnOrderWithAValidNoteIsRefusedAndOffersTheDanfe)
{
    // Order 2 gets an authorised note with no cancellation.
    const int nota = notaDoPedido(2);
    // "Yes" to the offer to print the DANFe.
    respostas().enfileira(IDYES);
    EXPECT_FALSE(botao1(1, 2));
    ASSERT_EQ(respostas().registros().size(), 1);
    EXPECT_EQ(respostas().registros().first().titulo, QStringLiteral("NF-e já emitida"));
    EXPECT_EQ(
        respostas().registros().first().texto,
        QStringLiteral("Já foi emitida NF-e (Nota Fiscal Eletrônica) para este lançamento. Deseja imprimir o DANFe?"));
    // The DANFe hook receives exactly the note just inserted, and step 1 is never reached.
    EXPECT_EQ(m_danfe, QList<int>{nota});
    EXPECT_TRUE(m_etapa1.isEmpty());
    EXPECT_EQ(chamadas->status(), 0) << "no service check for a note already issued";

    // "No" prints nothing.
    respostas().limpa();
    // With "No" the print hook is not called again, so the list keeps its single note.
    respostas().enfileira(IDNO);
    botao1(1, 2);
    EXPECT_EQ(m_danfe.size(), 1);
}

TEST_F(Pedidos, AnOrderWhoseNotesWereCancelledIsIssuedAgain)
{
    // Both notes of order 3 get a cancellation whose status the test expects to count as accepted.
    notaDoPedido(3, 101);
    notaDoPedido(3, 135);
    // EscolhePedidoEmissao returns false although step 1 was reached.
    EXPECT_FALSE(botao1(1, 3));
    EXPECT_TRUE(textos().isEmpty()) << textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(m_etapa1, QList<int>{3});
    EXPECT_EQ(chamadas->status(), 1);
    // NaOrdem checks that these log lines appear in this order: two notes read, none counted as
    // issued, the return value, then the user starting the issue.
    EXPECT_TRUE(iniciotest::NaOrdem(
        log(), {QStringLiteral(" - TNFeClass.NotaEmitida - Nº de registros retornados: 2\n"),
                QStringLiteral(" - TNFeClass.NotaEmitida: Result = 0\n"), QStringLiteral(" - Retorno: -1\n"),
                QStringLiteral(" - Usuário \"ADMIN\" iniciando processo de emissão de NFe.\n")}));
}

TEST_F(Pedidos, ARefusedCancellationDoesNotFreeTheOrder)
{
    // The cancellation status here is one the test expects not to free the order.
    const int nota = notaDoPedido(3, 573);
    // The question shown is answered "No".
    respostas().enfileira(IDNO);
    botao1(1, 3);
    EXPECT_TRUE(m_etapa1.isEmpty());
    // The session still points at the note found for the order.
    EXPECT_EQ(Sessao.ControleNotaEM, nota);
}

TEST_F(Pedidos, TheLastSaleWithoutANoteIsConfirmedFirst)
{
    // Default "No": nothing happens.
    EXPECT_FALSE(botao1(2));
    ASSERT_EQ(respostas().registros().size(), 1);
    const auto &pergunta = respostas().registros().first();
    // Lines are separated by \r; the order number and the 11:20 time come from the demo sale of
    // order 5.
    EXPECT_EQ(pergunta.texto, QStringLiteral("Número do pedido: 5\rData/Hora: ") + DateToStr(AgoraDoEmitente().date()) +
                                  QStringLiteral(" - 11:20\r\rConfirma a emissão da NF-e?"));
    // The second button, "No", is the default of the question.
    EXPECT_EQ(pergunta.estilo & MB_DEFMASK, MB_DEFBUTTON2);
    EXPECT_TRUE(m_etapa1.isEmpty());

    // "Yes" issues it.
    respostas().limpa();
    respostas().enfileira(IDYES);
    botao1(2);
    EXPECT_EQ(m_etapa1, QList<int>{5});

    // Every sale invoiced: nothing to offer.
    maquina->executa(QStringLiteral("UPDATE TabEst3a SET Nota=1"));
    respostas().limpa();
    botao1(2);
    EXPECT_EQ(textos(), QStringList{QStringLiteral("Não foram encontradas vendas sem emissão de nota.")});
}

TEST_F(Pedidos, InAMultiStoreDatabaseTheLastSaleIsTheUsersStores)
{
    // The multi-store flag and the user's store are global; both are put back before the last
    // check.
    MultiLoja = true;
    const int lojaAnterior = UsuarioLogado.LkLoja;
    // A user without a store is offered no store's sale (every demo sale is store 1's).
    UsuarioLogado.LkLoja = 0;
    botao1(2);
    EXPECT_EQ(textos(), QStringList{QStringLiteral("Não foram encontradas vendas sem emissão de nota.")});

    respostas().limpa();
    UsuarioLogado.LkLoja = 1;
    botao1(2);
    ASSERT_EQ(respostas().registros().size(), 1);
    // In a multi-store database the question gains the store's name line.
    EXPECT_EQ(respostas().registros().first().texto, QStringLiteral("Número do pedido: 5\rLoja: Matriz\rData/Hora: ") +
                                                         DateToStr(AgoraDoEmitente().date()) +
                                                         QStringLiteral(" - 11:20\r\rConfirma a emissão da NF-e?"));
    UsuarioLogado.LkLoja = lojaAnterior;
    MultiLoja = false;
    EXPECT_TRUE(m_etapa1.isEmpty());
}

TEST_F(Pedidos, ANewSaleOpensTheSaleScreenOrAsksToRegisterProducts)
{
    // Option 3 opens the sale screen once and returns false.
    EXPECT_FALSE(botao1(3));
    EXPECT_EQ(m_vendas, 1);
    EXPECT_TRUE(textos().isEmpty());

    // With every product inactive there is nothing to sell, so the user is asked to register
    // products instead.
    maquina->executa(QStringLiteral("UPDATE TabEst1 SET Inativo=1"));
    respostas().enfileira(IDNO);
    EXPECT_FALSE(botao1(3)) << "declined";
    EXPECT_EQ(textos(),
              QStringList{QStringLiteral("Não existem produtos ativos cadastrados. Execute o software Orvo para "
                                         "cadastrar os produtos. Deseja fazer isso agora?")});
    EXPECT_TRUE(m_host.isEmpty());

    respostas().enfileira(IDYES);
    // The database password is put in this program's environment only to check that the host
    // program's environment does not carry it.
    qputenv("RAVENDO_DB_PASSWORD", "senha-do-banco");
    EXPECT_TRUE(botao1(3)) << "the main menu closes";
    qunsetenv("RAVENDO_DB_PASSWORD");
    ASSERT_EQ(m_host.size(), 1);
    // The host program gets the user, never the password on its command line.
    EXPECT_EQ(m_host.first().argumentos, (QStringList{QStringLiteral("ADMIN"), QStringLiteral("CADPRO")}));
    EXPECT_FALSE(m_host.first().ambiente.contains(QStringLiteral("ORVO_SENHA")));
    // Nor does it inherit this program's database password.
    EXPECT_FALSE(m_host.first().ambiente.contains(QStringLiteral("RAVENDO_DB_PASSWORD")));
    EXPECT_FALSE(
        m_host.first().ambiente.toStringList().join(QLatin1Char('\n')).contains(QStringLiteral("senha-do-banco")));
    EXPECT_TRUE(m_host.first().programa.endsWith(QStringLiteral("/orvo")));
    EXPECT_EQ(m_vendas, 1);

    // Configured to hand the password over, it goes in the environment.
    configuracao(configuracaoBase() + QStringLiteral("[Orvo]\nSenhaCadastro=ambiente\nPrograma=/opt/orvo/bin/orvo\n"));
    respostas().enfileira(IDYES);
    botao1(3);
    ASSERT_EQ(m_host.size(), 2);
    EXPECT_EQ(m_host.last().programa, QStringLiteral("/opt/orvo/bin/orvo"));
    EXPECT_EQ(m_host.last().argumentos, (QStringList{QStringLiteral("ADMIN"), QStringLiteral("CADPRO")}));
    // The logged-in user's password reaches the host program in ORVO_SENHA, but never the log.
    EXPECT_EQ(m_host.last().ambiente.value(QStringLiteral("ORVO_SENHA")), QStringLiteral("123456"));
    EXPECT_FALSE(log().contains(QStringLiteral("123456")));
}

TEST_F(Pedidos, BackInTheOptionDialogDoesNothing)
{
    // Option 0 ends with no message, no order in the session and no step 1.
    EXPECT_FALSE(botao1(0));
    EXPECT_TRUE(textos().isEmpty());
    EXPECT_EQ(Sessao.ControleEst3a, 0);
    EXPECT_TRUE(m_etapa1.isEmpty());
}

// --- The entry of the issue ------------------------------------------------------------------------------

struct CasoItens {
    const char *nome;
    // An empty statement leaves the demo items as they are.
    QString sql; // applied to order 1 (two items)
    // The messages expected, in order; none means step 1 is reached.
    QStringList mensagens;
};
void PrintTo(const CasoItens &c, std::ostream *os)
{
    *os << c.nome;
}

class ItensDoPedido : public Pedidos, public ::testing::WithParamInterface<CasoItens>
{
};

TEST_P(ItensDoPedido, AreCheckedBeforeStepOne)
{
    const CasoItens &c = GetParam();
    if (!c.sql.isEmpty())
        maquina->executa(c.sql);
    // Runs the service check, the item check and step 1 for order 1.
    EmitirDFe(1);
    EXPECT_EQ(textos(), c.mensagens);
    // Every message of the item check is titled "ERRO".
    for (const auto &m : respostas().registros())
        EXPECT_EQ(m.titulo, QStringLiteral("ERRO"));
    // Step 1 receives order 1 only when no message was shown.
    EXPECT_EQ(m_etapa1, c.mensagens.isEmpty() ? QList<int>{1} : QList<int>{});
    // The log shows the item query that the check reads.
    EXPECT_TRUE(log().contains(QStringLiteral("select * from tabest3b where lkest3a=1")));
}

// Messages shared by several cases.
const QString kSemValor = QStringLiteral("ERRO: Um dos produtos está sem valor de venda.");
const QString kSemQuantidade = QStringLiteral("ERRO: Um dos produtos está sem quantidade vendida.");

INSTANTIATE_TEST_SUITE_P(
    Casos, ItensDoPedido,
    ::testing::Values(
        CasoItens{"Bons", QString(), {}},
        CasoItens{"SemItens",
                  QStringLiteral("DELETE FROM TabEst3b WHERE LkEst3a=1"),
                  {QStringLiteral("Não existem produtos nesta venda.")}},
        CasoItens{
            "SemValor", QStringLiteral("UPDATE TabEst3b SET TotVenda=0 WHERE LkEst3a=1 AND LkProduto=2"), {kSemValor}},
        CasoItens{"SemQuantidade",
                  QStringLiteral("UPDATE TabEst3b SET Quantidade=0 WHERE LkEst3a=1 AND LkProduto=1"),
                  {kSemQuantidade}},
        CasoItens{"SemAmbosValorPrimeiro",
                  QStringLiteral("UPDATE TabEst3b SET Quantidade=0, TotVenda=-1 WHERE LkEst3a=1 AND LkProduto=1"),
                  {kSemValor, kSemQuantidade}},
        // The first failing item ends the check: the second's fault is not reported.
        CasoItens{
            "SoOPrimeiroItemRuim",
            QStringLiteral("UPDATE TabEst3b SET Quantidade=0, TotVenda=CASE LkProduto WHEN 2 THEN 0 ELSE TotVenda END "
                           "WHERE LkEst3a=1"),
            {kSemQuantidade}}),
    [](const ::testing::TestParamInfo<CasoItens> &caso) { return std::string(caso.param.nome); });

TEST_F(Pedidos, AFailedServiceCheckStopsTheIssueAndRestoresTheMenu)
{
    // The menu exists so its status panel can be checked after the failed check.
    TfrmInicial menu;
    DefinePainelStatus(2, TextoPainelUsuario());
    sefazsim::TFalhasSim f;
    // A status answer the test expects to count as the service not being in operation.
    f.status = 109;
    maquina->sim().DefinirFalhas(f);
    EmitirDFe(1);
    EXPECT_TRUE(m_etapa1.isEmpty());
    EXPECT_TRUE(
        textos().contains(QStringLiteral("Não foi possível consultar o status do serviço da NF-e. Para transmitir ou "
                                         "cancelar Notas Fiscais Eletrônicas, é necessário que o serviço esteja em "
                                         "operação e que esteja instalado neste computador um certificado digital "
                                         "válido para emissão de NF-e.")));
    // After the failure the panel shows the user's text again.
    EXPECT_EQ(menu.PainelStatus(2)->text(), QStringLiteral("Usuário: ADMIN (Nível 2)"));
    // The order's items are never queried when the service check fails.
    EXPECT_FALSE(log().contains(QStringLiteral("select * from tabest3b")));
}

TEST_F(Pedidos, TheExternalCallHandsItsOrderToStepOne)
{
    // As the program main does for "Ravendo 4 7": the order of the command line goes to step 1 after
    // the service check and the item check.
    Sessao.ChamadaExterna = true;
    // The order of the external call is placed in the session, and the same value is passed to
    // EmitirDFe.
    Sessao.ControleEst3a = 4;
    EmitirDFe(Sessao.ControleEst3a);
    EXPECT_EQ(m_etapa1, QList<int>{4});
    EXPECT_EQ(chamadas->status(), 1);
    EXPECT_TRUE(textos().isEmpty()) << textos().join(QLatin1Char('\n')).toStdString();
}

} // namespace
