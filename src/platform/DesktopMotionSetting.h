#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <optional>

// Whether the desktop asks applications to reduce motion, read where the
// desktop publishes it: the freedesktop settings portal (the service
// org.freedesktop.portal.Desktop on the session bus). The portal's own key,
// "reduced-motion" in "org.freedesktop.appearance" (1 asks for less motion),
// decides where the portal knows it; otherwise GNOME's "enable-animations"
// in "org.gnome.desktop.interface" (false asks for less motion). With
// neither, or no portal, or no session bus, motion stays on.
//
// The reads are asynchronous: the answer starts as "motion on" and changes
// when the portal replies, and again whenever the portal reports a change of
// either key. Lives on the thread that created it.
class DesktopMotionSetting : public QObject
{
    Q_OBJECT

public:
    static const QString portalService;
    static const QString portalPath;
    static const QString portalInterface;

    explicit DesktopMotionSetting(const QDBusConnection &bus = QDBusConnection::sessionBus(),
                                  QObject *parent = nullptr);

    bool reducesMotion() const;

    // The setting the app's screens follow: installed by the app at start-up
    // (and by tests); none until then. The caller keeps ownership and
    // uninstalls (nullptr) before destroying it.
    static DesktopMotionSetting *shared();
    static void setShared(DesktopMotionSetting *setting);

Q_SIGNALS:
    void reducesMotionChanged();

private Q_SLOTS:
    // The portal's SettingChanged signal.
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    enum class Source { Appearance, Gnome };

    void read(Source source);
    void take(Source source, const QVariant &value);

    QDBusConnection m_bus;
    // What each key said; nothing while it is unknown or not published.
    std::optional<bool> m_appearanceReduces;
    std::optional<bool> m_gnomeReduces;
};
