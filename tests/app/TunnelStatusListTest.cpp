#include "common/UuidText.h"
#include "support/CollectedWarnings.h"
#include "support/HostFixtures.h"
#include "support/ReservedLoopbackPort.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/InlineQmlWindow.h"
#include "tunnels/LocalTunnelModel.h"

#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int waitMs = 30000;

// The sheet's status cards, made asynchronously as a sheet made in the
// background would be, for the host named by `hostId`.
const QByteArray statusListQml = R"(
    import QtQuick
    import QtQuick.Controls
    import Ottavel
    ApplicationWindow {
        id: root
        required property LocalTunnelModel tunnels
        property string hostId
        visible: true
        OttavThemeInstaller {}
        Loader {
            objectName: "loader"
            width: parent.width
            active: false
            asynchronous: true
            sourceComponent: TunnelStatusList {
                hostId: root.hostId
                model: root.tunnels
                profileNames: ({})
            }
        }
    })";

// An incubation controller that makes what QML makes asynchronously only
// when the test says so.
class SteppedIncubation : public QQmlIncubationController
{
public:
    void step() { incubateFor(0); }
};

} // namespace

// The cards of one host, then another's, then the first's again, while the
// cards of the one before are still being made: the list follows every
// change, and nothing warns (a reset of the rows had the list cancel a card
// in the making by its number from before the reset).
TEST(TunnelStatusList, SwitchingHostsWhileCardsAreInTheMakingKeepsTheListWhole)
{
    ScopedUserDefaults defaults;
    ScopedSecretStore secrets;
    CollectedWarnings warnings;
    // Tunnels through a port that refuses connections fail, and their
    // failed cards stay until dismissed.
    ReservedLoopbackPort closed;
    ASSERT_NE(closed.port(), 0);
    const Host alpha = testHost(1, u"alpha"_s, u"127.0.0.1"_s, u"root"_s, closed.port());
    const Host beta = testHost(2, u"beta"_s, u"127.0.0.1"_s, u"root"_s, closed.port());
    LocalTunnelModel tunnels;
    const auto startTunnels = [&](const Host &host, int count, int firstPort) {
        for (int number = 0; number < count; ++number)
            tunnels.start(host, {u"127.0.0.1"_s, firstPort + number, u"127.0.0.1"_s, 80}, std::nullopt,
                          host.name + QString::number(number));
    };
    startTunnels(alpha, 9, 20000);
    startTunnels(beta, 4, 20100);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::ranges::all_of(tunnels.tunnels(), [](const LocalTunnelSnapshot &tunnel) {
            return tunnel.state.phase() == LocalTunnelState::Phase::Failed;
        });
    }, waitMs));
    ASSERT_EQ(tunnels.tunnels().size(), 13);

    InlineQmlWindow shown;
    QQuickWindow *window =
        shown.show(statusListQml, {390, 800}, {{u"tunnels"_s, QVariant::fromValue(&tunnels)}});
    ASSERT_NE(window, nullptr);
    SteppedIncubation incubation;
    qmlEngine(window)->setIncubationController(&incubation);
    QQuickItem *loader = shown.shown(u"loader"_s);
    ASSERT_NE(loader, nullptr);
    window->setProperty("hostId", UuidText::toString(alpha.id));
    loader->setProperty("active", true);

    for (const Host &host : {beta, alpha, beta, alpha, beta}) {
        SCOPED_TRACE(host.name.toStdString());
        incubation.step();
        ASSERT_GT(incubation.incubatingObjectCount(), 0) << "nothing was in the making";
        window->setProperty("hostId", UuidText::toString(host.id));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] {
        incubation.step();
        return incubation.incubatingObjectCount() == 0;
    }, waitMs));
    QList<QQuickItem *> names;
    QList<QQuickItem *> below{loader};
    while (!below.isEmpty()) {
        QQuickItem *item = below.takeLast();
        if (item->objectName() == u"tunnelName"_s && item->isVisible())
            names << item;
        below << item->childItems();
    }
    EXPECT_EQ(names.size(), 4) << "beta's cards";
    EXPECT_TRUE(warnings.all().isEmpty()) << warnings.all().join(u'\n').toStdString();
}
