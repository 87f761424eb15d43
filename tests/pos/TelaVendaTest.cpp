// The sale screen offscreen on a demo machine: a cash sale typed line by line through to an authorised
// NF-e (order, items, stock, cash-register entry, no receipt question), a card sale with a terminal
// handed in (card record, confirmation only after the sale was written, receipt), and a card approved
// whose sale cannot be written (a trigger fails the items): the payment is undone, nothing of the sale
// remains, and the operator and the run log get the authorisation reference.

#include "ApoioVenda.h"

#include "issuing/uEmissaoDesassistida.h"
#include "issuing/uPesquisaPedido.h"
#include "platform/Mensagens.h"
#include "platform/Texto.h"
#include "pos/tef/ConfiguracaoTEF.h"
#include "pos/tef/PGWebLib.h"
#include "pos/uFrmValorPago.h"
#include "pos/uPagamentoDados.h"
#include "pos/uSelOpcao.h"
#include "pos/uVendas.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace pos;

namespace
{

// The card terminal of a test: approves with the given result lines and counts confirmations and
// undos; `aoConfirmar` sees the moment of the confirmation.
struct TerminalTeste {
    // Lines returned for a sale. The assertions read them in order as the authorisation code, the
    // text stored in the sale's obs, the brand, the masked card number and the expiry.
    QStringList resultado;
    int vendas = 0, confirmacoes = 0, desfeitas = 0;
    std::function<void()> aoConfirmar;
    // The last request the screen sent, kept so a test can check installments, amount and capture
    // point.
    PedidoTEF pedido;

    // The lambdas capture this, so the TerminalTeste must outlive every use of the returned
    // callbacks. Each test keeps it on the stack for the whole test.
    TerminalCartao terminal()
    {
        TerminalCartao t;
        t.venda = [this](const PedidoTEF &p, QWidget *) {
            ++vendas;
            pedido = p;
            return resultado;
        };
        // Always reports success. aoConfirmar runs first, so a test can look at the database at
        // the exact moment of confirmation.
        t.confirma = [this] {
            ++confirmacoes;
            if (aoConfirmar)
                aoConfirmar();
            return true;
        };
        // Counts undos; a test that fails to write the sale expects exactly one here and no
        // confirmation.
        t.desfaz = [this] {
            ++desfeitas;
            return true;
        };
        return t;
    }
};

// The screen as docs/venda.png shows it (<build>/docs/venda.png, copied by hand); a blank grab fails.
::testing::AssertionResult salvaImagem(QWidget &janela, const QString &nome)
{
    // The docs folder under the build directory is created before the grab so the save cannot fail
    // for a missing path.
    QDir().mkpath(QStringLiteral(RAVENDO_BINARY_DIR "/docs"));
    const QImage imagem = janela.grab().toImage();
    // Samples every second pixel in both directions and counts those with grey below 100. Fewer
    // than 50 dark samples treats the grab as blank, which catches an offscreen render that drew
    // nothing.
    int escuros = 0;
    for (int y = 0; y < imagem.height(); y += 2)
        for (int x = 0; x < imagem.width(); x += 2)
            escuros += qGray(imagem.pixel(x, y)) < 100;
    if (escuros < 50)
        return ::testing::AssertionFailure() << "a imagem está praticamente vazia";
    if (!imagem.save(QStringLiteral(RAVENDO_BINARY_DIR "/docs/") + nome + QStringLiteral(".png")))
        return ::testing::AssertionFailure() << "não foi possível gravar a imagem";
    return ::testing::AssertionSuccess();
}

// The PDF cups-pdf writes for a job whose title holds `trecho` (new since `antes`), waited for up to
// 30 s; empty when none came.
QString esperaPDF(const QString &cups, const QStringList &antes, const QString &trecho)
{
    // Polls 300 times with 100 ms waits, about 30 s. A PDF counts only if it was not in antes and
    // its name contains trecho. A further 300 ms then lets the writer finish before the path is
    // returned.
    for (int i = 0; i < 300; ++i) {
        for (const QString &f : QDir(cups + QStringLiteral("/out")).entryList({QStringLiteral("*.pdf")}, QDir::Files))
            if (!antes.contains(f) && f.contains(trecho)) {
                QTest::qWait(300); // written whole
                return cups + QStringLiteral("/out/") + f;
            }
        QTest::qWait(100);
    }
    return QString();
}

// Snapshot of the PDFs already in the output folder, taken before printing so esperaPDF ignores
// earlier jobs.
QStringList pdfsNaFila(const QString &cups)
{
    return QDir(cups + QStringLiteral("/out")).entryList({QStringLiteral("*.pdf")}, QDir::Files);
}

} // namespace

