#include "RealMainWindow.h"
#include "window/support/RealWindow.h"
#include "window/support/WindowLayers.h"

#include "app/TerminalWorkspaceModel.h"
#include "common/VisibleText.h"
#include "secrets/KeychainSecrets.h"
#include "support/CollectedWarnings.h"
#include "support/ScopedLocalAccount.h"
#include "support/SshdFixture.h"
#include "support/SshdHosts.h"
#include "support/SshdSessions.h"
#include "terminal/SSHTerminalView.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Sessions that fail at the same moment, on a real X11 display: their
// alerts come one at a time, each naming its host, and answering one ends
// that session alone.
class RealWindowSessionAlerts : public RealMainWindow
{
protected:
    struct Session
    {
        QString name;
        QString id;
        QPointer<QObject> screenModel;
        QPointer<SSHTerminalView> terminal;
    };

    // Opens a session on `host` of `server`, trusting the server's key.
    Session open(const Host &host, const SshdFixture &server)
    {
        KeychainSecrets::save(server.hostKeyFingerprint(),
                              KeychainSecrets::account(host.id, KeychainSecretKind::hostKeyFingerprint), false, false);
        QObject *screenModel = nullptr;
        const int before = m_main.workspace()->sessionCount();
        SSHTerminalView *terminal = openConnectedSession(host, screenModel);
        if (!terminal)
            return {};
        const QModelIndex row = m_main.workspace()->index(before);
        return {host.name, row.data(TerminalWorkspaceModel::SessionIDRole).toString(), screenModel, terminal};
    }

    bool isOpen(const Session &session) const
    {
        const TerminalWorkspaceModel *workspace = m_main.workspace();
        for (int row = 0; row < workspace->rowCount(); ++row) {
            if (workspace->index(row).data(TerminalWorkspaceModel::SessionIDRole) == session.id)
                return true;
        }
        return false;
    }

    static QString status(const Session &session)
    {
        return session.screenModel ? session.screenModel->property("status").toString() : QString();
    }

    // The message of the alert that holds `button`, its pieces (the text,
    // and fingerprints set apart) on lines of their own.
    static QString alertMessage(QQuickItem *button)
    {
        for (QQuickItem *item = button; item; item = item->parentItem()) {
            if (QQuickItem *view = ShownMainWindow::childOf(item, u"alertMessageView"_s))
                return piecesOf(view).join(u'\n');
        }
        return {};
    }
    static QStringList piecesOf(QQuickItem *root)
    {
        QStringList pieces;
        static const QStringList names{u"alertMessage"_s, u"alertMonospacedPart"_s, u"alertMessageMore"_s};
        if (names.contains(root->objectName()))
            pieces << root->property("text").toString();
        for (QQuickItem *child : root->childItems())
            pieces << piecesOf(child);
        return pieces;
    }

    int openCloseAlerts() const
    {
        int shown = 0;
        for (QQuickItem *button : m_main.items(u"closeAlertOK"_s))
            shown += button->isVisible() ? 1 : 0;
        return shown;
    }
};

