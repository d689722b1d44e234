#include "secrets/KeychainSecrets.h"
#include "secrets/KeyringRemovals.h"
#include "support/HostFixtures.h"
#include "support/LockedKeyringSession.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/ScopedOttavelApp.h"
#include "support/app/ShownMainWindow.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Inside a keyring session of its own, which it locks once the host's
// password is saved.
void checkKeptSecretsAreTold()
{
    ScopedUserDefaults defaults;
    ScopedOttavelApp app;
    ShownMainWindow main;
    ASSERT_TRUE(main.load({390, 844}));
    const Host host = testHost(1, u"web"_s);
    ASSERT_FALSE(app->hostStore()->upsert(host));
    ASSERT_EQ(KeychainSecrets::save(u"pw"_s, KeychainSecrets::account(host.id, KeychainSecretKind::password), false,
                                    false),
              KeychainSecrets::Status::Success);

    LockedKeyringSession::lockDefaultKeyring();
    app->hostStore()->deleteHost(host.id);
    QQuickItem *ok = main.shown(u"keyringRemovalNoticeOK"_s);
    ASSERT_NE(ok, nullptr);
    const QString message = main.window()->findChild<QObject *>(u"keyringRemovalNotice"_s)->property("message").toString();
    EXPECT_NE(message.indexOf(u"\u2068web\u2069"_s), -1) << message.toStdString();
    EXPECT_NE(message.indexOf(u"is locked"_s), -1) << message.toStdString();

    // OK has the keyboard: Return puts the notice away.
    QTest::keyClick(main.window(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ok->isVisible(); }));
    EXPECT_TRUE(app->keyringRemovals()->message().isEmpty());
    EXPECT_EQ(app->keyringRemovals()->pendingOwners(), QStringList{u"web"_s});
}

} // namespace

// A deletion whose secrets the keyring keeps says so in the window.
TEST(KeyringRemovalNotice, SaysWhichHostsSecretsTheKeyringKept)
{
    if (LockedKeyringSession::isChild())
        checkKeptSecretsAreTold();
    else
        LockedKeyringSession::runCurrentTestInChild();
}
