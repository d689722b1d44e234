/*
 * Exercises HostCredentialsForm against a fresh HostScreensEnvironment key store and against keys
 * made by ssh-keygen. It covers which key sources are offered, how a saved-key choice resolves and
 * is reported, the public line shown for a generated or pasted per-host key, importing a pasted
 * key as a reusable one, and the EditedSecret modes behind the private key field. Fingerprints and
 * public lines appear only after a background check, so tests poll with QTest::qWaitFor; store
 * operations return futures, which awaitFuture blocks on.
 */
#include "hosts/HostCredentialsForm.h"
#include "hosts/PrivateKeySummary.h"
#include "keys/Ed25519PrivateKey.h"
#include "support/FutureOutcome.h"
#include "support/app/HostEditorFixtures.h"
#include "support/HostScreensEnvironment.h"
#include "support/SshKeygen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Each call yields new key material in OpenSSH private key text with the comment "k", so no two
// tests share a key.
QString newKeyText()
{
    return Ed25519PrivateKey::generate()->openSSHPrivateKeyText(u"k"_s);
}

// Turns the offered sources into raw strings, so they compare with plain lists such as {"perHost",
// "savedKey"}.
QStringList sourceValues(const HostCredentialsForm &form)
{
    QStringList values;
    for (const PrivateKeySource source : form.availableKeySourceCases())
        values << source.rawValue();
    return values;
}

// Each test gets its own environment, so the key store starts empty.
class HostCredentialsFormTest : public ::testing::Test
{
protected:
    // The import's outcome is expected to hold an SSHKeyIdentity; otherwise std::get throws and
    // the test fails.
    SSHKeyIdentity importKey(const QString &name)
    {
        return std::get<SSHKeyIdentity>(*awaitFuture(m_env.keys().importKey(name, newKeyText(), std::nullopt, std::nullopt)).value);
    }

    HostScreensEnvironment m_env;
};

} // namespace

// The steps share one form and one store, so each check depends on the steps before it.
TEST_F(HostCredentialsFormTest, KeySourcesOffered)
{
    const QStringList perHostOnly{u"perHost"_s};
    const QStringList both{u"perHost"_s, u"savedKey"_s};
    HostCredentialsForm form;
    form.setKeyStore(&m_env.keys());
    // No reusable key and none chosen: only the host's own key.
    EXPECT_EQ(sourceValues(form), perHostOnly);
    // A key chosen earlier that has since gone still offers both.
    form.setKeyIdentityID(u"00000009-0000-0000-0000-000000000000"_s);
    // An id with no matching key still counts as a choice, which keeps savedKey offered.
    EXPECT_EQ(sourceValues(form), both);
    form.setKeyIdentityID({});
    EXPECT_EQ(sourceValues(form), perHostOnly);

    // Alpha is imported first, and the fallback below is expected to pick it.
    const SSHKeyIdentity first = importKey(u"Alpha"_s);
    importKey(u"Beta"_s);
    EXPECT_EQ(sourceValues(form), both);

    // Choosing saved keys picks the store's first key when none is chosen.
    form.setPrivateKeySource(u"savedKey"_s);
    EXPECT_EQ(form.keyIdentityID(), first.id);
    EXPECT_EQ(form.savedKeyState(), HostCredentialsForm::SavedKeyState::Selected);
    EXPECT_EQ(form.selectedKeyAlgorithm(), u"ED25519"_s);
    EXPECT_EQ(form.selectedKeyFingerprint(), first.fingerprintText());
    // The resolved id follows the chosen one only while the source is savedKey, as the next step
    // shows.
    EXPECT_EQ(form.resolvedKeyIdentityID(), first.id);

    // Going back to the host's own key keeps the choice but resolves none.
    form.setPrivateKeySource(u"perHost"_s);
    EXPECT_EQ(form.keyIdentityID(), first.id);
    EXPECT_EQ(form.resolvedKeyIdentityID(), std::nullopt);

    // A chosen key deleted from the store: warned, and not valid.
    form.setPrivateKeySource(u"savedKey"_s);
    // With the store emptied the state is NoKeys. Once Gamma is imported, the chosen id (Alpha's)
    // is still absent, which gives MissingKey instead. Validity matters only for key auth, so
    // switching to password makes it valid.
    m_env.keys().setIdentities({});
    EXPECT_EQ(form.savedKeyState(), HostCredentialsForm::SavedKeyState::NoKeys);
    EXPECT_FALSE(form.isKeySelectionValid());
    EXPECT_EQ(sourceValues(form), both);
    importKey(u"Gamma"_s);
    EXPECT_EQ(form.savedKeyState(), HostCredentialsForm::SavedKeyState::MissingKey);
    EXPECT_FALSE(form.isKeySelectionValid());
    form.setAuthMethod(u"password"_s);
    EXPECT_TRUE(form.isKeySelectionValid());
}