// Each test gets a fresh sale screen on the demo machine, with the cash and card steps scripted
// and unattended NF-e issue hooked in.
class TelaVenda : public vendatest::AmbienteVenda
{
protected:
    void SetUp() override
    {
        vendatest::AmbienteVenda::SetUp();
        if (HasFatalFailure())
            return;
        // Emission step 1 issues the note unattended for the session's current order, so Finalizar
        // can run through to an authorised NF-e without a window.
        GanchosEmissao().Etapa1 = [] { EmiteNFeDesassistida(Sessao.ControleEst3a); };
        // Cash sales are posted to the cash register. VendaCx2 is the account the cash test
        // expects in lkconta.
        ConfiguracoesEstacao.VendaLancarNoCaixa = true;
        ConfiguracoesEstacao.VendaCx2 = QStringLiteral("3");
        ConfiguracoesEstacao.VendaCx3 = QStringLiteral("1");
        // The logged user is level 2, may not change prices and has no discount allowance.
        UsuarioLogado.Nivel = 2;
        UsuarioLogado.PVAltPreco = false;
        UsuarioLogado.DescMax = 0;
        tela = std::make_unique<TfrmVenda>();
        tela->show();
        // The cash dialog as the operator fills it: the amount typed, "&Concluir".
        tela->Interface().dinheiro = [this](Currency total, Currency &pago) {
            ValoresVenda.total = total;
            TfrmValorPago d(tela.get());
            d.show();
            d.edtValorPago()->setText(valorPago);
            d.btConcluir()->click();
            pago = ValoresVenda.pago;
            return ValoresVenda.dinheiroConfirmado;
        };
        // Credit in three installments unless a test installs another answer.
        tela->Interface().cartao = [](int &parcelas, bool &debito) {
            parcelas = 3;
            debito = false;
            return true;
        };
    }
    void TearDown() override
    {
        // The screen is destroyed while the hooks it may use are still installed. Etapa1 is
        // cleared afterwards so no later test issues notes through it.
        tela.reset();
        GanchosEmissao().Etapa1 = {};
        vendatest::AmbienteVenda::TearDown();
    }

    // The client asked for at Finalizar: client 1, confirmed.
    void digitaVenda()
    {
        // Answers queued before typing: the CPF answers the client question at Finalizar, and
        // IDYES confirms the client found.
        perguntas->respostas = {QStringLiteral("529.982.247-25")};
        inicio->respondedor().enfileira(IDYES);
        // Quantity first, then product: the first line is found by code 1001, the second by its
        // description.
        tela->EnterNaGrade(colQuantidade, QStringLiteral("2"));
        tela->EnterNaGrade(colProduto, QStringLiteral("1001"));
        tela->EnterNaGrade(colQuantidade, QStringLiteral("1"));
        tela->EnterNaGrade(colProduto, QStringLiteral("caderno universitario 96 folhas"));
        // 2 × 2,50 + 1 × 15,90 = 20,90. This total and the two-item count are preconditions of
        // every test that types this sale.
        ASSERT_EQ(tela->lblTotal()->text(), QStringLiteral("R$ 20,90"));
        ASSERT_EQ(tela->Painel(0)->text(), QStringLiteral("Nº de ítens: 2"));
    }

    // Highest order number. Tests expect 5 when nothing was written and 6 for the new sale.
    int ultimaVenda() const { return contagem(QStringLiteral("SELECT max(Controle) FROM TabEst3a")); }

    std::unique_ptr<TfrmVenda> tela;
    // 50,00 on a 20,90 sale gives 29,10 of change, below the R$ 100,00 limit, so the cash dialog
    // does not ask about change.
    QString valorPago = QStringLiteral("50,00");
};

