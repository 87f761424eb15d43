/*
 * Runs a modal radio-button choice. EscolheOpcao asks PodeExibirTela, builds the dialog, fills it
 * through Prepara and returns an index only when Continuar closed it. Each radio button's id in
 * the QButtonGroup is its item index, so checkedId is the answer, -1 when nothing is chosen.
 */
#include "operations/uSelecao.h"

#include "app/uOperador.h"
#include "platform/Mensagens.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{
const QString kTituloPadrao = QStringLiteral("Selecione a opção desejada");
} // namespace

TfrmSelecao::TfrmSelecao(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelecao"));
    setWindowTitle(kTituloPadrao);
    auto *layout = new QVBoxLayout(this);
    m_grupo = new QGroupBox(this);
    m_grupo->setObjectName(QStringLiteral("rgOpcoes"));
    // Left unnamed; Prepara reaches it through m_grupo->layout().
    new QVBoxLayout(m_grupo);
    m_opcoes = new QButtonGroup(this);
    layout->addWidget(m_grupo);
    auto *botoes = new QHBoxLayout;
    auto *continuar = new QPushButton(QStringLiteral("&Continuar"), this);
    continuar->setObjectName(QStringLiteral("btContinuar"));
    continuar->setDefault(true);
    auto *voltar = new QPushButton(QStringLiteral("&Voltar"), this);
    voltar->setObjectName(QStringLiteral("btVoltar"));
    botoes->addStretch();
    botoes->addWidget(continuar);
    botoes->addWidget(voltar);
    layout->addLayout(botoes);
    connect(continuar, &QPushButton::clicked, this, &TfrmSelecao::btContinuarClick);
    connect(voltar, &QPushButton::clicked, this, &TfrmSelecao::btVoltarClick);
}

void TfrmSelecao::Prepara(const QString &titulo, const QString &grupo, const QStringList &itens)
{
    setWindowTitle(titulo.isEmpty() ? kTituloPadrao : titulo);
    m_grupo->setTitle(grupo);
    // Earlier items are removed and deleted, so the same dialog can be prepared again.
    for (QAbstractButton *b : m_opcoes->buttons()) {
        m_opcoes->removeButton(b);
        delete b;
    }
    m_opcoes->setExclusive(false);
    for (int i = 0; i < itens.size(); ++i) {
        auto *r = new QRadioButton(itens.at(i), m_grupo);
        r->setChecked(false);
        m_grupo->layout()->addWidget(r);
        m_opcoes->addButton(r, i);
    }
    // All buttons start unchecked, so ItemEscolhido gives -1 until the user clicks one.
    m_opcoes->setExclusive(true);
    // Cleared so that a previous Continuar cannot carry over into this round.
    m_continuar = false;
}

int TfrmSelecao::ItemEscolhido() const
{
    return m_opcoes->checkedId();
}

void TfrmSelecao::btContinuarClick()
{
    // Continuar with nothing chosen keeps the dialog open and moves focus to the first option, if
    // there is one.
    if (ItemEscolhido() < 0) {
        ExibeMensagem(2, QString(), QStringLiteral("Selecione uma das opções"));
        if (!m_opcoes->buttons().isEmpty())
            m_opcoes->buttons().first()->setFocus();
        return;
    }
    m_continuar = true;
    accept();
}

void TfrmSelecao::btVoltarClick()
{
    // An exclusive group does not let its checked button be unchecked, so exclusivity is dropped
    // while the buttons are cleared.
    m_opcoes->setExclusive(false);
    for (QAbstractButton *b : m_opcoes->buttons())
        b->setChecked(false);
    m_opcoes->setExclusive(true);
    m_continuar = false;
    reject();
}

int EscolheOpcao(const QString &titulo, const QString &grupo, const QStringList &itens)
{
    if (!PodeExibirTela(titulo.isEmpty() ? kTituloPadrao : titulo))
        return -1;
    TfrmSelecao dialogo(QApplication::activeWindow());
    dialogo.Prepara(titulo, grupo, itens);
    dialogo.exec();
    // Esc or closing the window calls reject without setting m_continuar, so those also give -1.
    return dialogo.Continuar() ? dialogo.ItemEscolhido() : -1;
}
