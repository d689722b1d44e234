#include "app/PublicKeySheetModel.h"
#include "app/SSHKeyGenerateModel.h"
#include "app/SSHKeyImportModel.h"
#include "app/SSHKeyListModel.h"
#include "secrets/KeychainSecrets.h"
#include "support/GeneratedKey.h"
#include "support/HostFixtures.h"
#include "support/HostStoreDevice.h"
#include "support/LockedKeyringSession.h"
#include "support/ManualScheduler.h"
#include "support/app/ScopedOttavelApp.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedStoreKeeper.h"
#include "support/ScopedUserDefaults.h"
#include "support/SshKeygen.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Confirms the key's deletion and waits until the keyring has answered.
void confirmDeletionAndWait(SSHKeyListModel &list)
{
    QSignalSpy changed(&list, &SSHKeyListModel::deletionChanged);
    list.confirmDeletion();
    ASSERT_TRUE(changed.wait());
}

// Key screens over a key store of their own, with the secret store of the
// test's choice already installed.
class KeyStoreFixture
{
public:
    KeyStoreFixture()
        : store(m_dir.filePath(u"store/ssh-keys.json"_s))
    {
    }

    // Puts a plain file where the store's folder was, so that no save can
    // write there, or puts the folder back.
    bool blockFolder(bool blocked)
    {
        const QString folder = m_dir.filePath(u"store"_s);
        const QString away = m_dir.filePath(u"store-away"_s);
        if (!blocked)
            return QFile::remove(folder) && QDir().rename(away, folder);
        if (!QDir().rename(folder, away))
            return false;
        QFile file(folder);
        return file.open(QIODevice::WriteOnly);
    }

    SSHKeyIdentity generate(const QString &name)
    {
        const auto outcome = generatedKey(store, name, QString());
        EXPECT_TRUE(std::holds_alternative<SSHKeyIdentity>(outcome));
        return std::get<SSHKeyIdentity>(outcome);
    }
    QString filePath() const { return store.filePath(); }
    QByteArray fileBytes() const
    {
        QFile file(store.filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;

public:
    SSHKeyStore store;
};

QString idOf(const SSHKeyIdentity &identity)
{
    return identity.idText();
}

} // namespace

TEST(PublicKeySheetModel, CopyPutsTheExactLineOnTheClipboardAndEachCopyRestartsCopied)
{
    ManualScheduler clock;
    PublicKeySheetModel sheet(clock);
    const QString line = u"ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl Build-Server"_s;
    sheet.setPublicKey(line);
    EXPECT_FALSE(sheet.didCopy());

    sheet.copyPublicKey();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), line);
    EXPECT_TRUE(sheet.didCopy());
    clock.advance(1s);
    sheet.copyPublicKey();
    // The first copy's two seconds are over; the second's are not.
    clock.advance(1500ms);
    EXPECT_TRUE(sheet.didCopy());
    clock.advance(500ms);
    EXPECT_FALSE(sheet.didCopy());
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(PublicKeySheetModel, SavesTheLineWithANewlineOrSaysWhyNot)
{
    QTemporaryDir dir;
    PublicKeySheetModel sheet;
    sheet.setPublicKey(u"ssh-ed25519 AAAA key"_s);
    QSignalSpy failures(&sheet, &PublicKeySheetModel::saveFailed);
    const QString path = dir.filePath(u"id_work.pub"_s);
    sheet.savePublicKey(QUrl::fromLocalFile(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "ssh-ed25519 AAAA key\n");
    EXPECT_EQ(failures.count(), 0);

    sheet.savePublicKey(QUrl::fromLocalFile(dir.filePath(u"missing/folder/id.pub"_s)));
    ASSERT_EQ(failures.count(), 1);
    EXPECT_FALSE(failures.first().first().toString().isEmpty());
}

// "Save Public Key…" offers the key's name with ".pub", as one name in the
// folder shown: a stored name's slashes and control characters point it
// nowhere else.
TEST(PublicKeySheetModel, OffersTheKeysNameWithPubAsOneFileName)
{
    const struct {
        QString keyName;
        QString fileName;
    } rows[] = {
        {u"Laptop"_s, u"Laptop.pub"_s},
        {u"  work key\n"_s, u"work key.pub"_s},
        {u"../../.bashrc"_s, u".._.._.bashrc.pub"_s},
        {u"~/keys"_s, u"~_keys.pub"_s},
        {u"a"_s + QChar(0x07) + u"b\u202Egpj"_s, u"a_bgpj.pub"_s},
        {QString(300, u'k'), QString(251, u'k') + u".pub"_s},
        {u" "_s, QString()},
    };
    PublicKeySheetModel sheet;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.keyName.toStdString());
        sheet.setKeyName(row.keyName);
        EXPECT_EQ(sheet.fileName(), row.fileName);
    }
}

