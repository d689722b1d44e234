#include "RealMainWindow.h"
#include "window/support/RealWindow.h"
#include "window/support/WindowLayers.h"

#include "sftp/SFTPBrowserModel.h"
#include "sftp/SFTPBrowserScreenModel.h"
#include "stores/HostStore.h"
#include "support/AccountFolder.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The file browser at phone width, pressed through the X server: the
// listing that follows a save, a rename, a deletion or a refresh leaves the
// rows where they were, so that the next tap lands on the row it was meant
// for, and a renamed row that moves is brought into view.
class RealWindowFileList : public RealMainWindow
{
protected:
    QSize windowSize() const override { return {390, 844}; }

    void SetUp() override
    {
        RealMainWindow::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_folder.isValid());
        for (int number = 1; number <= 40; ++number)
            ASSERT_TRUE(writeLocalFile(m_folder.filePath(u"f%1.txt"_s.arg(number, 2, 10, QChar(u'0'))), "f"));
        for (const QString &name : {u"notes.txt"_s, u"windows.txt"_s, u"x1.txt"_s, u"x2.txt"_s, u"x3.txt"_s})
            ASSERT_TRUE(writeLocalFile(m_folder.filePath(name), name.toUtf8()));
        for (int number = 1; number <= 20; ++number)
            ASSERT_TRUE(writeLocalFile(m_folder.filePath(u"y%1.txt"_s.arg(number, 2, 10, QChar(u'0'))), "y"));
        const Host host = trustedHost(1, u"Files"_s);
        m_app->hostStore()->upsert(host);
        QObject *hosts = m_main.item(u"hostListView"_s)->property("listModel").value<QObject *>();
        QMetaObject::invokeMethod(hosts, "browseFiles", Q_ARG(QString, host.id.toString(QUuid::WithoutBraces).toUpper()));
        // The home folder first.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return browser() && browser()->model() && browser()->model()->isConnected() && settled(); },
            connectTimeoutMs))
            << state();
        // The server's own form of the folder, without links on the way.
        m_root = QFileInfo(m_folder.path()).canonicalFilePath();
        browser()->model()->load(QFile::encodeName(m_root));
        ASSERT_TRUE(QTest::qWaitFor([&] { return browser()->model()->currentPath() == m_root && settled(); },
                                    connectTimeoutMs))
            << browser()->model()->currentPath().toStdString() << ": "
            << browser()->model()->errorMessage().toStdString();
    }

    // What a wait that ran out found, so a failure says which part never came.
    std::string state()
    {
        if (!browser() || !browser()->model())
            return "no browser";
        return (browser()->model()->isConnected() ? "connected" : "not connected")
            + std::string(browser()->model()->isBusy() ? ", busy" : "") + (browser()->isSaving() ? ", saving" : "")
            + ": " + browser()->model()->errorMessage().toStdString();
    }

    SFTPBrowserScreenModel *browser() const
    {
        QQuickItem *screen = m_main.item(u"sftpBrowserScreen"_s);
        return screen ? screen->property("screenModel").value<SFTPBrowserScreenModel *>() : nullptr;
    }

    // The list drawn still, and nothing under way (a listing that began
    // while it was looked at included).
    bool settled()
    {
        return RealWindow::waitUntilStill(m_main, m_main.item(u"fileList"_s)) && !browser()->model()->isBusy()
            && !browser()->isSaving();
    }

    // The row of that name that shows in the list; null when none does.
    QQuickItem *row(const QString &name)
    {
        m_main.renderFrame();
        QQuickItem *list = m_main.item(u"fileList"_s);
        const QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        for (QQuickItem *candidate : m_main.items(u"fileRow"_s)) {
            const QPointF middle = candidate->mapToScene(QPointF(candidate->width() / 2, candidate->height() / 2));
            if (candidate->property("name").toString() == name && candidate->isVisible() && shown.contains(middle))
                return candidate;
        }
        return nullptr;
    }
    qreal sceneY(const QString &name)
    {
        QQuickItem *found = row(name);
        return found ? found->mapToScene(QPointF()).y() : -1;
    }

    bool press(const QString &name) { return RealWindow::click(m_main, m_main.revealed(name)); }
    bool chooseInRowMenu(const QString &rowName, const QString &entry)
    {
        return RealWindow::click(m_main, row(rowName), 3) && press(entry);
    }
    bool rename(const QString &from, const QString &to)
    {
        // The field's text is selected as the alert opens: typing replaces it.
        return chooseInRowMenu(from, u"renameItem"_s) && QTest::qWaitFor([&] {
                   QQuickItem *field = m_main.item(u"renameField"_s);
                   return field && field->hasActiveFocus();
               })
            && RealWindow::type(to) && press(u"renameButton"_s);
    }

    AccountFolder m_folder;
    QString m_root;
};