// Three sessions fail together: the server of one comes back with another
// host key, the account of another has a new password, and the server of
// the third is gone. The first two end in alerts, shown one after another
// and each naming its host, also while another session is selected, with
// banners behind that no longer say they reconnect; each answer, by a
// click or by Return, closes that session alone, and the third keeps
// trying to reconnect.
TEST_F(RealWindowSessionAlerts, AlertsOfSessionsThatFailTogetherComeOneAtATime)
{
    ScopedLocalAccount account;
    if (!account.isValid() || !account.setRandomPassword())
        GTEST_SKIP() << account.errorString().toStdString();
    const CollectedWarnings warnings;

    for (const bool byKeyboard : {false, true}) {
        SCOPED_TRACE(byKeyboard ? "answered by Return" : "answered by a click");
        SshdFixture reinstalled;
        SshdFixture gone;
        ASSERT_TRUE(reinstalled.start()) << reinstalled.errorString().toStdString();
        ASSERT_TRUE(gone.start()) << gone.errorString().toStdString();
        ASSERT_TRUE(account.setRandomPassword()) << account.errorString().toStdString();

        // The last one opened is the selected one.
        const Session serverGone = open(accountKeyHost(3, u"cache-03"_s, gone), gone);
        const Session changedKey = open(accountKeyHost(1, u"web-01"_s, reinstalled), reinstalled);
        const Session refusedPassword
            = open(passwordHost(2, u"db-02"_s, sshd(), account.name(), account.password()), sshd());
        ASSERT_FALSE(HasFailure());
        // Answered by keys, the alerts come from sessions in the background.
        if (byKeyboard)
            m_main.workspace()->selectSession(serverGone.id);

        const int port = reinstalled.port();
        ASSERT_TRUE(reinstalled.restartWithNewHostKey()) << reinstalled.errorString().toStdString();
        ASSERT_EQ(reinstalled.port(), port) << "the reinstalled server lost its port";
        ASSERT_TRUE(account.setRandomPassword()) << account.errorString().toStdString();
        // Its sessions are stopped before it ends them: none can tell the
        // client that its shell was killed (a shell that ends by itself
        // ends its session), so the connection drops without a word.
        SshdSessions::freeze(gone.port());
        gone.stop();
        ASSERT_GT(SshdSessions::killAll(reinstalled.port()), 0);
        ASSERT_GT(SshdSessions::killAll(sshd().port()), 0);
        for (const Session *failed : {&changedKey, &refusedPassword}) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return status(*failed) == u"disconnected"_s; }, connectTimeoutMs))
                << failed->name.toStdString() << " did not fail: " << status(*failed).toStdString();
            EXPECT_FALSE(failed->screenModel->property("isReconnectAttemptRunning").toBool())
                << failed->name.toStdString() << "'s banner says "
                << failed->screenModel->property("reconnectTitle").toString().toStdString();
        }

        QList<const Session *> waiting{&changedKey, &refusedPassword};
        while (!waiting.isEmpty()) {
            const QPointer<QQuickItem> ok = m_main.shown(u"closeAlertOK"_s);
            ASSERT_TRUE(ok);
            ASSERT_TRUE(RealWindow::waitUntilStill(m_main, ok));
            EXPECT_EQ(openCloseAlerts(), 1) << "alerts open at once: " << WindowLayers::openPopupNames(m_main.window()).toStdString();
            const QString message = alertMessage(ok);
            const auto named = std::find_if(waiting.begin(), waiting.end(), [&](const Session *session) {
                return message.startsWith(VisibleText::isolated(session->name) + u": "_s);
            });
            ASSERT_NE(named, waiting.end()) << "the alert names no waiting host: " << message.toStdString();
            const Session &answered = **named;
            waiting.erase(named);
            if (&answered == &changedKey)
                EXPECT_TRUE(message.contains(reinstalled.hostKeyFingerprint())) << message.toStdString();

            if (byKeyboard) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return ok && ok->hasActiveFocus(); })) << "OK has no keyboard";
                ASSERT_TRUE(RealWindow::key(u"Return"_s));
            } else {
                ASSERT_TRUE(xclick(ok));
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return !isOpen(answered); }, screenTimeoutMs))
                << answered.name.toStdString() << " stayed open";
            for (const Session *other : waiting) {
                EXPECT_TRUE(isOpen(*other)) << other->name.toStdString() << " closed with another's alert";
                EXPECT_EQ(status(*other), u"disconnected"_s) << other->name.toStdString();
            }
            EXPECT_TRUE(isOpen(serverGone)) << "the session still reconnecting closed";
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return openCloseAlerts() == 0; }, screenTimeoutMs));
        EXPECT_TRUE(isOpen(serverGone));
        EXPECT_NE(status(serverGone), u"closing"_s);
        EXPECT_EQ(m_main.workspace()->sessionCount(), 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return serverGone.terminal && serverGone.terminal->hasActiveFocus(); }))
            << "the keyboard did not come back to the session left";

        m_main.workspace()->closeSession(serverGone.id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !serverGone.screenModel; }, screenTimeoutMs));
    }
    EXPECT_EQ(warnings.fromQml() + warnings.mentioning({u"QQmlComponent"_s}), QStringList());
}

} // namespace