TEST_F(HostCredentialsFormTest, SavedKeyPickerRows)
{
    // Clearing the name and upserting gives a stored key with no name, which the picker titles
    // "Untitled Key". It follows a "Choose Key" placeholder, so one key yields two rows.
    SSHKeyIdentity unnamed = importKey(u"Named"_s);
    unnamed.name.clear();
    m_env.keys().upsert(unnamed);
    HostCredentialsForm form;
    form.setKeyStore(&m_env.keys());
    const QVariantList rows = form.savedKeyOptions();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).toMap().value(u"title"_s), u"Choose Key"_s);
    EXPECT_EQ(rows.at(1).toMap().value(u"title"_s), u"Untitled Key"_s);
    form.setPrivateKeySource(u"savedKey"_s);
    // Clearing the id after savedKey is chosen leaves it cleared rather than falling back to the
    // first key.
    form.setKeyIdentityID({});
    EXPECT_EQ(form.savedKeyState(), HostCredentialsForm::SavedKeyState::ChooseKey);
}

TEST_F(HostCredentialsFormTest, GeneratedKeyIsShownByItsPublicHalfOnly)
{
    // The comment is built from the trimmed user and host, with the space in "ops team" becoming
    // "-". Blank parts fall back to a default comment.
    const struct
    {
        QString username;
        QString hostname;
        QString comment;
    } rows[] = {
        {u" root "_s, u" box.example "_s, u"root@box.example"_s},
        {u""_s, u"  "_s, u"ottavel@ottavel"_s},
        {u"ops team"_s, u"h"_s, u"ops-team@h"_s},
    };
    for (const auto &row : rows) {
        HostCredentialsForm form;
        // Typed before generating; the companion is expected to be empty afterwards.
        form.privateKey()->setNewCompanion(u"typed passphrase"_s);
        ASSERT_TRUE(form.generatePerHostKey(row.username, row.hostname));
        EXPECT_EQ(form.privateKey()->mode(), EditedSecret::Mode::Generated);
        EXPECT_TRUE(form.generatedPublicKey().startsWith(u"ssh-ed25519 "_s));
        EXPECT_TRUE(form.generatedPublicKey().endsWith(u' ' + row.comment)) << form.generatedPublicKey().toStdString();
        EXPECT_EQ(form.perHostKeyType(), u"Ed25519"_s);
        // Shown once the new key passed the check every key passes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.perHostKeyFingerprint().isEmpty(); }));
        EXPECT_EQ(form.perHostKeyFingerprint(), SSHKeyIdentity::publicKeyFingerprint(form.generatedPublicKey()));
        EXPECT_TRUE(form.privateKey()->companion().isEmpty());
    }
}

