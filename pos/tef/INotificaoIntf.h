#pragma once
// What the card transaction, running on its worker, asks of the user interface. The waiting window
// hands each call to the interface thread; a test may answer them in place.

#include <QString>
#include <QStringList>

class INotificaoIntf
{
public:
    virtual ~INotificaoIntf() = default;
    // A progress text for the operator (does not wait).
    virtual void Notifica(const QString &texto) = 0;
    // The operator's choice among the acquirers offered; empty when none was chosen. Waits for it.
    virtual QString SelecionaAdquirente(const QStringList &nomes) = 0;
    // A box with the text and an OK button. Waits until it is closed.
    virtual void Exibe(const QString &texto) = 0;
};
