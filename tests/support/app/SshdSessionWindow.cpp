/*
 * Sets up the app against a test sshd and opens terminal sessions through the host list's model.
 * load() builds the host, pins the sshd's host key in the secret store and saves the host, and
 * only then shows the main window; openSession() needs load() to have run. The static helpers
 * reach into a session pane for its screen model, its terminal view and its text.
 */
#include "support/app/SshdSessionWindow.h"

#include "secrets/KeychainSecrets.h"
#include "common/UuidText.h"
#include "terminal/SSHTerminalView.h"
#include "support/SshdFixture.h"
#include "support/SshdHosts.h"

#include <QQuickItem>

using namespace Qt::StringLiterals;

SshdSessionWindow::SshdSessionWindow(VoiceInputController::TranscriberFactory makeTranscriber)
    : m_app(std::move(makeTranscriber))
{
}

bool SshdSessionWindow::load(uint hostNumber, const SshdFixture &sshd, std::optional<int> port)
{
    m_host = accountKeyHost(hostNumber, u"loopback"_s, sshd);
    if (port)
        m_host.port = *port;
    // The fingerprint is stored under the host's account before the window loads, so a connection
    // finds the key already pinned.
    KeychainSecrets::save(sshd.hostKeyFingerprint(),
                          KeychainSecrets::account(m_host.id, KeychainSecretKind::hostKeyFingerprint), false, false);
    m_app->hostStore()->upsert(m_host);
    return m_main.load();
}

QQuickItem *SshdSessionWindow::openSession()
{
    QObject *list = m_main.item(u"hostListView"_s)->property("listModel").value<QObject *>();
    // Opened through the list model's invokable connectToHost with the host's id as text, just as
    // the list itself would call it.
    QMetaObject::invokeMethod(list, "connectToHost", Q_ARG(QString, UuidText::toString(m_host.id)));
    const QList<QQuickItem *> panes = m_main.items(u"sessionPane"_s);
    // The last pane in item order is taken as the one just opened.
    return panes.isEmpty() ? nullptr : panes.last();
}

QObject *SshdSessionWindow::screenModel(QQuickItem *pane)
{
    return ShownMainWindow::childOf(pane, u"terminalScreen"_s)->property("screenModel").value<QObject *>();
}

SSHTerminalView *SshdSessionWindow::terminal(QQuickItem *pane)
{
    return ShownMainWindow::itemsNamed(pane, u"terminalContainer"_s).isEmpty()
        ? nullptr
        : ShownMainWindow::childOf(pane, u"terminalContainer"_s)->findChild<SSHTerminalView *>();
}

QStringList SshdSessionWindow::rows(QQuickItem *pane)
{
    QStringList lines;
    SSHTerminalView *view = terminal(pane);
    // A pane without a terminal gives an empty list.
    for (int row = 0; view && row < view->emulator()->rows(); ++row)
        lines.append(view->emulator()->screenLine(row).text().trimmed());
    return lines;
}