// "Show Public Key" offers the host's own key however it came, once its
// halves are known to match, and never a key that is to be removed.
TEST_F(HostCredentialsFormTest, OwnKeyOffersItsPublicLineOnceChecked)
{
    // Each row puts a key into a fresh form and waits for the check to finish. It then expects
    // either no line and a hidden button, or a shown line that the sheet also uses. An encrypted
    // key without its passphrase cannot be checked, so it offers nothing.
    SshKeygen keygen;
    const QString plain = keygen.generate(u"plain"_s, u"ed25519"_s);
    const QString locked = keygen.generate(u"locked"_s, u"rsa"_s, u"secret"_s);
    const struct
    {
        const char *name;
        std::function<void(HostCredentialsForm &)> step;
        // The ssh-keygen key whose line is offered; none for no line.
        QString key;
        QString passphrase;
    } rows[] = {
        {"pasted", [&](HostCredentialsForm &form) { form.privateKey()->setNewValue(plain); }, u"plain"_s, {}},
        {"pasted, encrypted, with its passphrase",
         [&](HostCredentialsForm &form) {
             form.privateKey()->setNewValue(locked);
             form.privateKey()->setNewCompanion(u"secret"_s);
         },
         u"locked"_s, u"secret"_s},
        {"stored", [&](HostCredentialsForm &form) { form.privateKey()->setStored(plain); }, u"plain"_s, {}},
        {"pasted, encrypted, no passphrase", [&](HostCredentialsForm &form) { form.privateKey()->setNewValue(locked); },
         {}, {}},
        {"not a key", [&](HostCredentialsForm &form) { form.privateKey()->setNewValue(u"not a key"_s); }, {}, {}},
        {"stored, to be removed",
         [&](HostCredentialsForm &form) {
             form.privateKey()->setStored(plain);
             form.privateKey()->remove();
         },
         {}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        HostCredentialsForm form;
        row.step(form);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isCheckingPerHostKey(); }));
        const QString line = form.perHostPublicKey();
        if (row.key.isEmpty()) {
            EXPECT_EQ(line, QString());
            EXPECT_FALSE(form.showPerHostPublicKey());
            continue;
        }
        EXPECT_TRUE(line.startsWith(u"ssh-"_s)) << line.toStdString();
        // The form's line need only be a prefix of ssh-keygen's line, which may go on with a
        // comment.
        EXPECT_TRUE(keygen.publicKeyLine(row.key, row.passphrase).startsWith(line)) << line.toStdString();
        EXPECT_TRUE(form.showPerHostPublicKey());
        EXPECT_EQ(form.generatedPublicKey(), line) << "the sheet shows it";
    }

    // A key generated here keeps the comment it was made with.
    HostCredentialsForm form;
    // Unlike the pasted rows, the whole generated line is compared, comment included.
    ASSERT_TRUE(form.generatePerHostKey(u"root"_s, u"box"_s));
    const QString generated = form.generatedPublicKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.perHostPublicKey().isEmpty(); }));
    EXPECT_EQ(form.perHostPublicKey(), generated);
    EXPECT_TRUE(generated.endsWith(u" root@box"_s));
}

TEST_F(HostCredentialsFormTest, KeySummaryMatchesSshKeygen)
{
    SshKeygen keygen;
    const struct
    {
        const char *type;
        QString passphrase;
        QString typeName;
    } rows[] = {
        {"ed25519", {}, u"Ed25519"_s},
        {"rsa", u"secret"_s, u"RSA"_s},
        {"ecdsa", {}, u"ECDSA P-256"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.type);
        const QString name = QString::fromLatin1(row.type);
        const QString text = keygen.generate(name, name, row.passphrase);
        // Surrounding whitespace is added to show that padded text still parses. isEncrypted is
        // expected exactly when a passphrase was used, which here is the rsa row.
        const auto summary = PrivateKeySummary::of(u"\n  "_s + text + u"\n"_s);
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->typeName, row.typeName);
        EXPECT_EQ(summary->fingerprint, keygen.fingerprint(name));
        EXPECT_EQ(summary->isEncrypted, !row.passphrase.isEmpty());
        EXPECT_TRUE(keygen.publicKeyLine(name, row.passphrase).startsWith(summary->publicKeyLine));
    }
    EXPECT_EQ(PrivateKeySummary::of(u"not a key"_s), std::nullopt);
}

TEST_F(HostCredentialsFormTest, SaveAsReusableKey)
{
    HostCredentialsForm form;
    form.setKeyStore(&m_env.keys());
    // Nothing pasted: nothing to import.
    awaitFuture(form.saveAsReusableKey(u"Web"_s, u"root"_s, u"web.example"_s));
    EXPECT_TRUE(m_env.keys().identities().isEmpty());

    form.privateKey()->setNewValue(newKeyText());
    awaitFuture(form.saveAsReusableKey(u" Web "_s, u" root"_s, u"web.example "_s));
    ASSERT_EQ(m_env.keys().identities().size(), 1);
    const SSHKeyIdentity identity = m_env.keys().identities().at(0);
    EXPECT_EQ(identity.name, u"Web Key"_s);
    EXPECT_TRUE(identity.publicKey.endsWith(u" root@web.example"_s));
    EXPECT_EQ(form.keyIdentityID(), identity.id);
    EXPECT_EQ(form.privateKeySourceRawValue(), u"savedKey"_s);
    EXPECT_EQ(form.generatedPublicKey(), identity.publicKey);
    // The pasted key stays where it was.
    EXPECT_TRUE(form.privateKey()->hasValue());

    // An unnamed host takes the store's suggestion, and the key's name as
    // comment while the address is incomplete.
    HostCredentialsForm unnamed;
    unnamed.setKeyStore(&m_env.keys());
    unnamed.privateKey()->setNewValue(newKeyText());
    // A blank name and an empty host: the name comes from the store's suggestion, and the comment
    // is that name with its space hyphenated.
    awaitFuture(unnamed.saveAsReusableKey(u"  "_s, u"root"_s, u""_s));
    const QList<SSHKeyIdentity> identities = m_env.keys().identities();
    ASSERT_TRUE(unnamed.keyIdentityID());
    // Looked up by id, so the test does not rely on the order of the store's two keys.
    const auto second = std::ranges::find(identities, *unnamed.keyIdentityID(), &SSHKeyIdentity::id);
    ASSERT_NE(second, identities.cend());
    EXPECT_EQ(second->name, u"Ottavel Key"_s);
    EXPECT_TRUE(second->publicKey.endsWith(u" Ottavel-Key"_s)) << second->publicKey.toStdString();
}

