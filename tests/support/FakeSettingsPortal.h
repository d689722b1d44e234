#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QHash>
#include <QPair>
#include <QVariant>

// The freedesktop settings portal as far as reading settings goes: serves
// org.freedesktop.portal.Settings.Read at the portal's name and path on the
// given bus connection, answering from values the test sets (wrapped in two
// variants, as the portal's Read does) and NotFound for any other key, and
// sends SettingChanged when a value is set.
class FakeSettingsPortal : public QDBusVirtualObject
{
public:
    explicit FakeSettingsPortal(QDBusConnection bus);
    ~FakeSettingsPortal() override;

    // Publishes a value (or changes it) and tells the listeners.
    void set(const QString &group, const QString &key, const QVariant &value);
    // Publishes a value without telling anyone, as before anyone reads.
    void preset(const QString &group, const QString &key, const QVariant &value);
    // Publishes nothing any more, without telling anyone.
    void clear();

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    QDBusConnection m_bus;
    QHash<QPair<QString, QString>, QVariant> m_values;
};
