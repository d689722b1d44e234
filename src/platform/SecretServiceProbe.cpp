#include "platform/SecretServiceProbe.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

namespace SecretServiceProbe {

namespace {

const QString secretsName = QStringLiteral("org.freedesktop.secrets");
// Starting gnome-keyring on demand takes a moment; a hung bus must not hold
// the caller for long.
constexpr int callTimeoutMs = 10'000;

bool isOnBus(const QDBusConnection &bus)
{
    QDBusConnectionInterface *daemon = bus.interface();
    if (!daemon)
        return false;
    const QDBusReply<bool> owned = daemon->isServiceRegistered(secretsName);
    if (owned.isValid() && owned.value())
        return true;
    const QDBusReply<QStringList> activatable = daemon->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(secretsName);
}

} // namespace

Finding check(const QDBusConnection &bus)
{
    if (!bus.isConnected())
        return Finding::NoSessionBus;
    if (!isOnBus(bus))
        return Finding::NoSecretService;
    QDBusMessage alias = QDBusMessage::createMethodCall(secretsName, QStringLiteral("/org/freedesktop/secrets"),
                                                        QStringLiteral("org.freedesktop.Secret.Service"),
                                                        QStringLiteral("ReadAlias"));
    alias << QStringLiteral("default");
    const QDBusMessage reply = bus.call(alias, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return Finding::Unknown;
    // The service answers "/" for an alias that names no collection.
    const QString collection = qdbus_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
    return collection == QLatin1String("/") ? Finding::NoDefaultKeyring : Finding::Ready;
}

Finding check()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    return check(QDBusConnection::sessionBus());
#else
    // Elsewhere the system keyring is the platform's own, not a D-Bus service.
    return Finding::Ready;
#endif
}

} // namespace SecretServiceProbe
