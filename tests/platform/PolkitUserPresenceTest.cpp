#include "platform/PolkitUserPresence.h"

#include "support/ScriptedUserPresence.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <future>
#include <thread>

#include <gtest/gtest.h>

using Answer = UserPresence::Answer;
using Protection = UserPresence::Protection;

namespace {

// Asks from a worker thread, as the keychain readers do.
Answer askFromWorker(UserPresence &presence)
{
    std::promise<Answer> answered;
    std::thread asker([&] {
        presence.requestConfirmation(QStringLiteral("Authenticate to connect to web"),
                                     [&](Answer answer) { answered.set_value(answer); });
    });
    asker.join();
    return answered.get_future().get();
}

// A stand-in for pkcheck that exits with `status` and adds its arguments as a
// line to "arguments" (the availability probe runs it too, at the same time).
QString checkerExiting(const QTemporaryDir &dir, int status)
{
    const QString path = dir.filePath(QStringLiteral("pkcheck-%1").arg(status));
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\necho \"$@\" >> \"" + QFile::encodeName(dir.filePath(QStringLiteral("arguments")))
                 + "\"\nexit " + QByteArray::number(status) + "\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    return path;
}

void waitForProbe(const PolkitUserPresence &presence, Protection expected)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return presence.protection() == expected; }, 10000));
}

} // namespace

