/*
 * Tests for the status window and the homologation term dialog. StatusTest opens a run log in a
 * temporary folder and makes its TfrmStatus the target of RegistraLog for each test; TearDown
 * undoes both and clears any cursors left behind. The status tests call RegistraLog and
 * MotorNFeStatusChange, then check the window's visibility, label, time bar and override cursor.
 * The dialog test installs a scripted responder so the warning box it raises is recorded rather
 * than shown, and drives the dialog from inside exec() with zero-delay timers.
 */
#include "app/ufrmStatus.h"
#include "app/ufrmTermoHomologacao.h"
#include "platform/Mensagens.h"
#include "platform/RunLog.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

class StatusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine log test further down reads this same file, so MotorNFeGerarLog has to write
        // into this folder.
        runlog::Abre(m_pasta.path() + QStringLiteral("/Ravendo.log"));
        // Routes RegistraLog to this form; without it the first test would never see the window
        // open.
        DefineStatusLog(&m_form);
    }
    void TearDown() override
    {
        // Cleared before m_form is destroyed, so no later test can reach a form that is gone.
        DefineStatusLog(nullptr);
        runlog::Fecha();
        // Pops every override cursor, not just one, so a test that fails midway cannot leave its
        // cursors for the next test.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
    QTemporaryDir m_pasta;
    TfrmStatus m_form;
};

TEST_F(StatusTest, RunLogOpensItWithoutTheTimeBar)
{
    EXPECT_EQ(m_form.windowTitle(), QStringLiteral("Aguarde..."));
    RegistraLog(QStringLiteral("Gerando XML da NFe..."), true);
    EXPECT_TRUE(m_form.isVisible());
    EXPECT_EQ(m_form.LabelStatus()->text(), QStringLiteral("Gerando XML da NFe..."));
    EXPECT_FALSE(m_form.StatusBarTempo()->isVisible());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    // Closing is the path that resets the label, the time bar and the hourglass, as the checks
    // below show.
    m_form.close();
    EXPECT_FALSE(m_form.isVisible());
    EXPECT_TRUE(m_form.LabelStatus()->text().isEmpty());
    EXPECT_FALSE(m_form.StatusBarTempo()->isHidden()) << "closing makes the time bar visible again";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass goes with the window";
}

// The texts of a long step each show on the window; the hourglass is set once and taken away when the
// engine's idle state closes the window, leaving the cursor of the step around it as it was.
TEST_F(StatusTest, TheRunLogsHourglassIsTakenAwayWithTheWindow)
{
    {
        // The step's own BusyCursor sits under the form's WaitCursor. Once the form closes,
        // BusyCursor must be on top again, which shows the form removes only the cursor it set.
        TCursorTemporario passo(Qt::BusyCursor);
        for (const char *texto : {"Consultando o status do serviço...", "Gerando XML da NFe...", "Assinando..."})
            RegistraLog(QString::fromUtf8(texto), true);
        EXPECT_TRUE(m_form.temCursorEspera());
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

        m_form.MotorNFeStatusChange(estadomotor::stIdle);
        EXPECT_FALSE(m_form.isVisible());
        EXPECT_FALSE(m_form.temCursorEspera());
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    }
    // With the step's scope closed, nothing is left on the cursor stack.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Hidden instead of closed: the same.
    RegistraLog(QStringLiteral("Gerando XML da NFe..."), true);
    // Hiding the form must also take the hourglass away.
    m_form.hide();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(StatusTest, EngineStatesShowTheirTextsAndCountTime)
{
    m_form.MotorNFeStatusChange(estadomotor::stNFeRecepcao);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_form));
    EXPECT_EQ(m_form.LabelStatus()->text(), QStringLiteral("Enviando dados da NFe..."));
    EXPECT_TRUE(m_form.StatusBarTempo()->isVisible());
    // The clock starts one second back, so the first text is already 00:00:01.
    EXPECT_EQ(m_form.textoTempo(), QStringLiteral("00:00:01")) << "starts about one second back";
    // Waits up to 2.5 s for one timer tick to reach 00:00:02.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_form.textoTempo() == QStringLiteral("00:00:02"); }, 2500));

    m_form.MotorNFeStatusChange(estadomotor::stNFeEvento);
    EXPECT_EQ(m_form.LabelStatus()->text(), QStringLiteral("Enviando dados da NFe..."))
        << "later states change nothing";
    m_form.MotorNFeStatusChange(estadomotor::stIdle);
    EXPECT_FALSE(m_form.isVisible());
    EXPECT_TRUE(m_form.textoTempo().isEmpty());
}

