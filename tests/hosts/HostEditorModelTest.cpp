/*
 * Tests the host editor model against a HostScreensEnvironment that holds a host store, a key
 * store and a secret store whose failures can be switched on and off. Each test loads an editor
 * for a new or stored host, applies edits through the editor or its credentials form, and then
 * reads what a save left in the stores. Key checks, secret reads and host-key deletions finish
 * asynchronously, so tests wait on keyCheckEnded or QTest::qWaitFor before they assert.
 * ScriptedUserPresence scripts the answer to local-authentication prompts, which decides whether
 * protected items can be read.
 */
#include "common/TextBounds.h"
#include "common/UuidText.h"
#include "hosts/HostEditorModel.h"
#include "keys/Ed25519PrivateKey.h"
#include "secrets/KeychainSecrets.h"
#include "stores/LastTmuxSession.h"
#include "keys/OpenSSHKeyContainer.h"
#include "keys/OpenSSHPrivateKeyImport.h"
#include "support/FutureOutcome.h"
#include "support/app/HostEditorFixtures.h"
#include "support/HostFixtures.h"
#include "support/HostScreensEnvironment.h"
#include "support/MismatchedKeyFiles.h"
#include "support/ScriptedUserPresence.h"
#include "support/SecretStorePrinting.h"
#include "support/SshKeygen.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Kind = KeychainSecretKind;
using Answer = UserPresence::Answer;

// Each call generates a fresh Ed25519 key, so two calls never give the same text; tests rely on
// this to tell a pasted key from the stored one.
QString newKeyText()
{
    return Ed25519PrivateKey::generate()->openSSHPrivateKeyText(u"test@example"_s);
}

// gtest builds a new fixture for each test, so every test starts with an empty environment and its
// own m_storedKey.
class HostEditorModelTest : public ::testing::Test
{
protected:
    // A saved host with its credentials stored; `protectedItems` stores
    // them behind local authentication.
    Host savedHost(AuthMethod method, bool protectedItems = false)
    {
        // The host is always testHost(1), which is the id that secret() reads from; the two must
        // change together.
        Host host = testHost(1, u"Box"_s, u"box.example"_s);
        host.authMethod = method;
        host.requireBiometrics = protectedItems;
        m_env.hosts().upsert(host);
        // All three items are stored whatever the method is, so a save shows which leftovers it
        // deletes. Calling this again for the same id overwrites each item, which gives every
        // table row the same starting state.
        m_env.setSecret(host.id, Kind::password, u"old-pw"_s, protectedItems);
        m_env.setSecret(host.id, Kind::privateKey, m_storedKey, protectedItems);
        m_env.setSecret(host.id, Kind::passphrase, u"old-pp"_s, protectedItems);
        // Returns the store's copy rather than the local one, so editors load the host exactly as
        // it was stored.
        return m_env.hosts().hosts().at(0);
    }

    // Reads host 1's item through the environment; a protected item reads as nullopt while the
    // scripted presence answers Cancelled.
    std::optional<QString> secret(Kind kind) { return m_env.secret(testHostId(1), kind); }

    HostScreensEnvironment m_env;
    // Generated once per fixture and stored by savedHost as the host's own key.
    const QString m_storedKey = newKeyText();
};

} // namespace

TEST_F(HostEditorModelTest, NewHostStartsWithDefaults)
{
    auto editor = loadedEditor(m_env);
    EXPECT_EQ(editor->title(), u"New Host"_s);
    EXPECT_TRUE(editor->isNewHost());
    EXPECT_EQ(editor->port(), u"22"_s);
    EXPECT_EQ(editor->credentials()->authMethodRawValue(), u"privateKey"_s);
    EXPECT_EQ(editor->credentials()->privateKeySourceRawValue(), u"perHost"_s);
    EXPECT_FALSE(editor->attachTmux());
    EXPECT_EQ(editor->tmuxSessionName(), u"main"_s);
    EXPECT_EQ(editor->jumpHostIDText(), QString());
    // No name or hostname is filled in, and the default private-key method has no key yet, so
    // saving is refused.
    EXPECT_FALSE(editor->canSave());
}

