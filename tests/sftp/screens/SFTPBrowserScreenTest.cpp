#include "app/TerminalWorkspaceModel.h"
#include "common/UuidText.h"
#include "secrets/KeychainSecrets.h"
#include "sftp/SFTPBrowserScreenModel.h"
#include "sftp/SFTPDownloadsFolder.h"
#include "terminal/SSHTerminalView.h"
#include "terminal/TerminalScreenModel.h"
#include "support/AccountFolder.h"
#include "support/CapsuleTone.h"
#include "support/CollectedWarnings.h"
#include "support/CurrentTestInChild.h"
#include "support/HostileSFTPPeer.h"
#include "support/app/ScopedOttavelApp.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/ShownMainWindow.h"
#include "support/SshdHosts.h"
#include "support/SshdSessions.h"
#include "support/SshdTestSuite.h"
#include "support/StalledIncubation.h"
#include "support/TestFiles.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int waitLimitMs = 30000;

// The browser in the app's own window against a real sshd: opened from a
// host row, driven by clicks on its rows, crumbs, menus and alerts.
class SFTPBrowserScreenTest : public SshdTestSuite
{
protected:
    void SetUp() override
    {
        SshdTestSuite::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_folder.isValid());
        root = QFileInfo(m_folder.path()).canonicalFilePath();
        host = accountKeyHost(7, u"Files"_s, sshd());
        m_app->hostStore()->upsert(host);
        ASSERT_TRUE(m_main.load({1024, 720}));
    }

    void write(const QString &name, const QByteArray &bytes)
    {
        ASSERT_TRUE(makeLocalFolder(QFileInfo(path(name)).absolutePath()));
        ASSERT_TRUE(writeLocalFile(path(name), bytes));
    }
    QByteArray read(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString path(const QString &name) const { return root + u'/' + name; }

    SFTPBrowserScreenModel *browser() const
    {
        QQuickItem *screen = m_main.item(u"sftpBrowserScreen"_s);
        return screen ? screen->property("screenModel").value<SFTPBrowserScreenModel *>() : nullptr;
    }
    bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, waitLimitMs); }
    // Whether an item of that name is on screen now.
    bool isShown(const QString &name)
    {
        m_main.renderFrame();
        const QList<QQuickItem *> found = m_main.items(name);
        return std::ranges::any_of(found, [](QQuickItem *item) { return item->isVisible() && item->width() > 0; });
    }

    // Opens the browser from the host row's context menu, trusting the key
    // in the alert, and waits for the listing.
    void openFromHostRow(const QString &folder)
    {
        QQuickItem *row = m_main.shown(u"hostEntry"_s);
        ASSERT_NE(row, nullptr);
        const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
        QTest::mouseClick(m_main.window(), Qt::RightButton, {}, centre.toPoint());
        ASSERT_TRUE(m_main.clickShown(u"browseFilesMenuItem"_s));
        ASSERT_TRUE(waitFor([&] { return browser() && browser()->model(); }));
        ASSERT_TRUE(waitFor([&] { return m_main.item(u"trustBrowserHostKeyButton"_s) != nullptr
                                         && m_main.item(u"trustBrowserHostKeyButton"_s)->isVisible(); }))
            << sshd().log().toStdString();
        m_main.click(m_main.item(u"trustBrowserHostKeyButton"_s));
        ASSERT_TRUE(waitFor([&] { return browser()->model()->isConnected() && !browser()->model()->isLoading(); }))
            << browser()->model()->errorMessage().toStdString();
        if (!folder.isEmpty())
            openPath(folder);
    }

    // A window of its own holding the browser opened for `folder`, its QML
    // made under `incubation` when given.
    std::unique_ptr<QQmlApplicationEngine> browserWindow(const QString &folder,
                                                         QQmlIncubationController *incubation = nullptr)
    {
        auto engine = std::make_unique<QQmlApplicationEngine>();
        if (incubation)
            engine->setIncubationController(incubation);
        engine->addImportPath(u"qrc:/"_s);
        engine->setInitialProperties({{u"host"_s, QVariant::fromValue(host)}, {u"folder"_s, folder}});
        engine->loadData(R"(
import QtQuick
import Ottavel
Window {
    id: root
    required property var host
    required property string folder
    width: 400; height: 760; visible: true
    SFTPBrowserScreen { anchors.fill: parent; host: root.host; initialPath: root.folder }
}
)");
        return engine;
    }

    // A file "notes.txt" reading "one", open in the editor from the browser.
    void editNotes()
    {
        write(u"notes.txt"_s, "one\n");
        ASSERT_NO_FATAL_FAILURE(openFromHostRow(root));
        m_main.click(row(u"notes.txt"_s));
        ASSERT_TRUE(waitFor([&] { return browser()->hasEditorFile(); }));
    }

    void openPath(const QString &folder)
    {
        browser()->model()->load(QFile::encodeName(folder));
        ASSERT_TRUE(waitFor([&] { return browser()->model()->currentPath() == folder && !browser()->model()->isLoading(); }))
            << browser()->model()->errorMessage().toStdString();
        m_main.renderFrame();
    }

    // The shown row whose name is `name`.
    QQuickItem *row(const QString &name)
    {
        m_main.renderFrame();
        for (QQuickItem *candidate : m_main.items(u"fileRow"_s)) {
            if (candidate->property("name").toString() == name && candidate->isVisible())
                return candidate;
        }
        ADD_FAILURE() << "no row " << name.toStdString();
        return nullptr;
    }

    // Opens a row's context menu with the right button and picks an entry.
    void rowMenu(const QString &name, const QString &item)
    {
        QQuickItem *target = row(name);
        ASSERT_NE(target, nullptr);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_main.window(), Qt::RightButton, {}, centre.toPoint());
        ASSERT_TRUE(m_main.clickShown(item));
    }

    // Opens the file in the editor and types `text` at its end, straight
    // away: the editor takes the keyboard as it opens.
    void typeAtTheEndOf(const QString &name, const char *text)
    {
        m_main.click(row(name));
        ASSERT_TRUE(waitFor([&] { return browser()->hasEditorFile(); }))
            << browser()->model()->errorMessage().toStdString();
        QQuickItem *area = m_main.shown(u"editorTextArea"_s);
        ASSERT_NE(area, nullptr);
        ASSERT_TRUE(waitFor([&] { return area->hasActiveFocus(); }));
        QTest::keyClick(m_main.window(), Qt::Key_End, Qt::ControlModifier);
        for (; *text; ++text)
            QTest::keyClick(m_main.window(), *text);
    }

    // The "Discard Changes?" alert, found from its shown Cancel button.
    QObject *discardAlert() const
    {
        for (QObject *up = m_main.shown(u"keepEditingButton"_s); up; up = up->parent()) {
            if (up->objectName() == u"discardChangesAlert"_s)
                return up;
        }
        return nullptr;
    }

    // Once what holds it is made: a sheet being made lays its bar out only
    // then, and a button there may still be in its first, smaller place.
    bool clickButton(const QString &name)
    {
        if (!waitFor([&] { return m_main.item(name) && m_main.item(name)->isVisible() && !m_main.isMakingItems(); }))
            return false;
        m_main.renderFrame();
        m_main.click(m_main.item(name));
        return true;
    }

    // Opens a session to the host, reports `folder` as its shell's, and
    // opens the browser there from its palette; the session's terminal
    // comes back through `terminal`.
    void openFromTerminal(const QString &folder, SSHTerminalView *&terminal)
    {
        QObject *list = m_main.item(u"hostListView"_s)->property("listModel").value<QObject *>();
        QMetaObject::invokeMethod(list, "connectToHost", Q_ARG(QString, UuidText::toString(host.id)));
        ASSERT_TRUE(waitFor([&] { return !m_main.items(u"sessionPane"_s).isEmpty(); }));
        QQuickItem *pane = m_main.items(u"sessionPane"_s).value(0);
        auto *screenModel = ShownMainWindow::childOf(pane, u"terminalScreen"_s)
                                ->property("screenModel")
                                .value<TerminalScreenModel *>();
        ASSERT_NE(screenModel, nullptr);
        // The host key is asked about at the first connection only.
        const auto trust = [&] { return m_main.item(u"trustHostKeyButton"_s); };
        ASSERT_TRUE(waitFor([&] {
            return screenModel->status() == u"connected"_s || (trust() && trust()->isVisible());
        }));
        if (screenModel->status() != u"connected"_s)
            m_main.click(trust());
        ASSERT_TRUE(waitFor([&] { return screenModel->status() == u"connected"_s; }));
        terminal = ShownMainWindow::terminalIn(pane);
        ASSERT_NE(terminal, nullptr);
        terminal->send("cd '" + QFile::encodeName(folder) + "' && printf '\\033]7;file://host%s\\a' \"$PWD\"\n");
        ASSERT_TRUE(waitFor([&] { return screenModel->currentRemoteDirectory() == folder; }))
            << screenModel->currentRemoteDirectory().value_or(u"(none)"_s).toStdString();
        screenModel->performPaletteAction(TerminalCommandPaletteAction::browseFiles);
        ASSERT_TRUE(waitFor([&] { return browser() && browser()->model() && browser()->model()->isConnected(); }))
            << (browser() && browser()->model() ? browser()->model()->errorMessage().toStdString() : std::string());
        ASSERT_TRUE(waitFor([&] { return browser()->model()->currentPath() == folder; }))
            << browser()->model()->errorMessage().toStdString();
    }

    ScopedUserDefaults m_defaults;
    ScopedOttavelApp m_app;
    ScopedSecretStore m_secrets;
    ShownMainWindow m_main;
    AccountFolder m_folder;
    QString root;
    Host host;
};

