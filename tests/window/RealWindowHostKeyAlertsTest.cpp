#include "RealMainWindow.h"
#include "window/support/RealWindow.h"
#include "window/support/WindowLayers.h"

#include "app/TerminalWorkspaceModel.h"
#include "common/UuidText.h"
#include "secrets/KeychainSecrets.h"
#include "stores/HostStore.h"
#include "support/CapsuleTone.h"
#include "support/SshdHosts.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The first-contact question of each place that connects to a server, on a
// real X11 display with the X server's own keyboard.
class RealWindowHostKeyAlerts : public RealMainWindow
{
protected:
    int openPopups() const { return WindowLayers::openPopups(m_main.window()); }
    void closePopups()
    {
        while (QQuickItem *top = WindowLayers::topPopup(m_main.window())) {
            QMetaObject::invokeMethod(top->parent(), "close");
            ASSERT_TRUE(QTest::qWaitFor([&] { return !top->isVisible(); }));
        }
    }
};

// The button drawn as the default (filled) is the one Return presses, and
// that is Cancel: Return never trusts a key.
TEST_F(RealWindowHostKeyAlerts, TheHighlightedButtonIsCancelAndReturnPressesIt)
{
    const Host host = accountKeyHost(1, u"first-contact"_s, sshd());
    m_app->hostStore()->upsert(host);
    QObject *hostList = m_main.item(u"hostListView"_s)->property("listModel").value<QObject *>();
    const auto callHostList = [&](const char *method) {
        QMetaObject::invokeMethod(hostList, method, Q_ARG(QString, UuidText::toString(host.id)));
    };
    const struct {
        const char *place;
        std::function<void()> ask;
        QString trust;
        QString cancel;
        // What Cancel leads to, answered so that the next place starts bare.
        std::function<void()> finish;
    } places[] = {
        {"terminal", [&] { m_main.workspace()->openSession(host); }, u"trustHostKeyButton"_s,
         u"rejectHostKeyButton"_s, [&] { ASSERT_TRUE(xclick(m_main.shown(u"closeAlertOK"_s))); }},
        {"tmux sessions", [&] { callHostList("toggleSessions"); }, u"trustTmuxHostKeyButton"_s,
         u"rejectTmuxHostKeyButton"_s, [&] { callHostList("toggleSessions"); }},
        {"file browser", [&] { callHostList("browseFiles"); }, u"trustBrowserHostKeyButton"_s,
         u"rejectBrowserHostKeyButton"_s, [&] { closePopups(); }},
    };
    for (const auto &place : places) {
        SCOPED_TRACE(place.place);
        place.ask();
        const QPointer<QQuickItem> cancel = m_main.shown(place.cancel);
        const QPointer<QQuickItem> trust = m_main.shown(place.trust);
        ASSERT_TRUE(cancel && trust);
        EXPECT_TRUE(QTest::qWaitFor([&] { return cancel->hasActiveFocus(); })) << "Cancel has no keyboard";
        EXPECT_EQ(capsuleTone(cancel), CapsuleTone::Primary) << "Cancel is not drawn as the default";
        EXPECT_EQ(capsuleTone(trust), CapsuleTone::Neutral) << "Trust & Connect is drawn highlighted";

        const int asking = openPopups();
        ASSERT_TRUE(RealWindow::key(u"Return"_s));
        EXPECT_TRUE(QTest::qWaitFor([&] { return openPopups() < asking || !cancel || !cancel->isVisible(); }))
            << "Return answered nothing";
        EXPECT_FALSE(KeychainSecrets::read(KeychainSecrets::account(host.id, KeychainSecretKind::hostKeyFingerprint))
                         .has_value())
            << "Return trusted the key";
        place.finish();
        ASSERT_FALSE(HasFatalFailure());
    }
}

// In the terminal's question, Tab moves the keyboard from the default to
// Trust & Connect, which then shows the ring, and Return presses it.
TEST_F(RealWindowHostKeyAlerts, TabShowsTheRingOnTrustAndReturnPressesIt)
{
    const Host host = accountKeyHost(1, u"first-contact"_s, sshd());
    m_app->hostStore()->upsert(host);
    m_main.workspace()->openSession(host);
    QQuickItem *cancel = m_main.shown(u"rejectHostKeyButton"_s);
    QQuickItem *trust = m_main.shown(u"trustHostKeyButton"_s);
    ASSERT_TRUE(cancel && trust);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancel->hasActiveFocus(); }));
    const auto ringShown = [](QQuickItem *button) {
        QQuickItem *ring = ShownMainWindow::childOf(button, u"buttonFocusRing"_s);
        return ring && ring->isVisible();
    };
    EXPECT_FALSE(ringShown(cancel)) << "a ring before the keyboard moved";

    ASSERT_TRUE(RealWindow::key(u"Tab"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return trust->hasActiveFocus(); })) << "Tab did not reach Trust & Connect";
    EXPECT_TRUE(ringShown(trust));
    EXPECT_FALSE(ringShown(cancel));
    ASSERT_TRUE(RealWindow::key(u"Return"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return KeychainSecrets::read(KeychainSecrets::account(host.id, KeychainSecretKind::hostKeyFingerprint))
            .has_value();
    }, connectTimeoutMs)) << "Return did not trust the key";
}

} // namespace