TEST_F(RealWindowFileList, ListingsAfterASaveRenameDeletionOrRefreshKeepTheRowsWhereTheyWere)
{
    QQuickItem *list = m_main.item(u"fileList"_s);
    const int notesRow = browser()->files()->rowOf(QFile::encodeName(m_root + u"/notes.txt"_s));
    // Scrolled down, with notes.txt in the middle of the list.
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, notesRow), Q_ARG(int, 1));
    ASSERT_TRUE(settled());
    const qreal notesY = sceneY(u"notes.txt"_s);
    ASSERT_GT(notesY, 0);
    ASSERT_NE(row(u"windows.txt"_s), nullptr);
    // Nor do the rows move while a listing runs.
    QList<qreal> listMoves;
    QObject watcher;
    QObject::connect(list, &QQuickItem::yChanged, &watcher, [&] { listMoves << list->y(); });

    const struct
    {
        const char *what;
        std::function<bool()> act;
    } steps[] = {
        {"a save", [&] {
             return RealWindow::click(m_main, row(u"windows.txt"_s))
                 && QTest::qWaitFor([&] { return m_main.item(u"editorTextArea"_s)
                                                 && m_main.item(u"editorTextArea"_s)->hasActiveFocus(); })
                 && RealWindow::type(u"saved "_s) && press(u"editorSaveButton"_s)
                 && QTest::qWaitFor([&] { return !browser()->hasEditorFile(); }, connectTimeoutMs);
         }},
        {"a rename in place", [&] { return rename(u"f40.txt"_s, u"f40b.txt"_s); }},
        {"a deletion below", [&] {
             return chooseInRowMenu(u"x1.txt"_s, u"deleteItem"_s) && press(u"confirmDeleteButton"_s);
         }},
        {"a refresh", [&] { return press(u"browserActionsButton"_s) && press(u"refreshItem"_s); }},
    };
    // Each step lists the folder again: the rows are judged once that
    // listing has come.
    QSignalSpy listings(browser()->model(), &SFTPBrowserModel::entriesChanged);
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        listings.clear();
        ASSERT_TRUE(step.act());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !listings.isEmpty() && settled(); }, connectTimeoutMs))
            << browser()->model()->errorMessage().toStdString();
        EXPECT_TRUE(browser()->model()->errorMessage().isEmpty()) << browser()->model()->errorMessage().toStdString();
        EXPECT_EQ(sceneY(u"notes.txt"_s), notesY) << "the rows moved";
        EXPECT_EQ(listMoves, QList<qreal>{}) << "the list moved while the folder was listed";
        listMoves.clear();
    }
    EXPECT_EQ(fileContents(m_folder.filePath(u"windows.txt"_s)), "saved windows.txt");
    EXPECT_NE(row(u"f40b.txt"_s), nullptr);
    EXPECT_FALSE(QFile::exists(m_folder.filePath(u"x1.txt"_s)));

    // The tap meant for notes.txt opens notes.txt.
    ASSERT_TRUE(RealWindow::click(m_main, row(u"notes.txt"_s)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser()->hasEditorFile(); }, connectTimeoutMs));
    EXPECT_EQ(browser()->editorFileName(), u"notes.txt"_s);
    ASSERT_TRUE(press(u"editorCancelButton"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browser()->hasEditorFile() && settled(); }));

    // Renamed to a name that sorts far above: the list follows the row.
    ASSERT_TRUE(rename(u"f39.txt"_s, u"a.txt"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled() && row(u"a.txt"_s) != nullptr; }, connectTimeoutMs))
        << "the renamed row is out of view";
}