TEST_F(TelaVenda, CashSaleToAnAuthorisedNote)
{
    ASSERT_NO_FATAL_FAILURE(digitaVenda());
    // 2 is the cash method; stock is read after that and before Finalizar so the decrease can be
    // measured.
    ASSERT_TRUE(tela->EscolhePagamento(2));
    const double caneta = estoque(1), caderno = estoque(2);
    tela->btFinalizar()->click();

    const int pedido = ultimaVenda();
    // On failure every message the run showed is printed, since a refused sale explains itself
    // only there.
    ASSERT_EQ(pedido, 6) << textos().join(QLatin1Char('\n')).toStdString();
    const QSqlRecord v = venda(pedido);
    EXPECT_EQ(v.value(QStringLiteral("Pedido")).toInt(), pedido);
    // LkReceb and LkTipo both match the 2 passed to EscolhePagamento. LkCliente is client 1, found
    // by the CPF answered in digitaVenda.
    EXPECT_EQ(v.value(QStringLiteral("LkReceb")).toInt(), 2);
    EXPECT_EQ(v.value(QStringLiteral("LkTipo")).toInt(), 2);
    EXPECT_EQ(v.value(QStringLiteral("LkCliente")).toInt(), 1);
    const auto itens = maquina->linhas(
        QStringLiteral(
            "SELECT LkProduto, Quantidade, TotVenda, Total, lucro FROM TabEst3b WHERE LkEst3a=%1 ORDER BY Controle")
            .arg(pedido));
    ASSERT_EQ(itens.size(), 2);
    EXPECT_EQ(itens[0].value(0).toInt(), 1);
    EXPECT_DOUBLE_EQ(itens[0].value(1).toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(itens[0].value(2).toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(itens[0].value(4).toDouble(), 3.4); // (2.50 − 0.80) × 2
    EXPECT_DOUBLE_EQ(itens[1].value(2).toDouble(), 15.9);
    // Stock drops by exactly the quantities sold: two of product 1 and one of product 2.
    EXPECT_DOUBLE_EQ(estoque(1), caneta - 2);
    EXPECT_DOUBLE_EQ(estoque(2), caderno - 1);
    const auto caixa =
        maquina->linhas(QStringLiteral("SELECT valor, historico, numdoc, operacao, lkconta, lkcaixa FROM "
                                       "tabcx1 WHERE lkest3a=%1")
                            .arg(pedido));
    // Exactly one cash-register row for the sale: the full 20,90, history "Venda", the order
    // number as document, and account 3 from VendaCx2. Cash payment leaves TabCar1 empty.
    ASSERT_EQ(caixa.size(), 1);
    EXPECT_DOUBLE_EQ(caixa[0].value(0).toDouble(), 20.9);
    EXPECT_EQ(caixa[0].value(1).toString(), QStringLiteral("Venda"));
    EXPECT_EQ(caixa[0].value(2).toString(), QString::number(pedido));
    EXPECT_EQ(caixa[0].value(4).toInt(), 3);
    EXPECT_EQ(contagem(QStringLiteral("SELECT count(*) FROM TabCar1")), 0);

    // The note was issued at once and authorised.
    const auto notas = tentativas(pedido);
    ASSERT_EQ(notas.size(), 1) << textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(notas[0].value(QStringLiteral("NFeStatus")).toInt(), 0);
    const QStringList t = textos();
    // The completion question joins its two sentences with a bare carriage return.
    EXPECT_TRUE(t.contains(QStringLiteral("Venda concluída. Nº do pedido: 6\rDeseja emitir a NF-e agora?")))
        << t.join(QLatin1Char('\n')).toStdString();
    for (const QString &s : t)
        EXPECT_FALSE(s.contains(QStringLiteral("comprovante"))) << s.toStdString(); // no card, no receipt
    EXPECT_TRUE(log().contains(QStringLiteral("Venda concluída, pedido 6")));
    // The screen starts a fresh sale.
    EXPECT_EQ(tela->Venda().QuantidadeLinhas(), 0);
    EXPECT_EQ(tela->lblTotal()->text(), QStringLiteral("R$ 0,00"));
}

// Finalizar with no payment method only warns. Paying 20,89 on 20,90 is refused by the cash
// dialog's rule, so order 6 is never written and both lines stay on the screen for another try.
TEST_F(TelaVenda, CashBelowTheTotalWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(digitaVenda());
    tela->btFinalizar()->click(); // no payment method
    EXPECT_EQ(textos().last(), QStringLiteral("Selecione a forma de pagamento."));
    ASSERT_TRUE(tela->EscolhePagamento(2));
    valorPago = QStringLiteral("20,89");
    tela->btFinalizar()->click();
    EXPECT_EQ(ultimaVenda(), 5);
    EXPECT_EQ(textos().last(), QStringLiteral("O valor pago não pode ser menor que valor da venda."));
    EXPECT_EQ(tela->Venda().QuantidadeLinhas(), 2); // the sale stays on the screen
}

// The capture point set here must reach the terminal request unchanged. aoConfirmar records the
// number of orders at the moment the card is confirmed.
TEST_F(TelaVenda, CardSaleConfirmedAfterTheSaleWasWritten)
{
    ConfiguracoesEstacao.TEFPontoCaptura = QStringLiteral("12345");
    TerminalTeste t;
    t.resultado = {QStringLiteral("AUT-778899"), QStringLiteral("VIA DO CLIENTE\nAPROVADO"),
                   QStringLiteral("Visa "),      QStringLiteral("************1234"),
                   QStringLiteral("1228"),       QString()};
    int vendasNaConfirmacao = -1;
    t.aoConfirmar = [&] { vendasNaConfirmacao = contagem(QStringLiteral("SELECT count(*) FROM TabEst3a")); };
    tela->Interface().terminal = t.terminal();
    QStringList comprovante;
    tela->Interface().imprimeComprovante = [&](const TComprovanteCartao &c) { comprovante = LinhasComprovante(c); };
    ASSERT_NO_FATAL_FAILURE(digitaVenda());
    ASSERT_TRUE(tela->EscolhePagamento(5));
    tela->btFinalizar()->click();

    EXPECT_EQ(t.vendas, 1);
    EXPECT_EQ(t.pedido.parcelas, 3);
    EXPECT_DOUBLE_EQ(t.pedido.valor, 20.9);
    EXPECT_EQ(t.pedido.pontoCaptura, QStringLiteral("12345"));
    EXPECT_EQ(t.confirmacoes, 1);
    EXPECT_EQ(t.desfeitas, 0);
    EXPECT_EQ(vendasNaConfirmacao, 6); // the sale was in the database when the card was confirmed
    const int pedido = ultimaVenda();
    ASSERT_EQ(pedido, 6) << textos().join(QLatin1Char('\n')).toStdString();
    const auto cartao = maquina->linhas(
        QStringLiteral("SELECT Autoriza, LkCartao, NumCard, Validade, Parcelas, ParcLoja, Valor, Nome FROM TabCar1 "
                       "WHERE LkEst3a=%1")
            .arg(pedido));
    ASSERT_EQ(cartao.size(), 1);
    EXPECT_EQ(cartao[0].value(0).toString(), QStringLiteral("AUT-778899"));
    EXPECT_EQ(cartao[0].value(1).toInt(), 1); // VISA
    // The four-digit expiry 1228 is stored as month/year, 12/2028.
    EXPECT_EQ(cartao[0].value(3).toString(), QStringLiteral("12/2028"));
    EXPECT_EQ(cartao[0].value(4).toInt(), 3);
    // Three-installment credit is stored with ParcLoja set; the debit test expects it clear.
    EXPECT_TRUE(cartao[0].value(5).toBool());
    EXPECT_DOUBLE_EQ(cartao[0].value(6).toDouble(), 20.9);
    EXPECT_TRUE(cartao[0].value(7).isNull());
    EXPECT_EQ(venda(pedido).value(QStringLiteral("obs")).toString(), QStringLiteral("VIA DO CLIENTE\nAPROVADO"));
    // With no cash in the payment, not even for this sale, tabcx1 stays empty.
    EXPECT_EQ(contagem(QStringLiteral("SELECT count(*) FROM tabcx1")), 0); // card: no cash entry
    // The receipt has ten lines here, the last three being type with installments and
    // authorisation, brand with masked number, and total. The total line appears with three
    // installments but is absent from the one-installment receipt in the printer test.
    ASSERT_EQ(comprovante.size(), 10);
    EXPECT_EQ(comprovante[7], QStringLiteral("CRÉDITO 3 PARCELAS - DOC=AUT-778899"));
    EXPECT_EQ(comprovante[8], QStringLiteral("VISA ************1234"));
    EXPECT_EQ(comprovante[9], QStringLiteral("TOTAL: R$ 20,90"));
    ASSERT_EQ(tentativas(pedido).size(), 1);
    EXPECT_EQ(tentativas(pedido)[0].value(QStringLiteral("NFeStatus")).toInt(), 0);
}

// A trigger aborts every item insert, so writing the sale fails after the card was approved. No
// confirmation, one undo, no order, no card or item rows and unchanged stock show that the whole
// sale was rolled back.
TEST_F(TelaVenda, CardApprovedButTheSaleCannotBeWrittenIsUndone)
{
    ASSERT_TRUE(maquina->executa(QStringLiteral(
        "CREATE TRIGGER falha_itens BEFORE INSERT ON TabEst3b BEGIN SELECT RAISE(ABORT, 'itens recusados'); END")));
    ConfiguracoesEstacao.TEFPontoCaptura = QStringLiteral("12345");
    TerminalTeste t;
    t.resultado = {QStringLiteral("AUT-445566"),       QStringLiteral("VIA DO CLIENTE"), QStringLiteral("ELO"),
                   QStringLiteral("************4321"), QStringLiteral("0130"),           QString()};
    tela->Interface().terminal = t.terminal();
    ASSERT_NO_FATAL_FAILURE(digitaVenda());
    ASSERT_TRUE(tela->EscolhePagamento(5));
    const double caneta = estoque(1);
    tela->btFinalizar()->click();

    EXPECT_EQ(t.confirmacoes, 0);
    EXPECT_EQ(t.desfeitas, 1);
    EXPECT_EQ(ultimaVenda(), 5);
    EXPECT_EQ(contagem(QStringLiteral("SELECT count(*) FROM TabCar1")), 0);
    EXPECT_EQ(contagem(QStringLiteral("SELECT count(*) FROM TabEst3b WHERE LkEst3a>5")), 0);
    EXPECT_DOUBLE_EQ(estoque(1), caneta);
    // The error box must be titled ERRO and carry both the trigger's message and the authorisation
    // code.
    const auto caixas = inicio->respondedor().registros();
    bool achou = false;
    for (const auto &c : caixas)
        if (c.texto.startsWith(QStringLiteral("Ocorreu um erro na gravação da venda: ")) &&
            c.texto.contains(QStringLiteral("itens recusados")) && c.texto.contains(QStringLiteral("AUT-445566")) &&
            c.titulo == QStringLiteral("ERRO"))
            achou = true;
    EXPECT_TRUE(achou) << textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("AUT-445566")));
    for (const QString &s : textos())
        EXPECT_FALSE(s.startsWith(QStringLiteral("Venda concluída"))) << s.toStdString();
}

