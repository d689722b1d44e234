#include "platform/DesktopMotionSetting.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace {

DesktopMotionSetting *installedSetting = nullptr;

struct Key
{
    QString group;
    QString name;
};

const Key appearanceKey{QStringLiteral("org.freedesktop.appearance"), QStringLiteral("reduced-motion")};
const Key gnomeKey{QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations")};

// The portal's Read wraps the value in one variant more than the key's own;
// unwrapping every layer also reads ReadOne's single one.
QVariant unwrapped(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

const QString DesktopMotionSetting::portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString DesktopMotionSetting::portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString DesktopMotionSetting::portalInterface = QStringLiteral("org.freedesktop.portal.Settings");

DesktopMotionSetting::DesktopMotionSetting(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    // The slot is found by its signature's type names, which only resolve
    // once the type is registered; a first use elsewhere is not guaranteed.
    qRegisterMetaType<QDBusVariant>();
    m_bus.connect(portalService, portalPath, portalInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QString, QString, QDBusVariant)));
    read(Source::Appearance);
    read(Source::Gnome);
}

bool DesktopMotionSetting::reducesMotion() const
{
    return m_appearanceReduces ? *m_appearanceReduces : m_gnomeReduces.value_or(false);
}

DesktopMotionSetting *DesktopMotionSetting::shared()
{
    return installedSetting;
}

void DesktopMotionSetting::setShared(DesktopMotionSetting *setting)
{
    installedSetting = setting;
}

void DesktopMotionSetting::settingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group == appearanceKey.group && key == appearanceKey.name)
        take(Source::Appearance, unwrapped(value.variant()));
    else if (group == gnomeKey.group && key == gnomeKey.name)
        take(Source::Gnome, unwrapped(value.variant()));
}

void DesktopMotionSetting::read(Source source)
{
    const Key &key = source == Source::Appearance ? appearanceKey : gnomeKey;
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface,
                                                       QStringLiteral("Read"));
    call << key.group << key.name;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, source] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        // An error (no portal, a key it does not publish) leaves the key
        // unknown: the other key, or motion, decides.
        if (reply.type() == QDBusMessage::ReplyMessage)
            take(source, unwrapped(reply.arguments().value(0)));
    });
}

void DesktopMotionSetting::take(Source source, const QVariant &value)
{
    const bool before = reducesMotion();
    std::optional<bool> reduces;
    if (source == Source::Appearance && (value.userType() == QMetaType::UInt || value.userType() == QMetaType::Int))
        reduces = value.toUInt() == 1;
    else if (source == Source::Gnome && value.userType() == QMetaType::Bool)
        reduces = !value.toBool();
    (source == Source::Appearance ? m_appearanceReduces : m_gnomeReduces) = reduces;
    if (reducesMotion() != before)
        Q_EMIT reducesMotionChanged();
}
