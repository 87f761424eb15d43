// Step 2 of an issue on the offscreen platform: the item grid of each regime filled from the demo
// orders, the item checks of "&Emitir NFe..." with their texts, "Repetir CFOP" and "Repetir CSOSN",
// the other expenses and IBPT keys, the fuel column, the database-error paths, going back, the hand-over
// to the emission driver, and the two steps run together.
#include "TelasTestSupport.h"

#include "issuing/uEspelhoNota.h"
#include "issuing/uEspelhoNotaDados.h"
#include "issuing/uListaProdutos.h"
#include "issuing/uPerguntaQt.h"
#include "issuing/uSelecionaCSOSN.h"

#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace telastest;

namespace
{

class ListaProdutos : public AmbienteTelas
{
protected:
    // Runs step 1 for the order and leaves everything step 2 needs in place. The fuel flag and the
    // freight are set on the step 1 fields before PreencheNfe, so step 2 reads them from there.
    // The respondent is cleared afterwards, so the tests' exact comparisons of
    // respondedor().textos() see only what step 2 shows. Any test that shows a TfrmProdutosNota
    // calls this first.
    void PreparaPedido(Regime regime, int pedido, bool combustivel = false)
    {
        Prepara(regime);
        // Pins the clock handed to DefineRelogio at 10:00 of the current date, so the time of day
        // is the same on every run.
        DefineRelogio([] { return QDateTime(QDate::currentDate(), QTime(10, 0)); });
        TCamposEspelhoNota campos;
        // A fatal assertion in this void helper returns only from the helper, not from the test,
        // so a failed step 1 also shows up as later failures in the calling test.
        ASSERT_TRUE(ExibeEtapa1(pedido, campos));
        campos.Combustivel = combustivel;
        campos.Frete = freteEmitente;
        PreencheNfe(campos);
        respondedor().limpa();
        // The driver appends what it is handed to emitidos. It returns whatever fimEmissor holds
        // when it is called, not when it was installed, so a test may change fimEmissor after
        // PreparaPedido, as the rate and CFOP tests do.
        DefineEmissorNFe([this](TItensEtapa2 &itens) {
            emitidos << itens;
            return fimEmissor;
        });
    }

    // Opens step 2 for the order and brings it to the front. If Exibe does not return Aberta, the
    // failure prints every message text seen, one per line. The wait for an active window comes
    // before any keyboard or focus check, because QTest::keyClick and QApplication::focusWidget
    // depend on it.
    void Mostra(TfrmProdutosNota &tela, int pedido)
    {
        ASSERT_EQ(tela.Exibe(pedido), TAberturaEtapa2::Aberta)
            << respondedor().textos().join(QLatin1Char('\n')).toStdString();
        tela.show();
        tela.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));
    }

    // The texts of a grid column, top to bottom.
    static QStringList coluna(TfrmProdutosNota &tela, const QString &campo)
    {
        // Finds the column by field name, not by position, because the columns and their order
        // change with the regime and with the fuel flag.
        TModeloItensEtapa2 *m = tela.ModeloVisivel();
        const int c = m->ColunaDoCampo(campo);
        QStringList r;
        for (int linha = 0; linha < m->rowCount(); ++linha)
            r << m->data(m->index(linha, c)).toString();
        return r;
    }
    // The column titles of the grid now shown, in model order.
    static QStringList titulos(TfrmProdutosNota &tela)
    {
        QStringList r;
        for (const TColunaItens &c : tela.ModeloVisivel()->Colunas())
            r << c.titulo;
        return r;
    }
    // The pixel widths of the grid now shown, one per model column. The tests compare them against
    // fixed lists.
    static QList<int> larguras(TfrmProdutosNota &tela)
    {
        QList<int> r;
        for (int i = 0; i < tela.ModeloVisivel()->columnCount(); ++i)
            r << tela.GradeVisivel()->columnWidth(i);
        return r;
    }

    // One entry per call of the emission driver; each entry holds every item the driver was handed
    // on that call.
    QList<TItensEtapa2> emitidos;
    // FechaEtapas by default, so a successful issue closes step 2 with etapa2Concluida. Tests that
    // need the screen kept open set Permanece instead.
    TFimEmissao fimEmissor = TFimEmissao::FechaEtapas;
};

