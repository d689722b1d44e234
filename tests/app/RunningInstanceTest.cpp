#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Starts of the real program on one data folder of its own.
class RunningInstanceTest : public ::testing::Test
{
protected:
    std::unique_ptr<QProcess> start()
    {
        auto app = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"XDG_DATA_HOME"_s, m_home.filePath(u"data"_s));
        environment.insert(u"XDG_CONFIG_HOME"_s, m_home.filePath(u"config"_s));
        app->setProcessEnvironment(environment);
        app->start(QStringLiteral(OTTAVEL_APP_BINARY), {});
        EXPECT_TRUE(app->waitForStarted()) << app->errorString().toStdString();
        return app;
    }

    // Waits until the app has the folder's lock file open, which it does
    // only to lock it; a later start waits for it to listen from there.
    bool holdsTheFolder(const QProcess &app) const
    {
        const QString lockPath = m_home.filePath(u"data/Ottavel/instance.lock"_s);
        const QString fds = u"/proc/%1/fd"_s.arg(app.processId());
        return QTest::qWaitFor(
            [&] {
                const QStringList entries = QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
                return std::ranges::any_of(entries, [&](const QString &fd) {
                    return QFile::symLinkTarget(fds + u'/' + fd) == lockPath;
                });
            },
            60000);
    }

    // Starts a second app and waits for it to end; its standard error.
    QString secondStart(int expectedExitCode)
    {
        const std::unique_ptr<QProcess> second = start();
        EXPECT_TRUE(second->waitForFinished(60000));
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), expectedExitCode);
        return QString::fromLocal8Bit(second->readAllStandardError());
    }

    QString socketPath() const { return m_home.filePath(u"data/Ottavel/instance.socket"_s); }

    QTemporaryDir m_home;
};

} // namespace

// A second start on the data folder of a running app hands over to it and
// ends, saying so; once the running app is killed (kill -9, so its lock
// file and socket stay behind), the next start takes the folder over and
// answers later starts in its turn.
TEST_F(RunningInstanceTest, ASecondStartHandsOverAndAKilledAppsFolderIsTakenOver)
{
    const std::unique_ptr<QProcess> first = start();
    ASSERT_TRUE(holdsTheFolder(*first)) << first->readAllStandardError().toStdString();

    const QString said = secondStart(EXIT_SUCCESS);
    EXPECT_TRUE(said.contains(u"Ottavel is already running with the data folder \u201C"_s
                              + m_home.filePath(u"data/Ottavel"_s)
                              + u"\u201D; its window was brought to the front."_s))
        << said.toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);

    first->kill();
    ASSERT_TRUE(first->waitForFinished());
    ASSERT_TRUE(QFile::exists(socketPath()));

    const std::unique_ptr<QProcess> next = start();
    ASSERT_TRUE(holdsTheFolder(*next)) << next->readAllStandardError().toStdString();
    EXPECT_TRUE(secondStart(EXIT_SUCCESS).contains(u"brought to the front"_s));
    EXPECT_EQ(next->state(), QProcess::Running) << next->readAllStandardError().toStdString();
    next->kill();
    next->waitForFinished();
}

// On a read-only data folder where a killed app left its socket, the app
// that runs next cannot listen there; a later start says why, rather than
// that the running app did not answer, and the running app goes on.
TEST_F(RunningInstanceTest, ASecondStartOnAReadOnlyFolderSaysWhyItCannotReachTheRunningApp)
{
    const std::unique_ptr<QProcess> killed = start();
    ASSERT_TRUE(holdsTheFolder(*killed)) << killed->readAllStandardError().toStdString();
    killed->kill();
    ASSERT_TRUE(killed->waitForFinished());
    ASSERT_TRUE(QFile::exists(socketPath()));

    const ReadOnlyFolder readOnly(m_home.filePath(u"data/Ottavel"_s));
    ASSERT_TRUE(readOnly.isValid()) << readOnly.errorString().toStdString();
    const std::unique_ptr<QProcess> running = start();
    ASSERT_TRUE(holdsTheFolder(*running)) << running->readAllStandardError().toStdString();
    const QString said = secondStart(EXIT_FAILURE);
    EXPECT_TRUE(said.contains(u"Ottavel is already running with the data folder \u201C"_s
                              + m_home.filePath(u"data/Ottavel"_s)
                              + u"\u201D, but it can\u2019t be reached: the folder can\u2019t be written (Read-only "
                                u"file system), so the running app couldn\u2019t make its \u201Cinstance.socket\u201D "
                                u"there."_s))
        << said.toStdString();
    EXPECT_EQ(running->state(), QProcess::Running) << running->readAllStandardError().toStdString();
    running->kill();
    running->waitForFinished();
}