TEST_F(HostEditorModelTest, CanSaveTable)
{
    m_env.hosts().upsert(testHost(7, u"Bastion"_s));
    // Imports a key so that one saved identity exists for the "saved key chosen" row; std::get
    // throws if the import returned anything other than an identity.
    SSHKeyStore::Outcome imported = *awaitFuture(m_env.keys().importKey(u"Key"_s, newKeyText(), std::nullopt, std::nullopt)).value;
    const QString keyID = std::get<SSHKeyIdentity>(imported).idText();

    using Edit = std::function<void(HostEditorModel &)>;
    struct Row
    {
        const char *name;
        Edit edit;
        bool canSave;
    };
    // Each row applies one edit to a complete password host. The port rows show the accepted
    // range: 1 through 65535, with an optional plus sign; an empty port, letters, a leading space,
    // 0, 70000, a minus sign and a value past 64 bits are all refused. A name made only of spaces
    // is accepted, but a hostname or user name made of whitespace is refused.
    const Row rows[] = {
        {"complete", [](HostEditorModel &) {}, true},
        {"empty name", [](HostEditorModel &e) { e.setName({}); }, false},
        {"name of spaces counts", [](HostEditorModel &e) { e.setName(u"   "_s); }, true},
        {"hostname of spaces", [](HostEditorModel &e) { e.setHostname(u"  "_s); }, false},
        {"user name of spaces", [](HostEditorModel &e) { e.setUsername(u" \n"_s); }, false},
        {"empty port", [](HostEditorModel &e) { e.setPort({}); }, false},
        {"port abc", [](HostEditorModel &e) { e.setPort(u"abc"_s); }, false},
        {"port with a leading space", [](HostEditorModel &e) { e.setPort(u" 22"_s); }, false},
        {"port 0", [](HostEditorModel &e) { e.setPort(u"0"_s); }, false},
        {"port 70000", [](HostEditorModel &e) { e.setPort(u"70000"_s); }, false},
        {"port -22", [](HostEditorModel &e) { e.setPort(u"-22"_s); }, false},
        {"port beyond 64 bits", [](HostEditorModel &e) { e.setPort(u"99999999999999999999"_s); }, false},
        {"port 1", [](HostEditorModel &e) { e.setPort(u"1"_s); }, true},
        {"port +65535", [](HostEditorModel &e) { e.setPort(u"+65535"_s); }, true},
        {"saved jump host", [](HostEditorModel &e) { e.setJumpHostID(u"00000007-0000-0000-0000-000000000000"_s); },
         true},
        {"jump host not saved", [](HostEditorModel &e) { e.setJumpHostID(u"00000009-0000-0000-0000-000000000000"_s); },
         false},
        {"saved key chosen",
         [&](HostEditorModel &e) {
             // The same key id that the import above returned, so the saved-key check finds it.
             e.credentials()->setAuthMethod(u"privateKey"_s);
             e.credentials()->setPrivateKeySource(u"savedKey"_s);
             e.credentials()->setKeyIdentityID(keyID);
         },
         true},
        {"saved key missing",
         [](HostEditorModel &e) {
             // An id that no imported identity has, so the saved key cannot be found.
             e.credentials()->setAuthMethod(u"privateKey"_s);
             e.credentials()->setPrivateKeySource(u"savedKey"_s);
             e.credentials()->setKeyIdentityID(u"00000009-0000-0000-0000-000000000000"_s);
         },
         false},
        {"own key, none pasted", [](HostEditorModel &e) { e.credentials()->setAuthMethod(u"privateKey"_s); }, false},
        {"own key of blanks",
         [](HostEditorModel &e) {
             e.credentials()->setAuthMethod(u"privateKey"_s);
             // Whitespace alone does not count as a pasted key.
             e.credentials()->privateKey()->setNewValue(u" \n\t"_s);
         },
         false},
        {"own key generated",
         [](HostEditorModel &e) {
             e.credentials()->setAuthMethod(u"privateKey"_s);
             // A generated key still goes through the asynchronous key check awaited below.
             e.generatePerHostKey();
         },
         true},
        {"missing saved key but password method",
         [](HostEditorModel &e) {
             e.credentials()->setPrivateKeySource(u"savedKey"_s);
             e.credentials()->setKeyIdentityID(u"00000009-0000-0000-0000-000000000000"_s);
             // Switching to password comes last, so the missing saved key stays selected but is
             // ignored by the password method.
             e.credentials()->setAuthMethod(u"password"_s);
         },
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto editor = loadedEditor(m_env);
        fillConnection(*editor);
        // An empty password is allowed (none is stored).
        editor->credentials()->setAuthMethod(u"password"_s);
        row.edit(*editor);
        // A pasted or generated key is checked asynchronously and canSave stays false until the
        // check ends, so waiting first keeps the key rows from failing by timing.
        ASSERT_TRUE(keyCheckEnded(*editor));
        EXPECT_EQ(editor->canSave(), row.canSave);
        // The save itself must agree with canSave: it writes the host exactly when canSave says it
        // can.
        EXPECT_EQ(savedAndWritten(*editor), row.canSave);
    }
}

// Hostname, user name and group are trimmed, while the name and the tmux session name are stored
// as typed.
TEST_F(HostEditorModelTest, SavedHostIsCleanedUp)
{
    Host jump = testHost(7, u"Bastion"_s);
    m_env.hosts().upsert(jump);
    auto editor = loadedEditor(m_env);
    fillConnection(*editor, u" Box "_s, u"  box.example\n"_s, u" root "_s, u"2222"_s);
    // Tags are trimmed, empty entries are dropped and case-insensitive duplicates are removed
    // while keeping the first spelling and order: " web , DB ,web,, db" becomes web and DB.
    editor->setTags(u" web , DB ,web,, db"_s);
    editor->setGroup(u"  Work  "_s);
    editor->setJumpHostID(u"00000007-0000-0000-0000-000000000000"_s);
    editor->setTmuxSessionName(u" my session! "_s);
    editor->credentials()->setAuthMethod(u"password"_s);
    QSignalSpy saved(editor.get(), &HostEditorModel::saved);
    ASSERT_TRUE(savedAndWritten(*editor));
    EXPECT_EQ(saved.count(), 1);

    const QList<Host> hosts = m_env.hosts().hosts();
    // The store also holds the jump host, so the new host is found by its port rather than by
    // position.
    const auto stored = std::ranges::find(hosts, 2222, &Host::port);
    ASSERT_NE(stored, hosts.cend());
    EXPECT_EQ(stored->name, u" Box "_s);
    EXPECT_EQ(stored->hostname, u"box.example"_s);
    EXPECT_EQ(stored->username, u"root"_s);
    EXPECT_EQ(stored->tags, (QStringList{u"web"_s, u"DB"_s}));
    EXPECT_EQ(stored->group, u"Work"_s);
    EXPECT_EQ(stored->jumpHostID, jump.id);
    EXPECT_EQ(stored->tmuxSessionName, u" my session! "_s);
    EXPECT_EQ(stored->authMethod, AuthMethod::password);
    EXPECT_EQ(stored->lastConnectedAt, std::nullopt);
    EXPECT_EQ(stored->terminalProfile, std::nullopt);
    // A new host gets an id of its own, distinct from the jump host's.
    EXPECT_NE(stored->id, jump.id);
}

TEST_F(HostEditorModelTest, EditingKeepsIdentityAndDropsAVanishedJumpHost)
{
    Host host = testHost(1, u"Box"_s);
    // lastConnectedAt is not shown in the editor, so the expectation after the save checks that
    // editing keeps it.
    host.lastConnectedAt = QDateTime(QDate(2024, 1, 2), QTime(3, 4), Qt::UTC);
    // No host with id 9 is stored, so this jump host has vanished.
    host.jumpHostID = testHostId(9);
    host.group = u"Work"_s;
    host.tags = {u"a"_s, u"b"_s};
    m_env.hosts().upsert(host);
    m_env.hosts().upsert(testHost(2, u"Other"_s));

    auto editor = loadedEditor(m_env, m_env.hosts().hosts().at(0));
    EXPECT_EQ(editor->title(), u"Edit Host"_s);
    // A jump host that no longer exists loads as an empty choice, and the save then clears it.
    EXPECT_EQ(editor->jumpHostIDText(), QString());
    // Stored tags are joined with a comma and a space for editing.
    EXPECT_EQ(editor->tags(), u"a, b"_s);
    EXPECT_EQ(editor->group(), u"Work"_s);
    // The jump-host picker never offers the host itself.
    const QList<Host> candidates = editor->jumpHostCandidates();
    ASSERT_EQ(candidates.size(), 1);
    EXPECT_EQ(candidates.at(0).id, testHostId(2));

    // A group made only of spaces is saved as no group at all.
    editor->setGroup(u"   "_s);
    ASSERT_TRUE(savedAndWritten(*editor));
    const QList<Host> hosts = m_env.hosts().hosts();
    const Host stored = *std::ranges::find(hosts, host.id, &Host::id);
    EXPECT_EQ(stored.lastConnectedAt, host.lastConnectedAt);
    EXPECT_EQ(stored.jumpHostID, std::nullopt);
    EXPECT_EQ(stored.group, std::nullopt);
}

// A connection goes through one jump host only: the picker offers no host
// that has a jump host of its own, and the note says why, what a stored
// chain needs, and what choosing a jump host does to the hosts that go
// through this one.
TEST_F(HostEditorModelTest, TheJumpHostPickerLeavesOutChainsAndSaysWhy)
{
    // bastion connects directly, behind goes through bastion, and chain goes through behind, which
    // makes a two-hop chain; host 4 connects directly.
    Host bastion = testHost(1, u"jump-pw"_s);
    bastion.authMethod = AuthMethod::password;
    Host behind = testHost(2, u"tgt-key"_s);
    behind.jumpHostID = bastion.id;
    Host chain = testHost(3, u"chain"_s);
    chain.authMethod = AuthMethod::password;
    chain.jumpHostID = behind.id;
    for (const Host &host : {bastion, behind, chain, testHost(4, u"other"_s)})
        m_env.hosts().upsert(host);
    // Every note ends with the rule sentence; the left-out sentence appears when the picker drops
    // hosts that have jump hosts of their own.
    const QString leftOut = u"Hosts that go through a jump host of their own are not listed."_s;
    const QString rule = u" Ottavel connects through one jump host only."_s;
    const struct
    {
        const char *name;
        Host edited;
        std::optional<QUuid> chosen;
        QStringList offered;
        QString note;
    } cases[] = {
        {"a stored chain", chain, behind.id, {u"jump-pw"_s, u"other"_s},
         u"\u201c\u2068tgt-key\u2069\u201d goes through a jump host of its own, so it cannot be this host's jump "
         u"host: choose a host that connects directly, or None."_s
             + rule},
        {"a chain mended", chain, bastion.id, {u"jump-pw"_s, u"other"_s}, leftOut + rule},
        {"a jump host given one of its own", bastion, testHostId(4), {u"other"_s},
         leftOut + u" \u201c\u2068tgt-key\u2069\u201d goes through this host, and will not connect while this host "
                   u"goes through a jump host."_s
             + rule},
        {"a jump host left direct", bastion, std::nullopt, {u"other"_s}, leftOut + rule},
    };
    // The first case keeps the stored chain with behind chosen, and the note names that host
    // inside isolate marks; the third case warns that choosing a jump host for bastion breaks
    // behind, which goes through it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = loadedEditor(m_env, c.edited);
        // An empty text stands for None.
        editor->setJumpHostID(c.chosen ? UuidText::toString(*c.chosen) : QString());
        QStringList offered;
        // For both edited hosts the list leaves out the host itself and behind and chain, which
        // have jump hosts of their own, leaving only hosts that connect directly.
        for (const Host &host : editor->jumpHostCandidates())
            offered.append(host.name);
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(editor->jumpHostNote(), c.note);
        // A chain is never saved from here.
        EXPECT_EQ(editor->isJumpHostSelectionValid(), c.chosen != behind.id);
    }
}

