#include "window/support/RealWindow.h"

#include "support/CollectedWarnings.h"
#include "support/CurrentTestInChild.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/ScopedOttavelApp.h"
#include "support/app/ShownMainWindow.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const char childMarker[] = "OTTAVEL_REAL_KEYRING_NOTICE_CHILD";

} // namespace

// The keyring notice opens as the window is made, before the window has the
// keyboard: it takes the keyboard once the window does, so Escape closes it,
// and the next click into the search types there (the notice had no
// keyboard, Escape did nothing, and the click meant for the search only
// closed the notice). The session bus is made once per process, so the
// window starts in a child whose bus has no keyring service on it.
TEST(RealWindowKeyringNotice, TheNoticeHasTheKeyboardAndTheSearchTakesTheFirstClickAfterIt)
{
    if (!CurrentTestInChild::isChild(childMarker)) {
        CurrentTestInChild::runOnAnEmptySessionBus(childMarker, 120s);
        return;
    }

    CollectedWarnings warnings;
    ScopedUserDefaults defaults;
    ScopedOttavelApp app;
    ShownMainWindow main;
    ASSERT_TRUE(RealWindow::show(main, {390, 844}));
    main.window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.window()->isActive(); }));
    QQuickItem *ok = main.shown(u"keyringNoticeOK"_s);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ok->hasActiveFocus(); })) << "the notice has no keyboard";

    ASSERT_TRUE(RealWindow::key(u"Escape"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ok->isVisible(); })) << "Escape left the notice open";
    QQuickItem *search = main.shown(u"searchField"_s);
    ASSERT_TRUE(RealWindow::click(main, search));
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->hasActiveFocus(); })) << "the click gave the search no keyboard";
    ASSERT_TRUE(RealWindow::type(u"web"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return search->property("text").toString() == u"web"_s; }))
        << search->property("text").toString().toStdString();
    EXPECT_TRUE(warnings.fromQml().isEmpty()) << warnings.fromQml().join(u'\n').toStdString();
}
