#include "secrets/KeychainSecrets.h"
#include "stores/SSHKeyStore.h"
#include "platform/DataFolder.h"
#include "support/GeneratedKey.h"
#include "support/FutureOutcome.h"
#include "support/SSHKeyImportErrorPrinting.h"
#include "support/ScopedSecretStore.h"
#include "support/SshKeygen.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString passphrase = u"open sesame"_s;

// An in-memory store that refuses to write one kind of item, as a keyring
// that fails half-way through would.
class PartlyFailingSecretStore : public InMemorySecretStore
{
public:
    explicit PartlyFailingSecretStore(QString refusedSuffix)
        : m_refusedSuffix(std::move(refusedSuffix))
        , m_previous(SecretStore::shared())
    {
        SecretStore::setShared(this);
    }
    ~PartlyFailingSecretStore() override { SecretStore::setShared(m_previous); }

protected:
    Status writeItem(const QString &service, const QString &account, const QByteArray &data,
                     bool requiresUserPresence) override
    {
        if (account.endsWith(m_refusedSuffix))
            return Status::AccessDenied;
        const Status status = InMemorySecretStore::writeItem(service, account, data, requiresUserPresence);
        if (status == Status::Success)
            storedAccounts.insert(account);
        return status;
    }
    Status removeItem(const QString &service, const QString &account) override
    {
        storedAccounts.remove(account);
        return InMemorySecretStore::removeItem(service, account);
    }

public:
    QSet<QString> storedAccounts;

private:
    QString m_refusedSuffix;
    SecretStore *m_previous;
};

std::optional<QString> secret(const SSHKeyIdentity &identity, KeychainSecretKind kind)
{
    return KeychainSecrets::read(KeychainSecrets::keyAccount(identity.id, kind));
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

SSHKeyIdentity named(const QString &name)
{
    SSHKeyIdentity identity;
    identity.id = QUuid::createUuid();
    identity.name = name;
    identity.createdAt = QDateTime::currentDateTimeUtc();
    return identity;
}

// The identity added, or nothing (failing the test) when the store refused.
std::optional<SSHKeyIdentity> added(const SSHKeyStore::Outcome &outcome)
{
    if (const auto *error = std::get_if<SSHKeyImportError>(&outcome)) {
        ADD_FAILURE() << "failed: " << error->errorDescription().toStdString();
        return std::nullopt;
    }
    return std::get<SSHKeyIdentity>(outcome);
}

class SSHKeyStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    ScopedSecretStore secrets;
    QString path = dir.filePath(u"nested/ssh-keys.json"_s);
};

} // namespace

TEST_F(SSHKeyStoreTest, SuggestsTheFirstFreeNumberedName)
{
    SSHKeyStore store(path);
    EXPECT_EQ(store.suggestedKeyName(), u"Ottavel Key"_s);

    const std::pair<QStringList, QString> cases[] = {
        {{u"Ottavel Key"_s, u"ottavel key 2"_s}, u"Ottavel Key 3"_s},
        {{u"Ottavel Key 2"_s}, u"Ottavel Key"_s},
        {{u"OTTAVEL KEY"_s, u"Ottavel Key 3"_s}, u"Ottavel Key 2"_s},
        {{u""_s, u"Work"_s}, u"Ottavel Key"_s},
    };
    for (const auto &[names, expected] : cases) {
        QList<SSHKeyIdentity> identities;
        for (const QString &name : names)
            identities.append(named(name));
        store.setIdentities(identities);
        EXPECT_EQ(store.suggestedKeyName(), expected) << names.join(u',').toStdString();
    }
    EXPECT_EQ(store.resolvedKeyName(u"  Work \n"_s), u"Work"_s);
    EXPECT_EQ(store.resolvedKeyName(u" \t"_s), u"Ottavel Key"_s);
}

