#include "platform/SecretServiceConnection.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
#define OTTAVEL_SECRET_SERVICE 1
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#endif

namespace SecretServiceConnection {

#ifdef OTTAVEL_SECRET_SERVICE

namespace {

QMutex ownerMutex;
QString notedOwner;

// The unique name of the daemon that owns the service's name; empty when
// none does or the bus cannot be asked. The bus itself answers this, not
// the daemon, so a stopped daemon does not hold it up.
QString currentOwner()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return {};
    const QDBusReply<QString> owner = bus->serviceOwner(QStringLiteral("org.freedesktop.secrets"));
    return owner.isValid() ? owner.value() : QString();
}

} // namespace

void noteOwner()
{
    const QString owner = currentOwner();
    QMutexLocker lock(&ownerMutex);
    notedOwner = owner;
}

bool ownerChanged()
{
    const QString owner = currentOwner();
    QMutexLocker lock(&ownerMutex);
    if (owner.isEmpty() || owner == notedOwner)
        return false;
    notedOwner = owner;
    return true;
}

void drop()
{
    // qtkeychain loads libsecret at run time rather than linking it, so the
    // call is found the same way; the library is the one already loaded.
    using Disconnect = void (*)();
    static const auto disconnect =
        reinterpret_cast<Disconnect>(QLibrary::resolve(QStringLiteral("secret-1"), 0, "secret_service_disconnect"));
    if (disconnect)
        disconnect();
}

#else

void noteOwner() {}

bool ownerChanged()
{
    return false;
}

void drop() {}

#endif

} // namespace SecretServiceConnection
