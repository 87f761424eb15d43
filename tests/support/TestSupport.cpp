/*
 * Implements the test helpers declared in TestSupport.h. Paths come from the RAVENDO_SOURCE_DIR
 * variable, or a compiled-in fallback when it is unset. Files are read and written whole, and
 * external programs run with their two output channels merged and a timeout. goldenDiff builds on
 * these: it reads the expected file, writes both texts into a temporary folder and runs diff -u on
 * them.
 */
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#ifndef RAVENDO_SOURCE_DIR_FALLBACK
// When neither the build nor the environment gives a folder, paths are taken relative to the
// current directory.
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
    // The result of mkpath is not checked. If the folder cannot be made, the open below fails and
    // the function returns false.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write also counts as a failure.
    return f.write(data) == data.size();
}

int runProgram(const QString &program, const QStringList &args, QByteArray *output, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return -1;
    // On timeout the process is killed and given 2 s to end. The output is left untouched and the
    // result is -1, the same as a failed start.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        return -1;
    }
    if (output)
        *output = p.readAll();
    // A crash also gives -1, so callers cannot tell it apart from a timeout.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QStringList goldenCases(const QString &folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

std::vector<std::string> goldenCaseParams(const QString &folder)
{
    std::vector<std::string> casos;
    for (const QString &c : goldenCases(folder))
        casos.push_back(c.toStdString());
    return casos;
}

QString goldenCaseName(const QString &folder, const QString &goldenCase)
{
    const QByteArray entrada = readFile(folder + QLatin1Char('/') + goldenCase + QStringLiteral("/entrada"));
    return QString::fromUtf8(entrada.left(entrada.indexOf('\n'))).trimmed();
}

namespace
{

QByteArray forDiff(const QByteArray &text, bool splitTags)
{
    QByteArray out = text;
    // For example, "<a><b>" becomes "<a>\n<b>".
    if (splitTags)
        out.replace("><", ">\n<");
    // The final newline keeps diff from reporting a missing newline at the end of either file.
    if (!out.endsWith('\n'))
        out.append('\n');
    return out;
}

} // namespace

QString goldenDiff(const QString &expectedFile, const QByteArray &actual, bool splitTags)
{
    const bool exists = QFileInfo::exists(expectedFile);
    const QByteArray expected = readFile(expectedFile);
    if (exists && expected == actual)
        return {};
    // In recording mode the file is rewritten but the difference is still returned. The test fails
    // on that run and passes on the next one.
    if (qgetenv("RAVENDO_OURO_GRAVAR") == "1")
        writeFile(expectedFile, actual);
    if (!exists)
        return QStringLiteral("missing golden file ") + expectedFile;
    QTemporaryDir dir;
    const QString a = dir.path() + QStringLiteral("/esperado"), b = dir.path() + QStringLiteral("/obtido");
    writeFile(a, forDiff(expected, splitTags));
    writeFile(b, forDiff(actual, splitTags));
    QByteArray diff;
    // The exit code of diff is ignored; only its text is used.
    runProgram(QStringLiteral("diff"), {QStringLiteral("-u"), a, b}, &diff);
    if (diff.isEmpty()) // differs only where the split or the final newline hides it
        diff = "expected:\n" + expected + "\nactual:\n" + actual;
    return expectedFile + QStringLiteral(" differs from the output:\n") + QString::fromUtf8(diff);
}

} // namespace testsupport
