#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#ifndef RAVENDO_SOURCE_DIR_FALLBACK
#define RAVENDO_SOURCE_DIR_FALLBACK "."
#endif

namespace testsupport
{

QString sourceDir()
{
    const QByteArray env = qgetenv("RAVENDO_SOURCE_DIR");
    if (!env.isEmpty())
        return QString::fromUtf8(env);
    return QStringLiteral(RAVENDO_SOURCE_DIR_FALLBACK);
}

QString resourcesDir()
{
    return sourceDir() + QStringLiteral("/resources");
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data) == data.size();
}

int runProgram(const QString &program, const QStringList &args, QByteArray *output, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return -1;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        return -1;
    }
    if (output)
        *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace testsupport