TEST_F(SFTPBrowserScreenTest, BrowseByTapAndCrumbThenDownloadAndExport)
{
    write(u"docs/inner/readme.txt"_s, "hello");
    ASSERT_TRUE(makeLocalFolder(path(u"empty"_s)));
    write(u"data.bin"_s, QByteArray(200000, 'd'));
    openFromHostRow(root);
    ASSERT_FALSE(HasFatalFailure());

    // A tap opens a folder; its crumb brings the listing back.
    m_main.click(row(u"docs"_s));
    ASSERT_TRUE(waitFor([&] { return browser()->model()->currentPath() == path(u"docs"_s); }));
    m_main.click(row(u"inner"_s));
    ASSERT_TRUE(waitFor([&] { return browser()->model()->currentPath() == path(u"docs/inner"_s); }));
    ASSERT_NE(row(u"readme.txt"_s), nullptr);
    const auto crumbNamed = [&](const QString &title) -> QQuickItem * {
        for (QQuickItem *crumb : m_main.items(u"pathCrumb"_s)) {
            if (crumb->property("text").toString() == title && crumb->isVisible())
                return crumb;
        }
        return nullptr;
    };
    QQuickItem *docsCrumb = crumbNamed(u"docs"_s);
    ASSERT_NE(docsCrumb, nullptr);
    m_main.click(docsCrumb);
    ASSERT_TRUE(waitFor([&] { return browser()->model()->currentPath() == path(u"docs"_s) && !browser()->model()->isLoading(); }));

    // By keyboard: Return on a crumb opens its folder and leaves the
    // keyboard, with its ring, on the shown folder's crumb, which opens
    // nothing.
    m_main.click(row(u"inner"_s));
    ASSERT_TRUE(waitFor([&] { return browser()->model()->currentPath() == path(u"docs/inner"_s) && !browser()->model()->isLoading(); }));
    crumbNamed(u"docs"_s)->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(m_main.window(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return browser()->model()->currentPath() == path(u"docs"_s) && !browser()->model()->isLoading(); }));
    QQuickItem *shownCrumb = m_main.window()->activeFocusItem();
    ASSERT_TRUE(shownCrumb && shownCrumb->objectName() == u"pathCrumb"_s) << (shownCrumb ? shownCrumb->metaObject()->className() : "none") << " " << (shownCrumb ? shownCrumb->objectName().toStdString() : "");
    EXPECT_EQ(shownCrumb->property("text").toString(), u"docs"_s);
    QQuickItem *ring = ShownMainWindow::childOf(shownCrumb, u"buttonFocusRing"_s);
    EXPECT_TRUE(ring && ring->isVisible());
    QTest::keyClick(m_main.window(), Qt::Key_Return);
    EXPECT_FALSE(browser()->model()->isLoading()) << "the shown folder's crumb listed something";

    openPath(root);
    m_main.click(row(u"empty"_s));
    ASSERT_TRUE(waitFor([&] { return browser()->model()->currentPath() == path(u"empty"_s) && !browser()->model()->isLoading(); }));
    EXPECT_NE(m_main.shown(u"emptyFolderLabel"_s), nullptr);

    // Queue a download: the queue sheet opens; export it.
    openPath(root);
    rowMenu(u"data.bin"_s, u"queueDownloadItem"_s);
    ASSERT_TRUE(waitFor([&] { return m_main.item(u"transferList"_s) && m_main.item(u"transferList"_s)->isVisible(); }));
    ASSERT_TRUE(waitFor([&] {
        QQuickItem *action = m_main.item(u"transferRowAction"_s);
        return action && action->property("text").toString() == u"Export"_s;
    }));
    // The banner behind the sheet no longer speaks of a running download.
    EXPECT_TRUE(waitFor([&] {
        QQuickItem *title = m_main.item(u"queueBannerTitle"_s);
        return title && title->property("text").toString() == u"Transfer finished"_s;
    }));
    QTemporaryDir exports;
    // Into a folder that cannot be written: the item and its file stay.
    QDir(exports.path()).mkdir(u"locked"_s);
    QFile::setPermissions(exports.filePath(u"locked"_s), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The exporter is made at the first Export.
    QObject *exporter = nullptr;
    const auto openExporter = [&] {
        m_main.click(m_main.item(u"transferRowAction"_s));
        return waitFor([&] {
            exporter = m_main.window()->findChild<QObject *>(u"transferExporter"_s);
            return exporter && exporter->property("opened").toBool();
        });
    };
    // Cancelling the exporter keeps the finished download, to export later.
    ASSERT_TRUE(openExporter());
    QMetaObject::invokeMethod(exporter, "reject");
    ASSERT_TRUE(waitFor([&] { return !exporter->property("visible").toBool(); }));
    ASSERT_EQ(browser()->model()->transferQueue()->rowCount(), 1);
    const std::optional<QUrl> kept = browser()->model()->transferQueue()->items().value(0).completedFileURL;
    ASSERT_TRUE(kept);
    EXPECT_TRUE(QFileInfo::exists(kept->toLocalFile()));
    // The exporter opens from the row's Export; the path is typed into its
    // name field over the offered name, and Return saves.
    const auto exportTo = [&](const QString &target) {
        ASSERT_TRUE(openExporter());
        QQuickItem *field = m_main.shown(u"fileDialogNameField"_s);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->property("text").toString(), u"data.bin"_s);
        ASSERT_TRUE(waitFor([&] { return field->hasActiveFocus(); }));
        QTest::keyClick(m_main.window(), Qt::Key_A, Qt::ControlModifier);
        for (const QChar letter : target)
            QTest::keyClick(m_main.window(), letter.toLatin1());
        QTest::keyClick(m_main.window(), Qt::Key_Return);
    };
    const bool runsAsRoot = ::geteuid() == 0;
    if (!runsAsRoot) {
        exportTo(exports.filePath(u"locked/out.bin"_s));
        ASSERT_TRUE(waitFor([&] { return !browser()->exportErrorMessage().isEmpty(); }));
        EXPECT_EQ(browser()->model()->transferQueue()->rowCount(), 1);
    }
    exportTo(exports.filePath(u"out.bin"_s));
    ASSERT_TRUE(waitFor([&] { return browser()->model()->transferQueue()->rowCount() == 0; }))
        << browser()->exportErrorMessage().toStdString();
    QFile out(exports.filePath(u"out.bin"_s));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), read(u"data.bin"_s));
    // The row is gone; the sheet says where its file went.
    QQuickItem *done = m_main.shown(u"exportDoneLabel"_s);
    ASSERT_NE(done, nullptr);
    const QString said = done->property("text").toString();
    EXPECT_TRUE(said.contains(u"out.bin"_s) && said.contains(QDir(exports.path()).absolutePath()))
        << said.toStdString();
    EXPECT_TRUE(QDir(SFTPDownloadsFolder::path()).entryList(QDir::Files).isEmpty());
}

