/*
 * Shows the main window on the X display once the sshd suite has started, and gives the window
 * tests shared helpers: a real click through RealWindow, a terminal's screen as text, a host whose
 * key is stored as trusted, and a session opened and waited on until its pane, connection and
 * terminal all show. SetUp must run first, because every helper works on the window it shows.
 */
#include "RealMainWindow.h"

#include "window/support/RealWindow.h"

#include "app/TerminalWorkspaceModel.h"
#include "secrets/KeychainSecrets.h"
#include "terminal/SSHTerminalView.h"
#include "support/SshdHosts.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace Qt::StringLiterals;

void RealMainWindow::SetUp()
{
    SshdTestSuite::SetUp();
    // A skipped sshd suite leaves the window unshown.
    if (IsSkipped())
        return;
    ASSERT_TRUE(RealWindow::show(m_main, windowSize()));
    // The X server's keys go to the window that has its focus, which a
    // window shown without a window manager has not until clicked.
    m_main.window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_main.window()->isActive(); }));
}

bool RealMainWindow::xclick(QQuickItem *target)
{
    return RealWindow::click(m_main, target);
}

QString RealMainWindow::screenText(SSHTerminalView *terminal)
{
    QString text;
    // Each emulator row becomes one line ending in a newline, so a 24-row screen gives 24 lines.
    for (int row = 0; row < terminal->emulator()->rows(); ++row)
        text += terminal->emulator()->screenLine(row).text() + u'\n';
    return text;
}

Host RealMainWindow::trustedHost(uint hostNumber, const QString &name)
{
    const Host host = accountKeyHost(hostNumber, name, sshd());
    // Stores the test sshd's host key fingerprint under this host's account, which is what makes
    // the host count as trusted.
    KeychainSecrets::save(sshd().hostKeyFingerprint(),
                          KeychainSecrets::account(host.id, KeychainSecretKind::hostKeyFingerprint), false, false);
    return host;
}

SSHTerminalView *RealMainWindow::openConnectedSession(uint hostNumber, const QString &name, QObject *&screenModel)
{
    return openConnectedSession(trustedHost(hostNumber, name), screenModel);
}

SSHTerminalView *RealMainWindow::openConnectedSession(const Host &host, QObject *&screenModel)
{
    const QString sessionID = m_main.workspace()->openSession(host);
    QQuickItem *pane = nullptr;
    const auto findPane = [&] {
        for (QQuickItem *candidate : m_main.items(u"sessionPane"_s)) {
            // When several panes carry the same sessionID, the last one found is kept.
            if (candidate->property("sessionID") == sessionID)
                pane = candidate;
        }
        return pane != nullptr;
    };
    if (!QTest::qWaitFor(findPane)) {
        ADD_FAILURE() << "no session pane showed";
        return nullptr;
    }
    screenModel = ShownMainWindow::childOf(pane, u"terminalScreen"_s)->property("screenModel").value<QObject *>();
    if (!QTest::qWaitFor([&] { return screenModel->property("status") == u"connected"_s; }, connectTimeoutMs)) {
        ADD_FAILURE() << "the session did not connect";
        return nullptr;
    }
    SSHTerminalView *terminal = nullptr;
    // When no terminal shows, the test fails and null comes back.
    if (!QTest::qWaitFor([&] { return (terminal = ShownMainWindow::terminalIn(pane)) != nullptr; }))
        ADD_FAILURE() << "the session shows no terminal";
    return terminal;
}