TEST_F(HostEditorModelTest, RememberedTmuxSessionFollowsTheConfiguredName)
{
    auto editor = loadedEditor(m_env);
    fillConnection(*editor);
    editor->credentials()->setAuthMethod(u"password"_s);
    editor->setAttachTmux(true);
    // The host stores the name as typed, but the remembered session is "mysession", with the space
    // and the exclamation mark dropped.
    editor->setTmuxSessionName(u"my session!"_s);
    ASSERT_TRUE(savedAndWritten(*editor));
    const Host host = m_env.hosts().hosts().at(0);
    EXPECT_EQ(lastTmuxSession(host.id), u"mysession"_s);

    // Each edit reloads the host as it was stored, applies one change and saves.
    const auto editAndSave = [&](const std::function<void(HostEditorModel &)> &edit) {
        auto again = loadedEditor(m_env, m_env.hosts().hosts().at(0));
        edit(*again);
        ASSERT_TRUE(savedAndWritten(*again));
    };
    editAndSave([](HostEditorModel &e) { e.setTmuxSessionName(u"dev"_s); });
    EXPECT_EQ(lastTmuxSession(host.id), u"dev"_s);

    // An unchanged name leaves whatever was attached last.
    rememberLastTmuxSession(u"other"_s, host.id);
    editAndSave([](HostEditorModel &e) { e.setName(u"Renamed"_s); });
    // Renaming the host leaves the session name unchanged, so the remembered session is kept.
    EXPECT_EQ(lastTmuxSession(host.id), u"other"_s);

    // Turning tmux off forgets the remembered session.
    editAndSave([](HostEditorModel &e) { e.setAttachTmux(false); });
    EXPECT_EQ(lastTmuxSession(host.id), std::nullopt);
}