// In a narrow window the list's scroll bar, at its widest (under the
// pointer or held), stays clear of the folders' chevrons, which it covered at 640 px.
TEST_F(SFTPBrowserScreenTest, TheScrollBarLeavesTheFoldersChevronsUncovered)
{
    for (int index = 0; index < 40; ++index)
        ASSERT_TRUE(makeLocalFolder(path(u"folder-%1"_s.arg(index))));
    m_main.window()->resize(640, 720);
    openFromHostRow(root);

    QQuickItem *list = m_main.shown(u"fileList"_s);
    ASSERT_NE(list, nullptr);
    QQuickItem *thumb = ShownMainWindow::itemsNamed(list, u"scrollBarThumb"_s).value(0);
    ASSERT_NE(thumb, nullptr);
    QQuickItem *bar = thumb->parentItem();
    ASSERT_TRUE(waitFor([&] { return m_main.renderFrame() && bar->isVisible() && bar->width() > 0; }));
    // Held, it is as wide as under the pointer.
    const QPoint onThumb = thumb->mapToScene(QPointF(thumb->width() / 2, thumb->height() / 2)).toPoint();
    QTest::mousePress(m_main.window(), Qt::LeftButton, {}, onThumb);
    ASSERT_TRUE(waitFor([&] { return m_main.renderFrame() && bar->property("pressed").toBool(); }));

    const qreal barLeft = bar->mapToScene(QPointF(0, 0)).x();
    int checked = 0;
    for (QQuickItem *chevron : ShownMainWindow::itemsNamed(list, u"folderChevron"_s)) {
        if (!chevron->isVisible())
            continue;
        ++checked;
        EXPECT_LE(chevron->mapToScene(QPointF(chevron->width(), 0)).x(), barLeft);
    }
    EXPECT_GT(checked, 0);
    QTest::mouseRelease(m_main.window(), Qt::LeftButton, {}, onThumb);
}

TEST_F(SFTPBrowserScreenTest, FailuresShowBesideTheQueueAndAnEmptyQueueSaysSo)
{
    write(u"small.bin"_s, "s");
    write(u"old.txt"_s, "o");
    write(u"taken.txt"_s, "t");
    openFromHostRow(root);
    ASSERT_FALSE(HasFatalFailure());
    rowMenu(u"small.bin"_s, u"queueDownloadItem"_s);
    ASSERT_TRUE(waitFor([&] {
        QQuickItem *action = m_main.item(u"transferRowAction"_s);
        return action && action->isVisible() && action->property("text").toString() == u"Export"_s;
    }));
    ASSERT_TRUE(clickButton(u"transfersDoneButton"_s));
    ASSERT_NE(m_main.shown(u"queueBanner"_s), nullptr);

    // A rename onto a taken name, while the queue holds an item: the
    // failure shows at once, and says why.
    rowMenu(u"old.txt"_s, u"renameItem"_s);
    QQuickItem *field = m_main.shown(u"renameField"_s);
    ASSERT_NE(field, nullptr);
    field->setProperty("text", u"taken.txt"_s);
    ASSERT_TRUE(clickButton(u"renameButton"_s));
    ASSERT_TRUE(waitFor([&] { return isShown(u"errorBannerMessage"_s); }))
        << browser()->model()->errorMessage().toStdString();
    EXPECT_EQ(m_main.shown(u"errorBannerMessage"_s)->property("text").toString(),
              u"The name \u201C\u2068taken.txt\u2069\u201D is already taken in this folder."_s);
    EXPECT_TRUE(isShown(u"queueBanner"_s)) << "the queue stays in view";
    EXPECT_EQ(read(u"taken.txt"_s), "t");
    m_main.tap(m_main.shown(u"errorBannerDismiss"_s));
    EXPECT_TRUE(waitFor([&] { return !isShown(u"errorBannerMessage"_s); }));

    // The queue sheet after Clear Finished: "No Transfers".
    ASSERT_TRUE(clickButton(u"queueBannerOpen"_s));
    ASSERT_TRUE(clickButton(u"clearFinishedButton"_s));
    EXPECT_TRUE(waitFor([&] { return isShown(u"noTransfers"_s); }));
}