TEST_F(StatusTest, StateTextsAndEngineLogLines)
{
    const QStringList esperados{QStringLiteral("Verificando status do serviço..."),
                                QStringLiteral("Enviando dados da NFe..."),
                                QStringLiteral("Recebendo dados da NFe..."),
                                QStringLiteral("Consultando NFe..."),
                                QStringLiteral("Enviando cancelamento de NFe..."),
                                QStringLiteral("Enviando pedido de inutilização..."),
                                QStringLiteral("Consultando recibo de lote..."),
                                QStringLiteral("Consultando cadastro..."),
                                QStringLiteral("Enviando Email..."),
                                QStringLiteral("Enviando carta de correção...")};
    // Each state number picks its text at index estado - 1, so the states must run on without gaps
    // from 1. For example, stNFeStatusServico = 1 gives "Verificando status do serviço...".
    for (int estado = estadomotor::stNFeStatusServico; estado <= estadomotor::stNFeCCe; ++estado)
        EXPECT_EQ(TfrmStatus::textoDoEstado(estado), esperados.at(estado - 1));
    EXPECT_TRUE(TfrmStatus::textoDoEstado(estadomotor::stIdle).isEmpty());
    EXPECT_TRUE(TfrmStatus::textoDoEstado(estadomotor::stNFeEvento).isEmpty());

    m_form.MotorNFeGerarLog(QStringLiteral("<retEnviNFe>"));
    const QString log = QString::fromUtf8(testsupport::readFile(m_pasta.path() + QStringLiteral("/Ravendo.log")));
    // Only the end of the line is checked, because the prefix before " - " is not fixed.
    EXPECT_TRUE(log.endsWith(QStringLiteral(" - Processamento detalhado do lote: <retEnviNFe>\n")));
}

TEST(TermoHomologacao, ContinueNeedsTheTickAndEveryShowingStartsUnticked)
{
    // While the responder is installed, the box raised by clicking Continuar without the tick is
    // recorded instead of blocking the test.
    RespondedorRoteirizado respondedor;
    RespondedorInstalado instalado(&respondedor);
    TfrmTermoHomologacao form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Termo de utilização"));
    EXPECT_EQ(form.btContinuar()->text(), QStringLiteral("C&ontinuar"));
    EXPECT_EQ(form.btCancelar()->text(), QStringLiteral("&Cancelar"));
    EXPECT_EQ(form.PanelAviso()->text(),
              QStringLiteral(
                  "Este software está configurado para emitir Nota Fiscal Eletrônica em modo HOMOLOGAÇÃO (TESTES)"));
    EXPECT_EQ(
        form.CheckCiente()->text(),
        QStringLiteral("&Estou ciente que esta Nota Fiscal Eletrônica será emitida no ambiente de homologação, com a "
                       "finalidade única de testes, sem valor fiscal."));

    int resultado = -1;
    // A zero-delay timer only runs once exec() has started its event loop, so the clicks reach the
    // dialog while it is modal.
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(form.focusWidget(), form.CheckCiente()) << "the tick box has the focus when shown";
        QTest::mouseClick(form.btContinuar(), Qt::LeftButton);
        EXPECT_TRUE(form.isVisible()) << "unticked: the window stays";
        QTest::keyClick(form.CheckCiente(), Qt::Key_Space);
        QTest::mouseClick(form.btContinuar(), Qt::LeftButton);
    });
    resultado = form.exec();
    EXPECT_EQ(resultado, QDialog::Accepted);
    // Exactly one box is recorded, and it comes from the first click, made while the box was still
    // unticked.
    ASSERT_EQ(respondedor.registros().size(), 1);
    EXPECT_EQ(
        respondedor.registros().first().texto,
        QStringLiteral("Marque a caixa ao lado esquerdo do texto para confirmar que está ciente que esta Nota Fiscal "
                       "Eletrônica está sendo emitida em modo HOMOLOGAÇÃO (apenas para testes)."));

    // The dialog is shown a second time to check that the tick from the first showing was cleared.
    QTimer::singleShot(0, [&] {
        EXPECT_FALSE(form.CheckCiente()->isChecked()) << "unticked again on the next showing";
        QTest::mouseClick(form.btCancelar(), Qt::LeftButton);
    });
    EXPECT_EQ(form.exec(), QDialog::Rejected);
}

} // namespace