TEST(SSHKeyListModel, CopiedStateFollowsTheLatestCopy)
{
    ScopedSecretStore secrets;
    KeyStoreFixture keys;
    const SSHKeyIdentity a = keys.generate(u"A"_s);
    const SSHKeyIdentity b = keys.generate(u"B"_s);
    ManualScheduler clock;
    SSHKeyListModel list(clock);
    QAbstractItemModelTester tester(&list);
    list.setKeyStore(&keys.store);
    auto copiedRows = [&] {
        QStringList copied;
        for (int row = 0; row < list.rowCount(); ++row) {
            if (list.data(list.index(row), SSHKeyListModel::CopiedRole).toBool())
                copied << list.data(list.index(row), SSHKeyListModel::NameRole).toString();
        }
        return copied;
    };

    // Two keys: the second copy moves the mark; the first copy's time does
    // not end the second's.
    list.copyPublicKey(idOf(a));
    EXPECT_EQ(copiedRows(), QStringList{u"A"_s});
    clock.advance(1s);
    list.copyPublicKey(idOf(b));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), b.publicKey);
    EXPECT_EQ(copiedRows(), QStringList{u"B"_s});
    clock.advance(1s);
    EXPECT_EQ(copiedRows(), QStringList{u"B"_s});
    clock.advance(1s);
    EXPECT_TRUE(copiedRows().isEmpty());

    // One key twice: copied until two seconds after the second copy.
    list.copyPublicKey(idOf(a));
    clock.advance(1s);
    list.copyPublicKey(idOf(a));
    clock.advance(1900ms);
    EXPECT_EQ(copiedRows(), QStringList{u"A"_s});
    clock.advance(100ms);
    EXPECT_TRUE(copiedRows().isEmpty());
}

TEST(SSHKeyListModel, NewKeysPublicKeyWaitsForTheCreatingSheetToClose)
{
    ScopedSecretStore secrets;
    KeyStoreFixture keys;
    SSHKeyListModel list;
    list.setKeyStore(&keys.store);

    // Generate and import hand the new key over while their sheet is up.
    for (const bool importing : {false, true}) {
        SCOPED_TRACE(importing ? "import" : "generate");
        std::unique_ptr<SSHKeyForm> form;
        if (importing) {
            auto importer = std::make_unique<SSHKeyImportModel>();
            SshKeygen keygen;
            importer->setPrivateKey(keygen.generate(u"k"_s, u"ed25519"_s));
            form = std::move(importer);
        } else {
            form = std::make_unique<SSHKeyGenerateModel>();
        }
        form->setKeyStore(&keys.store);
        QObject::connect(form.get(), &SSHKeyForm::created, &list, &SSHKeyListModel::queuePublicKeyPresentation);
        form->prefillName();
        if (auto *importer = qobject_cast<SSHKeyImportModel *>(form.get())) {
            importer->performImport();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !importer->isImporting(); }));
        } else {
            auto *generator = qobject_cast<SSHKeyGenerateModel *>(form.get());
            generator->generate();
            ASSERT_TRUE(QTest::qWaitFor([&] { return generator->canGenerate(); }));
        }
        ASSERT_TRUE(form->errorMessage().isEmpty()) << form->errorMessage().toStdString();
        EXPECT_FALSE(list.isPresentingPublicKey());

        list.presentPendingPublicKey();
        ASSERT_TRUE(list.isPresentingPublicKey());
        const SSHKeyIdentity created = keys.store.identities().constLast();
        EXPECT_TRUE(list.presentedPublicKey().startsWith(u"ssh-ed25519 "_s));
        EXPECT_EQ(list.presentedKeyName(), created.listedName());
        list.dismissPublicKey();
    }

    // A sheet closed without a key shows nothing.
    list.presentPendingPublicKey();
    EXPECT_FALSE(list.isPresentingPublicKey());
    // View shows at once.
    const SSHKeyIdentity first = keys.store.identities().first();
    list.showPublicKey(idOf(first));
    EXPECT_TRUE(list.isPresentingPublicKey());
    EXPECT_EQ(list.presentedPublicKey(), first.publicKey);
    EXPECT_EQ(list.presentedKeyName(), first.listedName());
    EXPECT_EQ(list.publicKeyFileName(idOf(first)), first.listedName() + u".pub"_s);
}

