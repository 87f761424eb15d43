#pragma once
// Secrets kept in the desktop keyring (a Secret Service on the session bus: GNOME Keyring, KWallet),
// found by an account name within one service of this program. The process uses one keyring,
// the Secret Service by default; tests may put another in its place.

#include <QByteArray>
#include <QString>

#include <optional>

class ChaveiroSenhas
{
public:
    virtual ~ChaveiroSenhas() = default;

    // True when a keyring answers on the session bus. Without one every other call fails at once.
    virtual bool Disponivel() = 0;
    // The secret kept for the account; nullopt when there is none, or with the reason in *erro when
    // the keyring could not be read.
    virtual std::optional<QByteArray> Ler(const QString &servico, const QString &conta, QString *erro) = 0;
    // Keeps (or replaces) the secret of the account under a label the keyring's own tools show.
    virtual bool Gravar(const QString &servico, const QString &conta, const QString &rotulo, const QByteArray &segredo,
                        QString *erro) = 0;
    // Removes the account's secret; false with the reason in *erro on failure, and false with *erro
    // empty when there was nothing to remove.
    virtual bool Apagar(const QString &servico, const QString &conta, QString *erro) = 0;
};

// The process's keyring: the Secret Service unless replaced.
ChaveiroSenhas &Chaveiro();
// Puts a keyring in its place (nullptr restores the Secret Service; not owned).
void DefineChaveiro(ChaveiroSenhas *chaveiro);