// Each row starts from a stored host that holds all three items and checks which of them remain
// after the save: items that the chosen method does not use are deleted, an empty password is
// never stored, and a blank key input keeps the stored key.
TEST_F(HostEditorModelTest, KeychainWritesAndDeletionsOnSave)
{
    const QString pastedKey = newKeyText();
    using Edit = std::function<void(HostCredentialsForm &)>;
    struct Row
    {
        const char *name;
        AuthMethod storedMethod;
        Edit edit;
        std::optional<QString> password;
        std::optional<QString> privateKey;
        std::optional<QString> passphrase;
    };
    // An absent optional, named so that the rows read as "this item was deleted".
    const std::optional<QString> deleted;
    const Row rows[] = {
        {"password kept, leftovers deleted", AuthMethod::password, [](HostCredentialsForm &) {}, u"old-pw"_s,
         deleted, deleted},
        {"password replaced", AuthMethod::password,
         [](HostCredentialsForm &c) {
             // replace() switches the field to input so that the new value is taken in place of
             // the stored one.
             c.password()->replace();
             c.password()->setNewValue(u"new-pw"_s);
         },
         u"new-pw"_s, deleted, deleted},
        {"password removed", AuthMethod::password, [](HostCredentialsForm &c) { c.password()->remove(); }, deleted,
         deleted, deleted},
        {"password host switched to a pasted key", AuthMethod::password,
         [&](HostCredentialsForm &c) {
             c.setAuthMethod(u"privateKey"_s);
             c.privateKey()->setNewValue(pastedKey);
         },
         deleted, pastedKey, deleted},
        {"pasted key with passphrase", AuthMethod::password,
         [&](HostCredentialsForm &c) {
             c.setAuthMethod(u"privateKey"_s);
             c.privateKey()->setNewValue(pastedKey);
             // The companion value is the key's passphrase and is stored as its own item.
             c.privateKey()->setNewCompanion(u"pp"_s);
         },
         deleted, pastedKey, u"pp"_s},
        {"key and passphrase kept", AuthMethod::privateKey, [](HostCredentialsForm &) {}, deleted, m_storedKey,
         u"old-pp"_s},
        {"key host switched to password", AuthMethod::privateKey,
         [](HostCredentialsForm &c) {
             c.setAuthMethod(u"password"_s);
             c.password()->setNewValue(u"pw"_s);
         },
         u"pw"_s, deleted, deleted},
        {"key host switched back to an empty password, which is not stored", AuthMethod::privateKey,
         [](HostCredentialsForm &c) { c.setAuthMethod(u"password"_s); }, deleted, deleted, deleted},
        {"password cleared", AuthMethod::password,
         [](HostCredentialsForm &c) {
             c.password()->replace();
             // Replacing a password with an empty one removes the stored item rather than storing
             // an empty string.
             c.password()->setNewValue({});
         },
         deleted, deleted, deleted},
        {"key replaced by a blank input, which keeps it", AuthMethod::privateKey,
         [](HostCredentialsForm &c) {
             c.privateKey()->replace();
             // Whitespace over a stored key keeps both the key and its passphrase.
             c.privateKey()->setNewValue(u"  "_s);
         },
         deleted, m_storedKey, u"old-pp"_s},
        {"key replaced without passphrase", AuthMethod::privateKey,
         [&](HostCredentialsForm &c) {
             c.privateKey()->replace();
             // A new key without a companion deletes the old passphrase, which belonged to the old
             // key.
             c.privateKey()->setNewValue(pastedKey);
         },
         deleted, pastedKey, deleted},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Re-storing host 1 and its three items resets the state that the previous row's save
        // changed.
        const Host host = savedHost(row.storedMethod);
        auto editor = loadedEditor(m_env, host);
        row.edit(*editor->credentials());
        // A pasted key must finish its check before the save is accepted.
        ASSERT_TRUE(keyCheckEnded(*editor));
        ASSERT_TRUE(savedAndWritten(*editor));
        EXPECT_EQ(secret(Kind::password), row.password);
        EXPECT_EQ(secret(Kind::privateKey), row.privateKey);
        EXPECT_EQ(secret(Kind::passphrase), row.passphrase);
    }
}

// A host that uses a saved key drops all three of its own items, while the identity keeps its key
// under the key store's account.
TEST_F(HostEditorModelTest, SavedKeyHostKeepsOnlyTheKeyStoreItems)
{
    const Host host = savedHost(AuthMethod::privateKey);
    const auto identity =
        std::get<SSHKeyIdentity>(*awaitFuture(m_env.keys().importKey(u"Shared"_s, newKeyText(), std::nullopt, std::nullopt)).value);
    auto editor = loadedEditor(m_env, host);
    editor->credentials()->setPrivateKeySource(u"savedKey"_s);
    // With one identity imported, choosing the saved-key source selects that identity.
    EXPECT_EQ(editor->credentials()->keyIdentityID(), identity.id);
    ASSERT_TRUE(savedAndWritten(*editor));
    EXPECT_EQ(secret(Kind::password), std::nullopt);
    EXPECT_EQ(secret(Kind::privateKey), std::nullopt);
    EXPECT_EQ(secret(Kind::passphrase), std::nullopt);
    EXPECT_TRUE(KeychainSecrets::read(KeychainSecrets::keyAccount(identity.id, Kind::privateKey)));
    EXPECT_EQ(m_env.hosts().hosts().at(0).keyIdentityID, identity.id);

    // Back to the host's own key: no key id is stored.
    auto again = loadedEditor(m_env, m_env.hosts().hosts().at(0));
    // The stored key identity id makes the source reopen as the saved key.
    EXPECT_EQ(again->credentials()->privateKeySourceRawValue(), u"savedKey"_s);
    again->credentials()->setPrivateKeySource(u"perHost"_s);
    again->credentials()->privateKey()->setNewValue(newKeyText());
    ASSERT_TRUE(keyCheckEnded(*again));
    ASSERT_TRUE(savedAndWritten(*again));
    // Going back to the host's own key clears the stored identity id.
    EXPECT_EQ(m_env.hosts().hosts().at(0).keyIdentityID, std::nullopt);
}