TEST_F(SSHKeyStoreTest, GeneratedKeyIsListedSavedAndUsableByOpenSSH)
{
    SSHKeyStore store(path);
    QSignalSpy changes(&store, &SSHKeyStore::identitiesChanged);
    const auto outcome = generatedKey(store, u"   "_s, std::nullopt);
    const auto identity = added(outcome);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->name, u"Ottavel Key"_s);
    EXPECT_EQ(identity->algorithm, u"ed25519"_s);
    EXPECT_TRUE(identity->publicKey.endsWith(" Ottavel-Key"_L1));
    EXPECT_EQ(identity->fingerprint, SSHKeyIdentity::publicKeyFingerprint(identity->publicKey));
    EXPECT_GE(changes.size(), 1);

    ASSERT_EQ(store.identities().size(), 1);
    EXPECT_EQ(store.identities().first().id, identity->id);
    EXPECT_EQ(SSHKeyStore(path).identities(), store.identities());

    const auto privateKey = secret(*identity, KeychainSecretKind::privateKey);
    ASSERT_TRUE(privateKey);
    EXPECT_FALSE(secret(*identity, KeychainSecretKind::passphrase));
    EXPECT_FALSE(fileBytes(path).contains("PRIVATE"));

    SshKeygen keygen;
    keygen.writeKeyFile(u"stored"_s, *privateKey);
    EXPECT_EQ(keygen.publicKeyLine(u"stored"_s), identity->publicKey);
    EXPECT_EQ(keygen.fingerprint(u"stored"_s), identity->fingerprint);

    const auto commented = added(generatedKey(store, u"Work"_s, u" my  laptop "_s));
    ASSERT_TRUE(commented);
    EXPECT_TRUE(commented->publicKey.endsWith(" my-laptop"_L1));
}

TEST_F(SSHKeyStoreTest, ImportStoresThePassphraseOnlyForEncryptedKeys)
{
    SshKeygen keygen;
    const QString encrypted = keygen.generate(u"enc"_s, u"ed25519"_s, passphrase);
    const QString plain = keygen.generate(u"plain"_s, u"rsa"_s, {}, {u"-b"_s, u"2048"_s});
    SSHKeyStore store(path);

    const auto encryptedOutcome = *awaitFuture(store.importKey(u"Server"_s, u"\n"_s + encrypted, passphrase, std::nullopt)).value;
    const auto withPassphrase = added(encryptedOutcome);
    ASSERT_TRUE(withPassphrase);
    EXPECT_EQ(withPassphrase->publicKey, keygen.publicKeyLine(u"enc"_s, passphrase).section(u' ', 0, 1) + " Server"_L1);
    EXPECT_TRUE(secret(*withPassphrase, KeychainSecretKind::privateKey) == encrypted.trimmed());
    EXPECT_TRUE(secret(*withPassphrase, KeychainSecretKind::passphrase) == passphrase);

    const auto plainOutcome = *awaitFuture(store.importKey(u"  "_s, plain, u"typed anyway"_s, u"laptop"_s)).value;
    const auto withoutPassphrase = added(plainOutcome);
    ASSERT_TRUE(withoutPassphrase);
    EXPECT_EQ(withoutPassphrase->name, u"Ottavel Key"_s);
    EXPECT_EQ(withoutPassphrase->algorithm, u"rsa"_s);
    EXPECT_TRUE(withoutPassphrase->publicKey.endsWith(" laptop"_L1));
    EXPECT_TRUE(secret(*withoutPassphrase, KeychainSecretKind::privateKey));
    EXPECT_FALSE(secret(*withoutPassphrase, KeychainSecretKind::passphrase));

    // Listed in key order: "Ottavel Key" before "Server".
    ASSERT_EQ(store.identities().size(), 2);
    EXPECT_EQ(store.identities()[0].id, withoutPassphrase->id);
    EXPECT_EQ(store.identities()[1].id, withPassphrase->id);
}

TEST_F(SSHKeyStoreTest, FailedImportChangesNothing)
{
    SshKeygen keygen;
    const QString encrypted = keygen.generate(u"enc"_s, u"ed25519"_s, passphrase);
    SSHKeyStore store(path);
    ASSERT_TRUE(added(generatedKey(store, u"Existing"_s, std::nullopt)));
    const auto before = store.identities();
    const QByteArray fileBefore = fileBytes(path);

    const std::pair<QString, SSHKeyImportError> failures[] = {
        {u"garbage"_s, SSHKeyImportError(SSHKeyImportError::invalidPrivateKey,
                                         u"The private key format is invalid or corrupted"_s)},
        {u""_s, SSHKeyImportError::emptyPrivateKey},
        {encrypted, SSHKeyImportError::passphraseRequired},
    };
    for (const auto &[text, expected] : failures) {
        const auto outcome = *awaitFuture(store.importKey(u"New"_s, text, std::nullopt, std::nullopt)).value;
        ASSERT_TRUE(std::holds_alternative<SSHKeyImportError>(outcome));
        EXPECT_EQ(std::get<SSHKeyImportError>(outcome), expected);
    }
    EXPECT_EQ(store.identities(), before);
    EXPECT_EQ(fileBytes(path), fileBefore);
}