TEST_F(TelaVenda, LinesTypedWithTheKeysOfTheGrid)
{
    // The cell being edited is the index widget at the current index, a QLineEdit; typing into it
    // and pressing Return commits the cell and moves on.
    const auto editor = [this] {
        return qobject_cast<QLineEdit *>(tela->Grid()->indexWidget(tela->Grid()->currentIndex()));
    };
    const auto digita = [&](const QString &texto) {
        QLineEdit *e = editor();
        ASSERT_NE(e, nullptr) << "nenhuma célula em edição";
        QTest::keyClicks(e, texto);
        QTest::keyClick(e, Qt::Key_Return);
    };
    // The screen opens with the quantity cell of a fresh line being typed.
    ASSERT_EQ(tela->Grid()->currentIndex().column(), colQuantidade);
    ASSERT_NO_FATAL_FAILURE(digita(QStringLiteral("3")));
    // After a quantity the cursor goes to the product column, and after a product to the next
    // line's quantity.
    EXPECT_EQ(tela->Grid()->currentIndex().column(), colProduto);
    ASSERT_NO_FATAL_FAILURE(digita(QStringLiteral("1002")));
    EXPECT_EQ(tela->Grid()->currentIndex().row(), 1);
    // A decimal comma is accepted in quantities: 2,5 × 49,90 = 124,75. With 3 × 15,90 = 47,70 and
    // 1 × 2,50 the total is 174,95.
    ASSERT_NO_FATAL_FAILURE(digita(QStringLiteral("2,5")));
    ASSERT_NO_FATAL_FAILURE(digita(QStringLiteral("grampeador de mesa importado")));
    ASSERT_NO_FATAL_FAILURE(digita(QStringLiteral("1")));
    ASSERT_NO_FATAL_FAILURE(digita(QStringLiteral("Caneta Esferografica Azul")));
    // Descriptions are shown in capitals; code 1002 resolved to the notebook.
    EXPECT_EQ(tela->Modelo()->index(0, 1).data().toString(), QStringLiteral("CADERNO UNIVERSITARIO 96 FOLHAS"));
    EXPECT_EQ(tela->Modelo()->index(1, 0).data().toString(), QStringLiteral("2,5"));
    EXPECT_EQ(tela->Modelo()->index(1, 3).data().toString(), QStringLiteral("R$ 124,75"));
    EXPECT_EQ(tela->lblTotal()->text(), QStringLiteral("R$ 174,95"));
    EXPECT_EQ(tela->Painel(0)->text(), QStringLiteral("Nº de ítens: 3"));

    // Enter on an empty quantity of a sale with lines goes to the payment method; Delete asks first.
    ASSERT_NO_FATAL_FAILURE(digita(QString()));
    EXPECT_EQ(tela->Venda().linhas().quantidade(), 3);
    tela->Grid()->setCurrentIndex(tela->Modelo()->index(1, 0));
    tela->Venda().linhas().vaiPara(1);
    inicio->respondedor().enfileira(IDNO);
    QTest::keyClick(tela->Grid(), Qt::Key_Delete);
    EXPECT_EQ(tela->Venda().QuantidadeLinhas(), 3);
    EXPECT_EQ(textos().last(), QStringLiteral("Apagar este ítem da venda?"));

    // The CNPJ typed as digits only; the client is found by its formatted document.
    perguntas->respostas = {
        SomenteNumeros(maquina->valor(QStringLiteral("SELECT cgc FROM TabCli WHERE Controle=2")).toString())};
    inicio->respondedor().enfileira(IDYES);
    tela->AtribuirCliente();
    EXPECT_EQ(tela->Painel(2)->text(), QStringLiteral("Cliente: Comercial Paulista de Papéis Ltda"))
        << textos().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(tela->EscolhePagamento(2));
    // The grab fails if almost nothing dark was drawn, which checks that the offscreen screen
    // rendered.
    EXPECT_TRUE(salvaImagem(*tela, QStringLiteral("venda")));

    // Closing with lines asks; No keeps the sale, Yes closes the screen.
    inicio->respondedor().enfileira(IDNO);
    // close() returns false after No, and the lines and the window stay. Yes closes the screen.
    EXPECT_FALSE(tela->close());
    EXPECT_EQ(tela->Venda().QuantidadeLinhas(), 3);
    EXPECT_TRUE(tela->isVisible());
    inicio->respondedor().enfileira(IDYES);
    EXPECT_TRUE(tela->close());
    EXPECT_FALSE(tela->isVisible());
    EXPECT_EQ(textos().last(), QStringLiteral("Deseja cancelar a venda?"));
}

