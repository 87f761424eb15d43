#pragma once
// The waiting window of a card sale ("Aguarde..."): shown modally while the sale runs on a worker
// thread (TExecVendaThread). The worker's progress texts, the acquirer choice and its boxes reach the
// interface thread through queued calls; the window closes when the worker ends, however it ends.

#include "pos/tef/INotificaoIntf.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <thread>

class QLabel;

// A method run on the worker: gets the notification target, returns the authorisation reference.
using TVendaMethod = std::function<QString(INotificaoIntf *)>;

class TfrmAviso : public QDialog, public INotificaoIntf
{
    Q_OBJECT
public:
    explicit TfrmAviso(QWidget *parent = nullptr);
    ~TfrmAviso() override;

    // Runs the method on the worker under the window; its result once the window closed. When the
    // method threw, the result is empty and *erro holds the exception's text.
    static QString Execute(TVendaMethod AVendaMethod, QWidget *parent = nullptr, QString *erro = nullptr);

    void Notifica(const QString &texto) override;
    QString SelecionaAdquirente(const QStringList &nomes) override;
    void Exibe(const QString &texto) override;

    QLabel *labelAviso() const { return m_label; }
    QString CodAut;

protected:
    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;
    // Esc does not stop a card sale.
    void reject() override {}

private:
    // TExecVendaThread.Execute: the method, its result, then the window closes with OK.
    void executa();
    void terminou();
    // Runs the call on the interface thread and waits for it (at once when already there).
    void naInterface(const std::function<void()> &chamada);

    QLabel *m_label;
    TVendaMethod m_metodo;
    std::thread m_worker;
    std::atomic<bool> m_rodando{false};
    std::atomic<bool> m_fim{false};
    bool m_cursor = false;
    QString m_erro;
};