TEST(SSHKeyListModel, DeleteAsksFirstThenRemovesKeyringItemsAndTheFileEntry)
{
    ScopedSecretStore secrets;
    KeyStoreFixture keys;
    SSHKeyIdentity untitled = keys.generate(u"x"_s);
    untitled.name.clear();
    keys.store.upsert(untitled);
    const SSHKeyIdentity kept = keys.generate(u"Kept"_s);
    KeychainSecrets::save(u"phrase"_s, KeychainSecrets::keyAccount(untitled.id, KeychainSecretKind::passphrase), false, false);
    SSHKeyListModel list;
    list.setKeyStore(&keys.store);

    list.requestDeletion(idOf(untitled));
    EXPECT_TRUE(list.isConfirmingDeletion());
    EXPECT_EQ(list.deletionButtonTitle(), u"Delete \u2068Untitled Key\u2069"_s);
    list.cancelDeletion();
    EXPECT_FALSE(list.isConfirmingDeletion());
    EXPECT_EQ(keys.store.identities().size(), 2);

    list.requestDeletion(idOf(untitled));
    confirmDeletionAndWait(list);
    EXPECT_FALSE(list.isConfirmingDeletion());
    EXPECT_TRUE(list.deletionError().isEmpty());
    ASSERT_EQ(keys.store.identities().size(), 1);
    EXPECT_EQ(keys.store.identities().first().id, kept.id);
    EXPECT_FALSE(keys.fileBytes().contains(untitled.idText().toUtf8()));
    EXPECT_TRUE(keys.fileBytes().contains(kept.idText().toUtf8()));
    for (const auto kind : {KeychainSecretKind::privateKey, KeychainSecretKind::passphrase})
        EXPECT_EQ(KeychainSecrets::readResult(KeychainSecrets::keyAccount(untitled.id, kind)).status,
                  KeychainSecrets::Status::NotFound);
}

// The question names the hosts that sign in with the key, and only those.
TEST(SSHKeyListModel, DeleteNamesTheHostsThatSignInWithTheKey)
{
    ScopedSecretStore secrets;
    KeyStoreFixture keys;
    const SSHKeyIdentity shared = keys.generate(u"Shared"_s);
    const SSHKeyIdentity single = keys.generate(u"Single"_s);
    const SSHKeyIdentity unused = keys.generate(u"Unused"_s);
    QTemporaryDir folder;
    HostStoreDevice device(folder.filePath(u"data"_s), folder.filePath(u"cloud"_s));
    const auto keyHost = [&](uint n, const QString &name, const SSHKeyIdentity &key) {
        Host host = testHost(n, name);
        host.authMethod = AuthMethod::privateKey;
        host.keyIdentityID = key.id;
        ASSERT_EQ(device.store.upsert(host), std::nullopt);
    };
    keyHost(1, u"web"_s, shared);
    keyHost(2, u"db"_s, shared);
    keyHost(3, u"mail"_s, single);
    SSHKeyListModel list;
    list.setKeyStore(&keys.store);
    list.setHostStore(&device.store);

    const QString removed = u"The private key material will be removed from the system keyring. This cannot be undone."_s;
    const struct
    {
        SSHKeyIdentity key;
        QString message;
    } cases[] = {
        {shared, removed + u" These hosts sign in with it and will not connect until they are given another key: "
                           u"\u201C\u2068db\u2069\u201D, \u201C\u2068web\u2069\u201D."_s},
        {single, removed + u" The host \u201C\u2068mail\u2069\u201D signs in with it and will not connect until it "
                           u"is given another key."_s},
        {unused, removed},
    };
    for (const auto &each : cases) {
        list.requestDeletion(idOf(each.key));
        EXPECT_EQ(list.deletionMessage(), each.message) << each.key.name.toStdString();
        list.cancelDeletion();
    }
}