// A host that signs in with its own key is saved only with a key to sign
// in with, and the form says so; an empty password stores no item.
TEST_F(HostEditorModelTest, AHostThatSignsInWithItsOwnKeyIsSavedWithOne)
{
    auto editor = loadedEditor(m_env);
    fillConnection(*editor);
    // The default method is the host's own key and none has been given, so the form reports it
    // missing and the save below writes nothing.
    EXPECT_TRUE(editor->credentials()->isPerHostKeyMissing());
    EXPECT_FALSE(savedAndWritten(*editor));
    EXPECT_TRUE(m_env.hosts().hosts().isEmpty());
    editor->credentials()->setAuthMethod(u"password"_s);
    EXPECT_FALSE(editor->credentials()->isPerHostKeyMissing());
    ASSERT_TRUE(savedAndWritten(*editor));
    const QUuid id = m_env.hosts().hosts().at(0).id;
    // A password host with an empty password stores no item of any kind.
    EXPECT_EQ(m_env.secret(id, Kind::privateKey), std::nullopt);
    EXPECT_EQ(m_env.secret(id, Kind::passphrase), std::nullopt);
    EXPECT_EQ(m_env.secret(id, Kind::password), std::nullopt);

    // A stored key removed leaves none either, while a blank input over it
    // keeps it.
    const Host host = savedHost(AuthMethod::privateKey);
    auto existing = loadedEditor(m_env, host);
    EditedSecret *key = existing->credentials()->privateKey();
    EXPECT_FALSE(existing->credentials()->isPerHostKeyMissing());
    // Removing the stored key leaves the host with no key, so it cannot be saved.
    key->remove();
    EXPECT_TRUE(existing->credentials()->isPerHostKeyMissing());
    EXPECT_FALSE(existing->canSave());
    key->keepStored();
    // keepStored() undoes the removal; replace() then shows an empty input, yet the stored key
    // still counts, so the key is not missing.
    key->replace();
    EXPECT_EQ(key->mode(), EditedSecret::Mode::Input);
    EXPECT_FALSE(existing->credentials()->isPerHostKeyMissing());

    // A blank item that an earlier version stored counts as none.
    m_env.setSecret(host.id, Kind::privateKey, u" \n"_s, false);
    auto blank = loadedEditor(m_env, host);
    EXPECT_EQ(blank->credentials()->privateKey()->mode(), EditedSecret::Mode::Input);
    EXPECT_FALSE(blank->credentials()->privateKey()->hasStoredValue());
    EXPECT_TRUE(blank->credentials()->isPerHostKeyMissing());
    EXPECT_FALSE(blank->canSave());
}

TEST_F(HostEditorModelTest, ProtectedCredentialsAskWithTheHostsName)
{
    // Every prompt is confirmed, so the protected items load as Stored.
    ScriptedUserPresence presence(Answer::Confirmed);
    const Host host = savedHost(AuthMethod::password, true);
    auto editor = loadedEditor(m_env, host);
    // Loading asks once, and the host's name in the reason sits inside isolate marks.
    EXPECT_EQ(presence.reasons(), QStringList{u"Authenticate to edit \u2068Box\u2069"_s});
    EXPECT_EQ(editor->credentials()->password()->mode(), EditedSecret::Mode::Stored);

    // Saving with protection off stores the items unprotected.
    editor->setRequireBiometrics(false);
    ASSERT_TRUE(savedAndWritten(*editor));
    // With the answer now Cancelled the password still reads, which shows it was stored
    // unprotected.
    presence.setAnswer(Answer::Cancelled);
    EXPECT_EQ(secret(Kind::password), u"old-pw"_s);

    // And with protection on, a cancelled prompt keeps them closed.
    presence.setAnswer(Answer::Confirmed);
    auto again = loadedEditor(m_env, m_env.hosts().hosts().at(0));
    again->setRequireBiometrics(true);
    ASSERT_TRUE(savedAndWritten(*again));
    presence.setAnswer(Answer::Cancelled);
    // A cancelled prompt reads nothing, while hasSecret shows the item is still there.
    EXPECT_EQ(secret(Kind::password), std::nullopt);
    EXPECT_TRUE(m_env.hasSecret(host.id, Kind::password));
}

TEST_F(HostEditorModelTest, AProtectedKeyAndItsPassphraseAskOnce)
{
    ScriptedUserPresence presence(Answer::Confirmed);
    auto editor = loadedEditor(m_env, savedHost(AuthMethod::privateKey, true));
    // The key and the passphrase are both protected, yet loading records only one prompt.
    EXPECT_EQ(presence.reasons(), QStringList{u"Authenticate to edit \u2068Box\u2069"_s});
    EXPECT_EQ(editor->credentials()->privateKey()->mode(), EditedSecret::Mode::Stored);
}

// The person choosing the protection learns what it is on this desktop.
TEST_F(HostEditorModelTest, ProtectionCaptionNamesWhatConfirmsThePerson)
{
    using Protection = UserPresence::Protection;
    // No ScriptedUserPresence exists yet, so the caption says nothing can confirm the person; the
    // one created below decides the protection that the caption then describes.
    EXPECT_TRUE(HostEditorModel::protectionCaption().startsWith(u"Nothing on this device can confirm"_s));
    ScriptedUserPresence presence;
    const std::pair<Protection, QString> cases[] = {
        {Protection::DesktopAuthentication,
         u"Connecting asks for your own password in the desktop\u2019s authentication dialog."_s},
        {Protection::InAppConfirmation,
         u"This desktop runs no authentication agent, so connecting asks for a confirmation inside Ottavel: it "
         u"stops an accidental connection, not someone using your unlocked desktop."_s},
    };
    for (const auto &[protection, caption] : cases) {
        presence.setProtection(protection);
        EXPECT_EQ(HostEditorModel::protectionCaption(), caption);
    }
}

