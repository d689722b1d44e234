#include "hosts/HostEditorModel.h"

#include "platform/QtKeychainSecretStore.h"
#include "secrets/KeychainSecrets.h"
#include "support/HostScreensEnvironment.h"
#include "support/KeyringDaemons.h"
#include "support/LockedKeyringSession.h"
#include "support/SecretStorePrinting.h"
#include "support/app/HostEditorFixtures.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

using namespace Qt::StringLiterals;

namespace {

// Inside a keyring session of its own, whose daemon it stops.
void checkSaveBesideAStoppedKeyring()
{
    HostScreensEnvironment env;
    QtKeychainSecretStore keyring;
    SecretStore::setShared(&keyring);
    auto editor = loadedEditor(env);
    fillConnection(*editor);
    editor->credentials()->setAuthMethod(u"password"_s);
    editor->credentials()->password()->setNewValue(u"pw"_s);
    QSignalSpy saved(editor.get(), &HostEditorModel::saved);

    ASSERT_TRUE(KeyringDaemons::signalOwner(SIGSTOP));
    ASSERT_TRUE(editor->save());
    // The save waits for the keyring on a worker: this thread goes on, and
    // the form is not saved twice meanwhile.
    EXPECT_TRUE(editor->isSaving());
    EXPECT_FALSE(editor->canSave());
    EXPECT_FALSE(editor->save());
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(env.hosts().hosts().isEmpty());

    // Once the keyring answers again, the save ends.
    ASSERT_TRUE(KeyringDaemons::signalOwner(SIGCONT));
    ASSERT_TRUE(saved.wait(int(QtKeychainSecretStore::operationTimeLimit.count() * 1000)));
    ASSERT_EQ(env.hosts().hosts().size(), 1);
    EXPECT_EQ(KeychainSecrets::read(KeychainSecrets::account(env.hosts().hosts().at(0).id,
                                                             KeychainSecretKind::password)),
              u"pw"_s);
    SecretStore::setShared(&env.secrets());
}

} // namespace

TEST(HostEditorStoppedKeyring, SavingWaitsForTheKeyringBesideTheWindow)
{
    if (LockedKeyringSession::isChild())
        checkSaveBesideAStoppedKeyring();
    else
        LockedKeyringSession::runCurrentTestInChild();
}