TEST_F(HostCredentialsFormTest, EncryptedKeyWithoutPassphraseFailsImport)
{
    SshKeygen keygen;
    HostCredentialsForm form;
    form.setKeyStore(&m_env.keys());
    form.privateKey()->setNewValue(keygen.generate(u"locked"_s, u"ed25519"_s, u"secret"_s));
    // A passphrase-locked key with no companion is expected to fail with a message, leave the
    // source at perHost and import nothing. clearKeyImportError then empties the message.
    awaitFuture(form.saveAsReusableKey(u"Web"_s, u"root"_s, u"web"_s));
    EXPECT_EQ(form.keyImportErrorMessage(), u"This private key is encrypted. Enter its passphrase, then import again."_s);
    EXPECT_EQ(form.privateKeySourceRawValue(), u"perHost"_s);
    EXPECT_TRUE(m_env.keys().identities().isEmpty());
    form.clearKeyImportError();
    EXPECT_TRUE(form.keyImportErrorMessage().isEmpty());
}

TEST_F(HostCredentialsFormTest, CopySavedKeyPublicKey)
{
    const SSHKeyIdentity identity = importKey(u"Alpha"_s);
    HostCredentialsForm form;
    form.setKeyStore(&m_env.keys());
    form.setPrivateKeySource(u"savedKey"_s);
    // No id was set, so choosing savedKey picks the only key, and its public line is what is
    // copied.
    form.copySelectedKeyPublicKey();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), identity.publicKey);
}

// Walks one secret through its modes. Typing is ignored unless the mode is Input. replace gives an
// empty Input and drops the companion. remove makes value nullopt, and keepStored brings the
// stored value back. Removing a generated value is expected to mark it removed while something is
// stored. wipe leaves it untouchable with no value.
TEST(EditedSecret, ChoicesAndTheValueSaved)
{
    EditedSecret secret;
    secret.setStored(u"stored"_s, u"companion"_s);
    EXPECT_EQ(secret.value(), u"stored"_s);
    EXPECT_EQ(secret.companion(), u"companion"_s);
    // Typing applies only to an input.
    secret.setNewValue(u"ignored"_s);
    EXPECT_EQ(secret.value(), u"stored"_s);

    secret.replace();
    EXPECT_EQ(secret.mode(), EditedSecret::Mode::Input);
    EXPECT_EQ(secret.value(), u""_s);
    secret.setNewValue(u"typed"_s);
    EXPECT_EQ(secret.value(), u"typed"_s);
    EXPECT_TRUE(secret.companion().isEmpty());

    secret.remove();
    EXPECT_TRUE(secret.isRemoved());
    EXPECT_EQ(secret.value(), std::nullopt);
    secret.keepStored();
    EXPECT_EQ(secret.value(), u"stored"_s);

    secret.setGenerated(u"made"_s);
    EXPECT_EQ(secret.value(), u"made"_s);
    secret.remove();
    EXPECT_TRUE(secret.isRemoved());

    // With nothing stored, removing a generated value goes back to input.
    EditedSecret fresh;
    fresh.setGenerated(u"made"_s);
    fresh.remove();
    EXPECT_EQ(fresh.mode(), EditedSecret::Mode::Input);
    EXPECT_EQ(fresh.value(), u""_s);

    secret.wipe();
    EXPECT_TRUE(secret.isUntouchable());
    EXPECT_EQ(secret.value(), std::nullopt);
}