TEST_F(HostEditorModelTest, UnreadableSecretsAreNeverOverwrittenOrDeleted)
{
    // Every prompt is cancelled, so every protected item loads as unreadable.
    ScriptedUserPresence presence(Answer::Cancelled);
    const struct
    {
        const char *name;
        AuthMethod storedMethod;
        std::function<void(HostCredentialsForm &)> edit;
        Kind untouched;
    } rows[] = {
        {"password host switched to a pasted key", AuthMethod::password,
         [](HostCredentialsForm &c) {
             c.setAuthMethod(u"privateKey"_s);
             c.privateKey()->setNewValue(newKeyText());
         },
         Kind::password},
        {"key host switched to password", AuthMethod::privateKey,
         [](HostCredentialsForm &c) {
             c.setAuthMethod(u"password"_s);
             c.password()->setNewValue(u"pw"_s);
         },
         Kind::privateKey},
        {"key host saved as it is", AuthMethod::privateKey, [](HostCredentialsForm &) {}, Kind::passphrase},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row stores protected items, so the editor cannot read them on load.
        const Host host = savedHost(row.storedMethod, true);
        auto editor = loadedEditor(m_env, host);
        // Checks the item that the stored method uses: the password for a password host, the key
        // for a key host.
        EditedSecret *unreadable = row.storedMethod == AuthMethod::password ? editor->credentials()->password()
                                                                            : editor->credentials()->privateKey();
        EXPECT_EQ(unreadable->mode(), EditedSecret::Mode::Unreadable);
        EXPECT_EQ(unreadable->unreadableReason(), u"Local authentication was cancelled."_s);
        // Neither replacing nor removing applies to it.
        unreadable->replace();
        unreadable->remove();
        EXPECT_EQ(unreadable->mode(), EditedSecret::Mode::Unreadable);

        // Each edit would otherwise delete or overwrite the item named by untouched, as the
        // keychain table above shows for readable items.
        row.edit(*editor->credentials());
        ASSERT_TRUE(keyCheckEnded(*editor));
        ASSERT_TRUE(savedAndWritten(*editor));
        // Confirming lets the check read the protected item back; the answer then goes back to
        // Cancelled so the next row loads unreadable again.
        presence.setAnswer(Answer::Confirmed);
        EXPECT_EQ(secret(row.untouched), row.untouched == Kind::password ? u"old-pw"_s
                                         : row.untouched == Kind::privateKey ? m_storedKey
                                                                             : u"old-pp"_s);
        presence.setAnswer(Answer::Cancelled);
    }
}

TEST_F(HostEditorModelTest, LockedKeyringLeavesItemsAndRetryReadsThem)
{
    const Host host = savedHost(AuthMethod::password);
    // AccessDenied makes every read fail, so the password loads as unreadable.
    m_env.secrets().setFailure(SecretStore::Status::AccessDenied);
    auto editor = loadedEditor(m_env, host);
    EditedSecret *password = editor->credentials()->password();
    EXPECT_EQ(password->mode(), EditedSecret::Mode::Unreadable);
    // The fingerprint cannot be read either, so trust is Unknown rather than NotTrusted.
    EXPECT_EQ(editor->hostKeyTrust(), HostEditorModel::HostKeyTrust::Unknown);

    m_env.secrets().setFailure(std::nullopt);
    // The retry reads asynchronously, so the test waits for the mode to change.
    editor->credentials()->retryReading();
    ASSERT_TRUE(QTest::qWaitFor([&] { return password->mode() == EditedSecret::Mode::Stored; }));
}

// A pasted key is bounded as key files are, and only the key is stored.
TEST_F(HostEditorModelTest, APastedKeyIsBoundedAndStoredAlone)
{
    auto editor = loadedEditor(m_env);
    fillConnection(*editor);
    // One character past maximumPrivateKeyTextSize is refused at save with the stated size limit,
    // and no saved signal is emitted.
    editor->credentials()->privateKey()->setNewValue(QString(maximumPrivateKeyTextSize + 1, u'k'));
    ASSERT_TRUE(keyCheckEnded(*editor));
    QSignalSpy saved(editor.get(), &HostEditorModel::saved);
    EXPECT_FALSE(savedAndWritten(*editor));
    EXPECT_EQ(saved.count(), 0);
    EXPECT_TRUE(m_env.hosts().hosts().isEmpty());
    EXPECT_EQ(editor->errorTitle(), u"Couldn\u2019t Save Host"_s);
    EXPECT_EQ(editor->errorMessage(), u"The pasted key is too large to be a private key (over 1 MiB)."_s);

    // A key whose container carries bytes after the key.
    const QString key = newKeyText();
    // The 15 bytes are the container's magic text with its closing NUL, put back in front of what
    // decodeArmour returned; 256 KiB of zeros are then appended and re-armoured on a single base64
    // line.
    const QByteArray container = QByteArray("openssh-key-v1\0", 15) + *OpenSSHKeyContainer::decodeArmour(key);
    const QString padded = OpenSSHKeyContainer::beginMarker.toString() + u'\n'
        + QString::fromLatin1((container + QByteArray(256 * 1024, '\0')).toBase64()) + u'\n'
        + OpenSSHKeyContainer::endMarker.toString();
    // The earlier refusal stays set until clearError(), which is done before the next save.
    editor->clearError();
    editor->credentials()->privateKey()->setNewValue(padded);
    ASSERT_TRUE(keyCheckEnded(*editor));
    ASSERT_TRUE(savedAndWritten(*editor));
    const std::optional<QString> stored = m_env.secret(m_env.hosts().hosts().at(0).id, Kind::privateKey);
    ASSERT_TRUE(stored);
    // The stored text decodes to the same container as the fresh key, so the trailing bytes were
    // dropped and the key was re-armoured.
    EXPECT_EQ(OpenSSHKeyContainer::decodeArmour(*stored), OpenSSHKeyContainer::decodeArmour(key));
    // Within 64 characters of the key's own text, whereas keeping the padding would add hundreds
    // of thousands of base64 characters.
    EXPECT_LT(stored->size(), key.size() + 64);
}

