/*
 * Shows the ten CSOSN lines in a modal list and returns the chosen code. Execute builds the dialog
 * and runs it. The "Selecionar" button and a double-click both go through btSelecionarClick, which
 * stores the code and accepts the dialog, or rejects it when nothing is selected. "Cancelar"
 * rejects directly, which leaves m_csosn at -1.
 */
#include "issuing/uSelecionaCSOSN.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSelecionaCSOSN::TfrmSelecionaCSOSN(QWidget *parent)
    : QDialog(parent), m_lista(new QListWidget(this)), m_selecionar(new QPushButton(this)),
      m_cancelar(new QPushButton(this))
{
    setObjectName(QStringLiteral("frmSelecionaCSOSN"));
    setWindowTitle(QStringLiteral("CSOSN - Código de situação de operação do simples nacional"));
    setModal(true);

    m_lista->setObjectName(QStringLiteral("lbCSOSN"));
    m_lista->addItems(Linhas());
    m_lista->setSelectionMode(QAbstractItemView::SingleSelection);
    // No row starts current, so pressing "Selecionar" before picking a line rejects the dialog and
    // Execute returns -1.
    m_lista->setCurrentRow(-1);
    m_lista->setMinimumSize(760, 230);

    m_selecionar->setObjectName(QStringLiteral("btSelecionar"));
    m_selecionar->setText(QStringLiteral("Selecionar"));
    // Being the default button, Enter in the list runs btSelecionarClick.
    m_selecionar->setDefault(true);
    m_cancelar->setObjectName(QStringLiteral("btCancelar"));
    m_cancelar->setText(QStringLiteral("Cancelar"));

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(m_selecionar);
    botoes->addWidget(m_cancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lista);
    layout->addLayout(botoes);

    connect(m_selecionar, &QPushButton::clicked, this, &TfrmSelecionaCSOSN::btSelecionarClick);
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_lista, &QListWidget::itemDoubleClicked, this, &TfrmSelecionaCSOSN::btSelecionarClick);
}

const QStringList &TfrmSelecionaCSOSN::Linhas()
{
    // The function-local static is built on the first call, and every dialog shares the same list
    // after that.
    static const QStringList linhas = {
        QStringLiteral("101 - Tributada pelo Simples Nacional com permissão de crédito"),
        QStringLiteral("102 - Tributada pelo Simples Nacional sem permissão de crédito"),
        QStringLiteral("103 - Isenção do ICMS no Simples Nacional para faixa de receita bruta"),
        QStringLiteral("201 - Tributada pelo Simples Nacional com permissão de crédito e com cobrança do ICMS por "
                       "substituição tributária"),
        QStringLiteral("202 - Tributada pelo Simples Nacional sem permissão de crédito e com cobrança do ICMS por "
                       "substituição tributária"),
        QStringLiteral(
            "203 - Isenção do ICMS no Simples Nacional para faixa de receita bruta e com cobrança do ICMS por "
            "substituição tributária"),
        QStringLiteral("300 - Imune"),
        QStringLiteral("400 - Não tributada pelo Simples Nacional"),
        QStringLiteral("500 - ICMS cobrado anteriormente por substituição tributária (substituído) ou por antecipação"),
        QStringLiteral("900 - Outros"),
    };
    return linhas;
}

int TfrmSelecionaCSOSN::Execute(QWidget *parent)
{
    TfrmSelecionaCSOSN dialogo(parent);
    // Only btSelecionarClick calls accept(), so any other way of closing the dialog gives -1.
    return dialogo.exec() == QDialog::Accepted ? dialogo.CSOSN() : -1;
}

void TfrmSelecionaCSOSN::btSelecionarClick()
{
    const QListWidgetItem *item = m_lista->currentItem();
    // A current item that has been deselected counts as no choice, and the dialog closes as if
    // cancelled.
    if (!item || !item->isSelected()) {
        m_csosn = -1;
        reject();
        return;
    }
    // The code is the line's first three characters. For example, "201 - Tributada..." gives
    // "201", which becomes 201. This relies on every line in Linhas starting with three digits.
    m_csosn = item->text().left(3).toInt();
    accept();
}