// The server ends the browser's connection while the browser shows a
// folder and is asked nothing: the browser says so at once, keeps the
// folder's rows, and offers Reconnect, which lists the folder again.
TEST_F(SFTPBrowserScreenTest, ALostConnectionIsSaidAtOnceAndReconnectBringsTheFolderBack)
{
    write(u"notes.txt"_s, "one");
    ASSERT_NO_FATAL_FAILURE(openFromHostRow(root));
    ASSERT_GT(SshdSessions::killAll(sshd().port()), 0);
    ASSERT_TRUE(waitFor([&] { return isShown(u"reconnectButton"_s); }));
    EXPECT_EQ(m_main.shown(u"connectionLostMessage"_s)->property("text").toString(),
              u"Connection lost. The server closed the SFTP connection."_s);
    EXPECT_EQ(m_main.shown(u"reconnectButton"_s)->property("text").toString(), u"Reconnect"_s);
    EXPECT_NE(row(u"notes.txt"_s), nullptr) << "the folder stays on screen";

    write(u"later.txt"_s, "two");
    ASSERT_TRUE(clickButton(u"reconnectButton"_s));
    ASSERT_TRUE(waitFor([&] { return !isShown(u"connectionLostBanner"_s); }))
        << browser()->model()->connectionLostMessage().toStdString();
    // The banner goes as the session opens, before the listing is asked for.
    ASSERT_TRUE(waitFor([&] {
        const SFTPListing &entries = browser()->model()->entries();
        return std::ranges::any_of(entries, [](const SFTPEntry &entry) { return entry.name == u"later.txt"_s; });
    })) << "the folder is listed again";
    EXPECT_NE(row(u"later.txt"_s), nullptr);
    EXPECT_EQ(browser()->model()->currentPath(), root);
}

TEST_F(SFTPBrowserScreenTest, AListingThatIsNotAnsweredIsCancelledFromThePathBar)
{
    // A server that never answers the listing of "stalled"; its host key is
    // pinned.
    HostileSFTPPeer hostile;
    ASSERT_TRUE(hostile.start()) << hostile.sshd.errorString().toStdString();
    m_app->hostStore()->upsert(hostile.host);
    QQuickItem *hostRow = nullptr;
    ASSERT_TRUE(waitFor([&] {
        const QList<QQuickItem *> rows = m_main.items(u"hostEntry"_s);
        const auto found = std::ranges::find(rows, hostile.host.name,
                                             [](QQuickItem *row) { return row->property("name").toString(); });
        hostRow = found == rows.end() ? nullptr : *found;
        return hostRow && hostRow->isVisible();
    }));
    const QPointF centre = hostRow->mapToScene(QPointF(hostRow->width() / 2, hostRow->height() / 2));
    QTest::mouseClick(m_main.window(), Qt::RightButton, {}, centre.toPoint());
    ASSERT_TRUE(m_main.clickShown(u"browseFilesMenuItem"_s));
    ASSERT_TRUE(waitFor([&] { return browser() && browser()->model() && browser()->model()->isConnected()
                                     && !browser()->model()->isLoading(); }));
    ASSERT_EQ(browser()->model()->currentPath(), u"/"_s);

    m_main.click(row(u"stalled"_s));
    ASSERT_TRUE(waitFor([&] { return isShown(u"cancelLoadingButton"_s); }));
    m_main.tap(m_main.shown(u"cancelLoadingButton"_s));
    EXPECT_TRUE(waitFor([&] { return !browser()->model()->isLoading(); }));
    EXPECT_EQ(browser()->model()->currentPath(), u"/"_s);
    EXPECT_FALSE(isShown(u"cancelLoadingButton"_s));
    EXPECT_NE(row(u"million"_s), nullptr) << "the folder shown stays";
}

