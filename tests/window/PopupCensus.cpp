/*
 * Shared fixture for the popup tests. SetUp fills the app's stores with three hosts, a generated
 * SSH key, two snippets and two tunnel profiles on free loopback ports, starts two tmux sessions
 * on the test sshd, and writes files into a served folder and a local folder; TearDown kills the
 * tmux server. The helpers reach the app's QML models through properties and
 * QMetaObject::invokeMethod, find and press items by object name, and count or close popups
 * through WindowLayers. On failure they return null, false or no point, some also adding a gtest
 * failure, so callers wrap them in ASSERT_TRUE.
 */
#include "PopupCensus.h"

#include "window/support/LayoutCensus.h"
#include "window/support/RealWindow.h"
#include "window/support/WindowLayers.h"

#include "app/TerminalWorkspaceModel.h"
#include "sftp/SFTPBrowserModel.h"
#include "sftp/SFTPBrowserScreenModel.h"
#include "snippets/SnippetStore.h"
#include "stores/HostStore.h"
#include "stores/SSHKeyStore.h"
#include "support/GeneratedKey.h"
#include "support/HostFixtures.h"
#include "support/ReservedLoopbackPort.h"
#include "support/SshdHosts.h"
#include "support/TestFiles.h"
#include "support/app/TunnelProfileFixtures.h"
#include "support/terminal/SnippetFixtures.h"
#include "tmux/TmuxSessionsModel.h"
#include "tunnels/TunnelStore.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

void PopupCensus::SetUp()
{
    RealMainWindow::SetUp();
    // When the base SetUp skipped the test, nothing is added, and TearDown leaves tmux alone as
    // well.
    if (IsSkipped())
        return;
    ASSERT_TRUE(m_served.isValid() && m_local.isValid());
    Host webHost = trustedHost(web, u"web"_s);
    webHost.tags = {u"prod"_s};
    // The web host is tagged "prod". The third host uses an account key on the test sshd instead
    // of the trusted setup.
    const Host hosts[] = {webHost, trustedHost(build, u"build"_s), accountKeyHost(fresh, u"fresh"_s, sshd())};
    for (const Host &host : hosts)
        ASSERT_FALSE(m_app->hostStore()->upsert(host).has_value());

    // generatedKey returns a variant that holds an SSHKeyIdentity on success.
    ASSERT_TRUE(std::holds_alternative<SSHKeyIdentity>(
        generatedKey(*m_app->sshKeyStore(), u"laptop"_s, u"me@laptop"_s)));
    ASSERT_TRUE(m_app->snippetStore()->upsert(testSnippet(1, u"disk usage"_s, u"df -h"_s)));
    ASSERT_TRUE(m_app->snippetStore()->upsert(testSnippet(2, u"uptime"_s, u"uptime"_s)));
    for (const QString &name : {u"admin"_s, u"metrics"_s}) {
        // Each profile gets its own free loopback port, which is kept in m_profilePorts.
        const auto port = quint16(ReservedLoopbackPort::freePort());
        m_profilePorts << port;
        ASSERT_TRUE(m_app->tunnelStore()->upsert(loopbackTunnelProfile(name, testHostId(web), port, sshd().port())));
    }
    for (const QString &session : {u"census"_s, u"second"_s})
        ASSERT_TRUE(sshd().tmux({u"new-session"_s, u"-d"_s, u"-s"_s, session}));

    for (const QString &name : {u"notes.txt"_s, u"report.csv"_s})
        ASSERT_TRUE(writeLocalFile(m_served.filePath(name), "census\n"));
    // The logs folder puts a folder row among the file rows of the served listing.
    ASSERT_TRUE(makeLocalFolder(m_served.filePath(u"logs"_s)));
    for (const QString &name : {u"notes.txt"_s, u"id_laptop.pub"_s})
        ASSERT_TRUE(writeLocalFile(m_local.filePath(name), "kept\n"));
}

void PopupCensus::TearDown()
{
    // The result of kill-server is ignored.
    if (!IsSkipped())
        std::ignore = sshd().tmux({u"kill-server"_s});
    RealMainWindow::TearDown();
}

QObject *PopupCensus::hostList() const
{
    // The host list's model is read from the listModel property of hostListView. Every
    // invokeMethod call below targets this object.
    return m_main.item(u"hostListView"_s)->property("listModel").value<QObject *>();
}

QString PopupCensus::idText(uint hostNumber) const
{
    // Formats the host id as an upper-case UUID without braces, which is the string the host
    // list's methods receive.
    return testHostId(hostNumber).toString(QUuid::WithoutBraces).toUpper();
}

void PopupCensus::callHostList(const char *method, uint hostNumber)
{
    QMetaObject::invokeMethod(hostList(), method, Q_ARG(QString, idText(hostNumber)));
}

TmuxSessionsModel *PopupCensus::sessionsOf(uint hostNumber)
{
    TmuxSessionsModel *sessions = nullptr;
    // sessions stays null if the call cannot be made.
    QMetaObject::invokeMethod(hostList(), "sessionsModel", Q_RETURN_ARG(TmuxSessionsModel *, sessions),
                              Q_ARG(QString, idText(hostNumber)));
    return sessions;
}