// A keyring that refuses keeps the key listed and says why. A key list that
// cannot be written does not bring back a key whose private half is gone:
// the key stays deleted, the failed save is told (by the store keeper) and
// the list is written once it can be.
TEST(SSHKeyListModel, FailedDeletesSayWhyAndAListNotWrittenIsWrittenLater)
{
    ScopedSecretStore secrets;
    ScopedStoreKeeper keeper;
    KeyStoreFixture keys;
    const SSHKeyIdentity key = keys.generate(u"Work"_s);
    SSHKeyListModel list;
    list.setKeyStore(&keys.store);

    // The keyring refuses: nothing changes.
    secrets->setFailure(KeychainSecrets::Status::AccessDenied);
    list.requestDeletion(idOf(key));
    confirmDeletionAndWait(list);
    EXPECT_EQ(list.deletionError(), u"The system keyring is locked."_s);
    EXPECT_EQ(keys.store.identities().size(), 1);
    secrets->setFailure(std::nullopt);
    EXPECT_TRUE(KeychainSecrets::read(KeychainSecrets::keyAccount(key.id, KeychainSecretKind::privateKey)));
    list.clearDeletionError();

    ASSERT_TRUE(keys.blockFolder(true));
    list.requestDeletion(idOf(key));
    confirmDeletionAndWait(list);
    EXPECT_TRUE(list.deletionError().isEmpty());
    EXPECT_TRUE(keys.store.identities().isEmpty());
    EXPECT_TRUE(keeper->unsavedFailure(keys.store.filePath()));
    ASSERT_TRUE(keys.blockFolder(false));
    EXPECT_TRUE(keeper->retryUnsaved());
    EXPECT_EQ(keys.fileBytes(), "[]");
}

TEST(SSHKeyForms, NamesStartAsTheNextFreeSuggestionAndCommentsAsLoginAtOttavel)
{
    ScopedSecretStore secrets;
    KeyStoreFixture keys;
    keys.generate(u"Ottavel Key"_s);
    keys.generate(u"ottavel key 2"_s);
    SSHKeyGenerateModel generator;
    SSHKeyImportModel importer;
    for (SSHKeyForm *form : std::initializer_list<SSHKeyForm *>{&generator, &importer}) {
        form->setKeyStore(&keys.store);
        form->prefillName();
        EXPECT_EQ(form->name(), u"Ottavel Key 3"_s);
        // Filled once per sheet: later appearances keep what is typed.
        form->setName(u"Mine"_s);
        form->prefillName();
        EXPECT_EQ(form->name(), u"Mine"_s);
    }
    const struct {
        QString login;
        QString comment;
    } rows[] = {{u"alice"_s, u"alice@ottavel"_s}, {u" \t"_s, u"ottavel@ottavel"_s}, {QString(), u"ottavel@ottavel"_s}};
    for (const auto &row : rows)
        EXPECT_EQ(SSHKeyGenerateModel::defaultComment(row.login), row.comment);
}

TEST(SSHKeyForms, BlankNamesAndKeysKeepTheButtonsDisabled)
{
    SSHKeyGenerateModel generator;
    SSHKeyImportModel importer;
    importer.setPrivateKey(u"-----BEGIN OPENSSH PRIVATE KEY-----"_s);
    for (const QString &name : {u""_s, u"   "_s, u"\n\t"_s}) {
        generator.setName(name);
        importer.setName(name);
        EXPECT_FALSE(generator.canGenerate());
        EXPECT_FALSE(importer.canImport());
    }
    generator.setName(u"k"_s);
    generator.setComment(QString());
    EXPECT_TRUE(generator.canGenerate());
    importer.setName(u"k"_s);
    EXPECT_TRUE(importer.canImport());
    importer.setPrivateKey(u" \n \n"_s);
    EXPECT_FALSE(importer.canImport());
}