// A large folder's rows drawn, then a small folder: the list makes its rows
// as they come into view and none ahead of it, so that none is being made
// when its row goes, and nothing warns, up to the browser's end (a row in
// the making whose row went was cancelled by its number among the rows
// that came instead: "DelegateModel::cancel: index out range 55 8").
TEST_F(SFTPBrowserScreenTest, AnotherFolderReplacesTheRowsWithNoRowLeftInTheMaking)
{
    for (int i = 0; i < 1000; ++i)
        write(u"many/file-%1"_s.arg(i, 4, 10, QChar(u'0')), "m");
    for (const QString &name : {u"a"_s, u"b"_s, u"c"_s})
        write(u"few/"_s + name, "f");
    KeychainSecrets::saveHostKeyFingerprint(sshd().hostKeyFingerprint(), host.id);
    CollectedWarnings warnings;
    // Nothing QML makes asynchronously is ever finished: a row made ahead
    // of the view would stay in the making.
    StalledIncubation stalled;
    std::unique_ptr<QQmlApplicationEngine> engine = browserWindow(path(u"many"_s), &stalled);
    ASSERT_EQ(engine->rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto *screen = window->findChild<QObject *>(u"sftpBrowserScreen"_s)
                       ->property("screenModel")
                       .value<SFTPBrowserScreenModel *>();
    ASSERT_TRUE(waitFor([&] { return screen->model() && screen->files()->rowCount() == 1000; }))
        << (screen->model() ? screen->model()->errorMessage().toStdString() : std::string());
    window->grabWindow();

    screen->model()->load(QFile::encodeName(path(u"few"_s)));
    ASSERT_TRUE(waitFor([&] { return screen->files()->rowCount() == 3; }));
    window->grabWindow();
    engine.reset();
    EXPECT_TRUE(warnings.all().isEmpty()) << warnings.all().join(u'\n').toStdString();
}

TEST_F(SFTPBrowserScreenTest, EditSavesTheSameBytesThenEditsAndAsksWhenChanged)
{
    const QByteArray original = "one\xC2\xA0two\r\nthree\r\n";
    write(u"notes.txt"_s, original);
    openFromHostRow(root);
    ASSERT_FALSE(HasFatalFailure());

    m_main.click(row(u"notes.txt"_s));
    ASSERT_TRUE(waitFor([&] { return browser()->hasEditorFile(); })) << browser()->model()->errorMessage().toStdString();
    ASSERT_TRUE(clickButton(u"editorSaveButton"_s));
    ASSERT_TRUE(waitFor([&] { return !browser()->hasEditorFile(); })) << browser()->model()->errorMessage().toStdString();
    EXPECT_EQ(read(u"notes.txt"_s), original);

    // An edit keeps CRLF.
    typeAtTheEndOf(u"notes.txt"_s, "four");
    ASSERT_FALSE(HasFatalFailure());
    QTest::keyClick(m_main.window(), Qt::Key_Return);
    // Changed on the server meanwhile: the editor asks.
    ASSERT_EQ(::system(("touch -d '2001-01-01' '" + path(u"notes.txt"_s).toStdString() + "'").c_str()), 0);
    ASSERT_TRUE(clickButton(u"editorSaveButton"_s));
    ASSERT_TRUE(waitFor([&] { return browser()->conflictTitle() == u"Remote File Changed"_s; }));
    ASSERT_TRUE(clickButton(u"conflictReplaceButton"_s));
    ASSERT_TRUE(waitFor([&] { return !browser()->hasEditorFile(); })) << browser()->model()->errorMessage().toStdString();
    EXPECT_EQ(read(u"notes.txt"_s), original + "four\r\n");
}

// The editor's Cancel and Save sit as near its edges as every sheet's bar
// buttons (18 pixels in): as plain buttons their titles sat in the middle
// of a 100-pixel box, about 44 pixels in.
TEST_F(SFTPBrowserScreenTest, TheEditorsBarButtonsSitByItsEdges)
{
    ASSERT_NO_FATAL_FAILURE(editNotes());
    QQuickItem *cancel = m_main.shown(u"editorCancelButton"_s);
    QQuickItem *save = m_main.shown(u"editorSaveButton"_s);
    ASSERT_TRUE(cancel && save);
    QQuickItem *editor = cancel->parentItem();
    while (editor && !editor->inherits("QQuickPage"))
        editor = editor->parentItem();
    ASSERT_NE(editor, nullptr);
    const auto titleOf = [](QQuickItem *button) {
        QQuickItem *title = nullptr;
        for (QQuickItem *child : button->findChildren<QQuickItem *>()) {
            if (child->inherits("QQuickText") && child->property("text") == button->property("text"))
                title = child;
        }
        return title ? title->mapRectToScene(title->boundingRect()) : QRectF();
    };
    ASSERT_TRUE(waitFor([&] { return m_main.renderFrame() && editor->opacity() == 1 && !titleOf(save).isNull(); }));
    const QRectF sheet = editor->mapRectToScene(editor->boundingRect());
    EXPECT_LE(titleOf(cancel).left() - sheet.left(), 20);
    EXPECT_LE(sheet.right() - titleOf(save).right(), 20);
}

// Edits are never dropped without a question: Cancel or Escape with edits
// asks "Discard Changes?", Cancel holding the keyboard and drawn as the
// default; Return keeps the edits, Discard drops them. Without edits Cancel
// closes at once.
TEST_F(SFTPBrowserScreenTest, UnsavedEditsAreDiscardedOnlyWhenThePersonSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(editNotes());
    ASSERT_TRUE(clickButton(u"editorCancelButton"_s));
    ASSERT_TRUE(waitFor([&] { return !browser()->hasEditorFile(); })) << "nothing to lose: closed at once";
    EXPECT_FALSE(isShown(u"discardChangesAlert"_s));

    typeAtTheEndOf(u"notes.txt"_s, "two");
    ASSERT_FALSE(HasFatalFailure());
    const auto asked = [&] { return waitFor([&] { return isShown(u"keepEditingButton"_s); }); };
    const std::function<void()> ways[] = {
        [&] { clickButton(u"editorCancelButton"_s); },
        [&] { QTest::keyClick(m_main.window(), Qt::Key_Escape); },
    };
    const std::function<void(QQuickItem *keep)> answers[] = {
        [&](QQuickItem *) { QTest::keyClick(m_main.window(), Qt::Key_Return); },
        [&](QQuickItem *keep) { m_main.click(keep); },
    };
    QString typed = u"two"_s;
    for (const auto &closeTheEditor : ways) {
        for (const auto &keepEditing : answers) {
            closeTheEditor();
            ASSERT_TRUE(asked());
            QQuickItem *keep = m_main.shown(u"keepEditingButton"_s);
            const QObject *alert = discardAlert();
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->property("title").toString(), u"Discard Changes?"_s);
            EXPECT_EQ(alert->property("message").toString(),
                      u"The changes to \u201C\u2068notes.txt\u2069\u201D haven't been saved."_s);
            EXPECT_EQ(capsuleTone(keep), CapsuleTone::Primary);
            EXPECT_EQ(capsuleTone(m_main.shown(u"discardChangesButton"_s)), CapsuleTone::Destructive);
            ASSERT_TRUE(waitFor([&] { return keep->hasActiveFocus(); }));
            keepEditing(keep);
            ASSERT_TRUE(waitFor([&] { return !isShown(u"keepEditingButton"_s); }));
            EXPECT_TRUE(browser()->hasEditorFile());
            // The keyboard is back in the editor: typing goes on there.
            QQuickItem *area = m_main.shown(u"editorTextArea"_s);
            ASSERT_TRUE(waitFor([&] { return area->hasActiveFocus(); }));
            QTest::keyClick(m_main.window(), 'x');
            typed += u'x';
            EXPECT_TRUE(area->property("text").toString().endsWith(typed));
        }
    }
    clickButton(u"editorCancelButton"_s);
    ASSERT_TRUE(asked());
    ASSERT_TRUE(clickButton(u"discardChangesButton"_s));
    ASSERT_TRUE(waitFor([&] { return !browser()->hasEditorFile(); }));
    EXPECT_EQ(read(u"notes.txt"_s), "one\n");
}

