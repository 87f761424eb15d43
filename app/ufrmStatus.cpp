/*
 * Shows the "Aguarde..." progress window, fed from two sources. Run-log texts arrive through
 * exibeStatus, which hides the time bar and sets a wait cursor. Engine states arrive through
 * MotorNFeStatusChange, which shows the state's label and closes the window on idle. The
 * elapsed-time clock runs only while the time bar is visible. Hiding or closing the window stops
 * the clock and releases the cursor. Closing also makes the bar visible again, so the next showing
 * starts a fresh clock.
 */
#include "app/ufrmStatus.h"

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

TfrmStatus::TfrmStatus(QWidget *parent)
    : QDialog(parent), m_label(new QLabel(this)), m_barra(new QStatusBar(this)), m_painelTempo(new QLabel(this)),
      m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("frmStatus"));
    setWindowTitle(QStringLiteral("Aguarde..."));
    // Non-modal, so show() returns at once. Callers keep working on the same thread, and
    // processEvents is what repaints the window.
    setModal(false);
    m_label->setObjectName(QStringLiteral("LabelStatus"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setMinimumSize(360, 60);
    m_barra->setObjectName(QStringLiteral("StatusBarTempo"));
    m_barra->setSizeGripEnabled(false);
    m_barra->addWidget(m_painelTempo, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_barra);
    layout->setContentsMargins(8, 8, 8, 0);
    // One tick per 200 ms keeps the seconds exact on screen without a busy loop.
    m_timer->setInterval(200);
    connect(m_timer, &QTimer::timeout, this, &TfrmStatus::tick);
}

QString TfrmStatus::textoTempo() const
{
    return m_painelTempo->text();
}

void TfrmStatus::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // exibeStatus hides the bar before showing the window, so run-log texts never start the clock.
    // Only a showing with the bar visible, after encerra, does.
    if (!m_barra->isHidden()) {
        m_inicio.start();
        // Paints the panel at once instead of leaving it empty for the first 200 ms.
        tick();
        m_timer->start();
    }
}

void TfrmStatus::tick()
{
    // About one second already counted, as the window appears a moment after the step began.
    const qint64 segundos = (m_inicio.elapsed() + 1000) / 1000;
    m_painelTempo->setText(QStringLiteral("%1:%2:%3")
                               .arg(segundos / 3600, 2, 10, QLatin1Char('0'))
                               .arg(segundos / 60 % 60, 2, 10, QLatin1Char('0'))
                               .arg(segundos % 60, 2, 10, QLatin1Char('0')));
}

void TfrmStatus::encerra()
{
    m_timer->stop();
    // Restoring the bar here lets the next showing from an engine state start the clock again.
    m_barra->setVisible(true);
    m_label->clear();
    m_painelTempo->clear();
}

void TfrmStatus::closeEvent(QCloseEvent *evento)
{
    // Releases the wait cursor before the base close handling. The window then no longer holds the
    // hourglass, whatever happens after.
    m_cursor.reset();
    encerra();
    QDialog::closeEvent(evento);
}

void TfrmStatus::hideEvent(QHideEvent *evento)
{
    // A plain hide() also stops the clock and releases the cursor, not only close().
    m_timer->stop();
    m_cursor.reset();
    QDialog::hideEvent(evento);
}

void TfrmStatus::exibeNaFrente()
{
    show();
    raise();
    activateWindow();
}

void TfrmStatus::exibeStatus(const QString &texto)
{
    m_label->setText(texto);
    m_barra->setVisible(false);
    m_timer->stop();
    exibeNaFrente();
    // Paints the new text before the caller goes on with its long step on this thread.
    QCoreApplication::processEvents();
    // Set only once, so a run of texts does not stack one cursor on another.
    if (!m_cursor)
        m_cursor.emplace(Qt::WaitCursor);
}

void TfrmStatus::MotorNFeGerarLog(const QString &linha)
{
    RegistraLog(QStringLiteral("Processamento detalhado do lote: ") + linha);
    // Lets the window repaint between engine log lines.
    QCoreApplication::processEvents();
}

QString TfrmStatus::textoDoEstado(int estado)
{
    using namespace estadomotor;
    switch (estado) {
    case stNFeStatusServico:
        return QStringLiteral("Verificando status do serviço...");
    case stNFeRecepcao:
        return QStringLiteral("Enviando dados da NFe...");
    case stNFeRetRecepcao:
        return QStringLiteral("Recebendo dados da NFe...");
    case stNFeConsulta:
        return QStringLiteral("Consultando NFe...");
    case stNFeCancelamento:
        return QStringLiteral("Enviando cancelamento de NFe...");
    case stNFeInutilizacao:
        return QStringLiteral("Enviando pedido de inutilização...");
    case stNFeRecibo:
        return QStringLiteral("Consultando recibo de lote...");
    case stNFeCadastro:
        return QStringLiteral("Consultando cadastro...");
    case stNFeEmail:
        return QStringLiteral("Enviando Email...");
    case stNFeCCe:
        return QStringLiteral("Enviando carta de correção...");
    default:
        return QString();
    }
}

void TfrmStatus::MotorNFeStatusChange(int estado)
{
    if (estado == estadomotor::stIdle) {
        close();
    } else {
        const QString texto = textoDoEstado(estado);
        // An empty text, for example from any state past stNFeCCe, leaves the window as it is.
        if (!texto.isEmpty()) {
            m_label->setText(texto);
            exibeNaFrente();
        }
    }
    QCoreApplication::processEvents();
}