TEST_F(HostEditorModelTest, FailedCredentialWriteSavesNothing)
{
    auto editor = loadedEditor(m_env);
    fillConnection(*editor);
    editor->credentials()->setAuthMethod(u"password"_s);
    editor->credentials()->password()->setNewValue(u"pw"_s);
    // The failure is set after the form is filled, so it affects only the credential write that
    // comes with the save.
    m_env.secrets().setFailure(SecretStore::Status::Unavailable);
    QSignalSpy saved(editor.get(), &HostEditorModel::saved);
    EXPECT_FALSE(savedAndWritten(*editor));
    EXPECT_EQ(saved.count(), 0);
    // A failed credential write leaves the host store empty and emits no saved signal.
    EXPECT_TRUE(m_env.hosts().hosts().isEmpty());
    EXPECT_EQ(editor->errorTitle(), u"Couldn\u2019t Save Host"_s);
    EXPECT_TRUE(editor->errorMessage().endsWith(u"No system keyring is available."_s));

    // Once the keyring answers, the same host saves under the same id.
    m_env.secrets().setFailure(std::nullopt);
    // The error stays set until it is cleared, so it is cleared before the save is tried again.
    editor->clearError();
    ASSERT_TRUE(savedAndWritten(*editor));
    EXPECT_EQ(m_env.secret(m_env.hosts().hosts().at(0).id, Kind::password), u"pw"_s);
}

TEST_F(HostEditorModelTest, FailedCredentialWriteKeepsTheOldCredentials)
{
    // A protected write fails while no one can be asked for presence, but
    // deletions still go through: the key the host still logs in with must
    // not be removed for a password that was never stored.
    const Host host = savedHost(AuthMethod::privateKey);
    auto editor = loadedEditor(m_env, host);
    editor->credentials()->setAuthMethod(u"password"_s);
    editor->credentials()->password()->replace();
    editor->credentials()->password()->setNewValue(u"new-pw"_s);
    // No ScriptedUserPresence exists in this test, so the protected write of the new password
    // fails.
    editor->setRequireBiometrics(true);
    EXPECT_FALSE(savedAndWritten(*editor));
    EXPECT_FALSE(editor->errorMessage().isEmpty());
    // The host record is left with its old method, so it still matches the items that remain.
    EXPECT_EQ(m_env.hosts().hosts().at(0).authMethod, AuthMethod::privateKey);
    // Compared without printing the key material on a failure.
    EXPECT_TRUE(secret(Kind::privateKey) == m_storedKey);
    EXPECT_TRUE(secret(Kind::passphrase) == u"old-pp"_s);
    EXPECT_TRUE(secret(Kind::password) == u"old-pw"_s);
}

TEST_F(HostEditorModelTest, ForgettingTheTrustedHostKey)
{
    const Host host = savedHost(AuthMethod::password);
    // A stored fingerprint makes the host load as trusted.
    m_env.setSecret(host.id, Kind::hostKeyFingerprint, u"SHA256:abc"_s);
    auto editor = loadedEditor(m_env, host);
    EXPECT_EQ(editor->hostKeyTrust(), HostEditorModel::HostKeyTrust::Trusted);

    m_env.secrets().setFailure(SecretStore::Status::AccessDenied);
    // The deletion is asynchronous; when it fails it sets an error and leaves the trust as it was.
    editor->forgetTrustedHostKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->errorMessage().isEmpty(); }));
    EXPECT_EQ(editor->hostKeyTrust(), HostEditorModel::HostKeyTrust::Trusted);

    m_env.secrets().setFailure(std::nullopt);
    editor->clearError();
    editor->forgetTrustedHostKey();
    // Once the deletion succeeds, the trust changes to NotTrusted only after the item is gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hostKeyTrust() == HostEditorModel::HostKeyTrust::NotTrusted; }));
    EXPECT_FALSE(m_env.hasSecret(host.id, Kind::hostKeyFingerprint));
    // A save afterwards does not bring it back.
    ASSERT_TRUE(savedAndWritten(*editor));
    EXPECT_FALSE(m_env.hasSecret(host.id, Kind::hostKeyFingerprint));
}

TEST_F(HostEditorModelTest, TmuxFooterEscapesTheTypedName)
{
    auto editor = loadedEditor(m_env);
    // With tmux off, the footer only suggests keeping the session alive.
    EXPECT_TRUE(editor->tmuxFooter().startsWith(u"Keep your session alive"_s));
    editor->setAttachTmux(true);
    editor->setTmuxSessionName(u"<b>x</b>"_s);
    // The typed name is HTML-escaped and placed inside isolate marks within the command.
    EXPECT_TRUE(editor->tmuxFooter().contains(u"<tt>tmux new-session -A -s \u2068&lt;b&gt;x&lt;/b&gt;\u2069</tt>"_s));
    // An override and an escape are written out inside their own isolate.
    editor->setTmuxSessionName(u"\u202E<b>tm</b>\u001b[31m"_s);
    // A directional override is written out as its escape text and the ESC control as ^[, so
    // neither acts on the surrounding text.
    EXPECT_TRUE(editor->tmuxFooter().contains(u"-s \u2068\\u202E&lt;b&gt;tm&lt;/b&gt;^[[31m\u2069</tt>"_s));
    editor->setTmuxSessionName({});
    // An empty name falls back to the default session name, main.
    EXPECT_TRUE(editor->tmuxFooter().contains(u"-s \u2068main\u2069</tt>"_s));
}

