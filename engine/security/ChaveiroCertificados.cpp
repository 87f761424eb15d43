/*
 * Keeps certificate passwords in the desktop keyring through Chaveiro(), one item per certificate
 * under the fixed service name, with the normalised serial as the account. A process-wide set of
 * refused accounts sits in front of every read. Recusar adds to it, Ler checks it before asking
 * the keyring, and a successful Guardar takes the account out again. Esquecer leaves the set as it
 * is.
 */
#include "engine/security/ChaveiroCertificados.h"

#include "engine/security/RepositorioCertificados.h"
#include "platform/ChaveiroSenhas.h"

#include <QMutex>
#include <QSet>

#include <openssl/crypto.h>

namespace
{

// One mutex guards g_recusadas, because any thread may refuse, read or store.
QMutex g_trava;
QSet<QString> g_recusadas;

bool recusada(const QString &conta)
{
    QMutexLocker l(&g_trava);
    return g_recusadas.contains(conta);
}

} // namespace

QString ChaveiroCertificados::Servico()
{
    return QStringLiteral("Ravendo - certificado digital");
}

QString ChaveiroCertificados::Conta(const QString &numeroSerie)
{
    return RepositorioCertificados::NormalizarSerie(numeroSerie);
}

bool ChaveiroCertificados::Disponivel()
{
    return Chaveiro().Disponivel();
}

QByteArray ChaveiroCertificados::Ler(const QString &numeroSerie)
{
    const QString conta = Conta(numeroSerie);
    // An empty account returns empty without asking the keyring.
    if (conta.isEmpty() || recusada(conta))
        return QByteArray();
    QString erro;
    std::optional<QByteArray> senha = Chaveiro().Ler(Servico(), conta, &erro);
    return senha ? *senha : QByteArray();
}

bool ChaveiroCertificados::Tem(const QString &numeroSerie)
{
    QByteArray senha = Ler(numeroSerie);
    const bool tem = !senha.isEmpty();
    // Wipes the fetched password, so that Tem reports only whether one exists.
    OPENSSL_cleanse(senha.data(), size_t(senha.size()));
    return tem;
}

bool ChaveiroCertificados::Guardar(const QString &numeroSerie, const QByteArray &senha, QString *erro)
{
    const QString conta = Conta(numeroSerie);
    if (!Chaveiro().Gravar(Servico(), conta, QStringLiteral("Ravendo: senha do certificado digital ") + conta, senha,
                           erro))
        return false;
    // The refusal is lifted only after the keyring write succeeds, so a failed write keeps the old
    // password blocked.
    QMutexLocker l(&g_trava);
    g_recusadas.remove(conta);
    return true;
}

bool ChaveiroCertificados::Esquecer(const QString &numeroSerie, QString *erro)
{
    return Chaveiro().Apagar(Servico(), Conta(numeroSerie), erro);
}

void ChaveiroCertificados::Recusar(const QString &numeroSerie)
{
    QMutexLocker l(&g_trava);
    g_recusadas.insert(Conta(numeroSerie));
}