// By keyboard: the list is one stop, reached by Tab from the current crumb
// with a ring on its current row, Down and Up move the ring between its rows, Return opens a folder and the keyboard stays with the list there,
// on the first row, and Shift+F10 opens the ringed row's menu.
TEST_F(RealWindowFileList, TheArrowsMoveBetweenRowsAndReturnKeepsTheKeyboard)
{
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(u"a-folder"_s));
    ASSERT_TRUE(writeLocalFile(m_folder.filePath(u"a-folder/inner.txt"_s), "i"));
    browser()->refresh();
    const QByteArray folder = QFile::encodeName(m_root + u"/a-folder"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled() && browser()->files()->rowOf(folder) >= 0; }, connectTimeoutMs));
    // Whether the ring comes to `name`'s row alone: a key sent through the
    // X server reaches the app a moment later.
    QString ringed;
    const auto ringOn = [&](const QString &name) {
        return QTest::qWaitFor([&] {
            QStringList shown;
            for (QQuickItem *candidate : m_main.items(u"fileRow"_s)) {
                QQuickItem *ring = ShownMainWindow::childOf(candidate, u"fileFocusRing"_s);
                if (ring && ring->isVisible())
                    shown << candidate->property("name").toString();
            }
            ringed = shown.join(u", "_s);
            return shown == QStringList{name};
        }, screenTimeoutMs);
    };
    const auto nameAt = [&](int row) {
        return browser()->files()->data(browser()->files()->index(row), Qt::DisplayRole).toString();
    };

    // Tab from the current crumb rings a row at once: the one that was
    // current (the folder listed since came in above it).
    QQuickItem *list = m_main.item(u"fileList"_s);
    const QList<QQuickItem *> crumbs = m_main.items(u"pathCrumb"_s);
    ASSERT_FALSE(crumbs.isEmpty());
    crumbs.last()->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(RealWindow::key(u"Tab"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasActiveFocus(); }, screenTimeoutMs));
    const int current = list->property("currentIndex").toInt();
    ASSERT_GE(current, 0) << "Tab into the list rang no row";
    EXPECT_TRUE(ringOn(nameAt(current))) << ringed.toStdString();
    ASSERT_TRUE(RealWindow::key(u"Home"_s));
    EXPECT_TRUE(ringOn(nameAt(0))) << ringed.toStdString();
    ASSERT_TRUE(RealWindow::key(u"Down"_s));
    EXPECT_TRUE(ringOn(nameAt(1))) << ringed.toStdString();
    ASSERT_TRUE(RealWindow::key(u"Up"_s));
    EXPECT_TRUE(ringOn(nameAt(0))) << ringed.toStdString();

    for (int row = 0; row < browser()->files()->rowOf(folder); ++row)
        ASSERT_TRUE(RealWindow::key(u"Down"_s));
    ASSERT_TRUE(ringOn(u"a-folder"_s)) << ringed.toStdString();
    ASSERT_TRUE(RealWindow::key(u"Return"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser()->model()->currentPath() == QString::fromUtf8(folder) && settled(); },
                                connectTimeoutMs));
    EXPECT_TRUE(list->hasActiveFocus());
    EXPECT_TRUE(ringOn(u"inner.txt"_s)) << ringed.toStdString();
    ASSERT_TRUE(RealWindow::key(u"shift+F10"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return WindowLayers::openPopupNames(m_main.window()).endsWith(u", fileRowMenu"_s); },
                                screenTimeoutMs))
        << WindowLayers::openPopupNames(m_main.window()).toStdString();
}

// An empty folder opened by keys keeps the keyboard on the list, with a
// ring round its "Empty folder", and Backspace opens the enclosing folder,
// where a row has the ring again. A crumb opened by a tap leaves no ring.
TEST_F(RealWindowFileList, AnEmptyFolderHoldsTheKeyboardAndBackspaceGoesUp)
{
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(u"a-empty"_s));
    browser()->refresh();
    const QByteArray folder = QFile::encodeName(m_root + u"/a-empty"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled() && browser()->files()->rowOf(folder) >= 0; }, connectTimeoutMs));
    QQuickItem *list = m_main.item(u"fileList"_s);
    QList<QQuickItem *> crumbs = m_main.items(u"pathCrumb"_s);
    ASSERT_FALSE(crumbs.isEmpty());
    crumbs.last()->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(RealWindow::key(u"Tab"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasActiveFocus(); }, screenTimeoutMs));
    list->setProperty("currentIndex", browser()->files()->rowOf(folder));
    ASSERT_TRUE(RealWindow::key(u"Return"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser()->model()->currentPath() == QString::fromUtf8(folder) && settled(); },
                                connectTimeoutMs));
    EXPECT_TRUE(list->hasActiveFocus());
    QQuickItem *emptyRing = m_main.item(u"emptyFolderFocusRing"_s);
    EXPECT_TRUE(emptyRing && QTest::qWaitFor([&] { return emptyRing->isVisible(); }, screenTimeoutMs));

    ASSERT_TRUE(RealWindow::key(u"BackSpace"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser()->model()->currentPath() == m_root && settled(); },
                                connectTimeoutMs));
    EXPECT_TRUE(list->hasActiveFocus());
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const QList<QQuickItem *> rows = m_main.items(u"fileFocusRing"_s);
        return std::any_of(rows.begin(), rows.end(), [](QQuickItem *ring) { return ring->isVisible(); });
    }, screenTimeoutMs));

    crumbs = m_main.items(u"pathCrumb"_s);
    QQuickItem *enclosing = nullptr;
    for (QQuickItem *crumb : crumbs) {
        if (crumb->isEnabled() && crumb->parentItem()->opacity() == 1 && crumb != crumbs.last())
            enclosing = crumb;
    }
    ASSERT_TRUE(enclosing);
    ASSERT_TRUE(RealWindow::click(m_main, enclosing));
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser()->model()->currentPath() != m_root && settled(); },
                                connectTimeoutMs));
    for (QQuickItem *crumb : m_main.items(u"pathCrumb"_s))
        EXPECT_FALSE(crumb->property("visualFocus").toBool()) << crumb->property("text").toString().toStdString();
}

} // namespace