TEST_F(TelaVenda, EscWithoutLinesAndSairClose)
{
    // The screen opens with a cell editor active; Escape there on an empty sale closes the screen
    // without a question.
    QLineEdit *e = qobject_cast<QLineEdit *>(tela->Grid()->indexWidget(tela->Grid()->currentIndex()));
    ASSERT_NE(e, nullptr);
    QTest::keyClick(e, Qt::Key_Escape);
    EXPECT_FALSE(tela->isVisible());
    EXPECT_TRUE(textos().isEmpty()); // nothing to ask about
    // Showing the screen again gives an empty sale, and Sair closes it as well.
    tela->show();
    EXPECT_EQ(tela->Venda().QuantidadeLinhas(), 0);
    tela->btSair()->click();
    EXPECT_FALSE(tela->isVisible());
}

TEST_F(TelaVenda, CardReceiptOnTheDefaultPrinter)
{
    // Skipped unless RAVENDO_TESTE_CUPS names the test CUPS root whose out folder receives the
    // printed PDFs.
    const QString cups = qEnvironmentVariable("RAVENDO_TESTE_CUPS");
    if (cups.isEmpty())
        GTEST_SKIP() << "sem o servidor CUPS de teste (fixture cups)";
    ConfiguracoesEstacao.TEFPontoCaptura = QStringLiteral("12345");
    ConfiguracoesEstacao.TEFComprovanteTamFonte = 10;
    TerminalTeste t;
    t.resultado = {QStringLiteral("AUT-991122"),       QStringLiteral("VIA DO CLIENTE"), QStringLiteral("MASTERCARD"),
                   QStringLiteral("************5678"), QStringLiteral("032027"),         QString()};
    tela->Interface().terminal = t.terminal();
    // Debit in one installment, so the receipt should show DÉBITO and no TOTAL line.
    tela->Interface().cartao = [](int &parcelas, bool &debito) {
        parcelas = 1;
        debito = true;
        return true;
    };
    ASSERT_NO_FATAL_FAILURE(digitaVenda());
    ASSERT_TRUE(tela->EscolhePagamento(5));
    // Taken before Finalizar so the receipt's PDF is told apart from earlier jobs.
    const QStringList antes = pdfsNaFila(cups);
    tela->btFinalizar()->click();
    ASSERT_EQ(t.confirmacoes, 1) << textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(textos().contains(QStringLiteral("Deseja imprimir o comprovante de pagamento no cartão?")));
    for (const QString &s : textos())
        EXPECT_FALSE(s.contains(QStringLiteral("erro ao imprimir"))) << s.toStdString();

    // cups-pdf writes the job's PDF a moment later.
    const QString pdf = esperaPDF(cups, antes, QStringLiteral("AUT-991122"));
    ASSERT_FALSE(pdf.isEmpty()) << "o comprovante não saiu na fila padrão";
    const QString texto = e2e::TextoPDF(pdf);
    EXPECT_TRUE(
        iniciotest::NaOrdem(texto, {QStringLiteral("Comprovante de pagamento"), QStringLiteral("RAVENDO"),
                                    QStringLiteral("CNPJ: "), QStringLiteral("DÉBITO - DOC=AUT-991122"),
                                    QStringLiteral("MASTERCARD ************5678"), QStringLiteral("R$ 20,90")}));
    EXPECT_FALSE(texto.contains(QStringLiteral("TOTAL:"))) << texto.toStdString(); // one installment
    const auto cartao = maquina->linhas(QStringLiteral("SELECT LkCartao, Validade, ParcLoja FROM TabCar1"));
    ASSERT_EQ(cartao.size(), 1);
    // Expiry 032027 is stored as 03/2027, so a six-digit month-and-year expiry is accepted as well
    // as four digits. Debit leaves ParcLoja clear.
    EXPECT_EQ(cartao[0].value(0).toInt(), 2);
    EXPECT_EQ(cartao[0].value(1).toString(), QStringLiteral("03/2027"));
    EXPECT_FALSE(cartao[0].value(2).toBool());
}

