// Test main shared by every test executable: a Qt application object, a private runtime folder,
// a UTF-8 C library locale; the time zone is the machine's (or TZ), never fixed here.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtGlobal>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>

#ifdef RAVENDO_TEST_GUI
#include <QApplication>
using TestApp = QApplication;
#else
#include <QCoreApplication>
using TestApp = QCoreApplication;
#endif

namespace
{
QtMessageHandler previousHandler = nullptr;

void filterNoise(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    if (msg.contains(QStringLiteral("does not support propagateSizeHints")))
        return;
    if (previousHandler)
        previousHandler(type, ctx, msg);
}
} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir runtimeDir;
    runtimeDir.setAutoRemove(true);
    setenv("XDG_RUNTIME_DIR", runtimeDir.path().toUtf8().constData(), 1);
    previousHandler = qInstallMessageHandler(filterNoise);
    TestApp app(argc, argv);
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        setlocale(LC_CTYPE, "C.UTF-8");
    setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