TEST(SSHKeyGenerateModel, AKeyTheKeyringRefusesIsNotAdded)
{
    ScopedSecretStore secrets;
    KeyStoreFixture keys;
    SSHKeyGenerateModel generator;
    generator.setKeyStore(&keys.store);
    generator.prefillName();
    QSignalSpy created(&generator, &SSHKeyForm::created);
    secrets->setFailure(KeychainSecrets::Status::AccessDenied);
    generator.generate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return generator.canGenerate(); }));
    EXPECT_EQ(created.count(), 0);
    EXPECT_FALSE(generator.errorMessage().isEmpty());
    EXPECT_TRUE(keys.store.identities().isEmpty());
    EXPECT_EQ(generator.name(), u"Ottavel Key"_s);
}

TEST(SSHKeyImportModel, TheNameFollowsAPickedFileOnlyWhileUntouched)
{
    ScopedSecretStore secrets;
    KeyStoreFixture keys;
    SshKeygen keygen;
    const QString text = keygen.generate(u"source"_s, u"ed25519"_s);
    const struct {
        QString fileName;
        QString typedName; // null: the suggestion is left as it is
        QString expected;
        // A file picked after the first (null: none), with a name typed
        // between the two (null: none).
        QString laterFile{};
        QString typedBetween{};
    } rows[] = {
        {u"id_ed25519"_s, {}, u"id_ed25519"_s},
        {u"work.key.pem"_s, {}, u"work.key"_s},
        {u".hidden"_s, {}, u".hidden"_s},
        {u"work.key.pem"_s, u"Laptop"_s, u"Laptop"_s},
        {u"work.key.pem"_s, u" "_s, u" "_s},
        // A file whose key is then refused, and another picked in its place.
        {u"id_ecdsa"_s, {}, u"id_rsa"_s, u"id_rsa"_s},
        {u"id_ecdsa"_s, {}, u"Laptop"_s, u"id_rsa"_s, u"Laptop"_s},
        {u"id_ecdsa"_s, u"Laptop"_s, u"Laptop"_s, u"id_rsa"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.fileName.toStdString() + " / " + row.typedName.toStdString() + " / "
                     + row.laterFile.toStdString());
        SSHKeyImportModel importer;
        importer.setKeyStore(&keys.store);
        importer.prefillName();
        if (!row.typedName.isNull())
            importer.setName(row.typedName);
        importer.pickFile(QUrl::fromLocalFile(keygen.writeKeyFile(row.fileName, text)));
        if (!row.typedBetween.isNull())
            importer.setName(row.typedBetween);
        if (!row.laterFile.isNull())
            importer.pickFile(QUrl::fromLocalFile(keygen.writeKeyFile(row.laterFile, text)));
        EXPECT_TRUE(importer.errorMessage().isEmpty()) << importer.errorMessage().toStdString();
        EXPECT_EQ(importer.privateKey(), text);
        EXPECT_EQ(importer.name(), row.expected);
    }
}

// Against the Secret Service of the test session, as the app uses it.
class SSHKeyImportAgainstKeyring : public ::testing::Test
{
protected:
    // Imports `text` into the app's store and returns the alert's text (empty
    // on success); the fields must be what they were before.
    QString import(const QString &text, const QString &passphrase = {})
    {
        SSHKeyImportModel importer;
        importer.setKeyStore(app->sshKeyStore());
        importer.prefillName();
        importer.setPrivateKey(text);
        importer.setPassphrase(passphrase);
        const QString name = importer.name();
        importer.performImport();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !importer.isImporting(); }));
        EXPECT_EQ(importer.privateKey(), text);
        EXPECT_EQ(importer.passphrase(), passphrase);
        EXPECT_EQ(importer.name(), name);
        return importer.errorMessage();
    }

    ScopedUserDefaults defaults;
    ScopedOttavelApp app;
    SshKeygen keygen;
};

