/*
 * Modal acquirer choice. The list starts with nothing selected, and both Continuar and any close
 * attempt are refused with the same box until a non-blank name is chosen. Execute returns the
 * trimmed name only when the dialog was accepted. Enter in the list only moves focus to Continuar.
 */
#include "pos/tef/uSelAdquirente.h"

#include "platform/Mensagens.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSelAdquirente::TfrmSelAdquirente(const QStringList &nomes, QWidget *parent)
    : QDialog(parent), m_lista(new QComboBox(this)), m_continuar(new QPushButton(this))
{
    setObjectName(QStringLiteral("frmSelAdquirente"));
    setWindowTitle(QStringLiteral("Pagamento com cartão - TEF"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    auto *rotulo = new QLabel(QStringLiteral("Selecione a adquirente"), this);
    m_lista->setObjectName(QStringLiteral("cbAdquirente"));
    m_lista->addItems(nomes);
    // Index -1 leaves the list empty-looking, and semEscolha depends on it to force an explicit
    // choice.
    m_lista->setCurrentIndex(-1);
    m_lista->setMinimumWidth(280);
    m_lista->installEventFilter(this);
    m_continuar->setObjectName(QStringLiteral("btContinuar"));
    m_continuar->setText(QStringLiteral("&Continuar"));
    m_continuar->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rotulo);
    layout->addWidget(m_lista);
    layout->addWidget(m_continuar, 0, Qt::AlignRight);
    connect(m_continuar, &QPushButton::clicked, this, &TfrmSelAdquirente::btContinuarClick);
}

QString TfrmSelAdquirente::Execute(const QStringList &nomes, QWidget *parent)
{
    TfrmSelAdquirente dialogo(nomes, parent);
    if (dialogo.exec() != QDialog::Accepted)
        return QString();
    return dialogo.m_lista->currentText().trimmed();
}

bool TfrmSelAdquirente::semEscolha() const
{
    // A name that is blank or only spaces also counts as no choice.
    return m_lista->currentIndex() < 0 || m_lista->currentText().trimmed().isEmpty();
}

void TfrmSelAdquirente::btContinuarClick()
{
    if (semEscolha()) {
        ExibeMensagem(2, QStringLiteral("TEF"), QStringLiteral("Selecione a empresa adquirente."));
        m_lista->setFocus();
        return;
    }
    accept();
}

void TfrmSelAdquirente::reject()
{
    if (semEscolha()) {
        ExibeMensagem(2, QStringLiteral("TEF"), QStringLiteral("Selecione a empresa adquirente."));
        m_lista->setFocus();
        return;
    }
    // Once a name is chosen, closing is allowed but still rejects, so Execute returns an empty
    // string.
    QDialog::reject();
}

bool TfrmSelAdquirente::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == m_lista && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        // Consuming Enter here keeps it from pressing the default Continuar button at once; a
        // second Enter, now on the button, continues.
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            m_continuar->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}
