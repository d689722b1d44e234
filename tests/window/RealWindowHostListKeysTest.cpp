#include "RealMainWindow.h"
#include "window/support/RealWindow.h"
#include "window/support/WindowLayers.h"

#include "app/TerminalWorkspace.h"
#include "app/TerminalWorkspaceModel.h"
#include "stores/HostStore.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The host list at desktop width from the keyboard alone, on the X
// server's keyboard: from the search field into the hosts, a ring around
// the host that has the keyboard, and its session and menu opened by keys.
class RealWindowHostListKeys : public RealMainWindow
{
protected:
    QSize windowSize() const override { return {1280, 800}; }

    void SetUp() override
    {
        RealMainWindow::SetUp();
        if (IsSkipped())
            return;
        for (uint number = 1; number <= 3; ++number)
            m_app->hostStore()->upsert(trustedHost(number, u"host-%1"_s.arg(number)));
    }

    // The name of the host whose row shows the focus ring, once exactly one
    // does; empty when none does.
    QString ringedHost() const
    {
        QString ringed;
        const bool one = QTest::qWaitFor([&] {
            QStringList shown;
            for (QQuickItem *row : m_main.items(u"hostEntry"_s)) {
                if (QQuickItem *ring = ShownMainWindow::childOf(row, u"hostFocusRing"_s); ring && ring->isVisible())
                    shown << row->property("name").toString();
            }
            ringed = shown.value(0);
            return shown.size() == 1;
        }, screenTimeoutMs);
        return one ? ringed : QString();
    }

    QString openPopupNames() const { return WindowLayers::openPopupNames(m_main.window()); }
};

TEST_F(RealWindowHostListKeys, AHostIsReachedOpenedAndItsMenuShownByKeys)
{
    QQuickItem *search = m_main.shown(u"searchField"_s);
    ASSERT_TRUE(xclick(search));
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->hasActiveFocus(); }));

    // Tab and Down both lead from the search field to the first host.
    for (const QString &into : {u"Tab"_s, u"Down"_s}) {
        SCOPED_TRACE(into.toStdString());
        ASSERT_TRUE(RealWindow::key(into));
        EXPECT_EQ(ringedHost().toStdString(), "host-1");
        ASSERT_TRUE(RealWindow::key(u"Up"_s));
        EXPECT_TRUE(QTest::qWaitFor([&] { return search->hasActiveFocus(); })) << "Up did not lead back to the search";
    }

    ASSERT_TRUE(RealWindow::key(u"Down"_s) && RealWindow::key(u"Down"_s));
    EXPECT_EQ(ringedHost().toStdString(), "host-2");
    for (const QString &menuKey : {u"Menu"_s, u"shift+F10"_s}) {
        SCOPED_TRACE(menuKey.toStdString());
        ASSERT_TRUE(RealWindow::key(menuKey));
        ASSERT_TRUE(QTest::qWaitFor([&] { return openPopupNames() == u"hostContextMenu"_s; }, screenTimeoutMs))
            << openPopupNames().toStdString();
        ASSERT_TRUE(RealWindow::key(u"Escape"_s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return openPopupNames().isEmpty(); }, screenTimeoutMs));
        EXPECT_EQ(ringedHost().toStdString(), "host-2") << "the menu took the keyboard away from the list";
    }

    ASSERT_TRUE(RealWindow::key(u"Return"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_main.workspace()->isHostsSelected(); }, screenTimeoutMs))
        << "Return opened no session";
    const QList<ActiveTerminalSession> &sessions = m_main.workspace()->workspace().sessions();
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions.first().host.name.toStdString(), "host-2");
}

} // namespace
