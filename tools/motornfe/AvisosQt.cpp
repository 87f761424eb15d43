#include "AvisosQt.h"

#include <QLatin1StringView>

namespace
{

// Beginnings of the notices dropped: QStandardPaths about XDG_RUNTIME_DIR (unset, missing or with
// other permissions: the commands keep nothing there) and the offscreen platform telling what it
// cannot do.
constexpr QLatin1StringView kInicios[] = {
    QLatin1StringView("QStandardPaths: XDG_RUNTIME_DIR not set"),
    QLatin1StringView("QStandardPaths: runtime directory"),
    QLatin1StringView("QStandardPaths: wrong permissions on runtime directory"),
    QLatin1StringView("QStandardPaths: wrong ownership on runtime directory"),
    QLatin1StringView("This plugin does not support"),
};

QtMessageHandler g_anterior = nullptr;

void Filtro(QtMsgType tipo, const QMessageLogContext &contexto, const QString &texto)
{
    if (AvisoQtSemInteresse(tipo, texto))
        return;
    if (g_anterior)
        g_anterior(tipo, contexto, texto);
}

} // namespace

bool AvisoQtSemInteresse(QtMsgType tipo, const QString &texto)
{
    if (tipo == QtCriticalMsg || tipo == QtFatalMsg)
        return false;
    for (const QLatin1StringView inicio : kInicios)
        if (texto.startsWith(inicio))
            return true;
    return false;
}

void InstalarFiltroAvisosQt()
{
    g_anterior = qInstallMessageHandler(Filtro);
}
