// The payment dialogs: the rules of the cash and discount dialogs as tables, and the dialogs'
// behaviour on the offscreen platform.

#include "platform/Mensagens.h"
#include "pos/uCartaoSel.h"
#include "pos/uDesconto.h"
#include "pos/uFrmValorPago.h"
#include "pos/uPagamentoDados.h"
#include "pos/uSelOpcao.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace pos;

namespace
{
// Builds a Currency from a double so the tables can be written in plain reais. Totals and expected
// change both go through it, so comparisons are between Currency values.
Currency reais(double v)
{
    return Currency::fromDouble(v);
}
} // namespace

// Change up to and including R$ 100,00 confirms at once. One cent more (150,01 paid on 50) asks
// about the change. Less than the total, or text that does not parse, is an error with troco 0.
// The amount is read as typed in Brazil: '.' groups thousands and ',' marks decimals.
TEST(Pagamento, CashDecisions)
{
    struct Caso {
        double total;
        const char *pago;
        DecisaoPagamento decisao;
        double troco;
    } casos[] = {
        {50, "50", DecisaoPagamento::Confirma, 0},    // exactly the total: no change
        {50, "150", DecisaoPagamento::Confirma, 100}, // R$ 100,00 of change: at once
        {50, "150,01", DecisaoPagamento::PerguntaTroco, 100.01},
        {50, "49,99", DecisaoPagamento::Erro, 0},
        {1234.56, "1.234,56", DecisaoPagamento::Confirma, 0}, // as an operator types it
        {12.5, "12,5", DecisaoPagamento::Confirma, 0},
        {10, "abc", DecisaoPagamento::Erro, 0},
    };
    for (const Caso &c : casos) {
        const AvaliacaoPagamento a = AvaliaPagamento(reais(c.total), QString::fromUtf8(c.pago));
        EXPECT_EQ(a.decisao, c.decisao) << c.pago;
        EXPECT_EQ(a.troco, reais(c.troco)) << c.pago;
    }
    EXPECT_EQ(AvaliaPagamento(reais(50), QStringLiteral("10")).mensagem,
              QStringLiteral("O valor pago não pode ser menor que valor da venda."));
}

// Type 0 is a percentage, refused at 0 and at 100, and refused above maximo when maximo is set (a
// maximo of 0 sets no limit in these rows). Type 1 is an amount turned into a share of the total,
// e.g. 12,5 of 250 is 5 %, refused once it reaches the total. Type 2 is the wanted new total, e.g.
// 75 of 100 gives 25 %; equal to the total gives 0 %, above it is refused.
TEST(Pagamento, DiscountPercent)
{
    struct Caso {
        int tipo;
        const char *texto;
        double total, maximo;
        std::optional<double> percentual;
        const char *erro;
    } casos[] = {
        {0, "99,99", 100, 0, 99.99, ""},
        {0, "100", 100, 0, std::nullopt, "Percentual inválido!"},
        {0, "0", 100, 0, std::nullopt, "Percentual inválido!"},
        {1, "10", 100, 0, 10.0, ""},
        {1, "100", 100, 0, std::nullopt, "O valor do desconto não pode ser maior ou igual ao valor total da venda."},
        {1, "", 100, 0, std::nullopt, "Valor inválido!"},
        {2, "100", 100, 0, 0.0, ""}, // target equal to the total: 0 %
        {2, "75", 100, 0, 25.0, ""},
        {2, "100,01", 100, 0, std::nullopt, "O total digitado aqui deve ser menor do que o valor total da venda."},
        {0, "6", 100, 5, std::nullopt, "O desconto máximo permitido foi ultrapassado."},
        {0, "5", 100, 5, 5.0, ""},
        {1, "12,5", 250, 0, 5.0, ""},
    };
    for (const Caso &c : casos) {
        QString erro;
        const auto p = CalculaDesconto(c.tipo, QString::fromUtf8(c.texto), reais(c.total), c.maximo, &erro);
        // ASSERT rather than EXPECT, so a row with the wrong presence stops before *p or
        // *c.percentual is read.
        ASSERT_EQ(p.has_value(), c.percentual.has_value()) << c.tipo << " " << c.texto;
        if (p)
            EXPECT_NEAR(*p, *c.percentual, 1e-9) << c.texto;
        else
            EXPECT_EQ(erro, QString::fromUtf8(c.erro)) << c.texto;
    }
}

