/*
 * Builds the homologation notice: a red warning label, an acknowledgement checkbox, and the
 * Continuar and Cancelar buttons. Continuar accepts the dialog only when the box is ticked.
 * Otherwise it shows a message and the dialog stays open. Cancelar rejects. Each showing unticks
 * the box, so a tick from an earlier note is never carried over.
 */
#include "app/ufrmTermoHomologacao.h"

#include "platform/Mensagens.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmTermoHomologacao::TfrmTermoHomologacao(QWidget *parent)
    : QDialog(parent), m_aviso(new QLabel(this)), m_ciente(new QCheckBox(this)), m_continuar(new QPushButton(this)),
      m_cancelar(new QPushButton(this))
{
    setObjectName(QStringLiteral("frmTermoHomologacao"));
    setWindowTitle(QStringLiteral("Termo de utilização"));
    // Modal, so exec() gives Accepted only through btContinuarClick.
    setModal(true);

    m_aviso->setObjectName(QStringLiteral("PanelAviso"));
    m_aviso->setText(QStringLiteral(
        "Este software está configurado para emitir Nota Fiscal Eletrônica em modo HOMOLOGAÇÃO (TESTES)"));
    m_aviso->setAlignment(Qt::AlignCenter);
    m_aviso->setWordWrap(true);
    m_aviso->setAutoFillBackground(true);
    m_aviso->setStyleSheet(
        QStringLiteral("QLabel { background-color: #c00000; color: white; font-weight: bold; padding: 12px; }"));

    m_ciente->setObjectName(QStringLiteral("CheckCiente"));
    m_ciente->setText(
        QStringLiteral("&Estou ciente que esta Nota Fiscal Eletrônica será emitida no ambiente de homologação, "
                       "com a finalidade única de testes, sem valor fiscal."));

    m_continuar->setObjectName(QStringLiteral("btContinuar"));
    m_continuar->setText(QStringLiteral("C&ontinuar"));
    m_cancelar->setObjectName(QStringLiteral("btCancelar"));
    m_cancelar->setText(QStringLiteral("&Cancelar"));
    // With autoDefault off on both buttons, neither becomes the default button. Pressing Enter
    // then neither continues without the tick nor cancels by accident.
    m_continuar->setAutoDefault(false);
    m_cancelar->setAutoDefault(false);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(m_continuar);
    botoes->addWidget(m_cancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_aviso);
    layout->addWidget(m_ciente);
    layout->addLayout(botoes);

    connect(m_continuar, &QPushButton::clicked, this, &TfrmTermoHomologacao::btContinuarClick);
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmTermoHomologacao::showEvent(QShowEvent *evento)
{
    // Unticked before the base showEvent, so the dialog never appears already ticked.
    m_ciente->setChecked(false);
    QDialog::showEvent(evento);
    // Focus goes to the checkbox, so the space bar ticks it.
    m_ciente->setFocus();
}

void TfrmTermoHomologacao::btContinuarClick()
{
    if (!m_ciente->isChecked()) {
        ExibeMensagem(
            0, QString(),
            QStringLiteral("Marque a caixa ao lado esquerdo do texto para confirmar que está ciente que esta Nota "
                           "Fiscal Eletrônica está sendo emitida em modo HOMOLOGAÇÃO (apenas para testes)."));
        // Returns without closing, so the user can tick the box and press Continuar again.
        return;
    }
    accept();
}
