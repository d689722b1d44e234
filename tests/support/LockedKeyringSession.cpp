#include "support/LockedKeyringSession.h"

#include "platform/QtKeychainSecretStore.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>

#include <gtest/gtest.h>

namespace LockedKeyringSession {

namespace {

const char childVariable[] = "OTTAVEL_LOCKED_KEYRING_CHILD";

} // namespace

bool isChild()
{
    return qEnvironmentVariableIsSet(childVariable);
}

void lockDefaultKeyring()
{
    QDBusMessage lock = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/aliases/default"))});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(lock);
    ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << qPrintable(reply.errorMessage());
}

bool hasOwnSessions()
{
    return !qEnvironmentVariableIsEmpty("OTTAVEL_TEST_SECRET_SERVICE") && !qEnvironmentVariableIsEmpty("OTTAVEL_SOURCE_DIR");
}

CommandResult runInOwnSession(const QString &program, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("OTTAVEL_TEST_SECRET_SERVICE"));
    environment.insert(QLatin1String(childVariable), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("bash"),
                QStringList{QStringLiteral("-c"), QStringLiteral("source \"$1\" && shift && ottavel_with_secret_service \"$@\""),
                            QStringLiteral("keyring-session"),
                            qEnvironmentVariable("OTTAVEL_SOURCE_DIR") + QStringLiteral("/scripts/lib/secret-service.sh"),
                            program}
                    + arguments);
    const bool ended = child.waitForFinished(std::chrono::milliseconds(QtKeychainSecretStore::operationTimeLimit * 4).count());
    EXPECT_TRUE(ended) << program.toStdString() << " did not end";
    return {ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, child.readAll()};
}

void runCurrentTestInChild()
{
    if (!hasOwnSessions())
        GTEST_SKIP() << "Runs only under scripts/test (needs its keyring sessions and OTTAVEL_SOURCE_DIR).";

    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
    const CommandResult child = runInOwnSession(QCoreApplication::applicationFilePath(), {filter});
    EXPECT_TRUE(child.succeeded) << child.output.toStdString();
}

} // namespace LockedKeyringSession
