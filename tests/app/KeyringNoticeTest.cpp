#include "secrets/KeyringAdvice.h"
#include "support/CurrentTestInChild.h"
#include "support/app/ScopedOttavelApp.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/ShownMainWindow.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const char childMarker[] = "OTTAVEL_KEYRING_NOTICE_CHILD";

} // namespace

// The session bus is made once per process, so the window starts in a child
// whose session bus has no keyring service on it.
TEST(KeyringNotice, StartUpSaysWhatIsMissingWhenNoKeyringServiceRuns)
{
    if (!CurrentTestInChild::isChild(childMarker)) {
        CurrentTestInChild::runOnAnEmptySessionBus(childMarker, 120s);
        return;
    }

    ScopedUserDefaults defaults;
    ScopedOttavelApp app;
    ShownMainWindow main;
    ASSERT_TRUE(main.load({390, 844}));
    QQuickItem *ok = main.shown(QStringLiteral("keyringNoticeOK"));
    ASSERT_NE(ok, nullptr);
    auto *notice = main.window()->findChild<QObject *>(QStringLiteral("keyringNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->property("message").toString(),
              KeyringAdvice::text(SecretServiceProbe::Finding::NoSecretService));

    main.click(ok);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ok->isVisible(); }));
}
