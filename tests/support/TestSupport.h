#pragma once
// Small helpers for tests: paths of the source tree and a scratch folder per test.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QTemporaryDir>
#include <string>
#include <vector>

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

// Golden folders: `folder/<case>/entrada` is what the test feeds in, `folder/<case>/esperado` the exact
// output expected. The case folders, sorted by name (empty when the folder is missing).
QStringList goldenCases(const QString &folder);
// The same as GoogleTest parameters (::testing::ValuesIn).
std::vector<std::string> goldenCaseParams(const QString &folder);
// The first line of a case's `entrada`, trimmed: the name of the case in the test's table of cases
// (the rest of the file says what the case shows).
QString goldenCaseName(const QString &folder, const QString &goldenCase);
// Compares an output with its `esperado` file byte for byte. Empty when equal; otherwise a unified
// diff of the expected file against the output. With splitTags, both are broken at every "><" first,
// so that a one-line XML document shows the differing elements. With RAVENDO_OURO_GRAVAR=1 in the
// environment a differing or missing file is written from the output (to make a new case) and the
// answer still reports the difference.
QString goldenDiff(const QString &expectedFile, const QByteArray &actual, bool splitTags);

} // namespace testsupport
