/*
 * Runs the current test again in a child wrapped by scripts/lib/secret-service.sh, which gives the
 * child a keyring session of its own. It also lets that child lock its default keyring over D-Bus.
 * The environment passed on drops OTTAVEL_TEST_SECRET_SERVICE so the helper makes a new session,
 * and the child recognises itself by childVariable through CurrentTestInChild. runInOwnSession
 * uses the same wrapper for a single command.
 */
#include "support/LockedKeyringSession.h"

#include "platform/QtKeychainSecretStore.h"
#include "support/CurrentTestInChild.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace LockedKeyringSession {

namespace {

// Set in the child's environment to mark it as the child.
const char childVariable[] = "OTTAVEL_LOCKED_KEYRING_CHILD";

// Without the variable that says it is inside one, scripts/test's helper
// starts a keyring session of its own.
QProcessEnvironment ownSessionEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("OTTAVEL_TEST_SECRET_SERVICE"));
    return environment;
}

// The command that runs the program and arguments after it in that session.
QStringList ownSessionWrapper()
{
    // Under bash -c, "keyring-session" becomes $0 and the script path $1. For program foo with
    // argument a, $2 is foo and $3 is a; the shift after sourcing leaves "$@" as foo a.
    return {QStringLiteral("bash"), QStringLiteral("-c"),
            QStringLiteral("source \"$1\" && shift && ottavel_with_secret_service \"$@\""), QStringLiteral("keyring-session"),
            qEnvironmentVariable("OTTAVEL_SOURCE_DIR") + QStringLiteral("/scripts/lib/secret-service.sh")};
}

std::chrono::milliseconds sessionTimeLimit()
{
    // Four times the keychain's operation limit, used both for runInOwnSession's wait and for the
    // child test.
    return QtKeychainSecretStore::operationTimeLimit * 4;
}

} // namespace

bool isChild()
{
    return CurrentTestInChild::isChild(childVariable);
}

void lockDefaultKeyring()
{
    QDBusMessage lock = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    // Lock takes a list of object paths; the default alias names the collection that new items go
    // to.
    lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/aliases/default"))});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(lock);
    // On an error reply this fails the test and returns from the function, with the bus's message.
    ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << qPrintable(reply.errorMessage());
}

bool hasOwnSessions()
{
    // Both are needed: one marks the test keyring session, the other locates the helper script.
    return !qEnvironmentVariableIsEmpty("OTTAVEL_TEST_SECRET_SERVICE") && !qEnvironmentVariableIsEmpty("OTTAVEL_SOURCE_DIR");
}

CommandResult runInOwnSession(const QString &program, const QStringList &arguments)
{
    QProcess command;
    command.setProcessEnvironment(ownSessionEnvironment());
    command.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList wrapper = ownSessionWrapper();
    command.start(wrapper.first(), wrapper.mid(1) + QStringList{program} + arguments);
    // Standard output and errors are merged into one channel, and the wait is capped at the
    // session limit.
    const bool ended = command.waitForFinished(int(sessionTimeLimit().count()));
    EXPECT_TRUE(ended) << program.toStdString() << " did not end";
    // Success needs ending in time, a normal exit and code 0; the output is returned even on
    // failure.
    return {ended && command.exitStatus() == QProcess::NormalExit && command.exitCode() == 0, command.readAll()};
}

void runCurrentTestInChild()
{
    // Outside scripts/test there is no helper to start a session, so the test is skipped instead.
    if (!hasOwnSessions())
        GTEST_SKIP() << "Runs only under scripts/test (needs its keyring sessions and OTTAVEL_SOURCE_DIR).";
    CurrentTestInChild::run(childVariable, ownSessionEnvironment(), ownSessionWrapper(), sessionTimeLimit());
}

} // namespace LockedKeyringSession