TEST_F(ListaProdutos, SimplesNacionalShowsTheItemsWithTheirCsosnAndIssues)
{
    PreparaPedido(Regime::SimplesNacional, 2);
    TfrmProdutosNota tela;
    Mostra(tela, 2);
    EXPECT_EQ(tela.windowTitle(),
              QStringLiteral("Emissão de NFe - Confirmação de dados - Etapa 2 de 2 - Relação de produtos"));
    EXPECT_EQ(tela.pnlAviso()->text(),
              QStringLiteral("ATENÇÃO! O preenchimento das informações da nota fiscal é de "
                             "responsabilidade do emitente. Confira atentamente as informações "
                             "abaixo."));
    EXPECT_TRUE(tela.pnlAviso()->isVisible());
    EXPECT_TRUE(tela.GradeSimplesNacional()->isVisible());
    EXPECT_FALSE(tela.GradeRegimeNormal()->isVisible());
    EXPECT_EQ(titulos(tela), (QStringList{QStringLiteral("Produto"), QStringLiteral("NCM"), QStringLiteral("CFOP"),
                                          QStringLiteral("CSOSN")}));
    EXPECT_EQ(larguras(tela), (QList<int>{411, 137, 58, 77}));
    EXPECT_EQ(coluna(tela, QStringLiteral("Produto")),
              (QStringList{QStringLiteral("CADERNO UNIVERSITARIO 96 FOLHAS"), QStringLiteral("TONER PARA IMPRESSORA"),
                           QStringLiteral("GRAMPEADOR DE MESA IMPORTADO")}));
    // Every item starts with the CFOP of step 1, whatever the order had.
    EXPECT_EQ(coluna(tela, QStringLiteral("CFOPProd")), QStringList(3, QStringLiteral("5102")));
    EXPECT_EQ(coluna(tela, QStringLiteral("CST")),
              (QStringList{QStringLiteral("102"), QStringLiteral("500"), QStringLiteral("102")}));
    // Column 0 (Produto) is read-only and column 2 (CFOP) is editable.
    EXPECT_FALSE(tela.ModeloVisivel()->flags(tela.ModeloVisivel()->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(tela.ModeloVisivel()->flags(tela.ModeloVisivel()->index(0, 2)) & Qt::ItemIsEditable);
    // Only the sizes of the choice lists for CFOP and CSOSN are checked, not their contents.
    EXPECT_EQ(tela.ModeloVisivel()->Colunas().at(2).listaEscolha.size(), 264);
    EXPECT_EQ(tela.ModeloVisivel()->Colunas().at(3).listaEscolha.size(), 10);
    EXPECT_TRUE(tela.btRepetirCFOP()->isVisible());
    EXPECT_TRUE(tela.btRepetirCSOSN()->isVisible());
    EXPECT_TRUE(tela.btEmitirNFe()->isVisible());
    EXPECT_TRUE(tela.btEmitirNFe()->isDefault());
    EXPECT_FALSE(tela.lblOutrasDespesas()->isVisible());

    // A real mouse click on the default button. The driver runs once with all three items, and
    // because fimEmissor is FechaEtapas the dialog ends with etapa2Concluida, is hidden and shows
    // no message box.
    QTest::mouseClick(tela.btEmitirNFe(), Qt::LeftButton);
    ASSERT_EQ(emitidos.size(), 1) << respondedor().textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(emitidos.first().size(), 3);
    EXPECT_EQ(tela.result(), etapa2Concluida);
    EXPECT_FALSE(tela.isVisible());
    EXPECT_TRUE(respondedor().registros().isEmpty());
}

TEST_F(ListaProdutos, NormalRegimeShowsCstRateAndIpi)
{
    PreparaPedido(Regime::Normal, 2);
    TfrmProdutosNota tela;
    Mostra(tela, 2);
    EXPECT_TRUE(tela.GradeRegimeNormal()->isVisible());
    EXPECT_FALSE(tela.GradeSimplesNacional()->isVisible());
    EXPECT_EQ(titulos(tela),
              (QStringList{QStringLiteral("Produto"), QStringLiteral("NCM"), QStringLiteral("CFOP"),
                           QStringLiteral("CST ICMS"), QStringLiteral("ICMS %"), QStringLiteral("CST IPI")}));
    // Only the first five widths are fixed here. The width of the CST IPI column is not checked.
    EXPECT_EQ(larguras(tela).mid(0, 5), (QList<int>{352, 127, 62, 66, 55}));
    EXPECT_EQ(coluna(tela, QStringLiteral("CST")),
              (QStringList{QStringLiteral("00"), QStringLiteral("60"), QStringLiteral("00")}));
    EXPECT_EQ(coluna(tela, QStringLiteral("ICMS")),
              (QStringList{QStringLiteral("18"), QStringLiteral("0"), QStringLiteral("18")}));
    EXPECT_FALSE(tela.btRepetirCSOSN()->isVisible());
    EXPECT_TRUE(tela.btRepetirCFOP()->isVisible());
}

// Rates typed in the grid as a Brazilian operator types them reach the driver as numbers and are shown
// back in the same form; a text that is not a number is refused with a warning, the item keeps its rate
// and nothing is issued.
TEST_F(ListaProdutos, RatesTypedWithACommaReachTheDriverAndTextIsRefused)
{
    PreparaPedido(Regime::Normal, 2);
    TfrmProdutosNota tela;
    Mostra(tela, 2);
    // GradeVisivel and ModeloVisivel are the grid and model of the current regime, here the normal
    // one.
    TGradeItens *grade = tela.GradeVisivel();
    const int colunaICMS = tela.ModeloVisivel()->ColunaDoCampo(QStringLiteral("ICMS"));
    // Opens the cell's editor and types over its text; the edit is posted by "&Emitir NFe...".
    auto digita = [&](int linha, const QString &texto) {
        const QModelIndex i = tela.ModeloVisivel()->index(linha, colunaICMS);
        grade->setCurrentIndex(i);
        grade->edit(i);
        // The editor opened by edit() takes the focus, so the focused widget is expected to be its
        // QLineEdit. The ASSERT_NE returns only from the lambda.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        // Selecting all first makes the typed text replace the rate instead of being added to it.
        editor->selectAll();
        QTest::keyClicks(editor, texto);
    };
    // Permanece keeps step 2 open after the first issue, so the refused rate can be tried on the
    // same screen.
    fimEmissor = TFimEmissao::Permanece;

    digita(0, QStringLiteral("12,5"));
    // The row 0 edit is committed before row 2's editor opens. The row 2 edit stays open and must
    // be posted by btEmitirNFeClick itself.
    ASSERT_TRUE(grade->ConfirmaEdicao());
    digita(2, QStringLiteral("7.5"));
    tela.btEmitirNFeClick();
    ASSERT_EQ(emitidos.size(), 1) << respondedor().textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(emitidos[0][0].value(QStringLiteral("ICMS")), QVariant(12.5));
    EXPECT_EQ(emitidos[0][2].value(QStringLiteral("ICMS")), QVariant(7.5));
    EXPECT_EQ(coluna(tela, QStringLiteral("ICMS")),
              (QStringList{QStringLiteral("12,5"), QStringLiteral("0"), QStringLiteral("7,5")}));
    EXPECT_TRUE(respondedor().registros().isEmpty()) << respondedor().textos().join(QLatin1Char('\n')).toStdString();

    // Here "12%" is refused, so emitidos keeps its single entry, one warning names the column
    // title "ICMS %", and row 0 keeps its committed 12,5.
    digita(0, QStringLiteral("12%"));
    tela.btEmitirNFeClick();
    EXPECT_EQ(emitidos.size(), 1) << "nothing issued after a refused rate";
    EXPECT_EQ(mensagens(0), QStringList{QStringLiteral("O valor \"12%\" informado na coluna \"ICMS %\" não é um "
                                                       "número válido.\r\rInforme um número não negativo, com "
                                                       "vírgula nos decimais (por exemplo: 12,5).")});
    EXPECT_EQ(coluna(tela, QStringLiteral("ICMS")).first(), QStringLiteral("12,5"));
    // After the refusal the button and the grid are enabled again, so the operator can correct the
    // rate.
    EXPECT_TRUE(tela.btEmitirNFe()->isEnabled());
    EXPECT_TRUE(grade->isEnabled());
}

// With one item there is nothing to repeat across rows, so Repetir CFOP is hidden while Repetir
// CSOSN still shows.
TEST_F(ListaProdutos, ASingleItemOrderHidesRepetirCfop)
{
    PreparaPedido(Regime::SimplesNacional, 5);
    TfrmProdutosNota tela;
    Mostra(tela, 5);
    EXPECT_EQ(tela.ModeloVisivel()->rowCount(), 1);
    EXPECT_FALSE(tela.btRepetirCFOP()->isVisible());
    EXPECT_TRUE(tela.btRepetirCSOSN()->isVisible());
}

TEST_F(ListaProdutos, ANormalRegimeCstStartsEmptyInSimplesNacionalAndMustBeChosen)
{
    PreparaPedido(Regime::SimplesNacional, 2);
    ASSERT_TRUE(sql({QStringLiteral("UPDATE TabEst1 SET CST='000' WHERE Controle=2")}));
    TfrmProdutosNota tela;
    Mostra(tela, 2);
    EXPECT_EQ(coluna(tela, QStringLiteral("CST")),
              (QStringList{QString(), QStringLiteral("500"), QStringLiteral("102")}));

    // Issuing with the empty cell is refused: the general message appears, the run log names the
    // CST field and the click handler, and the grid takes the focus on row 0, the bad item.
    tela.btEmitirNFeClick();
    EXPECT_TRUE(emitidos.isEmpty());
    EXPECT_EQ(mensagens(0),
              QStringList{QStringLiteral("Você deve informar todos os dados dos produtos corretamente.")});
    EXPECT_TRUE(
        textoLog().contains(QStringLiteral("ERRO: Campo CST está em branco (TfrmProdutosNota.btEmitirNFeClick)")));
    EXPECT_TRUE(tela.btEmitirNFe()->isEnabled());
    EXPECT_EQ(tela.GradeVisivel()->currentIndex().row(), 0);
    EXPECT_TRUE(tela.GradeVisivel()->hasFocus());

    // The handler runs on the modal window that Repetir CSOSN opens over tela. It picks row 0 of
    // the list and confirms, so all three items take "101", including the empty one.
    QuandoModal(
        [](QWidget *janela) {
            auto *csosn = qobject_cast<TfrmSelecionaCSOSN *>(janela);
            ASSERT_NE(csosn, nullptr);
            csosn->Lista()->setCurrentRow(0);
            csosn->btSelecionar()->click();
        },
        &tela);
    QTest::mouseClick(tela.btRepetirCSOSN(), Qt::LeftButton);
    EXPECT_EQ(coluna(tela, QStringLiteral("CST")), QStringList(3, QStringLiteral("101")));

    // With every CSOSN filled the same click now issues, and row 0 reaches the driver as "101".
    tela.btEmitirNFeClick();
    ASSERT_EQ(emitidos.size(), 1);
    EXPECT_EQ(emitidos.first().at(0).value(QStringLiteral("CST")).toString(), QStringLiteral("101"));
}

TEST_F(ListaProdutos, ACancelledCsosnChoiceChangesNothing)
{
    PreparaPedido(Regime::SimplesNacional, 2);
    TfrmProdutosNota tela;
    Mostra(tela, 2);
    QuandoModal(
        [](QWidget *janela) {
            auto *csosn = qobject_cast<TfrmSelecionaCSOSN *>(janela);
            ASSERT_NE(csosn, nullptr);
            // Row 9 is chosen before Cancel, so the check below shows that a choice made in the
            // list is dropped when the dialog is cancelled.
            csosn->Lista()->setCurrentRow(9);
            csosn->btCancelar()->click();
        },
        &tela);
    tela.btRepetirCSOSNClick();
    EXPECT_EQ(coluna(tela, QStringLiteral("CST")),
              (QStringList{QStringLiteral("102"), QStringLiteral("500"), QStringLiteral("102")}));
}

// --- The item checks of "&Emitir NFe..." ----------------------------------------------------------------

struct CasoItem {
    // Also used as the suffix of the test name by the generator at the end of
    // INSTANTIATE_TEST_SUITE_P, so it must stay a valid test name and be unique.
    const char *nome;
    Regime regime;
    // The field name. If the grid of the regime has no such column, the value is written straight
    // into the item record instead.
    const char *campo;
    int linha;
    const char *valor;
    QStringList mensagens; // every box shown, in order
    bool emitida;
    // An empty string means no log line is checked, as the test tests *caso.log.
    const char *log = ""; // a line the run log must hold
};

// Combines the ListaProdutos fixture with one CasoItem per generated test.
class VerificacaoItens : public ListaProdutos, public ::testing::WithParamInterface<CasoItem>
{
};

TEST_P(VerificacaoItens, RefusesABadItemWithItsTexts)
{
    const CasoItem &caso = GetParam();
    PreparaPedido(caso.regime, 2);
    TfrmProdutosNota tela;
    Mostra(tela, 2);
    const QString campo = QLatin1String(caso.campo);
    TModeloItensEtapa2 *modelo = tela.ModeloVisivel();
    const int c = modelo->ColunaDoCampo(campo);
    // The ICMS field has no column in the Simples Nacional grid, which shows only Produto, NCM,
    // CFOP and CSOSN. So ICMSVazioNoSimplesPassa takes the else branch and sets the record itself.
    if (c >= 0)
        ASSERT_TRUE(modelo->setData(modelo->index(caso.linha, c), QString::fromUtf8(caso.valor)));
    else
        tela.Itens()[caso.linha].setValue(campo, QString::fromUtf8(caso.valor)); // a column the grid does not show
    tela.btEmitirNFeClick();

    // An exact, ordered comparison: a specific text, when there is one, is followed by the general
    // one, and a passing case must show no box at all.
    EXPECT_EQ(respondedor().textos(), caso.mensagens);
    EXPECT_EQ(emitidos.size(), caso.emitida ? 1 : 0);
    if (*caso.log) {
        EXPECT_TRUE(textoLog().contains(QString::fromUtf8(caso.log))) << caso.log;
    }
    // On a refusal the current row moves to the bad item, the button is enabled again and step 2
    // stays open.
    if (!caso.emitida) {
        EXPECT_EQ(tela.GradeVisivel()->currentIndex().row(), caso.linha);
        EXPECT_TRUE(tela.btEmitirNFe()->isEnabled());
        EXPECT_TRUE(tela.isVisible());
    }
}

// The closing text shown by every refused case.
const QString kTodosOsDados = QStringLiteral("Você deve informar todos os dados dos produtos corretamente.");

// The CFOP cases cover an entry code (1102), three digits, and a letter O among digits; a CFOP
// with a point passes. The NCM cases cover six digits, dotted digits and an empty code. A blank
// made of one space counts as empty for CST in the normal regime. An empty CST IPI and an empty
// ICMS in Simples Nacional both pass.
INSTANTIATE_TEST_SUITE_P(
    Casos, VerificacaoItens,
    ::testing::Values(
        CasoItem{
            "CFOPDeEntrada",
            Regime::SimplesNacional,
            "CFOPProd",
            1,
            "1102",
            {QStringLiteral("O CFOP 1102 não pode ser utilizado para emissão de uma NFe de venda."), kTodosOsDados},
            false},
        CasoItem{"CFOPDeTresDigitos",
                 Regime::Normal,
                 "CFOPProd",
                 0,
                 "510",
                 {QStringLiteral("O CFOP 510 é inválido. Este campo é composto por 4 números."), kTodosOsDados},
                 false},
        CasoItem{"CFOPComLetra",
                 Regime::Normal,
                 "CFOPProd",
                 2,
                 "51O2",
                 {QStringLiteral("O CFOP 51O2 é inválido."), kTodosOsDados},
                 false},
        CasoItem{"CFOPComPontuacaoPassa", Regime::SimplesNacional, "CFOPProd", 1, "5.102", {}, true},
        CasoItem{"NCMDeSeisDigitos",
                 Regime::SimplesNacional,
                 "NCM",
                 1,
                 "960810",
                 {QStringLiteral("O código NCM \"960810\" está incorreto, pois não tem 8 dígitos."), kTodosOsDados},
                 false},
        CasoItem{"NCMComPontosPassa", Regime::Normal, "NCM", 0, "4820.20.00", {}, true},
        CasoItem{"NCMVazio",
                 Regime::Normal,
                 "NCM",
                 2,
                 "",
                 {kTodosOsDados},
                 false,
                 "ERRO: Campo NCM está em branco (TfrmProdutosNota.btEmitirNFeClick)"},
        CasoItem{"ICMSVazioNoRegimeNormal",
                 Regime::Normal,
                 "ICMS",
                 2,
                 "",
                 {kTodosOsDados},
                 false,
                 "ERRO: Campo ICMS está em branco (TfrmProdutosNota.btEmitirNFeClick)"},
        CasoItem{"ICMSVazioNoSimplesPassa", Regime::SimplesNacional, "ICMS", 0, "", {}, true},
        CasoItem{"CSTVazioNoRegimeNormal",
                 Regime::Normal,
                 "CST",
                 1,
                 " ",
                 {kTodosOsDados},
                 false,
                 "ERRO: Campo CST está em branco (TfrmProdutosNota.btEmitirNFeClick)"},
        CasoItem{"CSTIPIVazioPassa", Regime::Normal, "IPI_CST", 1, "", {}, true}),
    [](const ::testing::TestParamInfo<CasoItem> &caso) { return std::string(caso.param.nome); });

TEST_F(ListaProdutos, ACfopWithPunctuationReachesTheDriverClean)
{
    PreparaPedido(Regime::SimplesNacional, 2);
    TfrmProdutosNota tela;
    Mostra(tela, 2);
    // Scripted answers are used in order. Each question is recorded as "title | label | default",
    // and the default shown is the CFOP of step 1.
    PerguntasRoteirizadas perguntas;
    perguntas.respostas = {QStringLiteral("6.102")};
    // Repetir CFOP writes the answer to every row as typed, dots included.
    tela.btRepetirCFOPClick();
    EXPECT_EQ(perguntas.perguntas, QStringList{QStringLiteral("Repetir campo CFOP | Informe o CFOP: | 5102")});
    EXPECT_EQ(coluna(tela, QStringLiteral("CFOPProd")), QStringList(3, QStringLiteral("6.102")));
    fimEmissor = TFimEmissao::Permanece;
    // On issue the dots are dropped: the driver gets "6102" in every record and the grid is
    // rewritten with the same value.
    tela.btEmitirNFeClick();
    ASSERT_EQ(emitidos.size(), 1);
    for (const QSqlRecord &r : emitidos.first())
        EXPECT_EQ(r.value(QStringLiteral("CFOPProd")).toString(), QStringLiteral("6102"));
    EXPECT_EQ(coluna(tela, QStringLiteral("CFOPProd")), QStringList(3, QStringLiteral("6102")));
    // The driver kept step 2 open: its controls are back.
    EXPECT_TRUE(tela.isVisible());
    EXPECT_TRUE(tela.btEmitirNFe()->isEnabled());
    EXPECT_TRUE(tela.GradeVisivel()->isEnabled());
}

TEST_F(ListaProdutos, RepetirCfopRefusesAnInvalidCodeAndACancelChangesNothing)
{
    PreparaPedido(Regime::Normal, 2);
    TfrmProdutosNota tela;
    Mostra(tela, 2);
    PerguntasRoteirizadas perguntas;
    // The first answer is an entry CFOP and is refused with one message; std::nullopt stands for a
    // cancelled question. Neither call changes the rows, which keep "5102".
    perguntas.respostas = {QStringLiteral("1202"), std::nullopt};
    tela.btRepetirCFOPClick();
    tela.btRepetirCFOPClick();
    EXPECT_EQ(respondedor().textos(),
              QStringList{QStringLiteral("O CFOP 1202 não pode ser utilizado para emissão de uma NFe de venda.")});
    EXPECT_EQ(coluna(tela, QStringLiteral("CFOPProd")), QStringList(3, QStringLiteral("5102")));
}

TEST_F(ListaProdutos, RepetirCfopAsksInTheProgramsInputBox)
{
    PreparaPedido(Regime::Normal, 2);
    // From here questions go to a real QInputDialog instead of the scripted answers, so the
    // handler below can read and fill the box.
    InstalaPerguntaTextoQt();
    TfrmProdutosNota tela;
    Mostra(tela, 2);
    QStringList vistos;
    QuandoModal(
        [&](QWidget *janela) {
            auto *caixa = qobject_cast<QInputDialog *>(janela);
            ASSERT_NE(caixa, nullptr);
            vistos << caixa->windowTitle() << caixa->labelText() << caixa->textValue();
            caixa->setTextValue(QStringLiteral("6108"));
            caixa->accept();
        },
        &tela);
    tela.btRepetirCFOPClick();
    EXPECT_EQ(vistos, (QStringList{QStringLiteral("Repetir campo CFOP"), QStringLiteral("Informe o CFOP:"),
                                   QStringLiteral("5102")}));
    EXPECT_EQ(coluna(tela, QStringLiteral("CFOPProd")), QStringList(3, QStringLiteral("6108")));

    // Rejecting the box leaves the previous "6108" in every row.
    QuandoModal([](QWidget *janela) { qobject_cast<QDialog *>(janela)->reject(); }, &tela);
    tela.btRepetirCFOPClick();
    EXPECT_EQ(coluna(tela, QStringLiteral("CFOPProd")), QStringList(3, QStringLiteral("6108")));
}

TEST_F(ListaProdutos, CtrlOKeepsPositiveOtherExpensesAndRefusesTheRest)
{
    PreparaPedido(Regime::SimplesNacional, 2);
    TfrmProdutosNota tela;
    Mostra(tela, 2);
    PerguntasRoteirizadas perguntas;
    // The answers are taken in order: 12,50 is accepted, the cancel keeps it, and "doze" and "-3"
    // are each refused.
    perguntas.respostas = {QStringLiteral("12,50"), std::nullopt, QStringLiteral("doze"), QStringLiteral("-3")};

    // The first request goes through a real key event. Later ones call FormKeyDown directly with
    // the same key and modifier.
    QTest::keyClick(&tela, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(perguntas.perguntas, QStringList{QStringLiteral("Emissão de NF-e | Outras Despesas Acessórias: | ")});
    EXPECT_EQ(EmissaoAtual.OutrasDespesas, Currency::fromDouble(12.5));
    EXPECT_TRUE(tela.lblOutrasDespesas()->isVisible());
    // The label shows the amount in Brazilian form, with the currency sign and a comma.
    EXPECT_EQ(tela.lblOutrasDespesas()->text(), QStringLiteral("Outras despesas: R$ 12,50"));

    tela.FormKeyDown(Qt::Key_O, Qt::ControlModifier); // cancelled: kept
    EXPECT_EQ(EmissaoAtual.OutrasDespesas, Currency::fromDouble(12.5));
    EXPECT_TRUE(respondedor().registros().isEmpty());

    // Each refused answer, whether text or negative, resets the expenses to zero, hides the label
    // and shows one ERRO box reading "Valor inválido!", giving two boxes in all.
    for (int vez = 0; vez < 2; ++vez) {
        tela.FormKeyDown(Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(EmissaoAtual.OutrasDespesas, Currency());
        EXPECT_FALSE(tela.lblOutrasDespesas()->isVisible());
    }
    ASSERT_EQ(respondedor().registros().size(), 2);
    for (const auto &r : respondedor().registros()) {
        EXPECT_EQ(r.titulo, QStringLiteral("ERRO"));
        EXPECT_EQ(r.texto, QStringLiteral("Valor inválido!"));
    }
}

TEST_F(ListaProdutos, F3ShowsTheIbptRateOfAnNcm)
{
    PreparaPedido(Regime::SimplesNacional, 2);
    // The rate table is written under the folder named by the RAVENDO_PROGDATA environment
    // variable before step 2 opens.
    const QString pasta = qEnvironmentVariable("RAVENDO_PROGDATA") + QStringLiteral("/Quintara");
    QDir().mkpath(pasta);
    ASSERT_TRUE(testsupport::writeFile(pasta + QStringLiteral("/TabelaIBPT.csv"),
                                       "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal\n"
                                       "96081000;;0;Canetas esferograficas;13.45;16.10;18.00;0.00\n"));
    TfrmProdutosNota tela;
    Mostra(tela, 2);
    PerguntasRoteirizadas perguntas;
    // The dotted NCM matches the 96081000 row. The second code is not in the table.
    perguntas.respostas = {QStringLiteral("9608.10.00"), QStringLiteral("11111111")};
    QTest::keyClick(&tela, Qt::Key_F3);
    tela.FormKeyDown(Qt::Key_F3, Qt::NoModifier);
    EXPECT_EQ(perguntas.perguntas.value(0), QStringLiteral("Pesquisa na tabela do IBPT | Informe o código NCM | "));
    ASSERT_EQ(respondedor().registros().size(), 2);
    // The rate shown is 13.45 from that row, written with a comma. The box types 2 and 1 are only
    // compared, not explained here.
    EXPECT_EQ(respondedor().registros().at(0).texto, QStringLiteral("Alíquota: 13,45"));
    EXPECT_EQ(respondedor().registros().at(0).tipo, 2);
    EXPECT_EQ(respondedor().registros().at(1).tipo, 1); // not in the table
}

TEST_F(ListaProdutos, TheFuelBoxAddsTheAnpColumn)
{
    // The fuel flag passed to PreparaPedido adds the cProdANP column as the seventh column and
    // narrows the first two.
    PreparaPedido(Regime::Normal, 4, true);
    {
        TfrmProdutosNota tela;
        Mostra(tela, 4);
        ASSERT_EQ(titulos(tela).size(), 7);
        EXPECT_EQ(titulos(tela).last(), QStringLiteral("Código ANP"));
        EXPECT_EQ(larguras(tela).value(0), 340);
        EXPECT_EQ(larguras(tela).value(1), 70);
        EXPECT_EQ(larguras(tela).value(6), 73);
        EXPECT_EQ(coluna(tela, QStringLiteral("cProdANP")), QStringList{QStringLiteral("320102001")});
    }
    // Clearing the flag kept from step 1 and opening a new screen drops the column, so the flag is
    // read when Exibe runs.
    EmissaoAtual.DadosEtapa1.Combustivel = false;
    {
        TfrmProdutosNota tela;
        Mostra(tela, 4);
        EXPECT_EQ(titulos(tela).size(), 6);
        EXPECT_EQ(tela.ModeloVisivel()->ColunaDoCampo(QStringLiteral("cProdANP")), -1);
    }
}

TEST_F(ListaProdutos, TheFuelColumnInSimplesNacional)
{
    PreparaPedido(Regime::SimplesNacional, 4, true);
    TfrmProdutosNota tela;
    Mostra(tela, 4);
    EXPECT_EQ(titulos(tela).size(), 5);
    // In Simples Nacional the fuel column makes five columns, with its own set of widths.
    EXPECT_EQ(larguras(tela), (QList<int>{450, 75, 58, 77, 75}));
}

TEST_F(ListaProdutos, BackLogsAndClearsWhatStep2Kept)
{
    PreparaPedido(Regime::SimplesNacional, 2);
    // Values step 2 holds or shares are set before going back, so the test can show that Voltar
    // clears them.
    Sessao.Certificado.NumeroSerie = QStringLiteral("0123ABCD");
    EmissaoAtual.OutrasDespesas = Currency::fromInt(5);
    TfrmProdutosNota tela;
    Mostra(tela, 2);
    QTest::mouseClick(tela.btVoltar(), Qt::LeftButton);
    EXPECT_EQ(tela.result(), etapa2Voltar);
    EXPECT_FALSE(tela.isVisible());
    EXPECT_TRUE(emitidos.isEmpty());
    // The click is logged before the reuse upkeep, in that order. Afterwards the other expenses,
    // the certificate serial and the freight are cleared and the grid is empty.
    EXPECT_TRUE(
        iniciotest::NaOrdem(textoLog(), {QStringLiteral("Usuário clicou no botão VOLTAR do form frmProdutosNota"),
                                         QStringLiteral("Manutenção de reuso")}));
    EXPECT_EQ(EmissaoAtual.OutrasDespesas, Currency());
    EXPECT_TRUE(Sessao.Certificado.NumeroSerie.isEmpty());
    EXPECT_EQ(EmissaoAtual.DadosEtapa1.FreteInformado, 0.0);
    EXPECT_EQ(tela.ModeloVisivel()->rowCount(), 0);
}

// --- Database errors while opening the items --------------------------------------------------------------

TEST_F(ListaProdutos, AMissingCestColumnEndsTheProgram)
{
    PreparaPedido(Regime::SimplesNacional, 2);
    QString erro;
    // Dropping the CEST column makes the items query fail. The test asserts with the error text so
    // the cause shows if the ALTER itself fails.
    ASSERT_TRUE(sql({QStringLiteral("ALTER TABLE TabEst1 DROP COLUMN CEST")}, &erro)) << erro.toStdString();
    // This failure ends the program: Execute returns etapa2Encerrar, the end is requested once,
    // and one ERRO box holds the database text followed by the maintenance instruction.
    EXPECT_EQ(TfrmProdutosNota::Execute(), etapa2Encerrar);
    EXPECT_EQ(encerramentos, 1);
    ASSERT_EQ(respondedor().registros().size(), 1);
    const auto &caixa = respondedor().registros().first();
    EXPECT_EQ(caixa.titulo, QStringLiteral("ERRO"));
    EXPECT_TRUE(caixa.texto.startsWith(
        QStringLiteral("Ocorreu um erro no acesso ao banco de dados:\rInvalid field name: CEST")))
        << caixa.texto.toStdString();
    EXPECT_TRUE(
        caixa.texto.contains(QStringLiteral("\r\rExecute o Software Orvo e acesse a opção UTILITÁRIOS - MANUTENÇÃO DO "
                                            "SISTEMA - COMPLETA.\r\r")));
    // The log names the exception type and its message before the reuse upkeep line.
    EXPECT_TRUE(iniciotest::NaOrdem(textoLog(),
                                    {QStringLiteral("Ocorreu um erro do tipo EDatabaseError com a mensagem: Invalid "
                                                    "field name: CEST"),
                                     QStringLiteral("Manutenção de reuso")}));
}

TEST_F(ListaProdutos, AMissingFuelColumnIsAddedAndTheUserGoesBack)
{
    PreparaPedido(Regime::Normal, 4, true);
    QString erro;
    // A missing fuel column is treated differently from the missing CEST column.
    ASSERT_TRUE(sql({QStringLiteral("ALTER TABLE TabEst1 DROP COLUMN cProdANP")}, &erro)) << erro.toStdString();
    {
        TfrmProdutosNota tela;
        // Exibe returns Voltar instead of ending the program. The grid and the emit button stay
        // hidden, and two texts appear: the query error, then a request to go back and try again.
        EXPECT_EQ(tela.Exibe(4), TAberturaEtapa2::Voltar);
        EXPECT_FALSE(tela.btEmitirNFe()->isVisibleTo(&tela));
        EXPECT_FALSE(tela.GradeVisivel()->isVisibleTo(&tela));
        const QStringList textos = respondedor().textos();
        ASSERT_EQ(textos.size(), 2);
        EXPECT_TRUE(
            textos.at(0).startsWith(QStringLiteral("Erro na consulta dos dados de produtos vendidos. Mensagem de erro: "
                                                   "\r\rInvalid field name: cProdANP")))
            << textos.at(0).toStdString();
        EXPECT_EQ(
            textos.at(1),
            QStringLiteral("O banco de dados foi atualizado, clique no botão VOLTAR e tente novamente emitir a NFe."));
    }
    EXPECT_EQ(encerramentos, 0);
    // A second screen opens with Aberta, so after the first attempt the column exists again. No
    // end was requested.
    TfrmProdutosNota outra;
    EXPECT_EQ(outra.Exibe(4), TAberturaEtapa2::Aberta);
}

TEST_F(ListaProdutos, AnyOtherItemQueryFailureEndsTheProgram)
{
    PreparaPedido(Regime::SimplesNacional, 2);
    // Any other failure of the items query, here a missing table, ends the program with the query
    // error text.
    ASSERT_TRUE(sql({QStringLiteral("DROP TABLE TabEst3b")}));
    EXPECT_EQ(TfrmProdutosNota::Execute(), etapa2Encerrar);
    EXPECT_EQ(encerramentos, 1);
    ASSERT_EQ(mensagens(1).size(), 1);
    EXPECT_TRUE(mensagens(1).first().startsWith(
        QStringLiteral("Erro na consulta dos dados de produtos vendidos. Mensagem de erro: \r\r")));
}

// --- The two steps together ------------------------------------------------------------------------------------

TEST_F(ListaProdutos, Step1OpensStep2AndTheDriverClosesBoth)
{
    PreparaPedido(Regime::SimplesNacional, 1);
    TfrmEspelhoNota etapa1;
    ASSERT_TRUE(etapa1.Exibe(1));
    QStringList passos;
    // The outer handler runs on step 1 when exec opens it. It registers the inner handler for the
    // modal window opened over step 1 before clicking Continuar, because Continuar opens step 2 at
    // once.
    QuandoModal([&](QWidget *janela) {
        passos << janela->objectName();
        QuandoModal(
            [&](QWidget *etapa2) {
                passos << etapa2->objectName();
                auto *tela = qobject_cast<TfrmProdutosNota *>(etapa2);
                ASSERT_NE(tela, nullptr);
                passos << QString::number(tela->ModeloVisivel()->rowCount());
                // Step 2 sees the two items of order 1 and issues. FechaEtapas then closes step 2
                // and step 1 together, so step 1's exec returns etapa2Concluida.
                tela->btEmitirNFe()->click();
            },
            janela);
        qobject_cast<TfrmEspelhoNota *>(janela)->btContinuar()->click();
    });
    EXPECT_EQ(etapa1.exec(), etapa2Concluida);
    EXPECT_EQ(passos,
              (QStringList{QStringLiteral("frmEspelhoNota"), QStringLiteral("frmProdutosNota"), QStringLiteral("2")}));
    ASSERT_EQ(emitidos.size(), 1);
    EXPECT_EQ(emitidos.first().size(), 2);
    // After the issue, the transport data carries modFrete "9".
    EXPECT_EQ(EmissaoAtual.DadosTransporte.modFrete, QStringLiteral("9"));
    // Step 2 closed: what it kept is cleared.
    EXPECT_TRUE(textoLog().contains(QStringLiteral("Manutenção de reuso")));
}

TEST_F(ListaProdutos, BackFromStep2LeavesStep1ReadyAndCancelCloses)
{
    PreparaPedido(Regime::SimplesNacional, 1);
    QStringList passos;
    // Voltar in step 2 must leave step 1 visible with Continuar enabled. Cancel then closes step
    // 1, and Execute returns Rejected with nothing issued.
    QuandoModal([&](QWidget *janela) {
        auto *etapa1 = qobject_cast<TfrmEspelhoNota *>(janela);
        QuandoModal([&](QWidget *etapa2) { qobject_cast<TfrmProdutosNota *>(etapa2)->btVoltar()->click(); }, janela);
        etapa1->btContinuar()->click();
        passos << (etapa1->isVisible() && etapa1->btContinuar()->isEnabled() ? QStringLiteral("etapa 1 pronta")
                                                                             : QStringLiteral("etapa 1 fechada"));
        etapa1->btCancelar()->click();
    });
    EXPECT_EQ(TfrmEspelhoNota::Execute(1), QDialog::Rejected);
    EXPECT_EQ(passos, QStringList{QStringLiteral("etapa 1 pronta")});
    EXPECT_TRUE(emitidos.isEmpty());
}

TEST_F(ListaProdutos, Screenshot)
{
    PreparaPedido(Regime::Normal, 2);
    TfrmProdutosNota tela;
    Mostra(tela, 2);
    // Sets the other expenses and shows the label by hand, the way Ctrl+O leaves them, so the
    // image includes that line.
    EmissaoAtual.OutrasDespesas = Currency::fromDouble(7.5);
    tela.lblOutrasDespesas()->setText(TextoOutrasDespesas());
    tela.lblOutrasDespesas()->setVisible(true);
    // Puts the current cell on the CFOP column of row 0, so the image shows a selected editable
    // cell.
    tela.GradeVisivel()->setCurrentIndex(tela.ModeloVisivel()->index(0, 2));
    // The 50 ms wait lets pending events, painting among them, run before the image is saved.
    QTest::qWait(50);
    EXPECT_TRUE(SalvaImagem(&tela, QStringLiteral("etapa2.png")));
}

TEST_F(ListaProdutos, ScreenshotSimplesNacional)
{
    PreparaPedido(Regime::SimplesNacional, 2);
    TfrmProdutosNota sn;
    Mostra(sn, 2);
    // Same wait before the Simples Nacional image is saved.
    QTest::qWait(50);
    EXPECT_TRUE(SalvaImagem(&sn, QStringLiteral("etapa2-simples.png")));
}

} // namespace
