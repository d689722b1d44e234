#include "support/LockedKeyringSession.h"

#include "platform/QtKeychainSecretStore.h"
#include "support/CurrentTestInChild.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace LockedKeyringSession {

namespace {

const char childVariable[] = "OTTAVEL_LOCKED_KEYRING_CHILD";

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
    lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/aliases/default"))});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(lock);
    ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << qPrintable(reply.errorMessage());
}

void runCurrentTestInChild()
{
    const QString sourceDir = qEnvironmentVariable("OTTAVEL_SOURCE_DIR");
    if (qEnvironmentVariableIsEmpty("OTTAVEL_TEST_SECRET_SERVICE") || sourceDir.isEmpty())
        GTEST_SKIP() << "Runs only under scripts/test (needs its keyring sessions and OTTAVEL_SOURCE_DIR).";

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("OTTAVEL_TEST_SECRET_SERVICE"));
    CurrentTestInChild::run(childVariable, environment,
                            {QStringLiteral("bash"), QStringLiteral("-c"),
                             QStringLiteral("source \"$1\" && ottavel_with_secret_service \"$2\" \"$3\""),
                             QStringLiteral("locked-keyring"), sourceDir + QStringLiteral("/scripts/lib/secret-service.sh")},
                            QtKeychainSecretStore::operationTimeLimit * 4);
}

} // namespace LockedKeyringSession
