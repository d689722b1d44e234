/*
 * Serves the portal's Read on a given bus from a hash keyed by (group, key). It registers the
 * object and then the service name at construction, and removes both at destruction. set() both
 * stores a value and broadcasts SettingChanged, while preset() and clear() change only what later
 * Read calls see.
 */
#include "support/FakeSettingsPortal.h"

#include "platform/DesktopMotionSetting.h"

#include <QDBusMessage>
#include <QDBusVariant>

#include <gtest/gtest.h>

FakeSettingsPortal::FakeSettingsPortal(QDBusConnection bus)
    : m_bus(std::move(bus))
{
    EXPECT_TRUE(m_bus.registerVirtualObject(DesktopMotionSetting::portalPath, this));
    EXPECT_TRUE(m_bus.registerService(DesktopMotionSetting::portalService));
}

FakeSettingsPortal::~FakeSettingsPortal()
{
    m_bus.unregisterService(DesktopMotionSetting::portalService);
    m_bus.unregisterObject(DesktopMotionSetting::portalPath);
}

void FakeSettingsPortal::set(const QString &group, const QString &key, const QVariant &value)
{
    preset(group, key, value);
    QDBusMessage signal = QDBusMessage::createSignal(DesktopMotionSetting::portalPath,
                                                     DesktopMotionSetting::portalInterface,
                                                     QStringLiteral("SettingChanged"));
    // The value goes out as a variant, matching the third argument, of type v, that introspect()
    // declares for the signal.
    signal << group << key << QVariant::fromValue(QDBusVariant(value));
    m_bus.send(signal);
}

void FakeSettingsPortal::preset(const QString &group, const QString &key, const QVariant &value)
{
    m_values.insert({group, key}, value);
}

void FakeSettingsPortal::clear()
{
    m_values.clear();
}

QString FakeSettingsPortal::introspect(const QString &) const
{
    return QStringLiteral("<interface name=\"org.freedesktop.portal.Settings\">"
                          "<method name=\"Read\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
                          "<arg type=\"v\" direction=\"out\"/></method>"
                          "<signal name=\"SettingChanged\"><arg type=\"s\"/><arg type=\"s\"/><arg type=\"v\"/></signal>"
                          "</interface>");
}

bool FakeSettingsPortal::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    // Any other interface or member, and a Read without exactly two arguments, return false and
    // get no reply here.
    if (message.interface() != DesktopMotionSetting::portalInterface || message.member() != QStringLiteral("Read")
        || message.arguments().size() != 2)
        return false;
    const auto found = m_values.constFind({message.arguments().at(0).toString(), message.arguments().at(1).toString()});
    if (found == m_values.constEnd()) {
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                 QStringLiteral("Requested setting not found")));
    } else {
        // The reply's single out argument is a variant whose content is again a variant holding
        // the value, so a Read of a preset 1 answers v(v(1)).
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(*found))))));
    }
    // True in both cases, since a reply, either the value or the NotFound error, has been sent.
    return true;
}
