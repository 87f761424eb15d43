/*
 * Reads the card terminal's settings from the [TEF] section of the run configuration. It also
 * scales every terminal wait by one factor shared across the process.
 */
#include "pos/tef/ConfiguracaoTEF.h"

#include "platform/ConfiguracaoExecucao.h"
#include "platform/Pastas.h"

#include <QDir>

#include <atomic>
#include <thread>

namespace tef
{

namespace
{
// Read by every call to Espera and written by DefineEscalaEsperas, possibly from different
// threads, hence atomic.
std::atomic<double> g_escala{1.0};

QString secao()
{
    return QStringLiteral("TEF");
}
} // namespace

ConfiguracaoTEF LeConfiguracaoTEF()
{
    ConfiguracaoTEF c;
    const QString pasta =
        ValorConfiguracao(secao(), QStringLiteral("Pasta"), PastaExecutavel() + QStringLiteral("TEF"));
    // A relative Pasta is resolved against the executable's folder, not the current one: "TEF2"
    // becomes that folder plus "TEF2/".
    c.pasta = IncluiBarra(QDir::cleanPath(QDir(PastaExecutavel()).absoluteFilePath(pasta)));
    c.servidor = ValorConfiguracao(secao(), QStringLiteral("Servidor"), QString());
    c.desenvolvedor = ValorConfiguracao(secao(), QStringLiteral("Desenvolvedor"), QString());
    c.senhaTecnica = ValorConfiguracao(secao(), QStringLiteral("SenhaTecnica"), QString());
    return c;
}

void DefineEscalaEsperas(double escala)
{
    // A negative scale is clamped to 0, which makes Espera return at once.
    g_escala = escala < 0 ? 0 : escala;
}

void Espera(std::chrono::milliseconds tempo)
{
    const double escala = g_escala.load();
    if (escala <= 0)
        return;
    // Example: a 200 ms wait with scale 0.5 sleeps for 100 ms.
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(double(tempo.count()) * escala));
}

} // namespace tef