// With no terminal set, the card method is refused with the not-available message. Nothing is
// written and both lines stay.
TEST_F(TelaVenda, CardWithoutATerminalInThisBuildSaysSo)
{
    ConfiguracoesEstacao.TEFPontoCaptura = QStringLiteral("12345");
    tela->Interface().terminal = {};
    ASSERT_NO_FATAL_FAILURE(digitaVenda());
    ASSERT_TRUE(tela->EscolhePagamento(5));
    tela->btFinalizar()->click();
    EXPECT_EQ(textos().last(), QStringLiteral("Esta opção não está disponível nesta versão do programa."));
    EXPECT_EQ(ultimaVenda(), 5);
    EXPECT_EQ(tela->Venda().QuantidadeLinhas(), 2);
}

// The card terminal itself: the simulated payment library (tools/pgweb-sim) loaded from the terminal
// folder of the run configuration as the vendor's would be, answering from a scenario and recording
// every call it receives.
class TelaVendaPGWeb : public TelaVenda
{
protected:
    // Copies the simulated library into the demo's TEF folder as PGWebLib.so with 0755 permissions
    // and appends a [TEF] section naming that folder to the run configuration. The scenario and
    // call-log paths go to the library through the demo's environment.
    void SetUp() override
    {
        TelaVenda::SetUp();
        if (HasFatalFailure())
            return;
        const QString raiz = maquina->demo().raiz();
        pasta = raiz + QStringLiteral("/TEF");
        ASSERT_TRUE(QDir().mkpath(pasta));
        ::chmod(QFile::encodeName(pasta).constData(), 0755);
        const QString biblioteca = pasta + QStringLiteral("/PGWebLib.so");
        ASSERT_TRUE(QFile::copy(QStringLiteral(PGWEB_SIM), biblioteca));
        ::chmod(QFile::encodeName(biblioteca).constData(), 0755);
        cenario = raiz + QStringLiteral("/cenario.txt");
        registro = raiz + QStringLiteral("/registro.txt");
        const QString conf = maquina->arquivoConfiguracao();
        ASSERT_TRUE(
            testsupport::writeFile(conf, testsupport::readFile(conf) +
                                             QStringLiteral("\n[TEF]\nPasta=%1\nServidor=pgweb.exemplo.com.br:17500\n"
                                                            "Desenvolvedor=Quintara Sistemas\nSenhaTecnica=314159\n")
                                                 .arg(pasta)
                                                 .toUtf8()));
        maquina->demo().env().define("PGWEB_SIM_CENARIO", cenario);
        maquina->demo().env().define("PGWEB_SIM_REGISTRO", registro);
        // The wait scale is set to 0 here and put back to 1 in TearDown, so it does not leak into
        // other tests.
        tef::DefineEscalaEsperas(0);
        ConfiguracoesEstacao.TEFPontoCaptura = QStringLiteral("12.345");
        // The real terminal adapter is installed in place of the fake, answering two-installment
        // credit.
        tela->Interface().terminal = TerminalPGWeb();
        tela->Interface().cartao = [](int &parcelas, bool &debito) {
            parcelas = 2;
            debito = false;
            return true;
        };
    }
    void TearDown() override
    {
        DesfazTEF(); // nothing left waiting for a confirmation
        tef::DefineEscalaEsperas(1);
        TelaVenda::TearDown();
    }

