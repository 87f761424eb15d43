#pragma once
// The desktop keyring through libsecret (the freedesktop.org Secret Service API on the session bus).
// Items carry the attributes "servico" and "conta", so an administrator can also manage them with
// secret-tool (e.g. `secret-tool lookup servico S conta C`).

#include "platform/ChaveiroSenhas.h"

class ChaveiroSecretService : public ChaveiroSenhas
{
public:
    bool Disponivel() override;
    std::optional<QByteArray> Ler(const QString &servico, const QString &conta, QString *erro) override;
    bool Gravar(const QString &servico, const QString &conta, const QString &rotulo, const QByteArray &segredo,
                QString *erro) override;
    bool Apagar(const QString &servico, const QString &conta, QString *erro) override;
};
