#include "support/PrivateSessionBus.h"

#include <gtest/gtest.h>

PrivateSessionBus::PrivateSessionBus()
{
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // The daemon prints its address once it listens.
    while (m_daemon.state() != QProcess::NotRunning && !m_daemon.canReadLine())
        m_daemon.waitForReadyRead(10000);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    EXPECT_FALSE(m_address.isEmpty()) << "dbus-daemon did not start";
}

PrivateSessionBus::~PrivateSessionBus()
{
    for (const QString &name : std::as_const(m_connectionNames))
        QDBusConnection::disconnectFromBus(name);
    m_daemon.terminate();
    m_daemon.waitForFinished(10000);
}

QDBusConnection PrivateSessionBus::connection(const QString &name)
{
    m_connectionNames << name;
    return QDBusConnection::connectToBus(m_address, name);
}
