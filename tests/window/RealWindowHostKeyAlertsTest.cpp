#include "RealMainWindow.h"
#include "window/support/RealWindow.h"
#include "window/support/WindowLayers.h"

#include "app/TerminalWorkspaceModel.h"
#include "common/UuidText.h"
#include "design/OttavInputSource.h"
#include "secrets/KeychainSecrets.h"
#include "stores/HostStore.h"
#include "support/CapsuleTone.h"
#include "support/CollectedWarnings.h"
#include "support/DelayRelay.h"
#include "support/SshdHosts.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The first-contact question of each place that connects to a server, on a
// real X11 display with the X server's own keyboard.
class RealWindowHostKeyAlerts : public RealMainWindow
{
protected:
    // A session whose question comes while another tab is in front: its
    // host goes through a relay that holds the handshake back until the
    // person has switched away (`switchAway`, by keys) to the tab
    // `frontSession` (empty: the Hosts tab), then lets it go on.
    struct BackgroundSession
    {
        QString id;
        QPointer<QObject> screenModel;
        std::unique_ptr<DelayRelay> relay;
        // What had the keyboard in the tab in front before the question.
        QPointer<QQuickItem> keyboard;
    };
    BackgroundSession openThenSwitchAway(const Host &untrusted, const QString &switchAway, const QString &frontSession)
    {
        BackgroundSession session;
        session.relay = std::make_unique<DelayRelay>(sshd().port(), std::chrono::milliseconds(0));
        session.relay->hold();
        Host host = untrusted;
        host.port = session.relay->port();
        m_app->hostStore()->upsert(host);
        session.id = m_main.workspace()->openSession(host);
        for (QQuickItem *pane : m_main.items(u"sessionPane"_s)) {
            if (pane->property("sessionID") == session.id)
                session.screenModel = ShownMainWindow::childOf(pane, u"terminalScreen"_s)->property("screenModel").value<QObject *>();
        }
        EXPECT_TRUE(session.screenModel) << "no screen for the new session";
        EXPECT_TRUE(RealWindow::key(switchAway));
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_main.workspace()->selectedSessionID() == frontSession; }))
            << switchAway.toStdString() << " did not bring the other tab forward";
        // The tab in front takes the keyboard after the frame that shows it.
        EXPECT_TRUE(m_main.renderFrame());
        session.keyboard = m_main.window()->activeFocusItem();
        session.relay->release();
        return session;
    }

    // The chip of the session in the tab strip.
    QQuickItem *chipOf(const QString &sessionID) const
    {
        for (QQuickItem *chip : m_main.items(u"sessionChip"_s)) {
            if (chip->property("sessionID") == sessionID)
                return chip;
        }
        return nullptr;
    }
    QString chipSays(const QString &sessionID) const
    {
        QQuickItem *chip = chipOf(sessionID);
        return chip ? chip->property("statusText").toString() : QString();
    }

    // A button of the host-key question, once the connection has asked it:
    // the question waits on the SSH handshake, which on loaded cores takes
    // longer than a screen's change, so its wait is the connection's.
    QQuickItem *asked(const QString &name) const
    {
        const auto shownNow = [&] {
            for (QQuickItem *candidate : m_main.items(name)) {
                if (candidate->isVisible() && candidate->width() > 0)
                    return true;
            }
            return false;
        };
        QTest::qWaitFor(shownNow, connectTimeoutMs);
        return m_main.shown(name);
    }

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
        const QPointer<QQuickItem> cancel = asked(place.cancel);
        const QPointer<QQuickItem> trust = asked(place.trust);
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
// Trust & Connect, which then shows the ring, and Return presses it. The
// person works with the pointer before, so the question opens without a
// ring (after a key it opens with one on Cancel).
TEST_F(RealWindowHostKeyAlerts, TabShowsTheRingOnTrustAndReturnPressesIt)
{
    const Host host = accountKeyHost(1, u"first-contact"_s, sshd());
    m_app->hostStore()->upsert(host);
    // The question opens once the app has had the click: an X click still
    // on its way leaves an earlier test's key as the last input.
    QQuickItem *search = m_main.shown(u"searchField"_s);
    ASSERT_TRUE(search);
    const QPointF centre = search->mapToScene(QPointF(search->width() / 2, search->height() / 2));
    ASSERT_TRUE(RealWindow::clickDelivered(m_main, centre));
    ASSERT_FALSE(OttavInputSource::instance()->isFromKeyboard()) << "the app took the click for no press";
    m_main.workspace()->openSession(host);
    QQuickItem *cancel = asked(u"rejectHostKeyButton"_s);
    QQuickItem *trust = asked(u"trustHostKeyButton"_s);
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

// A session whose host key is asked about while another tab is in front
// (the Hosts tab, or another session): the question comes over that tab at
// once, naming its host, and the session's tab says it waits for an
// answer; Trust & Connect, clicked or reached by Tab and pressed by Return,
// lets the session connect behind it, and the keyboard goes back to what
// had it.
TEST_F(RealWindowHostKeyAlerts, AQuestionOfASessionBehindAnotherTabComesOverIt)
{
    const CollectedWarnings warnings;
    QObject *frontModel = nullptr;
    ASSERT_TRUE(openConnectedSession(10, u"front"_s, frontModel));
    const QString frontSession = m_main.workspace()->selectedSessionID();
    const struct
    {
        const char *front;
        QString key;
        bool hostsInFront;
        bool byKeyboard;
    } cases[] = {
        {"another session", u"ctrl+Prior"_s, false, false},
        {"the Hosts tab", u"ctrl+shift+h"_s, true, true},
    };
    uint number = 11;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.front);
        if (!c.hostsInFront)
            m_main.workspace()->selectSession(frontSession);
        const QString name = u"background-"_s + QString::number(number);
        const Host host = accountKeyHost(number++, name, sshd());
        BackgroundSession background = openThenSwitchAway(host, c.key, c.hostsInFront ? QString() : frontSession);
        ASSERT_FALSE(HasFailure());

        const QPointer<QQuickItem> trust = asked(u"trustHostKeyButton"_s);
        const QPointer<QQuickItem> cancel = asked(u"rejectHostKeyButton"_s);
        ASSERT_TRUE(trust && cancel) << "no question came over " << c.front;
        EXPECT_EQ(m_main.workspace()->isHostsSelected(), c.hostsInFront) << "the question changed the tab";
        EXPECT_TRUE(background.screenModel->property("hostKeyAlertMessage").toString().startsWith(
            u"You are connecting to \u201C\u2068"_s + name + u"\u2069\u201D"_s));
        EXPECT_TRUE(QTest::qWaitFor([&] { return chipSays(background.id) == u"Waiting for Answer"_s; }))
            << "the tab says " << chipSays(background.id).toStdString();
        EXPECT_TRUE(chipOf(background.id)->property("isAwaitingAnswer").toBool());

        ASSERT_TRUE(RealWindow::waitUntilStill(m_main, trust));
        if (c.byKeyboard) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return cancel->hasActiveFocus(); }));
            ASSERT_TRUE(RealWindow::key(u"Tab"_s));
            ASSERT_TRUE(QTest::qWaitFor([&] { return trust->hasActiveFocus(); })) << "Tab did not reach Trust & Connect";
            ASSERT_TRUE(RealWindow::key(u"Return"_s));
        } else {
            ASSERT_TRUE(xclick(trust));
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return background.screenModel->property("status") == u"connected"_s; },
                                    connectTimeoutMs))
            << "the session did not connect behind the tab in front";
        EXPECT_EQ(pinnedFingerprint(host.id), sshd().hostKeyFingerprint());
        EXPECT_TRUE(QTest::qWaitFor([&] { return chipSays(background.id) == u"Connected"_s; }))
            << "the tab says " << chipSays(background.id).toStdString();
        EXPECT_EQ(m_main.workspace()->isHostsSelected(), c.hostsInFront);
        ASSERT_TRUE(background.keyboard);
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_main.window()->activeFocusItem() == background.keyboard; }))
            << "the keyboard did not come back to " << background.keyboard->objectName().toStdString();
        m_main.workspace()->closeSession(background.id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !background.screenModel; }, screenTimeoutMs));
    }
    EXPECT_EQ(warnings.fromQml() + warnings.mentioning({u"QQmlComponent"_s}), QStringList());
}

