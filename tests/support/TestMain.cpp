#include "support/CrashBacktraces.h"
#include "support/ProcessSweeper.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <unistd.h>

// Every test program runs inside a GUI application on the offscreen platform,
// with the standard folders redirected to Qt's test locations and the
// monospace font pinned by name (support/fonts.conf). Programs that link the
// QML module's plugin (through ottavel_test_support_app) have it imported by
// the plugin's own initialiser. A crash prints the backtrace of every thread.
// Nothing the program started outlives it (ProcessSweeper).
// Started as a process sweeper, it only sweeps.
int main(int argc, char *argv[])
{
    if (ProcessSweeper::isAsked())
        return ProcessSweeper::run(argc, argv);
    CrashBacktraces::install();
    // What the runner left open (ctest's log and pipes) goes to no program
    // this one starts, the sweeper included: a tmux server lives on by
    // design, and one that held them kept ctest waiting long after a test
    // program had crashed.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    // Every program a test starts inherits this entry; whatever of them is
    // still running when this program ends, however it ends, is ended then.
    const QByteArray programEntry = "OTTAVEL_TEST_PROGRAM=" + QByteArray::number(::getpid()) + '-'
                                    + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    qputenv("OTTAVEL_TEST_PROGRAM", programEntry.mid(programEntry.indexOf('=') + 1));
    const ProcessSweeper sweeper(programEntry);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("FONTCONFIG_FILE", OTTAVEL_TEST_FONTS_CONF);
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