    // Writes the script the simulated library follows: exec and pedido lines for its calls, pinpad
    // lines for the pin pad, and resultado lines with the authorised data. Only the brand line
    // varies, filled from bandeira.
    void escreveCenario(const QString &bandeira)
    {
        ASSERT_TRUE(testsupport::writeFile(
            cenario,
            QStringLiteral("exec MOREDATA\npedido 1 54 CIELO=1\nexec MOREDATA\npedido 1 41 CREDITO=01|DEBITO=02\n"
                           "exec MOREDATA\npedido 1 59 A VISTA=01|PARCELADO LOJA=04\nexec MOREDATA\n"
                           "pedido 2 37\npedido 2 60\nexec MOREDATA\npedido 3 0\n"
                           "pinpad DISPLAY INSIRA OU PASSE O CARTAO\npinpad OK\nexec MOREDATA\npedido 6 0\n"
                           "pinpad OK\nexec MOREDATA\npedido 13 0\npinpad DISPLAY TRANSACAO AUTORIZADA\n"
                           "pinpad OK\nexec OK\nresultado 71 00\nresultado 196 %1\n"
                           "resultado 200 ************4242\nresultado 194 0929\n"
                           "resultado 84 VIA DO CLIENTE APROVADA\nresultado 69 REF-556677\n"
                           "resultado 50 REQ0042\nresultado 68 LOC-0042\nresultado 54 1\n"
                           "resultado 53 CIELO\n")
                .arg(bandeira)
                .toUtf8()));
    }

    // The statuses of the PW_iConfirmation calls the library received, in order.
    QStringList confirmacoes() const
    {
        // Each log line is tab-separated. For PW_iConfirmation lines the second field is the
        // status, compared with the PWCNF_* constants.
        QStringList r;
        for (const QString &l : QString::fromUtf8(testsupport::readFile(registro)).split(QLatin1Char('\n')))
            if (l.startsWith(QStringLiteral("PW_iConfirmation\t")))
                r << l.section(QLatin1Char('\t'), 1, 1);
        return r;
    }

    QString pasta, cenario, registro;
};

