/*
 * Runs a sale method on a worker thread while a modal "Aguarde..." window is shown, and hands back
 * its result once the window has closed. Showing the window starts the worker. executa runs the
 * method, keeps its result or its exception text, sets m_fim and queues terminou, which closes the
 * window with OK. Execute then waits for the worker and joins it before reading CodAut and m_erro.
 * Progress texts are queued without waiting, while the acquirer choice and message boxes run on
 * the interface thread through naInterface, with the worker blocked until they return.
 */
#include "pos/tef/uAviso.h"

#include "platform/Mensagens.h"
#include "pos/tef/uSelAdquirente.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>

#include <exception>

TfrmAviso::TfrmAviso(QWidget *parent) : QDialog(parent), m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("frmAviso"));
    setWindowTitle(QStringLiteral("Aguarde..."));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    m_label->setObjectName(QStringLiteral("labelAviso"));
    m_label->setText(QStringLiteral("Aguarde..."));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setMinimumWidth(320);
    // The animation: a bar that keeps moving while the terminal works.
    auto *animacao = new QProgressBar(this);
    animacao->setRange(0, 0);
    animacao->setTextVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(animacao);
    layout->addWidget(m_label);
}

TfrmAviso::~TfrmAviso()
{
    if (m_worker.joinable())
        m_worker.join();
    if (m_cursor && QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

QString TfrmAviso::Execute(TVendaMethod AVendaMethod, QWidget *parent, QString *erro)
{
    if (!AVendaMethod)
        return QString();
    // The window lives on this stack frame, so the worker must end before it returns; the
    // destructor joins it again as a last guard.
    TfrmAviso janela(parent);
    janela.m_metodo = std::move(AVendaMethod);
    const bool ok = janela.exec() == QDialog::Accepted;
    // Should the window have been closed by someone else, the worker may still be waiting for the
    // interface: keep serving it until it ends.
    while (janela.m_worker.joinable() && !janela.m_fim)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (janela.m_worker.joinable())
        janela.m_worker.join();
    if (erro)
        *erro = janela.m_erro;
    return ok ? janela.CodAut : QString();
}

void TfrmAviso::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // The window can be shown again, so these checks keep a second show from starting another
    // worker over a running or joined one.
    if (m_rodando || m_worker.joinable() || !m_metodo)
        return;
    // The wait cursor is set only under a QApplication, and m_cursor records it so that exactly
    // one restore follows.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursor = true;
    }
    m_rodando = true;
    m_worker = std::thread([this] { executa(); });
}

void TfrmAviso::executa()
{
    QString codigo;
    // An exception leaving a std::thread function calls std::terminate, so every exception is
    // caught here and turned into text.
    try {
        codigo = m_metodo(this);
    } catch (const std::exception &e) {
        m_erro = QString::fromLocal8Bit(e.what());
        if (m_erro.isEmpty())
            m_erro = QStringLiteral("exceção sem mensagem");
    } catch (...) {
        m_erro = QStringLiteral("exceção desconhecida");
    }
    // On an exception CodAut stays empty, so Execute never returns a reference for a failed sale.
    if (m_erro.isEmpty())
        CodAut = codigo;
    // Set before the queued call, so Execute's wait loop stops even when the window was already
    // closed by other means.
    m_fim = true;
    QMetaObject::invokeMethod(this, &TfrmAviso::terminou, Qt::QueuedConnection);
}

void TfrmAviso::terminou()
{
    m_rodando = false;
    if (m_cursor && QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    m_cursor = false;
    done(QDialog::Accepted);
}

void TfrmAviso::closeEvent(QCloseEvent *evento)
{
    // While the worker runs, closing is refused, so the window can only close through terminou.
    if (m_rodando)
        evento->ignore();
    else
        QDialog::closeEvent(evento);
}

void TfrmAviso::naInterface(const std::function<void()> &chamada)
{
    // A blocking queued call made from the window's own thread would wait on itself forever, so
    // that case runs the call directly.
    if (QThread::currentThread() == thread())
        chamada();
    else
        QMetaObject::invokeMethod(this, chamada, Qt::BlockingQueuedConnection);
}

void TfrmAviso::Notifica(const QString &texto)
{
    // The worker does not wait for this; the label and a copy of the text are captured.
    QMetaObject::invokeMethod(
        m_label, [label = m_label, texto] { label->setText(texto); }, Qt::QueuedConnection);
}

QString TfrmAviso::SelecionaAdquirente(const QStringList &nomes)
{
    QString escolhido;
    naInterface([&] { escolhido = TfrmSelAdquirente::Execute(nomes, this); });
    return escolhido;
}

void TfrmAviso::Exibe(const QString &texto)
{
    naInterface([&] { CaixaMensagem(texto, QString(), MB_OK, false); });
}
