#include "app/TerminalWorkspaceModel.h"
#include "hosts/HostEditorModel.h"
#include "secrets/KeychainSecrets.h"
#include "common/UuidText.h"
#include "terminal/SSHTerminalView.h"
#include "support/app/HostEditorFixtures.h"
#include "support/app/ScopedOttavelApp.h"
#include "support/ScopedLocalAccount.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/ShownMainWindow.h"
#include "support/SshdHosts.h"
#include "support/SshdTestSuite.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Connecting, authenticating and starting a shell on loopback.
constexpr int shellTimeoutMs = 30000;

// The whole road a person takes, in the app's own window against a real
// sshd: a host made in the editor, opened from the list, its first host key
// trusted in the alert, a command typed into the terminal; then the same
// host switched to a key generated in the editor.
class HostToShell : public SshdTestSuite
{
protected:
    void SetUp() override
    {
        SshdTestSuite::SetUp();
        if (IsSkipped())
            return;
        if (!m_account.isValid() || !m_account.setRandomPassword())
            GTEST_SKIP() << m_account.errorString().toStdString();
        ASSERT_TRUE(m_main.load());
    }

    // A host editor on the app's stores, loaded for `existing` or a new host.
    std::unique_ptr<HostEditorModel> editor(const std::optional<Host> &existing = {})
    {
        auto editor = std::make_unique<HostEditorModel>();
        editor->setStore(m_app->hostStore());
        editor->setKeyStore(m_app->sshKeyStore());
        if (existing)
            editor->setExistingHost(QVariant::fromValue(*existing));
        editor->load();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->credentials()->isLoading(); }));
        return editor;
    }

    Host savedHost()
    {
        const QList<Host> hosts = m_app->hostStore()->hosts();
        EXPECT_EQ(hosts.size(), 1);
        return hosts.value(0);
    }

    // Opens the host the way a tap on its row does; returns the new pane.
    QQuickItem *openFromList(const Host &host)
    {
        QObject *list = m_main.item(u"hostListView"_s)->property("listModel").value<QObject *>();
        EXPECT_NE(list, nullptr);
        const int before = m_main.workspace()->rowCount();
        QMetaObject::invokeMethod(list, "connectToHost", Q_ARG(QString, UuidText::toString(host.id)));
        EXPECT_EQ(m_main.workspace()->rowCount(), before + 1);
        const QList<QQuickItem *> panes = m_main.items(u"sessionPane"_s);
        return panes.isEmpty() ? nullptr : panes.last();
    }

    static QObject *screenModel(QQuickItem *pane)
    {
        return ShownMainWindow::childOf(pane, u"terminalScreen"_s)->property("screenModel").value<QObject *>();
    }

    bool waitForStatus(QQuickItem *pane, const QString &status)
    {
        QObject *model = screenModel(pane);
        const bool reached = QTest::qWaitFor([&] { return model->property("status") == status; }, shellTimeoutMs);
        if (!reached)
            ADD_FAILURE() << "status " << model->property("status").toString().toStdString() << ", alert "
                          << model->property("closeAlertMessage").toString().toStdString() << "\nsshd log:\n"
                          << sshd().log().toStdString();
        return reached;
    }

    // Types a command with the keyboard into the pane's terminal (a tap on
    // it first gives it the keys) and waits for `output` on a row of its
    // own in the grid.
    bool runInTerminal(QQuickItem *pane, const QString &command, const QString &output)
    {
        m_main.click(pane);
        auto *terminal = qobject_cast<SSHTerminalView *>(m_main.window()->activeFocusItem());
        if (!terminal || !pane->isAncestorOf(terminal)) {
            ADD_FAILURE() << "the tap did not give the pane's terminal the keyboard";
            return false;
        }
        for (const QChar character : command)
            QTest::keyClick(m_main.window(), character.toLatin1());
        QTest::keyClick(m_main.window(), Qt::Key_Return);
        const TerminalEmulator *grid = terminal->emulator();
        const bool shown = QTest::qWaitFor(
            [&] {
                for (int row = 0; row < grid->rows(); ++row) {
                    if (grid->screenLine(row).text().trimmed() == output)
                        return true;
                }
                return false;
            },
            shellTimeoutMs);
        if (!shown)
            ADD_FAILURE() << "never shown; the terminal holds:\n" << terminal->bufferText().toStdString();
        return shown;
    }

    ScopedUserDefaults m_defaults;
    ScopedOttavelApp m_app;
    ScopedSecretStore m_secrets;
    ShownMainWindow m_main;
    // A home and bash, as a person's account has.
    ScopedLocalAccount m_account{u"/bin/bash"_s};
};

TEST_F(HostToShell, PasswordHostThenGeneratedKey)
{
    const QString user = m_account.name();
    const QString password = m_account.password();

    auto added = editor();
    added->setName(u"loopback"_s);
    added->setHostname(u"127.0.0.1"_s);
    added->setUsername(user);
    added->setPort(QString::number(sshd().port()));
    added->credentials()->setAuthMethod(u"password"_s);
    added->credentials()->password()->setNewValue(password);
    ASSERT_TRUE(savedAndWritten(*added)) << added->errorMessage().toStdString();
    const Host host = savedHost();

    // First contact: the host key is asked about, and trusted with the
    // alert's button.
    QQuickItem *pane = openFromList(host);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_main.item(u"trustHostKeyButton"_s) != nullptr; }, shellTimeoutMs))
        << sshd().log().toStdString();
    EXPECT_TRUE(screenModel(pane)->property("hostKeyAlertMessage").toString().contains(sshd().hostKeyFingerprint()));
    m_main.click(m_main.item(u"trustHostKeyButton"_s));
    ASSERT_TRUE(waitForStatus(pane, u"connected"_s));
    EXPECT_EQ(pinnedFingerprint(host.id), sshd().hostKeyFingerprint());
    EXPECT_TRUE(runInTerminal(pane, u"echo ok"_s, u"ok"_s));

    // The same host now signs in with a key made in the editor, whose public
    // half the server accepts; the password goes.
    auto edited = editor(host);
    edited->credentials()->setAuthMethod(u"privateKey"_s);
    edited->credentials()->setPrivateKeySource(u"perHost"_s);
    edited->generatePerHostKey();
    const QString publicKey = edited->credentials()->generatedPublicKey();
    ASSERT_TRUE(publicKey.startsWith(u"ssh-ed25519 "_s)) << edited->errorMessage().toStdString();
    ASSERT_TRUE(sshd().authorize(publicKey));
    // Save waits for the new key to pass the check every key passes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return edited->canSave(); }));
    ASSERT_TRUE(savedAndWritten(*edited)) << edited->errorMessage().toStdString();
    EXPECT_FALSE(KeychainSecrets::read(KeychainSecrets::account(host.id, KeychainSecretKind::password)));

    // Reconnect: close the session and open the host again. The key is
    // pinned now, so nothing is asked.
    m_main.click(ShownMainWindow::childOf(m_main.item(u"sessionChip"_s), u"chipCloseButton"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_main.workspace()->rowCount() == 0; }));
    pane = openFromList(savedHost());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(waitForStatus(pane, u"connected"_s));
    EXPECT_FALSE(screenModel(pane)->property("hasHostKeyPrompt").toBool());
    EXPECT_TRUE(runInTerminal(pane, u"echo key-$((40+2))"_s, u"key-42"_s));
    EXPECT_TRUE(sshd().log().contains(u"Accepted publickey for "_s + user)) << sshd().log().toStdString();
}

} // namespace