// Same card sale through the library. It must end with one automatic confirmation, the card row
// built from the scenario's results, a printed receipt and an authorised note.
TEST_F(TelaVendaPGWeb, CardSaleToAnAuthorisedNoteWithItsReceipt)
{
    const QString cups = qEnvironmentVariable("RAVENDO_TESTE_CUPS");
    if (cups.isEmpty())
        GTEST_SKIP() << "sem o servidor CUPS de teste (fixture cups)";
    ASSERT_NO_FATAL_FAILURE(escreveCenario(QStringLiteral("ELO CREDITO")));
    ASSERT_NO_FATAL_FAILURE(digitaVenda());
    ASSERT_TRUE(tela->EscolhePagamento(5));
    const QStringList antes = pdfsNaFila(cups);
    tela->btFinalizar()->click();

    const int pedido = ultimaVenda();
    ASSERT_EQ(pedido, 6) << textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(confirmacoes(), QStringList{QString::number(PWCNF_CNF_AUTO)});
    const auto cartao = maquina->linhas(
        QStringLiteral(
            "SELECT Autoriza, LkCartao, NumCard, Validade, Parcelas, ParcLoja, Nome FROM TabCar1 WHERE LkEst3a=%1")
            .arg(pedido));
    ASSERT_EQ(cartao.size(), 1);
    EXPECT_EQ(cartao[0].value(0).toString(), QStringLiteral("REF-556677"));
    EXPECT_EQ(cartao[0].value(1).toInt(), 3); // ELO, from TabCart
    EXPECT_EQ(cartao[0].value(2).toString(), QStringLiteral("************4242"));
    // The four-digit 0929 from the scenario is stored as 09/2029.
    EXPECT_EQ(cartao[0].value(3).toString(), QStringLiteral("09/2029"));
    EXPECT_EQ(cartao[0].value(4).toInt(), 2);
    EXPECT_TRUE(cartao[0].value(5).toBool());
    EXPECT_EQ(venda(pedido).value(QStringLiteral("obs")).toString(), QStringLiteral("VIA DO CLIENTE APROVADA"));
    // The receipt's file name is matched on the scenario's reference, which becomes the
    // authorisation code.
    const QString pdf = esperaPDF(cups, antes, QStringLiteral("REF-556677"));
    ASSERT_FALSE(pdf.isEmpty()) << "o comprovante não saiu na fila padrão";
    EXPECT_TRUE(iniciotest::NaOrdem(e2e::TextoPDF(pdf),
                                    {QStringLiteral("Comprovante de pagamento"), QStringLiteral("CNPJ: "),
                                     QStringLiteral("CRÉDITO 2 PARCELAS - DOC=REF-556677"),
                                     QStringLiteral("ELO ************4242"), QStringLiteral("TOTAL: R$ 20,90")}));
    const auto notas = tentativas(pedido);
    ASSERT_EQ(notas.size(), 1) << textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(notas[0].value(QStringLiteral("NFeStatus")).toInt(), 0);
}

// With the item trigger, the library receives a single confirmation carrying the reversal status
// instead of the automatic one. The operator's error names the reference and says it was undone.
TEST_F(TelaVendaPGWeb, SaleNotWrittenUndoesTheCardAtTheLibrary)
{
    ASSERT_TRUE(maquina->executa(QStringLiteral(
        "CREATE TRIGGER falha_itens BEFORE INSERT ON TabEst3b BEGIN SELECT RAISE(ABORT, 'itens recusados'); END")));
    ASSERT_NO_FATAL_FAILURE(escreveCenario(QStringLiteral("VISA CREDITO")));
    ASSERT_NO_FATAL_FAILURE(digitaVenda());
    ASSERT_TRUE(tela->EscolhePagamento(5));
    tela->btFinalizar()->click();

    EXPECT_EQ(confirmacoes(), QStringList{QString::number(PWCNF_REV_FISC_AUT)});
    EXPECT_EQ(ultimaVenda(), 5);
    EXPECT_EQ(contagem(QStringLiteral("SELECT count(*) FROM TabCar1")), 0);
    EXPECT_EQ(contagem(QStringLiteral("SELECT count(*) FROM TabEst3b WHERE LkEst3a>5")), 0);
    bool achou = false;
    for (const auto &c : inicio->respondedor().registros())
        achou = achou ||
                (c.titulo == QStringLiteral("ERRO") &&
                 c.texto.startsWith(QStringLiteral("Ocorreu um erro na gravação da venda: ")) &&
                 c.texto.contains(QStringLiteral("REF-556677")) && c.texto.contains(QStringLiteral("foi desfeito")));
    EXPECT_TRUE(achou) << textos().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("REF-556677")));
}

TEST_F(TelaVenda, OptionsDialogEmptiesTheSale)
{
    // One line is typed first so that clearing the sale has something to remove.
    tela->EnterNaGrade(colQuantidade, QStringLiteral("1"));
    tela->EnterNaGrade(colProduto, QStringLiteral("1001"));
    ASSERT_EQ(tela->Venda().QuantidadeLinhas(), 1);
    QStringList itens;
    QString titulo;
    // The dialog as the operator answers it: the third item, OK.
    QTimer vigia;
    vigia.setInterval(20);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        auto *d = qobject_cast<TfrmSelOpcao *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        vigia.stop();
        titulo = d->windowTitle();
        for (QAbstractButton *b : d->findChildren<QRadioButton *>())
            itens << b->text();
        d->DefineOpcao(2);
        d->btOK()->click();
    });
    vigia.start();
    // After 5 s any modal dialog still open is rejected, so a dialog that never appears or stays
    // stuck cannot hang the test.
    QTimer::singleShot(5000, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            d->reject();
    });
    tela->btOpcoesClick();
    EXPECT_EQ(titulo, QStringLiteral("Opções para esta venda"));
    // Index 2 is the option that clears all items, so the sale ends empty with a zero total.
    EXPECT_EQ(itens, (QStringList{QStringLiteral("&Ler orçamento"),
                                  QStringLiteral("Atribuir &cliente cadastrado para esta venda"),
                                  QStringLiteral("&Apagar todos os ítens desta venda")})); // no discount item
    EXPECT_EQ(tela->Venda().QuantidadeLinhas(), 0);
    EXPECT_EQ(tela->lblTotal()->text(), QStringLiteral("R$ 0,00"));
}