// pkcheck's exit statuses as its manual gives them; where polkit cannot ask
// the person, the in-app prompt does.
TEST(PolkitUserPresence, MapsTheDesktopsAnswerAndFallsBackWhereNoAgentCanAsk)
{
    QTemporaryDir dir;
    const struct {
        QString checker;
        Answer expected;
        bool fallbackAsked;
    } cases[] = {
        {checkerExiting(dir, 0), Answer::Confirmed, false},
        {checkerExiting(dir, 1), Answer::Denied, false},
        {checkerExiting(dir, 3), Answer::Cancelled, false},
        {checkerExiting(dir, 2), Answer::Denied, true},
        {checkerExiting(dir, 127), Answer::Denied, true},
        {dir.filePath(QStringLiteral("no-such-pkcheck")), Answer::Denied, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.checker.toStdString());
        ScriptedUserPresence fallback(Answer::Denied);
        PolkitUserPresence presence(&fallback, c.checker);
        EXPECT_EQ(askFromWorker(presence), c.expected);
        EXPECT_EQ(fallback.reasons().size(), c.fallbackAsked ? 1 : 0);
        EXPECT_EQ(presence.protection(),
                  c.fallbackAsked ? Protection::InAppConfirmation : Protection::DesktopAuthentication);
    }

    // The subject is this very process, by pid, start time and uid.
    QFile arguments(dir.filePath(QStringLiteral("arguments")));
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    // The last question asked, not a probe (which never lets polkit ask).
    const QStringList lines = QString::fromUtf8(arguments.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                  .filter(QStringLiteral("--allow-user-interaction"));
    ASSERT_FALSE(lines.isEmpty());
    const QStringList words = lines.last().split(u' ', Qt::SkipEmptyParts);
    ASSERT_EQ(words.size(), 5);
    EXPECT_EQ(words[0], QStringLiteral("--action-id"));
    EXPECT_EQ(words[1], QStringLiteral("com.marrowickworks.ottavel.unlock-secrets"));
    EXPECT_EQ(words[2], QStringLiteral("--process"));
    const QStringList subject = words[3].split(u',');
    ASSERT_EQ(subject.size(), 3);
    EXPECT_EQ(subject[0].toLongLong(), qint64(::getpid()));
    EXPECT_GT(subject[1].toULongLong(), 0u);
    EXPECT_EQ(subject[2].toUInt(), ::getuid());
    EXPECT_EQ(words[4].trimmed(), QStringLiteral("--allow-user-interaction"));
}

TEST(PolkitUserPresence, TheCaptionFollowsWhatPolkitCanDo)
{
    QTemporaryDir dir;
    ScriptedUserPresence fallback;
    // "Authentication needed" without interaction: polkit knows the action.
    PolkitUserPresence knowsTheAction(&fallback, checkerExiting(dir, 2));
    waitForProbe(knowsTheAction, Protection::DesktopAuthentication);
    // ... but a real request finds no agent: the app's prompt it is.
    askFromWorker(knowsTheAction);
    EXPECT_EQ(knowsTheAction.protection(), Protection::InAppConfirmation);

    PolkitUserPresence noPolkit(&fallback, checkerExiting(dir, 127));
    noPolkit.probe();
    EXPECT_EQ(noPolkit.protection(), Protection::InAppConfirmation);
    PolkitUserPresence noFallback(nullptr, checkerExiting(dir, 127));
    noFallback.probe();
    EXPECT_EQ(noFallback.protection(), Protection::None);
}

TEST(PolkitUserPresence, TheMainThreadIsNeverBlocked)
{
    QTemporaryDir dir;
    ScriptedUserPresence fallback;
    PolkitUserPresence presence(&fallback, checkerExiting(dir, 0));
    std::optional<Answer> answer;
    presence.requestConfirmation(QStringLiteral("r"), [&](Answer a) { answer = a; });
    EXPECT_EQ(answer, Answer::NotInteractive);
}

// Against the real polkit service on a private system bus. The test runs as
// root, whom polkit always authorizes, so this shows that pkcheck accepts
// the subject and knows the action; a missing service falls back.
TEST(PolkitUserPresence, RealPolkitServiceAnswersForThisProcess)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty() || !QFile::exists(QStringLiteral("/usr/lib/polkit-1/polkitd")) || ::getuid() != 0)
        GTEST_SKIP() << "needs dbus-daemon, polkitd and root";
    QTemporaryDir dir;
    // polkitd drops to a user of its own, which must reach the socket.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                          | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    const QString socket = dir.filePath(QStringLiteral("system_bus_socket"));
    QFile config(dir.filePath(QStringLiteral("bus.conf")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                 "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\"><busconfig><type>system</type>"
                 "<listen>unix:path=" + QFile::encodeName(socket) + "</listen><auth>EXTERNAL</auth>"
                 "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/><allow send_type=\"method_call\"/>"
                 "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/></policy></busconfig>");
    config.close();
    QProcess bus;
    bus.start(daemon, {QStringLiteral("--nofork"), QStringLiteral("--config-file=") + config.fileName()});
    ASSERT_TRUE(bus.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(socket); }, 10000));
    const QByteArray previous = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + QFile::encodeName(socket));
    QProcess polkitd;
    polkitd.setProcessChannelMode(QProcess::ForwardedChannels);
    polkitd.start(QStringLiteral("/usr/lib/polkit-1/polkitd"), {QStringLiteral("--no-debug")});
    ASSERT_TRUE(polkitd.waitForStarted());

    ScriptedUserPresence fallback(Answer::Denied);
    {
        PolkitUserPresence presence(&fallback);
        // polkitd takes a moment to claim its name on the bus.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            presence.probe();
            return presence.protection() == Protection::DesktopAuthentication;
        }, 20000)) << "is the action's policy installed (scripts/lib/common.sh)?";
        EXPECT_EQ(askFromWorker(presence), Answer::Confirmed);
        EXPECT_TRUE(fallback.reasons().isEmpty());
    }

    polkitd.kill();
    polkitd.waitForFinished();
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + QFile::encodeName(dir.filePath(QStringLiteral("gone"))));
    {
        PolkitUserPresence presence(&fallback);
        EXPECT_EQ(askFromWorker(presence), Answer::Denied);
        EXPECT_EQ(fallback.reasons().size(), 1);
    }
    if (previous.isEmpty())
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    else
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", previous);
    bus.kill();
    bus.waitForFinished();
}