// The server closes the connection while the question waits (it gives a
// connection only so long to sign in): the question is taken down, not left
// to fail when answered, and the session's tab says why it ended.
TEST_F(RealWindowHostKeyAlerts, AQuestionWhoseConnectionIsGoneIsTakenDown)
{
    const CollectedWarnings warnings;
    const Host host = accountKeyHost(20, u"grace"_s, sshd());
    BackgroundSession background = openThenSwitchAway(host, u"ctrl+shift+h"_s, QString());
    ASSERT_FALSE(HasFailure());
    const QPointer<QQuickItem> trust = asked(u"trustHostKeyButton"_s);
    ASSERT_TRUE(trust);

    // The connection ends under the question.
    background.relay.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !trust || !trust->isVisible(); }, connectTimeoutMs))
        << "the question stayed up";
    const QPointer<QQuickItem> ok = m_main.shown(u"closeAlertOK"_s);
    ASSERT_TRUE(ok);
    EXPECT_EQ(background.screenModel->property("closeAlertMessage").toString(),
              u"\u2068grace\u2069: The server ended the connection while its host key waited for your answer: "
              u"servers allow only a short time to sign in. Connect again to be asked anew."_s);
    EXPECT_EQ(chipSays(background.id), u"Disconnected"_s);
    EXPECT_FALSE(chipOf(background.id)->property("isAwaitingAnswer").toBool());
    EXPECT_TRUE(m_main.workspace()->isHostsSelected());
    EXPECT_EQ(pinnedFingerprint(host.id), std::nullopt);

    ASSERT_TRUE(RealWindow::waitUntilStill(m_main, ok));
    ASSERT_TRUE(xclick(ok));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_main.workspace()->sessionCount() == 0; }, screenTimeoutMs));
    EXPECT_EQ(warnings.fromQml() + warnings.mentioning({u"QQmlComponent"_s}), QStringList());
}

} // namespace
