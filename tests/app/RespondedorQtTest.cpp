/*
 * Tests the Qt message responder through CaixaMensagem, ExibeMensagem and PerguntaSegredo. Each
 * test arms a timer before the call; the call then blocks in a modal dialog. Once the event loop
 * runs inside that dialog, the timer polls every 10 ms until the box is visible, records what it
 * shows, and answers by key or click; the call then returns that answer. The fixture installs the
 * responder with DefineRespondedor in SetUp and removes it in TearDown.
 */
#include "app/RespondedorQt.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace
{

// Runs `acao` on the message box once it is shown; records its caption, text and buttons.
struct Observador {
    // Filled only when the box appears; empty strings mean no box was seen.
    QString titulo, texto;
    QMessageBox::Icon icone = QMessageBox::NoIcon;
    QStringList botoes;
    QString botaoPadrao;
};

void quandoAparecer(Observador *obs, std::function<void(QMessageBox *)> acao)
{
    // The function is held in a shared_ptr that it captures itself, so each retry can schedule the
    // same function again after quandoAparecer has returned.
    auto tentativa = std::make_shared<std::function<void()>>();
    *tentativa = [obs, acao, tentativa] {
        auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // On the first firing the box may not exist yet or may not be shown, so it tries again 10
        // ms later.
        if (!caixa || !caixa->isVisible()) {
            QTimer::singleShot(10, *tentativa);
            return;
        }
        obs->titulo = caixa->windowTitle();
        obs->texto = caixa->text();
        obs->icone = caixa->icon();
        for (QAbstractButton *b : caixa->buttons())
            obs->botoes << b->text();
        if (caixa->defaultButton())
            obs->botaoPadrao = caixa->defaultButton()->text();
        // The action runs last, so the recorded fields describe the box before the action closes
        // it.
        acao(caixa);
    };
    // A delay of 0 still fires only when the event loop runs, which here is inside the modal box
    // opened by the caller's next call.
    QTimer::singleShot(0, *tentativa);
}

class RespondedorQtTest : public ::testing::Test
{
protected:
    void SetUp() override { DefineRespondedor(&m_respondedor); }
    void TearDown() override { DefineRespondedor(nullptr); }
    RespondedorQt m_respondedor;
};

TEST_F(RespondedorQtTest, EnterPressesTheDefaultButton)
{
    Observador obs;
    quandoAparecer(&obs, [](QMessageBox *c) { QTest::keyClick(c, Qt::Key_Return); });
    // With style -2 Return answers IDNO, and with style -3 it answers IDYES, so the default button
    // depends on the style. An empty title becomes "Atenção".
    EXPECT_EQ(CaixaMensagem(QStringLiteral("Deseja continuar?"), QString(), -2, false), IDNO);
    EXPECT_EQ(obs.titulo, QStringLiteral("Atenção"));
    EXPECT_EQ(obs.botoes.size(), 2);

    Observador obs2;
    quandoAparecer(&obs2, [](QMessageBox *c) { QTest::keyClick(c, Qt::Key_Return); });
    EXPECT_EQ(CaixaMensagem(QStringLiteral("Deseja continuar?"), QString(), -3, false), IDYES);
}

TEST_F(RespondedorQtTest, ErrorBoxShowsIconCaptionAndLineBreaks)
{
    Observador obs;
    quandoAparecer(&obs, [](QMessageBox *c) { c->button(QMessageBox::Ok)->click(); });
    // Type 1 with an empty title gets "ERRO !" and the critical icon. "\r\r" becomes two line
    // breaks and "\r\n" becomes one.
    ExibeMensagem(1, QString(), QStringLiteral("linha 1\r\rlinha 3\r\nlinha 4"));
    EXPECT_EQ(obs.titulo, QStringLiteral("ERRO !"));
    EXPECT_EQ(obs.icone, QMessageBox::Critical);
    EXPECT_EQ(obs.texto, QStringLiteral("linha 1\n\nlinha 3\nlinha 4"));
    EXPECT_EQ(obs.botoes.size(), 1);
}

TEST_F(RespondedorQtTest, ClickedButtonIsReturnedAndEscapeMeansNo)
{
    Observador obs;
    quandoAparecer(&obs, [](QMessageBox *c) { c->button(QMessageBox::Yes)->click(); });
    EXPECT_EQ(CaixaMensagem(QStringLiteral("?"), QStringLiteral("Pergunta"), -2, false), IDYES);

    Observador obs2;
    quandoAparecer(&obs2, [](QMessageBox *c) { QTest::keyClick(c, Qt::Key_Escape); });
    // On style -3, where Return gives IDYES, Escape still answers IDNO.
    EXPECT_EQ(CaixaMensagem(QStringLiteral("?"), QStringLiteral("Pergunta"), -3, false), IDNO);

    Observador obs3;
    quandoAparecer(&obs3, [](QMessageBox *c) { c->button(QMessageBox::Cancel)->click(); });
    // MB_OKCANCEL returns IDCANCEL when Cancel is clicked.
    EXPECT_EQ(CaixaMensagem(QStringLiteral("?"), QString(), MB_OKCANCEL, false), IDCANCEL);
}

TEST_F(RespondedorQtTest, AttentionRestoresTheNormalCursor)
{
    // Two override cursors are stacked. The check inside the box expects none left, so showing the
    // box removes the whole stack, not only the top one.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    Observador obs;
    bool cursorNoMomento = true;
    quandoAparecer(&obs, [&](QMessageBox *c) {
        cursorNoMomento = QApplication::overrideCursor() != nullptr;
        c->button(QMessageBox::Ok)->click();
    });
    CaixaMensagem(QStringLiteral("x"), QString(), -1, false);
    EXPECT_FALSE(cursorNoMomento);
    // Clears anything still stacked, so later tests do not start with an override cursor.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

TEST_F(RespondedorQtTest, SecretIsTypedHiddenAndEscapeCancels)
{
    QString texto;
    QLineEdit::EchoMode eco = QLineEdit::Normal;
    // The same self-rescheduling poll as quandoAparecer, for the QInputDialog that PerguntaSegredo
    // opens.
    auto digitar = std::make_shared<std::function<void()>>();
    *digitar = [&, digitar] {
        auto *d = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) {
            QTimer::singleShot(10, *digitar);
            return;
        }
        texto = d->labelText();
        eco = d->textEchoMode();
        d->setTextValue(QStringLiteral("4321"));
        // Accepting returns the typed text as bytes, which the next lines compare with "4321".
        d->accept();
    };
    QTimer::singleShot(0, *digitar);
    const std::optional<QByteArray> pin =
        PerguntaSegredo(QStringLiteral("Certificado digital A3"), QStringLiteral("PIN do token \"T\":"));
    ASSERT_TRUE(pin.has_value());
    EXPECT_EQ(*pin, QByteArrayLiteral("4321"));
    EXPECT_EQ(texto, QStringLiteral("PIN do token \"T\":"));
    // The PIN is typed in password echo mode, so it is not shown.
    EXPECT_EQ(eco, QLineEdit::Password);

    auto cancelar = std::make_shared<std::function<void()>>();
    *cancelar = [cancelar] {
        auto *d = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) {
            QTimer::singleShot(10, *cancelar);
            return;
        }
        d->setTextValue(QStringLiteral("1234"));
        // Text is typed before Escape, yet the call returns no value, so a cancel discards what
        // was typed.
        QTest::keyClick(d, Qt::Key_Escape);
    };
    QTimer::singleShot(0, *cancelar);
    EXPECT_FALSE(PerguntaSegredo(QString(), QStringLiteral("PIN:")).has_value());
}

} // namespace