// ValoresVenda is the global the dialog reads the total from and writes its outcome to, so it is
// reset first. The key release after setText is what makes the dialog show the change, R$ 20,00 on
// 80. Voltar confirms nothing and asks nothing.
TEST(Pagamento, CashDialogShowsChangeAndVoltarConfirmsNothing)
{
    RespondedorRoteirizado r;
    RespondedorInstalado instalado(&r);
    ValoresVenda = {};
    ValoresVenda.total = reais(80);
    TfrmValorPago d;
    d.show();
    EXPECT_EQ(d.lblValorVenda()->text(), QStringLiteral("R$ 80,00"));
    EXPECT_EQ(d.edtValorPago()->text(), QStringLiteral("80,00"));
    EXPECT_FALSE(d.lblValorTroco()->isVisible());
    d.edtValorPago()->setText(QStringLiteral("100"));
    QTest::keyRelease(d.edtValorPago(), Qt::Key_0);
    EXPECT_TRUE(d.lblValorTroco()->isVisible());
    EXPECT_EQ(d.lblValorTroco()->text(), QStringLiteral("R$ 20,00"));
    d.btVoltar()->click();
    EXPECT_FALSE(ValoresVenda.dinheiroConfirmado);
    EXPECT_TRUE(r.textos().isEmpty());

    // A change above R$ 100,00 asks; No keeps the dialog open.
    d.show();
    d.edtValorPago()->setText(QStringLiteral("180,01"));
    // Each Concluir consumes one queued answer. No keeps the dialog open and unconfirmed, and Yes
    // confirms and stores 180,01. Hence the question appears twice in the recorded texts.
    r.enfileira(IDNO);
    d.btConcluir()->click();
    EXPECT_FALSE(ValoresVenda.dinheiroConfirmado);
    EXPECT_TRUE(d.isVisible());
    r.enfileira(IDYES);
    d.btConcluir()->click();
    EXPECT_TRUE(ValoresVenda.dinheiroConfirmado);
    EXPECT_EQ(ValoresVenda.pago, reais(180.01));
    EXPECT_EQ(r.textos(), QStringList(2, QStringLiteral("O valor do troco está muito alto! Deseja continuar?")));
}

// F2 switches to debit, which forces one installment and disables the field; F1 goes back to
// credit. Thirteen installments is refused with a message, the dialog stays open and Parcelas
// reads 1, so the rejected count is not kept. Three installments closes it as accepted.
TEST(Pagamento, CardDialogDebitResetsInstallmentsAndOutOfRangeStaysOpen)
{
    RespondedorRoteirizado r;
    RespondedorInstalado instalado(&r);
    TfrmCartaoSel d;
    d.show();
    d.edtParcelas()->setValue(5);
    QTest::keyClick(&d, Qt::Key_F2);
    EXPECT_TRUE(d.Debito());
    EXPECT_EQ(d.Parcelas(), 1);
    EXPECT_FALSE(d.edtParcelas()->isEnabled());
    QTest::keyClick(&d, Qt::Key_F1);
    EXPECT_FALSE(d.Debito());
    EXPECT_TRUE(d.edtParcelas()->isEnabled());
    d.edtParcelas()->setValue(13);
    d.btFinalizar()->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.Parcelas(), 1);
    EXPECT_EQ(r.textos(), QStringList{QStringLiteral("Quantidade de parcelas inválida!")});
    d.edtParcelas()->setValue(3);
    d.btFinalizar()->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// Type 2 prefills the current total and type 1 clears the field. The editor keeps only digits and
// one comma, so "1a2,,5x" becomes "12,5". Applied to 200 that gives 12,5 / 200 = 6,25 %.
TEST(Pagamento, DiscountDialogTypesAndKeys)
{
    RespondedorRoteirizado r;
    RespondedorInstalado instalado(&r);
    ValoresVenda = {};
    ValoresVenda.total = reais(200);
    TfrmDesconto d(0);
    d.show();
    EXPECT_EQ(d.Tipo(), 0);
    EXPECT_EQ(d.lblValor()->text(), QStringLiteral("Percentual"));
    d.Radio(2)->click();
    EXPECT_EQ(d.lblValor()->text(), QStringLiteral("Valor total da venda"));
    EXPECT_EQ(d.edtValor()->text(), QStringLiteral("200,00"));
    d.Radio(1)->click();
    EXPECT_TRUE(d.edtValor()->text().isEmpty());
    QTest::keyClicks(d.edtValor(), QStringLiteral("1a2,,5x"));
    EXPECT_EQ(d.edtValor()->text(), QStringLiteral("12,5")); // only digits and one comma
    d.btAplicar()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_NEAR(ValoresVenda.percentualDesconto, 6.25, 1e-9);
}

// Opcao is -1 before any choice. With tag 1, Escape leaves Opcao at 2, the index of the last item,
// not the 1 chosen before.
TEST(Pagamento, OptionList)
{
    TfrmSelOpcao d;
    d.DefineItens({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_EQ(d.Opcao(), -1);
    d.DefineOpcao(1);
    EXPECT_EQ(d.Opcao(), 1);
    d.tag = 1;
    d.show();
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_EQ(d.Opcao(), 2);
}
