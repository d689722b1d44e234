#include "RealWindow.h"

#include "app/TerminalWorkspaceModel.h"
#include "model/KeychainSecrets.h"
#include "terminal/SSHTerminalView.h"
#include "support/ScopedOttavelApp.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/ShownMainWindow.h"
#include "support/SshdHosts.h"
#include "support/SshdTestSuite.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int connectTimeoutMs = 30000;
constexpr int screenTimeoutMs = 10000;

// The app's main window on a real X11 display, pressed with the X server's
// own pointer through xdotool: the path a person's click takes, which the
// offscreen tests cannot show. Run by tests/window/run-in-x11.sh.
class RealWindowKeyBar : public SshdTestSuite
{
protected:
    void SetUp() override
    {
        SshdTestSuite::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(RealWindow::show(m_main, {1024, 720}));
    }

    bool xclick(QQuickItem *target) { return RealWindow::click(m_main, target); }

    static QString screenText(SSHTerminalView *terminal)
    {
        QString text;
        for (int row = 0; row < terminal->emulator()->rows(); ++row)
            text += terminal->emulator()->screenLine(row).text() + u'\n';
        return text;
    }

    ScopedUserDefaults m_defaults;
    ScopedOttavelApp m_app;
    ScopedSecretStore m_secrets;
    ShownMainWindow m_main;
};

TEST_F(RealWindowKeyBar, EscAndArrowsReachVim)
{
    const Host host = rootKeyHost(1, u"vim"_s, sshd());
    KeychainSecrets::save(sshd().hostKeyFingerprint(),
                          KeychainSecrets::account(host.id, KeychainSecretKind::hostKeyFingerprint), false, false);
    m_main.workspace()->openSession(host);
    QQuickItem *pane = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (pane = m_main.item(u"sessionPane"_s)) != nullptr; }));
    auto *screenModel = ShownMainWindow::childOf(pane, u"terminalScreen"_s)->property("screenModel").value<QObject *>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenModel->property("status") == u"connected"_s; }, connectTimeoutMs));
    SSHTerminalView *terminal = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (terminal = ShownMainWindow::terminalIn(pane)) != nullptr; }));

    terminal->send("vim -u NONE -N -c 'set showmode'\r");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenText(terminal).contains(u"~\n"_s); }, screenTimeoutMs)) << screenText(terminal).toStdString();
    terminal->send("iabcdef");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenText(terminal).contains(u"-- INSERT --"_s); }, screenTimeoutMs));

    // A click on the terminal gives it the keyboard, which brings up the bar.
    ASSERT_TRUE(xclick(terminal));
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminal->hasActiveFocus(); })) << "the click did not focus the terminal";
    QQuickItem *esc = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (esc = m_main.item(u"accessoryKey_escape"_s)) && esc->isVisible(); }));

    ASSERT_TRUE(xclick(esc));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screenText(terminal).contains(u"-- INSERT --"_s); }, screenTimeoutMs))
        << "Esc did not leave insert mode";
    const int column = terminal->emulator()->cursorPosition().x();
    ASSERT_TRUE(xclick(m_main.item(u"accessoryKey_arrowLeft"_s)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return terminal->emulator()->cursorPosition().x() == column - 1; }, screenTimeoutMs))
        << "the left arrow did not move the cursor from column " << column;
    terminal->send("\x1b:q!\r");
}

} // namespace
