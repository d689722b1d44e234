#include "RealMainWindow.h"

#include "app/TerminalWorkspaceModel.h"
#include "model/KeychainSecrets.h"
#include "terminal/SSHTerminalView.h"
#include "support/SshdHosts.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace Qt::StringLiterals;

void RealMainWindow::SetUp()
{
    SshdTestSuite::SetUp();
    if (IsSkipped())
        return;
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_s) << "run this program through tests/window/run-in-x11.sh";
    ASSERT_TRUE(m_main.load());
    m_main.window()->setPosition(0, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.window()));
}

bool RealMainWindow::xclick(QQuickItem *target)
{
    if (!m_main.renderFrame())
        return false;
    const QPoint at = m_main.window()->mapToGlobal(target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    const int exitCode = QProcess::execute(u"xdotool"_s, {u"mousemove"_s, u"--sync"_s, QString::number(at.x()),
                                                         QString::number(at.y()), u"click"_s, u"1"_s});
    return exitCode == 0;
}

QString RealMainWindow::screenText(SSHTerminalView *terminal)
{
    QString text;
    for (int row = 0; row < terminal->emulator()->rows(); ++row)
        text += terminal->emulator()->screenLine(row).text() + u'\n';
    return text;
}

SSHTerminalView *RealMainWindow::openConnectedSession(uint hostNumber, const QString &name, QObject *&screenModel)
{
    const Host host = rootKeyHost(hostNumber, name, sshd());
    KeychainSecrets::save(sshd().hostKeyFingerprint(),
                          KeychainSecrets::account(host.id, KeychainSecretKind::hostKeyFingerprint), false, false);
    m_main.workspace()->openSession(host);
    QQuickItem *pane = nullptr;
    if (!QTest::qWaitFor([&] { return (pane = m_main.item(u"sessionPane"_s)) != nullptr; })) {
        ADD_FAILURE() << "no session pane showed";
        return nullptr;
    }
    screenModel = ShownMainWindow::childOf(pane, u"terminalScreen"_s)->property("screenModel").value<QObject *>();
    if (!QTest::qWaitFor([&] { return screenModel->property("status") == u"connected"_s; }, connectTimeoutMs)) {
        ADD_FAILURE() << "the session did not connect";
        return nullptr;
    }
    SSHTerminalView *terminal = nullptr;
    if (!QTest::qWaitFor([&] { return (terminal = ShownMainWindow::terminalIn(pane)) != nullptr; }))
        ADD_FAILURE() << "the session shows no terminal";
    return terminal;
}
