/*
 * Keeps one process-wide flag, attended by default, which PodeExibirTela reads to show a screen or
 * log it as cancelled.
 */
#include "app/uOperador.h"

#include "platform/RunLog.h"

namespace
{
bool g_assistida = true;
}

bool ExecucaoAssistida()
{
    return g_assistida;
}

void DefineExecucaoAssistida(bool assistida)
{
    g_assistida = assistida;
}

bool PodeExibirTela(const QString &tela)
{
    if (g_assistida)
        return true;
    RegistraLog(QStringLiteral("Execução sem operador: a tela \"") + tela +
                QStringLiteral("\" não é exibida e conta como cancelada."));
    return false;
}