TEST_F(SSHKeyImportAgainstKeyring, KeysFromSshKeygenImportAndFailuresShowTheirTexts)
{
    const QString encryptedName = u"encrypted"_s;
    const QString encrypted = keygen.generate(encryptedName, u"ed25519"_s, u"pass phrase"_s);
    const struct {
        QString text;
        QString passphrase;
        QString alert;
    } rows[] = {
        {keygen.generate(u"ed"_s, u"ed25519"_s), {}, {}},
        {keygen.generate(u"rsa"_s, u"rsa"_s, {}, {u"-b"_s, u"2048"_s}), {}, {}},
        {encrypted, u"pass phrase"_s, {}},
        {keygen.generate(u"rsa-locked"_s, u"rsa"_s, u"rsa phrase"_s, {u"-b"_s, u"2048"_s}), u"rsa phrase"_s, {}},
        {encrypted, {}, u"This private key is encrypted. Enter its passphrase, then import again."_s},
        {encrypted, u"wrong"_s, u"The passphrase did not unlock this private key."_s},
        {keygen.generate(u"ecdsa"_s, u"ecdsa"_s),
         {},
         u"Ottavel can import ed25519 and RSA OpenSSH private keys. This key is ECDSA P-256."_s},
    };
    int imported = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.alert.toStdString());
        const QString alert = import(row.text, row.passphrase);
        if (!row.alert.isEmpty()) {
            EXPECT_EQ(alert.toStdString(), row.alert.toStdString());
            continue;
        }
        ASSERT_EQ(alert, QString());
        ++imported;
        const SSHKeyIdentity identity = app->sshKeyStore()->identities().constLast();
        EXPECT_TRUE(KeychainSecrets::read(KeychainSecrets::keyAccount(identity.id, KeychainSecretKind::privateKey)));
    }
    EXPECT_EQ(app->sshKeyStore()->identities().size(), imported);
    EXPECT_TRUE(import(u"garbage"_s).startsWith(u"The private key could not be imported: "_s));
}

TEST_F(SSHKeyImportAgainstKeyring, UnusableFilesAreNotReadAndSayWhy)
{
    QTemporaryDir dir;
    const QString nonUtf8 = dir.filePath(u"latin1.key"_s);
    QFile file(nonUtf8);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("-----BEGIN OPENSSH PRIVATE KEY-----\n\xE9\xFF\n");
    file.close();
    const QString fifo = dir.filePath(u"fifo"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = dir.filePath(u"huge.key"_s);
    QFile big(huge);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(SSHKeyImportModel::maximumKeyFileSize + 1));
    big.close();

    const struct {
        QString path;
        QString alert;
    } rows[] = {
        {nonUtf8, u"The private key could not be imported: The selected file is not valid UTF-8 text."_s},
        {fifo, u"The selected item is not a regular file."_s},
        {dir.path(), u"The selected item is not a regular file."_s},
        {huge, u"The selected file is too large to be a private key (over 1 MiB)."_s},
        {dir.filePath(u"missing"_s), u"No such file or directory"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        SSHKeyImportModel importer;
        importer.setKeyStore(app->sshKeyStore());
        importer.prefillName();
        importer.setPrivateKey(u"typed"_s);
        importer.pickFile(QUrl::fromLocalFile(row.path));
        EXPECT_EQ(importer.errorMessage(), row.alert);
        EXPECT_EQ(importer.privateKey(), u"typed"_s);
        EXPECT_EQ(importer.name(), u"Ottavel Key"_s);
    }
}

TEST_F(SSHKeyImportAgainstKeyring, PasteTakesTheWholeClipboardUnlessItIsBlank)
{
    SSHKeyImportModel importer;
    importer.setPrivateKey(u"earlier"_s);
    QGuiApplication::clipboard()->setText(u" \n\t\n"_s);
    importer.pasteFromClipboard();
    EXPECT_EQ(importer.errorMessage(), u"The clipboard does not contain a text private key."_s);
    EXPECT_EQ(importer.privateKey(), u"earlier"_s);
    importer.clearError();
    QGuiApplication::clipboard()->setText(QString(SSHKeyImportModel::maximumKeyFileSize + 1, u'k'));
    importer.pasteFromClipboard();
    EXPECT_EQ(importer.errorMessage(), u"The clipboard\u2019s text is too large to be a private key (over 1 MiB)."_s);
    EXPECT_EQ(importer.privateKey(), u"earlier"_s);
    importer.clearError();
    QGuiApplication::clipboard()->setText(u"\n-----BEGIN OPENSSH PRIVATE KEY-----\nabc\n"_s);
    importer.pasteFromClipboard();
    EXPECT_EQ(importer.privateKey(), u"\n-----BEGIN OPENSSH PRIVATE KEY-----\nabc\n"_s);
    EXPECT_TRUE(importer.errorMessage().isEmpty());
}

TEST_F(SSHKeyImportAgainstKeyring, GeneratedKeysMatchSshKeygenAndDeleteWithTheirItems)
{
    SSHKeyGenerateModel generator;
    generator.setKeyStore(app->sshKeyStore());
    generator.setName(u"Build Server"_s);
    generator.setComment(QString());
    QSignalSpy created(&generator, &SSHKeyForm::created);
    generator.generate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return generator.canGenerate(); }));
    ASSERT_EQ(created.count(), 1) << generator.errorMessage().toStdString();
    const auto identity = created.first().first().value<SSHKeyIdentity>();
    EXPECT_TRUE(identity.publicKey.endsWith(u" Build-Server"_s));

    QTemporaryDir dir;
    const QString pub = dir.filePath(u"key.pub"_s);
    QFile file(pub);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(identity.publicKey.toUtf8() + '\n');
    file.close();
    QProcess keygenList;
    keygenList.start(u"ssh-keygen"_s, {u"-l"_s, u"-f"_s, pub});
    ASSERT_TRUE(keygenList.waitForFinished());
    EXPECT_EQ(keygenList.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(keygenList.readAllStandardOutput()).contains(identity.fingerprintText()));
    const QString account = KeychainSecrets::keyAccount(identity.id, KeychainSecretKind::privateKey);
    EXPECT_TRUE(KeychainSecrets::read(account));

    SSHKeyListModel list;
    list.setKeyStore(app->sshKeyStore());
    list.requestDeletion(identity.idText());
    confirmDeletionAndWait(list);
    EXPECT_TRUE(list.deletionError().isEmpty()) << list.deletionError().toStdString();
    EXPECT_TRUE(app->sshKeyStore()->identities().isEmpty());
    EXPECT_EQ(KeychainSecrets::readResult(account).status, KeychainSecrets::Status::NotFound);
}