// Where the folder takes no temporary, saving asks whether to overwrite in
// place, with no copy to save instead and Cancel holding the keyboard:
// Cancel keeps the server's file and the edits, Overwrite writes them.
TEST_F(SFTPBrowserScreenTest, SavingWhereNoSafeReplaceIsPossibleAsksFirst)
{
    write(u"locked/theirs.txt"_s, "old\n");
    // The folder is root's; the file in it is the account's own.
    ASSERT_EQ(::chown(QFile::encodeName(path(u"locked"_s)).constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path(u"locked"_s)).constData(), 0755), 0);
    openFromHostRow(path(u"locked"_s));
    ASSERT_FALSE(HasFatalFailure());
    typeAtTheEndOf(u"theirs.txt"_s, "x");
    ASSERT_FALSE(HasFatalFailure());
    const auto askedOnSave = [&] {
        return clickButton(u"editorSaveButton"_s) && waitFor([&] {
                   return browser()->conflictTitle() == u"Can't Replace Safely"_s
                       && isShown(u"conflictCancelButton"_s);
               });
    };

    ASSERT_TRUE(askedOnSave());
    EXPECT_EQ(browser()->conflictMessage(),
              u"This folder doesn't allow a safe replace. Overwrite \u201C\u2068theirs.txt\u2069\u201D in place? If the transfer "
              u"stops, the file will be incomplete."_s);
    EXPECT_FALSE(isShown(u"conflictKeepBothButton"_s));
    EXPECT_EQ(m_main.shown(u"conflictReplaceButton"_s)->property("text").toString(), u"Overwrite"_s);
    ASSERT_TRUE(waitFor([&] { return m_main.shown(u"conflictCancelButton"_s)->hasActiveFocus(); }));
    EXPECT_EQ(capsuleTone(m_main.shown(u"conflictCancelButton"_s)), CapsuleTone::Primary);
    EXPECT_EQ(capsuleTone(m_main.shown(u"conflictReplaceButton"_s)), CapsuleTone::Destructive);
    QTest::keyClick(m_main.window(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !browser()->model()->hasPendingConflict(); }));
    EXPECT_TRUE(browser()->hasEditorFile());
    EXPECT_EQ(read(u"locked/theirs.txt"_s), "old\n");

    ASSERT_TRUE(askedOnSave());
    ASSERT_TRUE(clickButton(u"conflictReplaceButton"_s));
    ASSERT_TRUE(waitFor([&] { return !browser()->hasEditorFile(); }));
    EXPECT_EQ(read(u"locked/theirs.txt"_s), "old\nx");
}

TEST_F(SFTPBrowserScreenTest, RenameAndDeleteThroughTheAlerts)
{
    write(u"old.txt"_s, "x");
    write(u"full/inside.txt"_s, "x");
    openFromHostRow(root);
    ASSERT_FALSE(HasFatalFailure());

    rowMenu(u"old.txt"_s, u"renameItem"_s);
    QQuickItem *field = m_main.shown(u"renameField"_s);
    ASSERT_NE(field, nullptr);
    field->setProperty("text", u"a/b"_s);
    EXPECT_FALSE(m_main.item(u"renameButton"_s)->isEnabled());
    field->setProperty("text", u"new.txt"_s);
    ASSERT_TRUE(clickButton(u"renameButton"_s));
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(path(u"new.txt"_s)) && !browser()->model()->isBusy(); }));
    EXPECT_FALSE(QFileInfo::exists(path(u"old.txt"_s)));

    rowMenu(u"new.txt"_s, u"deleteItem"_s);
    ASSERT_TRUE(clickButton(u"confirmDeleteButton"_s));
    ASSERT_TRUE(waitFor([&] { return !QFileInfo::exists(path(u"new.txt"_s)) && !browser()->model()->isBusy(); }));

    // A folder with files in it: the server's refusal shows in the banner.
    rowMenu(u"full"_s, u"deleteItem"_s);
    ASSERT_TRUE(clickButton(u"confirmDeleteButton"_s));
    ASSERT_TRUE(waitFor([&] { return m_main.item(u"errorBannerMessage"_s) && m_main.item(u"errorBannerMessage"_s)->isVisible(); }));
    EXPECT_FALSE(browser()->model()->errorMessage().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(path(u"full/inside.txt"_s)));
}

// The Rename and New Folder fields hold one line: a paste keeps its first
// line, without controls, and the field's note says so; a file the server
// already has under a name with a line break opens the Rename field without
// it, so renaming it to a plain name takes one press.
TEST_F(SFTPBrowserScreenTest, RenameAndNewFolderFieldsHoldOneLine)
{
    write(u"old.txt"_s, "x");
    write(u"first\nsecond"_s, "y");
    openFromHostRow(root);
    ASSERT_FALSE(HasFatalFailure());
    // Pastes into the open alert's field, which keeps `kept` and says what it
    // left out, then presses the alert's button: `kept` is on the server.
    const auto pasteAndPress = [&](const QString &fieldName, const QString &pasted, const QString &kept,
                                   const QString &button) {
        QQuickItem *field = m_main.shown(fieldName);
        ASSERT_NE(field, nullptr);
        QGuiApplication::clipboard()->setText(pasted);
        field->forceActiveFocus();
        QTest::keySequence(m_main.window(), QKeySequence::SelectAll);
        QTest::keySequence(m_main.window(), QKeySequence::Paste);
        EXPECT_EQ(field->property("text").toString(), kept);
        auto *note = field->findChild<QQuickItem *>(u"leftOutNote"_s);
        EXPECT_TRUE(note && waitFor([&] { return note->isVisible(); }));
        ASSERT_TRUE(clickButton(button));
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(path(kept)) && !browser()->model()->isBusy(); }));
    };

    rowMenu(u"old.txt"_s, u"renameItem"_s);
    pasteAndPress(u"renameField"_s, u"renamed-first\nsecond-line"_s, u"renamed-first"_s, u"renameButton"_s);

    rowMenu(u"first\nsecond"_s, u"renameItem"_s);
    QQuickItem *renameField = m_main.shown(u"renameField"_s);
    ASSERT_NE(renameField, nullptr);
    EXPECT_EQ(renameField->property("text").toString(), u"firstsecond"_s);
    ASSERT_TRUE(clickButton(u"renameButton"_s));
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(path(u"firstsecond"_s)) && !browser()->model()->isBusy(); }));

    ASSERT_TRUE(clickButton(u"browserActionsButton"_s));
    ASSERT_TRUE(m_main.clickShown(u"newFolderItem"_s));
    pasteAndPress(u"newFolderField"_s, u"\r\nmade\x1b[2J\r\nrm -rf ~"_s, u"made[2J"_s, u"createFolderButton"_s);
    EXPECT_TRUE(QFileInfo(path(u"made[2J"_s)).isDir());
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{u"firstsecond"_s, u"made[2J"_s, u"renamed-first"_s}));
    EXPECT_TRUE(browser()->model()->errorMessage().isEmpty()) << browser()->model()->errorMessage().toStdString();
}

