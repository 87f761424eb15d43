/*
 * ConfiguracaoExecucao holds one TIniFile behind a mutex and builds it again whenever
 * ArquivoConfiguracaoExecucao names another file, so a changed $RAVENDO_CONF takes effect.
 * ValorConfiguracao reads through it, trims the value, and gives the default for an empty one.
 */
#include "platform/ConfiguracaoExecucao.h"

#include "platform/TIniFile.h"

#include <QMutex>
#include <QMutexLocker>

#include <memory>

QString ArquivoConfiguracaoExecucao()
{
    const QString env = qEnvironmentVariable("RAVENDO_CONF");
    return env.isEmpty() ? QStringLiteral("/etc/quintara/ravendo.conf") : env;
}

const TIniFile &ConfiguracaoExecucao()
{
    static QMutex mutex;
    static std::unique_ptr<TIniFile> ini;
    QMutexLocker trava(&mutex);
    const QString arquivo = ArquivoConfiguracaoExecucao();
    if (!ini || ini->FileName() != arquivo)
        ini = std::make_unique<TIniFile>(arquivo);
    return *ini;
}

QString ValorConfiguracao(const QString &secao, const QString &chave, const QString &padrao)
{
    const QString valor = ConfiguracaoExecucao().ReadString(secao, chave, QString()).trimmed();
    return valor.isEmpty() ? padrao : valor;
}
