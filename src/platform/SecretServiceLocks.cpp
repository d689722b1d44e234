/*
 * Asks the Secret Service over the session bus, with one blocking SearchItems call on qtkeychain's
 * attributes, whether a missed item exists in a locked collection. Where there is no Secret
 * Service, every miss stays NotFound.
 */
#include "platform/SecretServiceLocks.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
#define OTTAVEL_SECRET_SERVICE 1
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QMap>
#endif

namespace SecretServiceLocks {

#ifdef OTTAVEL_SECRET_SERVICE

namespace {

using StringMap = QMap<QString, QString>;

// qtkeychain files its items under these attributes (and its schema name,
// which a search need not match).
StringMap itemAttributes(const QString &service, const QString &account)
{
    return {{QStringLiteral("server"), service}, {QStringLiteral("user"), account}};
}

// Bounds the blocking call, so a service that does not answer cannot hold the caller longer than
// 25 seconds.
constexpr int callTimeoutMs = 25'000;

} // namespace

SecretStore::Status confirmMissing(const QString &service, const QString &account)
{
    // Registered once, on the first call, so that the attribute map can be sent as a D-Bus string
    // dictionary.
    static const QMetaType registered = qDBusRegisterMetaType<StringMap>();
    Q_UNUSED(registered);

    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    search << QVariant::fromValue(itemAttributes(service, account));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(search, QDBus::Block, callTimeoutMs);

    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QDBusError::ErrorType error = QDBusError(reply).type();
        // No owner of the service's name on the bus means there is no Secret Service, so the miss
        // stands; any other error gives Failed.
        return error == QDBusError::ServiceUnknown ? SecretStore::Status::NotFound : SecretStore::Status::Failed;
    }
    // The answer is (unlocked items, locked items).
    if (reply.arguments().size() != 2)
        return SecretStore::Status::Failed;
    const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
    // A single locked match is enough to mean the item exists but cannot be read now.
    return locked.isEmpty() ? SecretStore::Status::NotFound : SecretStore::Status::AccessDenied;
}

#else

SecretStore::Status confirmMissing(const QString &, const QString &)
{
    return SecretStore::Status::NotFound;
}

#endif

} // namespace SecretServiceLocks
