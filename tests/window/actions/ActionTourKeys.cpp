// The tour's steps in the SSH key list: its + menu and a key's menu.

#include "ActionTour.h"

#include "stores/SSHKeyStore.h"
#include "support/SshKeygen.h"
#include "support/TestFiles.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>

using namespace Qt::StringLiterals;

namespace {

// Walks the SSH key list: generating a key, then importing one. The import first tries a file that
// holds no key, then a key made by SshKeygen. After that it works through the generated key's
// menu: copy, view and save the public key, and finally delete it. Results are checked in the
// SSHKeyStore, on the clipboard and in the test home folder. It runs on the SSH Keys page that
// paletteSettings opens. The menu steps all target "tour key", so its deletion has to come last.
bool hasKey(SSHKeyStore *store, const QString &name)
{
    for (const SSHKeyIdentity &identity : store->identities()) {
        if (identity.name == name)
            return true;
    }
    return false;
}

} // namespace

void ActionTour::keyMenus()
{
    SSHKeyStore *keys = m_app->sshKeyStore();
    ASSERT_TRUE(m_press.pressOpening(u"addKeyButton"_s) && m_press.pressEntry(u"Generate ed25519 Key"_s));
    ASSERT_TRUE(m_press.fill(u"keyNameField"_s, u"tour key"_s));
    m_press.check(u"SSH Keys › + › Generate"_s);
    ASSERT_TRUE(m_press.press(u"generateButton"_s) && m_press.shown(u"publicKeyText"_s));
    EXPECT_TRUE(hasKey(keys, u"tour key"_s));
    m_press.check(u"SSH Keys › + › Generate › public key"_s);
    ASSERT_TRUE(m_press.press(u"doneButton"_s) && m_press.shown(u"keyListView"_s));

    SshKeygen keygen;
    // The key file is made before the import, so its path exists when it is typed into the dialog.
    keygen.generate(u"imported"_s, u"ed25519"_s);
    ASSERT_TRUE(m_press.pressOpening(u"addKeyButton"_s) && m_press.pressEntry(u"Import Private Key"_s));
    // A file that holds no key: "Import Failed", and the form stays.
    ASSERT_TRUE(m_press.pressOpening(u"chooseFileButton"_s) && enterPath(m_home.filePath(u"typed.txt"_s)));
    ASSERT_TRUE(m_press.pressOpening(u"importButton"_s) && m_press.entry(u"Import Failed"_s));
    m_press.check(u"SSH Keys › + › Import › Import Failed"_s);
    // Dismissing the alert leaves the import form open for a second try.
    ASSERT_TRUE(answerAlert(u"alertOKButton"_s));
    ASSERT_TRUE(m_press.pressOpening(u"chooseFileButton"_s) && enterPath(keygen.path(u"imported"_s)));
    ASSERT_TRUE(m_press.fill(u"keyNameField"_s, u"imported key"_s));
    m_press.check(u"SSH Keys › + › Import"_s);
    ASSERT_TRUE(m_press.press(u"importButton"_s) && m_press.shown(u"publicKeyText"_s));
    EXPECT_TRUE(hasKey(keys, u"imported key"_s));
    ASSERT_TRUE(m_press.press(u"doneButton"_s) && m_press.shown(u"keyListView"_s));

    const auto choose = [&](const QString &entry) {
        return m_press.openMenu(u"keyRow"_s, "name", u"tour key"_s) && m_press.pressEntry(entry);
    };
    // The clipboard is cleared first, so an "ssh-ed25519 " prefix can only come from Copy Public
    // Key.
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(choose(u"Copy Public Key"_s));
    EXPECT_TRUE(m_press.waitFor([&] { return QGuiApplication::clipboard()->text().startsWith(u"ssh-ed25519 "_s); },
                                u"the public key on the clipboard"_s));
    ASSERT_TRUE(choose(u"View Public Key"_s) && m_press.shown(u"publicKeyText"_s));
    m_press.check(u"SSH Keys › key menu › View Public Key"_s);
    // Saving offers the key's name as the file's.
    ASSERT_TRUE(m_press.pressOpening(u"savePublicKeyButton"_s));
    // QPointer becomes null if the dialog deletes the field, so the wait checks it before reading
    // its text.
    const QPointer<QQuickItem> nameField = m_press.shown(u"fileDialogNameField"_s);
    ASSERT_TRUE(nameField);
    EXPECT_TRUE(m_press.waitFor([&] { return nameField && nameField->property("text") == u"tour key.pub"_s; },
                                u"the key's name in the name field"_s));
    // Return accepts the offered name, and the file is then expected in the test home folder.
    ASSERT_TRUE(m_press.key(u"Return"_s));
    EXPECT_TRUE(m_press.waitFor(
        [&] { return fileContents(m_home.filePath(u"tour key.pub"_s)).startsWith("ssh-ed25519 "); },
        u"the public key saved as \"tour key.pub\""_s));
    ASSERT_TRUE(m_press.press(u"doneButton"_s) && m_press.shown(u"keyListView"_s));
    ASSERT_TRUE(choose(u"Delete Key"_s));
    m_press.check(u"SSH Keys › key menu › Delete Key"_s);
    ASSERT_TRUE(answerAlert(u"confirmDeleteButton"_s));
    // Deleted means the store holds no identity named "tour key".
    EXPECT_TRUE(m_press.waitFor([&] { return !hasKey(keys, u"tour key"_s); }, u"the key to be deleted"_s));
}
