#include "platform/Pastas.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString comBarra(QString pasta)
{
    if (!pasta.endsWith(QLatin1Char('/')))
        pasta += QLatin1Char('/');
    return pasta;
}
} // namespace

QString PastaExecutavel()
{
    const QString home = qEnvironmentVariable("RAVENDO_HOME");
    if (!home.isEmpty())
        return comBarra(QDir::cleanPath(QDir(home).absolutePath()));
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    const QString alvo = exe.symLinkTarget();
    if (!alvo.isEmpty())
        return comBarra(QFileInfo(alvo).absolutePath());
    return comBarra(QDir::currentPath());
}
