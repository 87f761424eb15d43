/*
 * Modal chooser for one option among radio buttons built at run time from a list of strings. Each
 * button's id in the QButtonGroup equals its list index, so Opcao returns the chosen index, or -1
 * through checkedId when nothing is checked. Executa builds the dialog, sizes it, fills it, runs
 * it and returns that index.
 */
#include "pos/uSelOpcao.h"

#include "app/uOperador.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pos
{

TfrmSelOpcao::TfrmSelOpcao(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelOpcao"));
    setWindowTitle(QStringLiteral("Selecione"));
    m_grupo = new QGroupBox(QStringLiteral(" O que deseja fazer? "), this);
    m_grupo->setObjectName(QStringLiteral("opcao"));
    m_itensLayout = new QVBoxLayout(m_grupo);
    m_opcao = new QButtonGroup(this);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grupo);
    layout->addWidget(m_ok);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmSelOpcao::DefineItens(const QStringList &itens)
{
    // Old buttons are removed and deleted, so calling DefineItens again replaces the list instead
    // of adding to it.
    for (QAbstractButton *b : m_opcao->buttons()) {
        m_opcao->removeButton(b);
        delete b;
    }
    for (qsizetype i = 0; i < itens.size(); ++i) {
        auto *r = new QRadioButton(itens[i], m_grupo);
        m_itensLayout->addWidget(r);
        // Using id i lets checkedId report the item's position in the list.
        m_opcao->addButton(r, int(i));
    }
}

int TfrmSelOpcao::Opcao() const
{
    return m_opcao->checkedId();
}

void TfrmSelOpcao::DefineOpcao(int i)
{
    // An index with no matching button is ignored.
    if (QAbstractButton *b = m_opcao->button(i))
        b->setChecked(true);
}

void TfrmSelOpcao::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter is consumed and only moves focus to OK.
        m_ok->setFocus();
        return;
    }
    // With tag 1, Escape first checks item 2 and then the base handler runs. Opcao then reports 2
    // instead of -1, as long as an item 2 exists.
    if (e->key() == Qt::Key_Escape && tag == 1)
        DefineOpcao(2);
    QDialog::keyPressEvent(e);
}

int TfrmSelOpcao::Executa(const QString &titulo, int largura, const QStringList &itens, QWidget *pai)
{
    if (!PodeExibirTela(titulo))
        return -1;
    TfrmSelOpcao d(pai);
    d.setWindowTitle(titulo);
    // The width comes from the caller. The height is taken from sizeHint before the items are
    // added.
    d.resize(largura, d.sizeHint().height());
    d.DefineItens(itens);
    d.exec();
    // The checked index is returned whether the dialog was accepted or rejected.
    return d.Opcao();
}

} // namespace pos