TEST_F(SSHKeyStoreTest, KeyWhosePrivateHalfCannotBeStoredIsNotAdded)
{
    SSHKeyStore store(path);
    secrets->setFailure(SecretStore::Status::Unavailable);
    const auto outcome = generatedKey(store, u"Work"_s, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<SSHKeyImportError>(outcome));
    EXPECT_EQ(std::get<SSHKeyImportError>(outcome), SSHKeyImportError::privateKeyNotStored);
    EXPECT_TRUE(store.identities().isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    secrets->setFailure(std::nullopt);

    // The private key is stored but its passphrase is refused: the private
    // key item is removed again.
    SshKeygen keygen;
    const QString encrypted = keygen.generate(u"enc"_s, u"ed25519"_s, passphrase);
    PartlyFailingSecretStore refusing(u"#passphrase"_s);
    const auto imported = *awaitFuture(store.importKey(u"Server"_s, encrypted, passphrase, std::nullopt)).value;
    ASSERT_TRUE(std::holds_alternative<SSHKeyImportError>(imported));
    EXPECT_EQ(std::get<SSHKeyImportError>(imported).errorDescription(),
              u"The private key could not be saved in the system keyring, so the key was not added."_s);
    EXPECT_TRUE(store.identities().isEmpty());
    const SSHKeyStore reloaded(path);
    EXPECT_TRUE(reloaded.identities().isEmpty());
    EXPECT_TRUE(refusing.storedAccounts.isEmpty()) << "the private key item was left behind";
}

TEST_F(SSHKeyStoreTest, UpsertReplacesInPlaceAndResorts)
{
    SSHKeyStore store(path);
    const auto alpha = added(generatedKey(store, u"Alpha"_s, std::nullopt));
    const auto beta = added(generatedKey(store, u"Beta"_s, std::nullopt));
    ASSERT_TRUE(alpha && beta);
    const QDateTime stamped = store.identities()[0].modifiedAt;

    SSHKeyIdentity renamed = *alpha;
    renamed.name = u" Zulu "_s;
    renamed.createdAt = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    store.upsert(renamed);

    const auto identities = store.identities();
    ASSERT_EQ(identities.size(), 2);
    EXPECT_EQ(identities[0].id, beta->id);
    EXPECT_EQ(identities[1].id, alpha->id);
    EXPECT_EQ(identities[1].name, u"Zulu"_s);
    EXPECT_EQ(identities[1].createdAt, renamed.createdAt);
    EXPECT_GE(identities[1].modifiedAt, stamped);
    EXPECT_EQ(SSHKeyStore(path).identities(), identities);
}

TEST_F(SSHKeyStoreTest, LoadsTrimmedWithoutWritingAndSavesTrimmed)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray untrimmed =
        R"([{"id":"6F1C2A5E-0D1B-4C7E-9A3F-2B8D4E6F7A90","name":" Work\n","publicKey":" ssh-ed25519 aGVsbG8= \n","createdAt":2},)"
        R"({"id":"00000000-0000-4000-8000-000000000001","name":"Alpha","publicKey":"x","algorithm":"RSA","createdAt":1}])";
    writeFile(path, untrimmed);

    SSHKeyStore store(path);
    EXPECT_EQ(fileBytes(path), untrimmed) << "loading never writes";
    ASSERT_EQ(store.identities().size(), 2);
    EXPECT_EQ(store.identities()[0].name, u"Alpha"_s);
    EXPECT_EQ(store.identities()[0].algorithm, u"rsa"_s);
    EXPECT_EQ(store.identities()[1].name, u"Work"_s);
    EXPECT_EQ(store.identities()[1].publicKey, u"ssh-ed25519 aGVsbG8="_s);

    store.save();
    const QByteArray saved = fileBytes(path);
    EXPECT_TRUE(saved.contains(R"("name":"Work")"));
    EXPECT_TRUE(saved.contains(R"("publicKey":"ssh-ed25519 aGVsbG8=")"));
    EXPECT_EQ(SSHKeyStore(path).identities(), store.identities());
}

