#pragma once
// Small helpers for tests: paths of the source tree and a scratch folder per test.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport
{

// Folder of the source tree (resources/, tests/...).
QString sourceDir();
// resources/ of the source tree.
QString resourcesDir();
// Whole content of a file; empty when missing.
QByteArray readFile(const QString &path);
// Writes a whole file, creating its folder; returns false on failure.
bool writeFile(const QString &path, const QByteArray &data);
// Runs a program with arguments; returns its exit code (-1 if it could not start) and fills output
// with standard output and error joined.
int runProgram(const QString &program, const QStringList &args, QByteArray *output = nullptr, int timeoutMs = 60000);

} // namespace testsupport