TEST_F(SFTPBrowserScreenTest, ClosingMidTransferEmptiesEverything)
{
    write(u"big.bin"_s, QByteArray(64 << 20, 'b'));
    openFromHostRow(root);
    ASSERT_FALSE(HasFatalFailure());
    rowMenu(u"big.bin"_s, u"queueDownloadItem"_s);
    QPointer<SFTPBrowserModel> model = browser()->model();
    ASSERT_TRUE(waitFor([&] { return model->activeTransfer() && model->activeTransfer()->progress > 0; }));
    const QString sessionsBefore = sshd().log();
    // The queue sheet, then the browser's sheet.
    QTest::keyClick(m_main.window(), Qt::Key_Escape);
    QTest::keyClick(m_main.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return model.isNull(); })) << "the model is deleted once it has disconnected";
    EXPECT_TRUE(QDir(SFTPDownloadsFolder::path()).entryList(QDir::Files).isEmpty());
    // The server saw the session end.
    EXPECT_TRUE(waitFor([&] { return SshdSessions::processes(sshd().port()).isEmpty(); }));
}

TEST_F(SFTPBrowserScreenTest, ADownloadPastItsSizeShowsTheBytesReceivedOnABarWithoutAnEnd)
{
    // Listed with the link's own size: a few bytes, and then no end.
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, path(u"zero"_s)));
    openFromHostRow(root);
    ASSERT_FALSE(HasFatalFailure());
    rowMenu(u"zero"_s, u"queueDownloadItem"_s);
    QPointer<SFTPBrowserModel> model = browser()->model();
    ASSERT_TRUE(waitFor([&] {
        QQuickItem *subtitle = m_main.item(u"queueBannerSubtitle"_s);
        return subtitle && subtitle->property("text").toString().contains(u" received"_s);
    }));
    // The sheet makes its rows over several turns.
    ASSERT_TRUE(waitFor([&] { return m_main.item(u"transferRowProgress"_s) != nullptr; }));
    m_main.renderFrame();
    for (const QString &bar : {u"queueBannerProgress"_s, u"transferRowProgress"_s}) {
        QQuickItem *progress = m_main.item(bar);
        ASSERT_NE(progress, nullptr) << bar.toStdString();
        EXPECT_TRUE(progress->isVisible()) << bar.toStdString();
        EXPECT_TRUE(progress->property("indeterminate").toBool()) << bar.toStdString();
    }
    ASSERT_TRUE(clickButton(u"transferRowAction"_s));
    ASSERT_TRUE(waitFor([&] {
        const auto items = model->transferQueue()->items();
        return !items.isEmpty() && items.constFirst().state.kind() == TransferState::Kind::Cancelled;
    }));
    EXPECT_TRUE(QDir(SFTPDownloadsFolder::path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(SFTPBrowserScreenTest, TerminalPaletteOpensTheShellsFolder)
{
    write(u"shell here/marker.txt"_s, "m");
    SSHTerminalView *terminal = nullptr;
    openFromTerminal(path(u"shell here"_s), terminal);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_NE(row(u"marker.txt"_s), nullptr);
}

// A browser opened for a folder whose first connection fails (its host
// key refused) opens that folder on Retry, not the home folder.
TEST_F(SFTPBrowserScreenTest, RetryAfterAFailedFirstConnectionOpensTheFolderItWasOpenedFor)
{
    write(u"shell here/marker.txt"_s, "m");
    const std::unique_ptr<QQmlApplicationEngine> engine = browserWindow(path(u"shell here"_s));
    ASSERT_EQ(engine->rootObjects().size(), 1);
    auto *screen = engine->rootObjects().first()->findChild<QObject *>(u"sftpBrowserScreen"_s)
                       ->property("screenModel")
                       .value<SFTPBrowserScreenModel *>();
    const auto answerHostKey = [&](HostKeyTrustDecision decision) {
        ASSERT_TRUE(waitFor([&] { return screen->model() && screen->model()->hasPendingHostKeyPrompt(); }));
        screen->model()->resolveHostKeyPrompt(decision);
    };
    ASSERT_NO_FATAL_FAILURE(answerHostKey(HostKeyTrustDecision::Reject));
    ASSERT_TRUE(waitFor([&] { return !screen->model()->isLoading() && !screen->model()->errorMessage().isEmpty(); }));
    EXPECT_FALSE(screen->model()->isConnected());

    screen->retry();
    ASSERT_NO_FATAL_FAILURE(answerHostKey(HostKeyTrustDecision::Trust));
    ASSERT_TRUE(waitFor([&] { return screen->model()->isConnected() && !screen->model()->isLoading(); }));
    EXPECT_EQ(screen->model()->currentPath(), path(u"shell here"_s)) << screen->model()->errorMessage().toStdString();
}

// The shell ends while the editor holds edits: the session waits, the
// editor asks, and the session closes once the edits are saved.
TEST_F(SFTPBrowserScreenTest, ASessionThatEndsUnderUnsavedEditsWaitsForThem)
{
    write(u"notes.txt"_s, "one\n");
    SSHTerminalView *terminal = nullptr;
    openFromTerminal(root, terminal);
    ASSERT_FALSE(HasFatalFailure());
    typeAtTheEndOf(u"notes.txt"_s, "two");
    ASSERT_FALSE(HasFatalFailure());
    terminal->send("exit\n");
    ASSERT_TRUE(waitFor([&] { return isShown(u"keepEditingButton"_s); }));
    const QObject *alert = discardAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->property("message").toString(),
              u"This session is closing. The changes to \u201C\u2068notes.txt\u2069\u201D haven't been saved."_s);
    QTest::keyClick(m_main.window(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !isShown(u"keepEditingButton"_s); }));
    EXPECT_EQ(m_main.items(u"sessionPane"_s).size(), 1) << "the session waits for the edits";
    ASSERT_TRUE(clickButton(u"editorSaveButton"_s));
    ASSERT_TRUE(waitFor([&] { return m_main.items(u"sessionPane"_s).isEmpty(); }));
    EXPECT_EQ(read(u"notes.txt"_s), "one\ntwo");
}


