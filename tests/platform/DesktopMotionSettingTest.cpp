/*
 * Checks that DesktopMotionSetting decides whether to reduce motion from settings read over D-Bus,
 * on a private session bus where a FakeSettingsPortal answers as the desktop settings portal. The
 * portal's appearance reduced-motion value wins when it is an unsigned number. GNOME's
 * enable-animations boolean decides otherwise, and motion stays on when neither gives a usable
 * value. Each setting gets its own client connection and is settled before reducesMotion is read.
 */
#include "platform/DesktopMotionSetting.h"

#include "support/FakeSettingsPortal.h"
#include "support/PrivateSessionBus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString appearance = u"org.freedesktop.appearance"_s;
const QString reducedMotion = u"reduced-motion"_s;
const QString gnome = u"org.gnome.desktop.interface"_s;
const QString animations = u"enable-animations"_s;

// Returns once `client` has handled every answer sent to it so far: answers
// from one connection reach another in order, so the answer to one more
// call (an error where no portal runs) comes after the setting's own.
void settle(QDBusConnection client)
{
    // The call asks for a namespace and key that nothing publishes; only the arrival of its answer
    // matters.
    QDBusMessage call = QDBusMessage::createMethodCall(DesktopMotionSetting::portalService,
                                                       DesktopMotionSetting::portalPath,
                                                       DesktopMotionSetting::portalInterface, u"Read"_s);
    call << u"settle"_s << u"settle"_s;
    bool answered = false;
    QDBusPendingCallWatcher watcher(client.asyncCall(call));
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&] { answered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 10000));
}

class DesktopMotionSettingTest : public ::testing::Test
{
protected:
    // Each call opens a new named connection (client-1, client-2, ...), so a setting and its
    // settle call share a connection that no earlier row used.
    QDBusConnection client() { return m_bus.connection(u"client-%1"_s.arg(++m_clients)); }

    PrivateSessionBus m_bus;
    int m_clients = 0;
};

} // namespace

TEST_F(DesktopMotionSettingTest, ThePortalsOwnKeyDecidesThenGnomesAndMotionStaysOnOtherwise)
{
    FakeSettingsPortal portal(m_bus.connection(u"portal"_s));
    // A reduced-motion value given as the text "1" is ignored, so animations off decides and the
    // result is true. The text "false" for animations is likewise ignored, which leaves motion on.
    const struct
    {
        const char *name;
        std::optional<QVariant> reducedMotion;
        std::optional<QVariant> animations;
        bool reduces;
    } rows[] = {
        {"nothing published", std::nullopt, std::nullopt, false},
        {"animations off", std::nullopt, false, true},
        {"animations on", std::nullopt, true, false},
        {"reduced motion asked for", 1u, std::nullopt, true},
        {"reduced motion over animations on", 1u, true, true},
        {"no preference over animations off", 0u, false, false},
        {"a value of the wrong type says nothing", u"1"_s, false, true},
        {"nor does one of the wrong type for animations", std::nullopt, u"false"_s, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The portal is cleared and a new setting is built for each row, so each reading sees only
        // that row's presets.
        portal.clear();
        if (row.reducedMotion)
            portal.preset(appearance, reducedMotion, *row.reducedMotion);
        if (row.animations)
            portal.preset(gnome, animations, *row.animations);
        QDBusConnection bus = client();
        DesktopMotionSetting setting(bus);
        settle(bus);
        EXPECT_EQ(setting.reducesMotion(), row.reduces);
    }
}

TEST_F(DesktopMotionSettingTest, FollowsThePortalsChanges)
{
    FakeSettingsPortal portal(m_bus.connection(u"portal"_s));
    QDBusConnection bus = client();
    DesktopMotionSetting setting(bus);
    settle(bus);
    // The spy starts after settle, so the first reading is not counted. Three changes are expected
    // below: reduce, stop, reduce again.
    QSignalSpy changed(&setting, &DesktopMotionSetting::reducesMotionChanged);

    portal.set(gnome, animations, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return setting.reducesMotion(); }, 10000));
    portal.set(appearance, reducedMotion, 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !setting.reducesMotion(); }, 10000));
    portal.set(appearance, reducedMotion, 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return setting.reducesMotion(); }, 10000));
    // Another setting changing tells nothing new.
    portal.set(gnome, u"color-scheme"_s, u"prefer-dark"_s);
    // Settling before the count ensures that any signal from the color-scheme change would already
    // have been delivered.
    settle(bus);
    EXPECT_EQ(changed.size(), 3);
}

TEST_F(DesktopMotionSettingTest, WithoutAPortalOrABusMotionStaysOn)
{
    QDBusConnection bus = client();
    DesktopMotionSetting withoutPortal(bus);
    settle(bus);
    EXPECT_FALSE(withoutPortal.reducesMotion());

    // A connection that was never made reaches no portal, so the reading is checked at once.
    DesktopMotionSetting withoutBus(QDBusConnection(u"never connected"_s));
    EXPECT_FALSE(withoutBus.reducesMotion());
}
