#include "RealMainWindow.h"
#include "window/support/RealWindow.h"
#include "window/support/WindowLayers.h"

#include "stores/HostStore.h"
#include "stores/SSHKeyStore.h"
#include "support/GeneratedKey.h"
#include "support/HostFixtures.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Whether the point of the scene lies on what a person sees of the item:
// in it, and in every list or form that scrolls it.
bool showsAt(QQuickItem *item, QPointF point)
{
    for (QQuickItem *shown = item; shown; shown = shown->parentItem()) {
        if (!shown->isVisible())
            return false;
        if ((shown == item || shown->inherits("QQuickFlickable"))
            && !shown->mapRectToScene(shown->boundingRect()).contains(point))
            return false;
    }
    return true;
}

// A sheet over the host list, pressed through the X server where a row of
// the sheet lies over a row of the list: the press, right click or drag
// acts on the sheet's row only. Qt hands such presses to the pointer
// handlers under the sheet too: they took a drag on a file row from it, and
// a right click there opened the menu of the tmux session under it as well.
class RealWindowCoveredRows : public RealMainWindow
{
protected:
    void SetUp() override
    {
        RealMainWindow::SetUp();
        if (IsSkipped())
            return;
        // Enough hosts for their rows to lie under any row of a sheet.
        for (uint number = 1; number <= 10; ++number)
            m_app->hostStore()->upsert(trustedHost(number, u"host-%1"_s.arg(number)));
    }

    void callHostList(const char *method)
    {
        QObject *hosts = m_main.item(u"hostListView"_s)->property("listModel").value<QObject *>();
        QMetaObject::invokeMethod(hosts, method, Q_ARG(QString, testHostId(1).toString(QUuid::WithoutBraces).toUpper()));
    }

    // An item named `name` on the popup on top whose middle lies over an
    // item of the host list that `under` accepts, once it stands still;
    // null, with a test failure, when there is none.
    QQuickItem *shownOver(const QString &name, const std::function<bool(QQuickItem *)> &under)
    {
        QQuickItem *popup = nullptr;
        const auto candidates = [&] { return ShownMainWindow::itemsNamed(popup, name); };
        const bool shows = QTest::qWaitFor([&] {
            popup = WindowLayers::topPopup(m_main.window());
            return popup && !candidates().isEmpty();
        }, connectTimeoutMs);
        EXPECT_TRUE(shows) << name.toStdString() << " never showed";
        if (!shows)
            return nullptr;
        const QList<QQuickItem *> behind = hostListItems();
        for (QQuickItem *item : candidates()) {
            // Where the popup and a screen pushed in it come to rest, and
            // take presses again.
            if (!RealWindow::waitUntilStill(m_main, item))
                break;
            const QPointF middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            if (showsAt(item, middle)
                && std::any_of(behind.cbegin(), behind.cend(), [&](QQuickItem *b) { return under(b) && showsAt(b, middle); }))
                return item;
        }
        ADD_FAILURE() << "no " << name.toStdString() << " lies over the row of the host list it should";
        return nullptr;
    }

    QList<QQuickItem *> hostListItems() const
    {
        QList<QQuickItem *> all;
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            for (QQuickItem *child : item->childItems()) {
                all << child;
                collect(child);
            }
        };
        collect(m_main.item(u"hostListView"_s));
        return all;
    }

    int openHostRows() const
    {
        const QList<QQuickItem *> rows = m_main.items(u"hostEntry"_s);
        return int(std::count_if(rows.cbegin(), rows.cend(), [](QQuickItem *row) { return row->property("isOpen").toBool(); }));
    }

    void closePopups()
    {
        while (QQuickItem *top = WindowLayers::topPopup(m_main.window())) {
            QMetaObject::invokeMethod(top->parent(), "close");
            ASSERT_TRUE(QTest::qWaitFor([&] { return !top->isVisible(); }));
        }
    }
};

class RealWindowCoveredRowsAtPhoneWidth : public RealWindowCoveredRows
{
protected:
    QSize windowSize() const override { return {390, 844}; }
};

class RealWindowCoveredRowsAtDesktopWidth : public RealWindowCoveredRows
{
protected:
    QSize windowSize() const override { return {1280, 800}; }

    void TearDown() override
    {
        if (!IsSkipped())
            std::ignore = sshd().tmux({u"kill-server"_s});
    }
};

TEST_F(RealWindowCoveredRowsAtPhoneWidth, ASidewaysDragSlidesTheSheetsRowNotTheHostRowUnderIt)
{
    // Enough keys for their rows to reach down over the host rows.
    for (int key = 1; key <= 5; ++key)
        generatedKey(*m_app->sshKeyStore(), u"key-%1"_s.arg(key), u"me@laptop"_s);
    const struct
    {
        const char *screen;
        std::function<bool()> open;
        QString row;
    } screens[] = {
        {"Settings › SSH Keys",
         [&] { return xclick(m_main.shown(u"settingsButton"_s)) && xclick(m_main.revealed(u"sshKeysRow"_s)); },
         u"keyRow"_s},
        {"Files",
         [&] {
             callHostList("browseFiles");
             return true;
         },
         u"fileEntry"_s},
    };
    for (const auto &[screen, open, name] : screens) {
        SCOPED_TRACE(screen);
        ASSERT_TRUE(open());
        QPointer<QQuickItem> row = shownOver(name, [](QQuickItem *item) { return item->objectName() == u"hostEntry"_s; });
        ASSERT_TRUE(row);
        const QPointF start = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
        ASSERT_TRUE(RealWindow::drag(m_main, start, start - QPointF(160, 0)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return row && row->property("isOpen").toBool(); }))
            << "the drag did not slide the row open";
        EXPECT_EQ(openHostRows(), 0) << "the drag slid open a host row under the sheet";
        closePopups();
    }
}

TEST_F(RealWindowCoveredRowsAtDesktopWidth, ARightClickOpensOnlyTheMenuOfTheSheetsRow)
{
    for (int session = 1; session <= 5; ++session)
        ASSERT_TRUE(sshd().tmux({u"new-session"_s, u"-d"_s, u"-s"_s, u"session-%1"_s.arg(session)}));
    callHostList("toggleSessions");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_main.items(u"sessionName"_s).size() == 5; }, connectTimeoutMs));
    callHostList("browseFiles");

    QQuickItem *row = shownOver(u"fileRow"_s, [](QQuickItem *item) { return item->property("session").isValid(); });
    ASSERT_TRUE(row);
    ASSERT_TRUE(RealWindow::click(m_main, row, 3));
    // Both menus would open on the same release.
    const auto popups = [&] { return WindowLayers::openPopupNames(m_main.window()).toStdString(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return popups().find("fileRowMenu") != std::string::npos; }, screenTimeoutMs));
    EXPECT_EQ(popups(), "filesSheet, fileRowMenu");
    closePopups();
}

} // namespace