// Closing the session's tab or quitting the app while the editor holds
// unsaved edits asks "Discard Changes?" first: Cancel, the default, keeps the
// session, the window, the browser and the edits; Discard lets the close go
// on, and the file stays as it was.
TEST_F(SFTPBrowserScreenTest, ClosingTheTabOrQuittingAsksBeforeDroppingUnsavedEdits)
{
    write(u"notes.txt"_s, "one\n");
    struct Way
    {
        const char *name;
        QString reason;
        std::function<void()> close;
        std::function<bool()> closed;
    };
    const Way ways[] = {
        {"the tab's close", u"This session is closing."_s,
         [&] {
             // As the tab's close button says it.
             QQuickItem *pane = m_main.items(u"sessionPane"_s).value(0);
             QMetaObject::invokeMethod(m_main.item(u"workspaceTabStrip"_s), "closeSessionRequested",
                                       Q_ARG(QString, pane->property("sessionID").toString()));
         },
         [&] { return m_main.items(u"sessionPane"_s).isEmpty(); }},
        {"a quit", u"Ottavel is quitting."_s, [&] { m_main.window()->close(); },
         [&] { return !m_main.window()->isVisible(); }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        SSHTerminalView *terminal = nullptr;
        openFromTerminal(root, terminal);
        ASSERT_FALSE(HasFatalFailure());
        typeAtTheEndOf(u"notes.txt"_s, "two");
        ASSERT_FALSE(HasFatalFailure());

        way.close();
        ASSERT_TRUE(waitFor([&] { return isShown(u"keepEditingButton"_s); }));
        const QObject *alert = discardAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->property("message").toString(),
                  way.reason + u" The changes to \u201C\u2068notes.txt\u2069\u201D haven't been saved."_s);
        ASSERT_TRUE(waitFor([&] { return m_main.shown(u"keepEditingButton"_s)->hasActiveFocus(); }));
        QTest::keyClick(m_main.window(), Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return !isShown(u"keepEditingButton"_s); }));
        EXPECT_FALSE(way.closed());
        EXPECT_TRUE(m_main.window()->isVisible());
        EXPECT_EQ(m_main.items(u"sessionPane"_s).size(), 1);
        ASSERT_TRUE(browser() && browser()->hasEditorFile());
        EXPECT_TRUE(m_main.shown(u"editorTextArea"_s)->property("text").toString().endsWith(u"two"_s));
        // The close is forgotten: discarding from the editor's own Cancel
        // later closes only the editor.
        ASSERT_TRUE(clickButton(u"editorCancelButton"_s));
        ASSERT_TRUE(clickButton(u"discardChangesButton"_s));
        ASSERT_TRUE(waitFor([&] { return !browser()->hasEditorFile(); }));
        m_main.renderFrame();
        EXPECT_FALSE(way.closed());
        EXPECT_TRUE(isShown(u"sftpBrowserScreen"_s));

        typeAtTheEndOf(u"notes.txt"_s, "three");
        ASSERT_FALSE(HasFatalFailure());
        way.close();
        ASSERT_TRUE(clickButton(u"discardChangesButton"_s));
        EXPECT_TRUE(waitFor(way.closed));
        EXPECT_EQ(read(u"notes.txt"_s), "one\n");
    }
}

// The browser opened from the host list asks before the window closes over
// its editor's unsaved edits, as a session's browser does.
TEST_F(SFTPBrowserScreenTest, ClosingTheWindowOverTheHostListsBrowserAsksFirst)
{
    write(u"notes.txt"_s, "one\n");
    ASSERT_NO_FATAL_FAILURE(openFromHostRow(root));
    typeAtTheEndOf(u"notes.txt"_s, "two");
    ASSERT_FALSE(HasFatalFailure());

    m_main.window()->close();
    ASSERT_TRUE(waitFor([&] { return isShown(u"keepEditingButton"_s); }));
    ASSERT_NE(discardAlert(), nullptr);
    EXPECT_EQ(discardAlert()->property("message").toString(),
              u"Ottavel is quitting. The changes to \u201C\u2068notes.txt\u2069\u201D haven't been saved."_s);
    ASSERT_TRUE(waitFor([&] { return m_main.shown(u"keepEditingButton"_s)->hasActiveFocus(); }));
    QTest::keyClick(m_main.window(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !isShown(u"keepEditingButton"_s); }));
    EXPECT_TRUE(m_main.window()->isVisible());
    EXPECT_TRUE(m_main.shown(u"editorTextArea"_s)->property("text").toString().endsWith(u"two"_s));

    m_main.window()->close();
    ASSERT_TRUE(clickButton(u"discardChangesButton"_s));
    EXPECT_TRUE(waitFor([&] { return !m_main.window()->isVisible(); }));
    EXPECT_EQ(read(u"notes.txt"_s), "one\n");
}

// Set in the child that quits while its server is stopped.
constexpr char quitMarker[] = "OTTAVEL_QUITS_UNDER_A_STOPPED_SERVER";

// Ends the process with a failure when a browser's SFTP thread is still
// there once main has returned: libssh's own end, which follows, frees what
// a thread still in libssh uses.
void failIfAnSFTPThreadIsLeft()
{
    for (const QFileInfo &task : QDir(u"/proc/self/task"_s).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(task.filePath() + u"/comm"_s);
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "Ottavel SFTP") {
            std::fputs("The browser's SFTP thread outlived the application.\n", stderr);
            std::_Exit(EXIT_FAILURE);
        }
    }
}

// The app quits while the browser waits on a server that has stopped
// answering, as the app ends: the window closes at once, and the browser's
// thread has ended before the process's exit handlers run. The browser's
// close once awaited a disconnect that no event was left to finish.
TEST_F(SFTPBrowserScreenTest, QuittingUnderAStoppedServerEndsTheBrowsersThreadBeforeExit)
{
    if (!CurrentTestInChild::isChild(quitMarker)) {
        CurrentTestInChild::run(quitMarker, QProcessEnvironment::systemEnvironment(), {}, std::chrono::minutes(2));
        return;
    }
    ASSERT_NO_FATAL_FAILURE(openFromHostRow(root));
    ASSERT_FALSE(SshdSessions::freeze(sshd().port()).isEmpty());
    // A listing that the server will not answer.
    browser()->model()->load(QFile::encodeName(root));
    ASSERT_TRUE(waitFor([&] { return browser()->model()->isLoading(); }));
    std::atexit(failIfAnSFTPThreadIsLeft);
    m_main.window()->close();
    EXPECT_TRUE(waitFor([&] { return !m_main.window()->isVisible(); }));
}

} // namespace