// The store would refuse to read back a host past a text bound: the editor
// says so and stores nothing, its credentials included.
TEST_F(HostEditorModelTest, AHostPastATextBoundIsRefusedWithTheReason)
{
    auto editor = loadedEditor(m_env);
    fillConnection(*editor);
    // One character past TextBounds::name; the message names the bound.
    editor->setHostname(QString(TextBounds::name + 1, u'h'));
    editor->credentials()->setAuthMethod(u"password"_s);
    editor->credentials()->password()->setNewValue(u"pw"_s);
    // A keyring that fails says so only when the credentials are written,
    // which the refusal comes before.
    m_env.secrets().setFailure(SecretStore::Status::Unavailable);
    EXPECT_FALSE(savedAndWritten(*editor));
    EXPECT_TRUE(m_env.hosts().hosts().isEmpty());
    EXPECT_EQ(editor->errorTitle(), u"Couldn\u2019t Save Host"_s);
    EXPECT_EQ(editor->errorMessage(), u"A host can\u2019t be saved: its host name is longer than 1,024 characters."_s);

    m_env.secrets().setFailure(std::nullopt);
    editor->clearError();
    // Exactly TextBounds::name characters are accepted.
    editor->setHostname(QString(TextBounds::name, u'h'));
    EXPECT_TRUE(savedAndWritten(*editor));
}

// The host's own key passes the check of the key list's import, pasted,
// generated or stored: a key whose halves do not belong together shows no
// fingerprint (its file states another key's) and is not saved, with the
// import's words; an encrypted one is checked once its passphrase is typed.
TEST_F(HostEditorModelTest, AKeyWhoseHalvesDoNotBelongTogetherIsNotSaved)
{
    const QString passphrase = u"pp"_s;
    SshKeygen keygen;
    const QString ed25519 = keygen.generate(u"ed"_s, u"ed25519"_s);
    const QString ed25519Other = keygen.generate(u"ed-other"_s, u"ed25519"_s);
    const QString rsa = keygen.generate(u"rsa"_s, u"rsa"_s, {}, {u"-b"_s, u"2048"_s});
    const QString rsaOther = keygen.generate(u"rsa-other"_s, u"rsa"_s, {}, {u"-b"_s, u"2048"_s});
    // The file pairs rsa's key with rsaOther's modulus, and it is then encrypted with the
    // passphrase so that the encrypted row can use it.
    keygen.writeKeyFile(u"mixed-rsa"_s, withRsaModulusOf(rsa, rsaOther));
    const QString mixedEncrypted = keygen.reencrypt(u"mixed-rsa"_s, {}, passphrase);
    const QString refusal = u"The private key could not be imported: the public key in this file does not belong "
                            u"to its private key. The file is damaged or was altered; use the key file that "
                            u"ssh-keygen wrote."_s;
    const struct
    {
        const char *what;
        QString key;
        QString passphrase;
    } rows[] = {
        {"Ed25519 stating another key's public half", withPublicKeyBlob(ed25519, publicKeyBlobOf(ed25519Other)), {}},
        {"RSA with another key's modulus", withRsaModulusOf(rsa, rsaOther), {}},
        {"Ed25519 whose secret ends in another key's public half",
         withEd25519SecretEndingIn(ed25519, publicKeyBlobOf(ed25519Other).sliced(19)), {}},
        {"RSA with another key's primes", withRsaPrimesOf(rsa, rsaOther), {}},
        {"the same, encrypted", mixedEncrypted, passphrase},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        auto editor = loadedEditor(m_env);
        fillConnection(*editor);
        HostCredentialsForm &credentials = *editor->credentials();
        credentials.privateKey()->setNewValue(row.key);
        ASSERT_TRUE(keyCheckEnded(*editor));
        // An encrypted key is not checked until its passphrase is typed; until then the form shows
        // a prompt rather than a problem.
        if (!row.passphrase.isEmpty()) {
            EXPECT_EQ(credentials.perHostKeyCheckText(), u"The key is encrypted: enter its passphrase to check it."_s);
            EXPECT_TRUE(credentials.perHostKeyProblem().isEmpty());
            credentials.privateKey()->setNewCompanion(row.passphrase);
            // Typing the passphrase starts a new check, which must end before the problem is read.
            ASSERT_TRUE(keyCheckEnded(*editor));
        }
        // Every mismatched key gets the same refusal, with no fingerprint and no check text.
        EXPECT_EQ(credentials.perHostKeyProblem(), refusal) << credentials.perHostKeyProblem().toStdString();
        EXPECT_TRUE(credentials.perHostKeyFingerprint().isEmpty());
        EXPECT_TRUE(credentials.perHostKeyCheckText().isEmpty());
        EXPECT_FALSE(savedAndWritten(*editor));
        EXPECT_EQ(editor->errorMessage(), refusal);
        EXPECT_TRUE(m_env.hosts().hosts().isEmpty());

        // A password host keeps no key: the refused one is no obstacle.
        credentials.setAuthMethod(u"password"_s);
        // Once the method is password, the refused key no longer blocks the save.
        EXPECT_TRUE(savedAndWritten(*editor));
        // The host is deleted so the next row starts with an empty store, which its expectations
        // require.
        m_env.hosts().deleteHost(m_env.hosts().hosts().at(0).id);
    }

    // The key as ssh-keygen wrote it passes, with ssh-keygen's fingerprint.
    auto editor = loadedEditor(m_env);
    fillConnection(*editor);
    editor->credentials()->privateKey()->setNewValue(rsa);
    EXPECT_FALSE(editor->canSave()) << "not before the key is checked";
    ASSERT_TRUE(keyCheckEnded(*editor));
    // The fingerprint shown matches the one ssh-keygen reports for the same file.
    EXPECT_EQ(editor->credentials()->perHostKeyFingerprint(), keygen.fingerprint(u"rsa"_s));
    EXPECT_TRUE(savedAndWritten(*editor));

    // A stored key is checked when the editor opens.
    const Host host = m_env.hosts().hosts().at(0);
    // The stored key is replaced with a mismatched one behind the editor's back, so only the check
    // on load can find it.
    m_env.setSecret(host.id, Kind::privateKey, withRsaModulusOf(rsa, rsaOther));
    auto reopened = loadedEditor(m_env, host);
    EXPECT_EQ(reopened->credentials()->perHostKeyProblem(), refusal);
    // The reopened host cannot be saved while its stored key fails the check.
    EXPECT_FALSE(savedAndWritten(*reopened));
}