namespace {

// Inside a keyring session of its own, which it locks once the key is made.
void checkDeleteInLockedKeyring()
{
    ScopedUserDefaults defaults;
    ScopedOttavelApp app;
    const auto outcome = generatedKey(*app->sshKeyStore(), u"Locked"_s, {});
    ASSERT_TRUE(std::holds_alternative<SSHKeyIdentity>(outcome));
    const SSHKeyIdentity key = std::get<SSHKeyIdentity>(outcome);
    SSHKeyListModel list;
    list.setKeyStore(app->sshKeyStore());

    LockedKeyringSession::lockDefaultKeyring();
    list.requestDeletion(key.idText());
    confirmDeletionAndWait(list);
    EXPECT_EQ(list.deletionError().toStdString(), "The system keyring is locked.");
    EXPECT_EQ(app->sshKeyStore()->identities().size(), 1);
    EXPECT_EQ(KeychainSecrets::readResult(KeychainSecrets::keyAccount(key.id, KeychainSecretKind::privateKey)).status,
              KeychainSecrets::Status::AccessDenied);
}

} // namespace

// A locked keyring answers a delete with "not found"; that must not pass for
// a key whose private half is gone.
TEST(SSHKeyListModelLocked, ALockedKeyringKeepsTheKeyAndSaysSo)
{
    if (LockedKeyringSession::isChild())
        checkDeleteInLockedKeyring();
    else
        LockedKeyringSession::runCurrentTestInChild();
}

// The file dialog hands back absolute addresses; a relative one never lands
// in the working folder.
TEST(PublicKeySheetModelSave, ARelativeAddressWritesNothing)
{
    PublicKeySheetModel sheet;
    sheet.setPublicKey(u"ssh-ed25519 AAAA"_s);
    QSignalSpy failures(&sheet, &PublicKeySheetModel::saveFailed);
    sheet.savePublicKey(QUrl(u"relative.pub"_s));
    ASSERT_EQ(failures.count(), 1);
    EXPECT_FALSE(QFile::exists(u"relative.pub"_s));
}