QObject *PopupCensus::connectedSession(uint hostNumber)
{
    for (const Host &host : m_app->hostStore()->hosts()) {
        QObject *screenModel = nullptr;
        // Only the host whose id matches hostNumber is tried, and the first session that opens
        // connected is returned.
        if (host.id == testHostId(hostNumber) && openConnectedSession(host, screenModel))
            return screenModel;
    }
    ADD_FAILURE() << "no session on host " << hostNumber;
    return nullptr;
}

QQuickItem *PopupCensus::browserAtServedFolder()
{
    callHostList("browseFiles", web);
    QQuickItem *screen = m_main.shown(u"sftpBrowserScreen"_s);
    if (!screen)
        return nullptr;
    // The wait requires a model that is connected and no longer busy.
    auto *files = screen->property("screenModel").value<SFTPBrowserScreenModel *>();
    // The home folder's listing first, or it would come after the served one.
    if (!QTest::qWaitFor([&] { return files->model() && files->model()->isConnected() && !files->model()->isBusy(); },
                         connectTimeoutMs)) {
        ADD_FAILURE() << "the browser did not connect";
        return nullptr;
    }
    // Canonicalised, with symlinks resolved, because it is compared as text with the browser's
    // currentPath.
    const QString folder = QFileInfo(m_served.path()).canonicalFilePath();
    files->model()->load(QFile::encodeName(folder));
    // Requires both the path and a notes.txt row, so a listing of the right path that has not yet
    // filled does not count.
    if (!QTest::qWaitFor(
            [&] { return files->model()->currentPath() == folder && fileRow(files, u"notes.txt"_s) >= 0; },
            connectTimeoutMs)) {
        ADD_FAILURE() << "the browser never listed " << folder.toStdString() << ": "
                      << files->model()->currentPath().toStdString() << ", "
                      << files->model()->errorMessage().toStdString();
        return nullptr;
    }
    return screen;
}

QObject *PopupCensus::filesModel(QQuickItem *browser) const
{
    return browser->property("screenModel").value<QObject *>();
}

int PopupCensus::fileRow(QObject *files, const QString &name)
{
    auto *listing = files->property("files").value<QAbstractItemModel *>();
    // Looks up the role number by its name "name". The function returns -1 when no row carries
    // that name.
    const int role = listing->roleNames().key("name");
    for (int row = 0; row < listing->rowCount(); ++row) {
        if (listing->index(row, 0).data(role).toString() == name)
            return row;
    }
    return -1;
}

QObject *PopupCensus::keyList()
{
    // The second press happens only if the settings opened.
    if (!press(u"settingsButton"_s) || !press(u"sshKeysRow"_s))
        return nullptr;
    QQuickItem *keys = m_main.shown(u"keyListView"_s);
    // Walks up from keyListView to the nearest ancestor that has a listModel. A missing
    // keyListView ends the loop at once and counts as a failure.
    for (QQuickItem *up = keys; up; up = up->parentItem()) {
        if (QObject *model = up->property("listModel").value<QObject *>())
            return model;
    }
    ADD_FAILURE() << "no key list";
    return nullptr;
}

QQuickItem *PopupCensus::focused() const
{
    return m_main.window()->activeFocusItem();
}

int PopupCensus::openPopups() const
{
    return WindowLayers::openPopups(m_main.window());
}

void PopupCensus::closePopups()
{
    // Closes the top popup until none is left. The popup item's parent is the QQuickPopup that
    // owns it. A failed wait returns from this function only.
    while (QQuickItem *top = WindowLayers::topPopup(m_main.window())) {
        QMetaObject::invokeMethod(top->parent(), "close");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !top->isVisible(); }))
            << LayoutCensus::describe(top).toStdString() << " stays open";
    }
}

std::optional<QPointF> PopupCensus::pointBeside(const QString &name, QQuickItem *layer, QQuickItem *besides)
{
    std::optional<QPointF> found;
    // Retried each frame until a point is found, because items can still be laid out after the
    // popup opens.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        m_main.renderFrame();
        // The layer's area in scene coordinates, clipped to the window so that no point off-screen
        // is chosen.
        const QRectF window = layer->mapRectToScene(QRectF(0, 0, layer->width(), layer->height()))
                                  .intersected(QRectF(QPointF(), m_main.window()->size()));
        // Clear of the popup's edge by more than a pointer's rounding.
        const QRectF popup =
            besides->mapRectToScene(QRectF(0, 0, besides->width(), besides->height())).adjusted(-8, -8, 8, 8);
        for (QQuickItem *candidate : ShownMainWindow::itemsNamed(layer, name)) {
            // Skips hidden items and zero-width items.
            if (!candidate->isVisible() || candidate->width() <= 0)
                continue;
            // Tries the middle first, then the quarters, then near each end, always at half the
            // item's height. The first point that lies in the window and outside the widened popup
            // wins.
            for (const qreal along : {0.5, 0.25, 0.75, 0.1, 0.9}) {
                const QPointF at = candidate->mapToScene(QPointF(candidate->width() * along, candidate->height() / 2));
                if (window.contains(at) && !popup.contains(at)) {
                    found = at;
                    return true;
                }
            }
        }
        return false;
    })) << "no " << name.toStdString() << " shows beside " << LayoutCensus::describe(besides).toStdString();
    return found;
}

bool PopupCensus::press(const QString &name)
{
    // Reveals the named item, waits for it to stop moving, then clicks it through xclick.
    QQuickItem *target = m_main.revealed(name);
    return target && RealWindow::waitUntilStill(m_main, target) && xclick(target);
}
