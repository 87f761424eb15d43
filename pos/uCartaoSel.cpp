/*
 * Asks for the card type and the installment count. Credit is the initial choice, and the count
 * starts at 1. Any change of type goes through TipoChange: debit forces 1 installment and disables
 * the box. done handles every close, Finalizar and Cancelar alike, so a count outside 1 to 12
 * keeps the dialog open. F1, F2 and Esc are shortcuts for the two types and for Cancelar.
 */
#include "pos/uCartaoSel.h"

#include "platform/Mensagens.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pos
{

TfrmCartaoSel::TfrmCartaoSel(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCartaoSel"));
    setWindowTitle(QStringLiteral("Pagamento com cartão"));
    auto *grupo = new QGroupBox(QStringLiteral(" Tipo de cartão "), this);
    m_credito = new QRadioButton(QStringLiteral("F&1 - CRÉDITO"), grupo);
    m_debito = new QRadioButton(QStringLiteral("F&2 - DÉBITO"), grupo);
    // Checking credit here emits toggled before the connection below exists, so TipoChange does
    // not run now and the box stays enabled.
    m_credito->setChecked(true);
    auto *lg = new QVBoxLayout(grupo);
    lg->addWidget(m_credito);
    lg->addWidget(m_debito);
    m_parcelas = new QSpinBox(this);
    m_parcelas->setObjectName(QStringLiteral("edtParcelas"));
    // The box takes any two digits; closing checks the range.
    m_parcelas->setRange(0, 99);
    m_parcelas->setValue(1);
    auto *rotulo = new QLabel(QStringLiteral("Quantidade de &Parcelas"), this);
    rotulo->setBuddy(m_parcelas);
    m_finalizar = new QPushButton(QStringLiteral("&Finalizar"), this);
    m_cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_finalizar->setDefault(true);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(m_finalizar);
    botoes->addWidget(m_cancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grupo);
    layout->addWidget(rotulo);
    layout->addWidget(m_parcelas);
    layout->addLayout(botoes);
    // Only credit's signal is connected. The two radios are exclusive in the group, so every
    // change of type toggles credit and reaches TipoChange.
    connect(m_credito, &QRadioButton::toggled, this, [this] { TipoChange(); });
    connect(m_finalizar, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    m_parcelas->installEventFilter(this);
}

int TfrmCartaoSel::Parcelas() const
{
    return m_parcelas->value();
}

bool TfrmCartaoSel::Debito() const
{
    return m_debito->isChecked();
}

void TfrmCartaoSel::TipoChange()
{
    if (m_debito->isChecked()) {
        m_parcelas->setValue(1);
        m_parcelas->setEnabled(false);
        m_finalizar->setFocus();
    } else {
        m_parcelas->setEnabled(true);
        m_parcelas->setFocus();
    }
}

void TfrmCartaoSel::done(int resultado)
{
    const int p = m_parcelas->value();
    // For example, 0 or 13 shows the error, resets the count to 1 and leaves the dialog open, even
    // after Cancelar.
    if (p < 1 || p > 12) {
        CaixaMensagem(QStringLiteral("Quantidade de parcelas inválida!"), QStringLiteral("ERRO"), MB_ICONERROR, false);
        m_parcelas->setValue(1);
        m_parcelas->setFocus();
        return;
    }
    QDialog::done(resultado);
}

void TfrmCartaoSel::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F1) {
        m_credito->setChecked(true);
        return;
    }
    if (e->key() == Qt::Key_F2) {
        m_debito->setChecked(true);
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        // Goes through Cancelar's click, so Esc follows the same reject path as the button.
        m_cancelar->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TfrmCartaoSel::eventFilter(QObject *alvo, QEvent *e)
{
    if (alvo == m_parcelas && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Commits the digits still being typed, so done reads the number the user sees.
            m_parcelas->interpretText();
            m_finalizar->setFocus();
            // Returning true keeps Enter from pressing the default Finalizar at once; it only
            // moves focus there.
            return true;
        }
    }
    return QDialog::eventFilter(alvo, e);
}

} // namespace pos