TEST_F(SSHKeyStoreTest, UnreadableFileIsKeptAsideAndTheStoreStartsEmpty)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray corrupt = R"([{"id":"6F1C2A5E-0D1B-4C7E-9A3F-2B8D4E6F7A90","name":7,"publicKey":"x"}])";
    writeFile(path, corrupt);

    SSHKeyStore store(path);
    EXPECT_TRUE(store.identities().isEmpty());
    const QStringList aside =
        QDir(QFileInfo(path).absolutePath()).entryList({u"ssh-keys.json.unreadable-*"_s}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(fileBytes(QFileInfo(path).absolutePath() + u'/' + aside.first()), corrupt);

    ASSERT_TRUE(added(generatedKey(store, u"New"_s, std::nullopt)));
    const auto reloaded = SSHKeyStore(path).identities();
    ASSERT_EQ(reloaded.size(), 1);
    EXPECT_EQ(reloaded.first().name, u"New"_s);
}

TEST_F(SSHKeyStoreTest, DeletingAKeyRemovesItsRecordAndSecrets)
{
    SshKeygen keygen;
    const QString encrypted = keygen.generate(u"enc"_s, u"ed25519"_s, passphrase);
    SSHKeyStore store(path);
    const auto kept = generatedKey(store, u"Kept"_s, std::nullopt);
    const auto removedOutcome = *awaitFuture(store.importKey(u"Removed"_s, encrypted, passphrase, std::nullopt)).value;
    const auto removed = added(removedOutcome);
    ASSERT_TRUE(removed && added(kept));

    // What the key list does: drop the record, delete the secrets, save.
    QList<SSHKeyIdentity> remaining = store.identities();
    remaining.removeIf([&](const SSHKeyIdentity &identity) { return identity.id == removed->id; });
    store.setIdentities(remaining);
    KeychainSecrets::deleteAllForKey(removed->id);
    store.save();

    EXPECT_FALSE(fileBytes(path).contains(removed->idText().toUtf8()));
    EXPECT_EQ(SSHKeyStore(path).identities().size(), 1);
    EXPECT_FALSE(secret(*removed, KeychainSecretKind::privateKey));
    EXPECT_FALSE(secret(*removed, KeychainSecretKind::passphrase));
    EXPECT_TRUE(secret(std::get<SSHKeyIdentity>(kept), KeychainSecretKind::privateKey));
}

TEST_F(SSHKeyStoreTest, DefaultFileIsInTheDataFolder)
{
    EXPECT_EQ(SSHKeyStore::defaultFilePath(), DataFolder::path() + u"/ssh-keys.json"_s);
}

TEST_F(SSHKeyStoreTest, ScreensReadTheIdentitiesFromQml)
{
    SSHKeyStore store(path);
    const auto identity = added(generatedKey(store, u"Work"_s, std::nullopt));
    ASSERT_TRUE(identity);

    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    engine.rootContext()->setContextProperty(u"keyStore"_s, &store);
    QQmlComponent component(&engine);
    component.setData(R"(import QtQuick
import Ottavel
Item {
    property int count: keyStore.identities.length
    property string name: keyStore.identities[0].name
    property string keyId: keyStore.identities[0].id
    property string fingerprint: keyStore.identities[0].fingerprint
    property string suggestion: keyStore.suggestedKeyName()
})",
                      QUrl(u"qrc:/test.qml"_s));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("count").toInt(), 1);
    EXPECT_EQ(object->property("name").toString(), u"Work"_s);
    EXPECT_EQ(object->property("keyId").toString(), identity->idText());
    EXPECT_EQ(object->property("fingerprint").toString(), identity->fingerprintText());
    EXPECT_EQ(object->property("suggestion").toString(), u"Ottavel Key"_s);
}
