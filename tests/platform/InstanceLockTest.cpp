#include "platform/InstanceChannel.h"
#include "platform/InstanceLock.h"
#include "support/PlantedItem.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <future>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

mode_t kindOf(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

QStringList keptAside(const QString &folder, const QString &name)
{
    return QDir(folder).entryList({name + u".unreadable-*"_s}, QDir::AllEntries | QDir::System | QDir::Hidden);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// askToShowWindow blocks its thread while it waits, so it runs on another
// one while this thread's event loop serves the channel.
bool askFromAnotherThread(const QString &folder, std::chrono::milliseconds patience)
{
    std::future<bool> asked = std::async(std::launch::async, [folder, patience] {
        return InstanceChannel::askToShowWindow(folder, patience);
    });
    const auto isFinished = [&] { return asked.wait_for(0s) == std::future_status::ready; };
    // The future's destructor waits for the thread in any case.
    EXPECT_TRUE(QTest::qWaitFor(isFinished, 60000));
    return asked.get();
}

} // namespace

// One holder at a time; whoever closes its lock (or is killed, which closes
// it too) lets the next take the folder, through the file left behind.
TEST(InstanceLock, OneHolderAtATimeAndTheNextTakesOverTheFileLeftBehind)
{
    QTemporaryDir root;
    const QString folder = root.filePath(u"data/Ottavel"_s);
    {
        const InstanceLock first(folder);
        ASSERT_EQ(first.state(), InstanceLock::State::held) << std::strerror(first.errorNumber());
        EXPECT_EQ(kindOf(folder), mode_t(S_IFDIR));
        const InstanceLock second(folder);
        EXPECT_EQ(second.state(), InstanceLock::State::heldElsewhere);
    }
    ASSERT_EQ(kindOf(folder + u"/instance.lock"_s), mode_t(S_IFREG));
    const InstanceLock next(folder);
    EXPECT_EQ(next.state(), InstanceLock::State::held);
    EXPECT_TRUE(keptAside(folder, u"instance.lock"_s).isEmpty());
}

// What the app did not make is neither locked nor followed, nor changed: it
// is kept aside and the lock is a new file of the app's own.
TEST(InstanceLock, WhatTheAppDidNotMakeIsKeptAsideNotFollowed)
{
    const QList<PlantedItem> cases = nonRegularItems() << hardLinkToDecoy();
    for (const PlantedItem &c : cases) {
        QTemporaryDir root;
        const QString folder = root.filePath(u"data"_s);
        const QString decoy = root.filePath(u"decoy"_s);
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile decoyFile(decoy);
        ASSERT_TRUE(decoyFile.open(QIODevice::WriteOnly) && decoyFile.write("decoy") == 5);
        decoyFile.close();
        const QString path = folder + u"/instance.lock"_s;
        ASSERT_TRUE(c.plant(path, decoy)) << c.what;

        const InstanceLock lock(folder);
        EXPECT_EQ(lock.state(), InstanceLock::State::held) << c.what;
        EXPECT_EQ(kindOf(path), mode_t(S_IFREG)) << c.what;
        const QStringList aside = keptAside(folder, u"instance.lock"_s);
        ASSERT_EQ(aside.size(), 1) << c.what;
        EXPECT_EQ(kindOf(folder + u'/' + aside.first()), c.kind) << c.what;
        EXPECT_EQ(contents(decoy), QByteArray("decoy")) << c.what;
        EXPECT_EQ(kindOf(decoy), mode_t(S_IFREG)) << c.what;
    }
}

// The running app answers a later start; a later start talks to nothing
// but a socket of this user at the name, and the running app keeps aside
// what it did not make there.
TEST(InstanceChannel, ALaterStartReachesTheRunningAppAndNothingElse)
{
    QTemporaryDir root;
    const QString folder = root.path();
    const QString path = folder + u"/instance.socket"_s;

    // Nothing listens yet: the ask gives up after its patience.
    EXPECT_FALSE(askFromAnotherThread(folder, 300ms));

    // A link to someone else's socket is not followed.
    QLocalServer stranger;
    ASSERT_TRUE(stranger.listen(root.filePath(u"stranger.socket"_s)));
    ASSERT_TRUE(QFile::link(stranger.fullServerName(), path));
    EXPECT_FALSE(askFromAnotherThread(folder, 300ms));
    EXPECT_FALSE(stranger.hasPendingConnections());

    InstanceChannel channel(folder);
    ASSERT_TRUE(channel.listen()) << channel.errorString().toStdString();
    EXPECT_EQ(kindOf(path), mode_t(S_IFSOCK));
    const QStringList aside = keptAside(folder, u"instance.socket"_s);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(kindOf(folder + u'/' + aside.first()), mode_t(S_IFLNK));

    QSignalSpy asked(&channel, &InstanceChannel::showWindowRequested);
    EXPECT_TRUE(askFromAnotherThread(folder, 10s));
    EXPECT_EQ(asked.count(), 1);
    EXPECT_TRUE(askFromAnotherThread(folder, 10s));
    EXPECT_EQ(asked.count(), 2);
    EXPECT_FALSE(stranger.hasPendingConnections());
}

// A socket that a killed app left at the name is replaced by the next one
// to hold the folder, and answers.
TEST(InstanceChannel, ASocketLeftByAKilledAppIsReplaced)
{
    QTemporaryDir root;
    const QString path = root.filePath(u"instance.socket"_s);
    // Bound and closed without being removed, as a killed app leaves it.
    const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(left, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray nativePath = QFile::encodeName(path);
    ASSERT_LT(size_t(nativePath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, nativePath.constData(), size_t(nativePath.size()));
    ASSERT_EQ(::bind(left, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ::close(left);
    ASSERT_EQ(kindOf(path), mode_t(S_IFSOCK));

    InstanceChannel channel(root.path());
    ASSERT_TRUE(channel.listen()) << channel.errorString().toStdString();
    EXPECT_TRUE(keptAside(root.path(), u"instance.socket"_s).isEmpty());
    QSignalSpy asked(&channel, &InstanceChannel::showWindowRequested);
    EXPECT_TRUE(askFromAnotherThread(root.path(), 10s));
    EXPECT_EQ(asked.count(), 1);
}
