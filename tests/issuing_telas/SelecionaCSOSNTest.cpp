// The CSOSN choice: its ten lines and what each way of closing it returns.
#include "TelasTestSupport.h"

#include "issuing/uSelecionaCSOSN.h"

#include <QListWidget>
#include <QPushButton>

using namespace telastest;

namespace
{

// Checks the dialog's fixed content: the title, exactly ten rows whose first six characters are
// the code plus " - ", three full texts and the two button labels.
TEST(SelecionaCSOSN, ListsTheTenCodesWithTheirMeaning)
{
    TfrmSelecionaCSOSN dialogo;
    EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("CSOSN - Código de situação de operação do simples nacional"));
    // ASSERT rather than EXPECT, because the loop and the item(3), item(8) and item(9) lookups
    // below would use null items on a shorter list.
    ASSERT_EQ(dialogo.Lista()->count(), 10);
    QStringList codigos;
    for (int i = 0; i < dialogo.Lista()->count(); ++i)
        codigos << dialogo.Lista()->item(i)->text().left(6);
    EXPECT_EQ(codigos, (QStringList{QStringLiteral("101 - "), QStringLiteral("102 - "), QStringLiteral("103 - "),
                                    QStringLiteral("201 - "), QStringLiteral("202 - "), QStringLiteral("203 - "),
                                    QStringLiteral("300 - "), QStringLiteral("400 - "), QStringLiteral("500 - "),
                                    QStringLiteral("900 - ")}));
    EXPECT_EQ(
        dialogo.Lista()->item(3)->text(),
        QStringLiteral("201 - Tributada pelo Simples Nacional com permissão de crédito e com cobrança do ICMS por "
                       "substituição tributária"));
    EXPECT_EQ(dialogo.Lista()->item(8)->text(),
              QStringLiteral(
                  "500 - ICMS cobrado anteriormente por substituição tributária (substituído) ou por antecipação"));
    EXPECT_EQ(dialogo.Lista()->item(9)->text(), QStringLiteral("900 - Outros"));
    EXPECT_EQ(dialogo.btSelecionar()->text(), QStringLiteral("Selecionar"));
    EXPECT_EQ(dialogo.btCancelar()->text(), QStringLiteral("Cancelar"));
}

// One way of closing the dialog: the name that suffixes the test name, the action run on the open
// dialog, and the value Execute must return.
struct CasoEscolha {
    const char *nome;
    std::function<void(TfrmSelecionaCSOSN *)> acao;
    int esperado;
};

class EscolhaCSOSN : public ::testing::TestWithParam<CasoEscolha>
{
};

// QuandoModal is armed before Execute because Execute blocks in the modal loop; the timer finds
// the dialog once it is shown and runs the case's action, which must close it.
TEST_P(EscolhaCSOSN, ReturnsTheChosenCodeOrMinusOne)
{
    const CasoEscolha &caso = GetParam();
    QuandoModal([&](QWidget *janela) {
        // The case fails if the active modal window is some other dialog; the ASSERT only leaves
        // the lambda.
        auto *dialogo = qobject_cast<TfrmSelecionaCSOSN *>(janela);
        ASSERT_NE(dialogo, nullptr);
        caso.acao(dialogo);
    });
    // Execute is static, so it builds and shows its own dialog. Selecting row 0 returns 101 and
    // row 8 returns 500, while each closing path that does not select returns -1.
    EXPECT_EQ(TfrmSelecionaCSOSN::Execute(), caso.esperado);
}

// The name callback turns each case's nome into the test's name, for example
// Casos/EscolhaCSOSN.ReturnsTheChosenCodeOrMinusOne/DuploClique.
INSTANTIATE_TEST_SUITE_P(
    Casos, EscolhaCSOSN,
    ::testing::Values(CasoEscolha{"Primeira",
                                  [](auto *d) {
                                      d->Lista()->setCurrentRow(0);
                                      d->btSelecionar()->click();
                                  },
                                  101},
                      CasoEscolha{"Quinhentos",
                                  [](auto *d) {
                                      d->Lista()->setCurrentRow(8);
                                      d->btSelecionar()->click();
                                  },
                                  500},
                      CasoEscolha{"Outros",
                                  [](auto *d) {
                                      d->Lista()->setCurrentRow(9);
                                      d->btSelecionar()->click();
                                  },
                                  900},
                      CasoEscolha{"DuploClique",
                                  [](auto *d) {
                                      QListWidget *l = d->Lista();
                                      l->setCurrentRow(6);
                                      // Clicks go to the item's centre on the viewport, which is
                                      // the widget that receives the list's mouse events.
                                      const QRect r = l->visualItemRect(l->item(6));
                                      // A full press and release precede the double click, with
                                      // row 6 already current; no button is pressed in this case,
                                      // yet 300 is expected.
                                      QTest::mousePress(l->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
                                      QTest::mouseRelease(l->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
                                      QTest::mouseDClick(l->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
                                  },
                                  300},
                      CasoEscolha{"NenhumaLinha", [](auto *d) { d->btSelecionar()->click(); }, -1},
                      CasoEscolha{"Cancelar",
                                  [](auto *d) {
                                      // Row 2 would give 103; Cancelar, Fechar and Esc must still
                                      // return -1, so a current row alone never counts as a
                                      // choice.
                                      d->Lista()->setCurrentRow(2);
                                      d->btCancelar()->click();
                                  },
                                  -1},
                      CasoEscolha{"Fechar",
                                  [](auto *d) {
                                      d->Lista()->setCurrentRow(2);
                                      // Closes the window directly instead of pressing a button.
                                      d->close();
                                  },
                                  -1},
                      CasoEscolha{"Esc",
                                  [](auto *d) {
                                      d->Lista()->setCurrentRow(2);
                                      // Esc goes to the dialog itself, where QDialog's key
                                      // handling rejects it.
                                      QTest::keyClick(d, Qt::Key_Escape);
                                  },
                                  -1}),
    [](const ::testing::TestParamInfo<CasoEscolha> &caso) { return std::string(caso.param.nome); });

} // namespace
