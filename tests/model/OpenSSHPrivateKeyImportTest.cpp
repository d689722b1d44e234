#include "keys/OpenSSHKeyContainer.h"
#include "keys/OpenSSHPrivateKeyImport.h"
#include "keys/SSHKeyIdentity.h"
#include "keys/SSHWireFormat.h"
#include "support/BcryptRoundsKey.h"
#include "support/MismatchedKeyFiles.h"
#include "support/SSHKeyImportErrorPrinting.h"
#include "support/SshKeygen.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

using ImportOutcome = std::variant<SSHKeyImportResult, SSHKeyImportError>;

namespace {

const QString passphrase = u"correct horse "_s;

// Keys made once by ssh-keygen for the whole suite: bcrypt and RSA take time.
struct ReferenceKeys
{
    SshKeygen keygen;
    QString ed25519 = keygen.generate(u"ed25519"_s, u"ed25519"_s);
    QString ed25519Encrypted = keygen.generate(u"ed25519-enc"_s, u"ed25519"_s, passphrase);
    QString ed25519Aes128 = keygen.generate(u"ed25519-aes128"_s, u"ed25519"_s, passphrase, {u"-Z"_s, u"aes128-ctr"_s});
    QString rsa = keygen.generate(u"rsa"_s, u"rsa"_s, {}, {u"-b"_s, u"2048"_s});
    QString rsaEncrypted = keygen.generate(u"rsa-enc"_s, u"rsa"_s, passphrase, {u"-b"_s, u"2048"_s});
    QString rsaOther = keygen.generate(u"rsa-other"_s, u"rsa"_s, {}, {u"-b"_s, u"2048"_s});
};

std::unique_ptr<ReferenceKeys> keys;

class OpenSSHPrivateKeyImport : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { keys = std::make_unique<ReferenceKeys>(); }
    static void TearDownTestSuite() { keys.reset(); }
};

std::optional<SSHKeyImportError> errorOf(const ImportOutcome &outcome)
{
    if (const auto *error = std::get_if<SSHKeyImportError>(&outcome))
        return *error;
    return std::nullopt;
}

// The first two fields of ssh-keygen's public-key line.
QString referenceKey(const QString &name, const QString &keyPassphrase = {})
{
    return keys->keygen.publicKeyLine(name, keyPassphrase).section(u' ', 0, 1);
}

QString armour(const QByteArray &container)
{
    return OpenSSHKeyContainer::beginMarker.toString() + u'\n' + QString::fromLatin1(container.toBase64()) + u'\n'
           + OpenSSHKeyContainer::endMarker.toString();
}

QByteArray decodedContainer(const QString &text)
{
    return QByteArray("openssh-key-v1\0", 15) + OpenSSHKeyContainer::decodeArmour(text).value();
}

// An unencrypted container whose public key names `typeName`.
QString containerNaming(const QByteArray &typeName)
{
    OpenSSHKeyContainer container;
    container.cipherName = container.kdfName = "none";
    appendSSHString(container.publicKeyBlob, typeName);
    appendSSHString(container.publicKeyBlob, QByteArray(32, 'k'));
    container.privateSection = QByteArray(8, '\1');
    return container.armouredText();
}

} // namespace

TEST_F(OpenSSHPrivateKeyImport, UnencryptedKeysGiveSshKeygensPublicKeyWithTheCallersComment)
{
    const std::tuple<QString, QString, QString> cases[] = {
        {u"ed25519"_s, keys->ed25519, u"ed25519"_s},
        {u"rsa"_s, keys->rsa, u"rsa"_s},
    };
    for (const auto &[name, text, algorithm] : cases) {
        SCOPED_TRACE(name.toStdString());
        const ImportOutcome outcome = parseOpenSSHPrivateKey(u"\n  "_s + text + u"\n\n"_s, u"typed anyway"_s,
                                                             u" my  laptop\n"_s);
        ASSERT_FALSE(errorOf(outcome)) << errorOf(outcome)->errorDescription().toStdString();
        const auto &result = std::get<SSHKeyImportResult>(outcome);
        EXPECT_EQ(result.algorithm, algorithm);
        EXPECT_EQ(result.publicKey, referenceKey(name) + u" my-laptop"_s);
        EXPECT_EQ(SSHKeyIdentity::publicKeyFingerprint(result.publicKey), keys->keygen.fingerprint(name));
        EXPECT_TRUE(result.normalizedPrivateKeyPEM == text.trimmed()) << "the stored text differs from the pasted one";
        EXPECT_FALSE(result.passphrase) << "an unencrypted key keeps no passphrase";

        const ImportOutcome bare = parseOpenSSHPrivateKey(text, {}, u" "_s);
        const auto *withoutComment = std::get_if<SSHKeyImportResult>(&bare);
        ASSERT_TRUE(withoutComment);
        EXPECT_EQ(withoutComment->publicKey, referenceKey(name));
    }
}

TEST_F(OpenSSHPrivateKeyImport, EncryptedKeysNeedTheirPassphrase)
{
    const std::pair<QString, QString> cases[] = {
        {u"ed25519-enc"_s, keys->ed25519Encrypted},
        {u"ed25519-aes128"_s, keys->ed25519Aes128},
        {u"rsa-enc"_s, keys->rsaEncrypted},
    };
    for (const auto &[name, text] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(isEncryptedOpenSSHKey(text), true);
        EXPECT_EQ(errorOf(parseOpenSSHPrivateKey(text, std::nullopt, {})), SSHKeyImportError::passphraseRequired);
        EXPECT_EQ(errorOf(parseOpenSSHPrivateKey(text, u""_s, {})), SSHKeyImportError::passphraseRequired);
        EXPECT_EQ(errorOf(parseOpenSSHPrivateKey(text, u"wrong"_s, {})), SSHKeyImportError::incorrectPassphrase);
        // The trailing space belongs to the passphrase.
        EXPECT_EQ(errorOf(parseOpenSSHPrivateKey(text, passphrase.trimmed(), {})),
                  SSHKeyImportError::incorrectPassphrase);

        const ImportOutcome outcome = parseOpenSSHPrivateKey(text, passphrase, u"work"_s);
        ASSERT_FALSE(errorOf(outcome)) << errorOf(outcome)->errorDescription().toStdString();
        const auto &result = std::get<SSHKeyImportResult>(outcome);
        EXPECT_EQ(result.publicKey, referenceKey(name, passphrase) + u" work"_s);
        EXPECT_TRUE(result.passphrase == passphrase) << "the passphrase is returned exactly as given";
    }
    EXPECT_EQ(isEncryptedOpenSSHKey(keys->ed25519), false);
}

// The public key shown, stored and copied to servers is the one the private
// half gives: a file in which another key's public key stands anywhere (the
// container's own, or beside or after the seed in its private section), or
// whose RSA numbers are not all of one key, is refused, encrypted or not.
TEST_F(OpenSSHPrivateKeyImport, AFileWhosePublicKeyIsAnotherKeysIsRefused)
{
    const QByteArray otherBlob = publicKeyBlobOf(keys->ed25519Encrypted);
    qsizetype offset = 0;
    readSSHString(otherBlob, offset);
    const QByteArray otherKey = readSSHString(otherBlob, offset).value();
    const QString otherEverywhere = withPublicKeyBlob(withEd25519KeyBesideSeed(keys->ed25519, otherKey, true), otherBlob);
    SshKeygen keygen;
    keygen.writeKeyFile(u"mixed"_s, otherEverywhere);
    const QString otherEverywhereEncrypted = keygen.reencrypt(u"mixed"_s, {}, passphrase);
    const QString otherModulus = withRsaModulusOf(keys->rsa, keys->rsaOther);
    keygen.writeKeyFile(u"mixed-rsa"_s, otherModulus);
    const QString otherModulusEncrypted = keygen.reencrypt(u"mixed-rsa"_s, {}, passphrase);
    keygen.writeKeyFile(u"secret-end"_s, withEd25519SecretEndingIn(keys->ed25519, otherKey));
    const QString secretEndEncrypted = keygen.reencrypt(u"secret-end"_s, {}, passphrase);
    keygen.writeKeyFile(u"other-primes"_s, withRsaPrimesOf(keys->rsa, keys->rsaOther));
    const QString otherPrimesEncrypted = keygen.reencrypt(u"other-primes"_s, {}, passphrase);

    const struct {
        const char *what;
        QString text;
        std::optional<QString> passphrase;
    } cases[] = {
        {"beside the seed", withEd25519KeyBesideSeed(keys->ed25519, otherKey, false), {}},
        {"after the seed alone", withEd25519SecretEndingIn(keys->ed25519, otherKey), {}},
        {"the same, encrypted by ssh-keygen", secretEndEncrypted, passphrase},
        {"beside and after the seed, and the file's", otherEverywhere, {}},
        {"the same, encrypted by ssh-keygen", otherEverywhereEncrypted, passphrase},
        {"the file's (Ed25519)", withPublicKeyBlob(keys->ed25519, otherBlob), {}},
        {"the file's (Ed25519, encrypted)", withPublicKeyBlob(keys->ed25519Encrypted, publicKeyBlobOf(keys->ed25519)),
         passphrase},
        {"the file's (RSA)", withPublicKeyBlob(keys->rsa, publicKeyBlobOf(keys->rsaEncrypted)), {}},
        {"the file's (RSA, encrypted)", withPublicKeyBlob(keys->rsaEncrypted, publicKeyBlobOf(keys->rsa)), passphrase},
        {"another RSA key's modulus beside the primes, and its public key", otherModulus, {}},
        {"the same, encrypted by ssh-keygen", otherModulusEncrypted, passphrase},
        {"another RSA key's primes and CRT value beside the modulus and exponents",
         withRsaPrimesOf(keys->rsa, keys->rsaOther), {}},
        {"the same, encrypted by ssh-keygen", otherPrimesEncrypted, passphrase},
    };
    for (const auto &c : cases) {
        const auto error = errorOf(parseOpenSSHPrivateKey(c.text, c.passphrase, {}));
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(error->errorDescription(),
                  u"The private key could not be imported: the public key in this file does not belong to its "
                  u"private key. The file is damaged or was altered; use the key file that ssh-keygen wrote."_s)
            << c.what;
    }
}

TEST_F(OpenSSHPrivateKeyImport, HeaderNamesCipherAndKdf)
{
    EXPECT_EQ(readOpenSSHKeyHeader(keys->ed25519), (OpenSSHKeyHeader{u"none"_s, u"none"_s}));
    EXPECT_EQ(readOpenSSHKeyHeader(keys->rsaEncrypted), (OpenSSHKeyHeader{u"aes256-ctr"_s, u"bcrypt"_s}));
    // Carriage returns and line breaks anywhere are dropped before decoding.
    QString crlf = keys->ed25519;
    crlf.replace(u'\n', u"\r\n"_s);
    EXPECT_TRUE(readOpenSSHKeyHeader(crlf));
    EXPECT_TRUE(std::holds_alternative<SSHKeyImportResult>(parseOpenSSHPrivateKey(crlf, {}, {})));

    EXPECT_FALSE(readOpenSSHKeyHeader(u"hello"_s));
    EXPECT_FALSE(isEncryptedOpenSSHKey(u" \n"_s));
    EXPECT_FALSE(isEncryptedOpenSSHKey(u"not a key"_s));
}

TEST_F(OpenSSHPrivateKeyImport, EcdsaKeysAreNamedAsUnsupported)
{
    SshKeygen keygen;
    const std::pair<QString, QString> sizes[] = {{u"256"_s, u"ECDSA P-256"_s},
                                                 {u"384"_s, u"ECDSA P-384"_s},
                                                 {u"521"_s, u"ECDSA P-521"_s}};
    for (const auto &[bits, displayName] : sizes) {
        const QString text = keygen.generate(u"ecdsa"_s + bits, u"ecdsa"_s, {}, {u"-b"_s, bits});
        const auto error = errorOf(parseOpenSSHPrivateKey(text, {}, {}));
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, SSHKeyImportError(SSHKeyImportError::unsupportedKeyType, displayName));
        EXPECT_EQ(error->errorDescription(),
                  u"Ottavel can import ed25519 and RSA OpenSSH private keys. This key is "_s + displayName + u"."_s);
    }

    // Encrypted, the missing passphrase is reported first.
    const QString encrypted = keygen.generate(u"ecdsa-enc"_s, u"ecdsa"_s, passphrase);
    EXPECT_EQ(errorOf(parseOpenSSHPrivateKey(encrypted, {}, {})), SSHKeyImportError::passphraseRequired);
    EXPECT_EQ(errorOf(parseOpenSSHPrivateKey(encrypted, passphrase, {})),
              SSHKeyImportError(SSHKeyImportError::unsupportedKeyType, u"ECDSA P-256"_s));
}

TEST_F(OpenSSHPrivateKeyImport, UnknownTypeNamesAreReportedByName)
{
    EXPECT_EQ(errorOf(parseOpenSSHPrivateKey(containerNaming("ssh-dss"), {}, {})),
              SSHKeyImportError(SSHKeyImportError::unsupportedKeyType, u"ssh-dss"_s));
    EXPECT_EQ(errorOf(parseOpenSSHPrivateKey(containerNaming(""), {}, {})),
              SSHKeyImportError(SSHKeyImportError::unsupportedKeyType, u"an unsupported type"_s));
}

TEST_F(OpenSSHPrivateKeyImport, UnreadableTextsAreInvalid)
{
    EXPECT_EQ(errorOf(parseOpenSSHPrivateKey(u" \n\t"_s, {}, {})), SSHKeyImportError::emptyPrivateKey);
    EXPECT_EQ(SSHKeyImportError(SSHKeyImportError::emptyPrivateKey).errorDescription(),
              u"Paste or choose an OpenSSH private key first."_s);

    SshKeygen keygen;
    const QString pemRsa = keygen.generate(u"pem"_s, u"rsa"_s, {}, {u"-b"_s, u"2048"_s, u"-m"_s, u"PEM"_s});
    const QString pemBegin = u"-----BEGIN RSA PRIVATE KEY-----"_s;
    QByteArray twoKeys = decodedContainer(keys->ed25519);
    // The key count follows the magic, "none", "none" and empty KDF options.
    const qsizetype keyCountEnd = 15 + 8 + 8 + 4 + 4;
    twoKeys[keyCountEnd - 1] = 2;
    const QString unreadable[] = {
        keygen.publicKeyLine(u"pem"_s),
        // Only a whole key of another format is named as one.
        pemRsa.section(u'\n', 0, -3),
        pemBegin + u"\nnot Base64!\n-----END RSA PRIVATE KEY-----"_s,
        pemBegin + u"\nbm90IGEga2V5\n-----END EC PRIVATE KEY-----"_s,
        u"PuTTY-User-Key-File-3: ssh-rsa\nEncryption: none\n"_s,
        u"-----BEGIN OPENSSH PRIVATE KEY-----\nbm90IGEga2V5\n-----END OPENSSH PRIVATE KEY-----"_s,
        armour(twoKeys),
        QString(keys->ed25519).replace(u"\n"_s, u"\n "_s),
    };
    for (const QString &text : unreadable) {
        const auto error = errorOf(parseOpenSSHPrivateKey(text, {}, {}));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorDescription(),
                  u"The private key could not be imported: The private key format is invalid or corrupted"_s);
    }
}

// A whole key in a format the reader does not take (ssh-keygen's PEM and
// PKCS#8, PuTTY's) is named, with how to rewrite it in the OpenSSH format
// where that gives a key that can be read; the formats read stay as they
// are. The advice works: the rewritten file imports.
TEST_F(OpenSSHPrivateKeyImport, KeysInOtherFormatsAreNamedWithTheirRewrite)
{
    SshKeygen keygen;
    const auto generated = [&](const QString &name, const QString &type, const QString &keyPassphrase,
                               const QString &format) {
        return keygen.generate(name, type, keyPassphrase, {u"-m"_s, format});
    };
    // Made up in PuTTY's layout: only its header and sections are looked at.
    const auto putty = [](const QString &type, const QString &encryption) {
        return u"PuTTY-User-Key-File-3: "_s + type + u"\nEncryption: "_s + encryption
            + u"\nComment: made up\nPublic-Lines: 1\nAAAAC3NzaC1lZDI1NTE5AAAAIA==\nPrivate-Lines: 1\n"_s
              u"AAAAIA==\nPrivate-MAC: 00ff\n"_s;
    };
    const QString pemRsa = generated(u"pem-rsa"_s, u"rsa"_s, {}, u"PEM"_s);
    // PKCS#8 around an Ed25519 key (RFC 8410), as openssl genpkey writes it;
    // ssh-keygen -p does not read it.
    const QString pkcs8Ed25519 = u"-----BEGIN PRIVATE KEY-----\n"_s
        + QString::fromLatin1((QByteArray::fromHex("302e020100300506032b657004220420") + QByteArray(32, '\x07')).toBase64())
        + u"\n-----END PRIVATE KEY-----\n"_s;
    const QString reads = u". Ottavel reads ed25519 and RSA private keys in the OpenSSH format."_s;
    const QString rewrite = u" Rewrite the key file in that format with ssh-keygen -p -f FILE."_s;
    const QString convert = u" Convert it with puttygen FILE -O private-openssh-new -o NEWFILE."_s;
    const struct
    {
        const char *name;
        QString text;
        QString description;
    } cases[] = {
        {"PEM RSA", pemRsa, u"This is an RSA private key in the PEM format"_s + reads + rewrite},
        {"PEM RSA pasted without its line breaks", QString(pemRsa).remove(u'\n'),
         u"This is an RSA private key in the PEM format"_s + reads + rewrite},
        {"PEM RSA with a passphrase", generated(u"pem-rsa-enc"_s, u"rsa"_s, passphrase, u"PEM"_s),
         u"This is an encrypted RSA private key in the PEM format"_s + reads + rewrite},
        {"PEM EC, which no rewrite makes readable", generated(u"pem-ec"_s, u"ecdsa"_s, {}, u"PEM"_s),
         u"This is an ECDSA private key in the PEM format"_s + reads},
        {"PKCS#8", generated(u"pkcs8"_s, u"rsa"_s, {}, u"PKCS8"_s),
         u"This is an RSA private key in the PKCS#8 format"_s + reads + rewrite},
        {"PKCS#8 with a passphrase, which hides the type",
         generated(u"pkcs8-enc"_s, u"rsa"_s, passphrase, u"PKCS8"_s),
         u"This is an encrypted private key in the PKCS#8 format"_s + reads
             + u" If it is an RSA key, rewrite the key file in that format with ssh-keygen -p -f FILE."_s},
        {"PKCS#8 EC, which no rewrite makes readable", generated(u"pkcs8-ec"_s, u"ecdsa"_s, {}, u"PKCS8"_s),
         u"This is an ECDSA private key in the PKCS#8 format"_s + reads},
        {"PKCS#8 Ed25519, which ssh-keygen does not rewrite", pkcs8Ed25519,
         u"This is an Ed25519 private key in the PKCS#8 format"_s + reads},
        {"PKCS#8 whose contents do not read", u"-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----"_s,
         u"This is a private key in the PKCS#8 format"_s + reads},
        {"PuTTY Ed25519", putty(u"ssh-ed25519"_s, u"none"_s),
         u"This is an Ed25519 private key in PuTTY's format"_s + reads + convert},
        {"PuTTY RSA with a passphrase", putty(u"ssh-rsa"_s, u"aes256-cbc"_s),
         u"This is an encrypted RSA private key in PuTTY's format"_s + reads + convert},
        {"PuTTY DSA", putty(u"ssh-dss"_s, u"none"_s), u"This is a DSA private key in PuTTY's format"_s + reads},
        {"PuTTY, a type named by the file", putty(u"\u202Eevil"_s, u"none"_s),
         u"This is a private key in PuTTY's format"_s + reads},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Pasted with Windows line ends, as a .ppk often is.
        for (const QString &text : {c.text, QString(c.text).replace(u"\n"_s, u"\r\n"_s)}) {
            EXPECT_EQ(errorOf(parseOpenSSHPrivateKey(text, passphrase, {})),
                      SSHKeyImportError(SSHKeyImportError::foreignKeyFormat, c.description));
            const auto detected = detectOpenSSHKeyType(text);
            ASSERT_TRUE(std::holds_alternative<OpenSSHKeyDetectionFailure>(detected));
            EXPECT_EQ(std::get<OpenSSHKeyDetectionFailure>(detected).description(), c.description);
        }
    }
    EXPECT_EQ(SSHKeyImportError(SSHKeyImportError::foreignKeyFormat, cases[0].description).errorDescription(),
              cases[0].description);

    for (const QString name : {u"pem-rsa-enc"_s, u"pkcs8-enc"_s}) {
        const QString rewritten = keygen.reencrypt(name, passphrase, passphrase);
        EXPECT_TRUE(rewritten.startsWith(OpenSSHKeyContainer::beginMarker)) << name.toStdString();
        EXPECT_FALSE(errorOf(parseOpenSSHPrivateKey(rewritten, passphrase, {}))) << name.toStdString();
    }
}

// With the right passphrase, a cipher the reader lacks must not read as a
// wrong passphrase; it is named before the passphrase is even asked for.
TEST_F(OpenSSHPrivateKeyImport, CiphersOutsideTheSupportedSetAreNamed)
{
    SshKeygen keygen;
    for (const QString cipher : {u"chacha20-poly1305@openssh.com"_s, u"aes192-ctr"_s, u"aes256-gcm@openssh.com"_s}) {
        const QString text = keygen.generate(cipher, u"ed25519"_s, passphrase, {u"-Z"_s, cipher});
        for (const std::optional<QString> &typed : {std::optional(passphrase), std::optional<QString>()}) {
            const auto error = errorOf(parseOpenSSHPrivateKey(text, typed, {}));
            ASSERT_TRUE(error) << cipher.toStdString();
            EXPECT_EQ(*error, SSHKeyImportError(SSHKeyImportError::unsupportedCipher, cipher));
            EXPECT_EQ(error->errorDescription(), u"This key is encrypted with "_s + cipher
                                                     + u", which Ottavel cannot decrypt. Re-encrypt it with "
                                                       u"ssh-keygen -p -Z aes256-ctr."_s);
        }
    }

    // A name from a hostile file is not shown as it stands.
    OpenSSHKeyContainer container = OpenSSHKeyContainer::read(keys->ed25519Encrypted).value();
    container.cipherName = QByteArray("aes\n\x1b[31mevil");
    EXPECT_EQ(errorOf(parseOpenSSHPrivateKey(container.armouredText(), passphrase, {})),
              SSHKeyImportError(SSHKeyImportError::unsupportedCipher, u"an unknown cipher"_s));
}

// A key is unlocked at every connection, and libssh's key derivation cannot
// be stopped: rounds past a few seconds' work (and the hours to years a
// hostile file can ask for) are refused before any work, at import and at
// connection alike.
TEST_F(OpenSSHPrivateKeyImport, KeyDerivationPastTheCapIsRefusedBeforeAnyWork)
{
    for (const quint32 rounds : {257u, 10'000u, 4'294'967'295u}) {
        const QString text = withBcryptRounds(keys->ed25519Encrypted, rounds);

        const auto error = errorOf(parseOpenSSHPrivateKey(text, passphrase, {}));
        ASSERT_TRUE(error) << rounds;
        EXPECT_EQ(*error, SSHKeyImportError(SSHKeyImportError::excessiveKeyDerivation, QString::number(rounds)));
        EXPECT_EQ(error->errorDescription(), u"This key asks for "_s + QString::number(rounds)
                                                 + u" rounds of passphrase hashing, more than the 256 Ottavel "
                                                   u"allows. Re-encrypt it with ssh-keygen -p -a 100."_s);
        EXPECT_EQ(openSSHKeyEncryptionProblem(text), error);
    }
    EXPECT_FALSE(openSSHKeyEncryptionProblem(withBcryptRounds(keys->ed25519Encrypted, 256)));

    // What people choose with ssh-keygen -a still imports.
    SshKeygen keygen;
    const QString slow = keygen.generate(u"a200"_s, u"ed25519"_s, passphrase, {u"-a"_s, u"200"_s});
    EXPECT_TRUE(std::holds_alternative<SSHKeyImportResult>(parseOpenSSHPrivateKey(slow, passphrase, {})));
    EXPECT_FALSE(openSSHKeyEncryptionProblem(slow));
}

TEST_F(OpenSSHPrivateKeyImport, InnerLineBreaksStayAsPasted)
{
    QString text = keys->ed25519.trimmed();
    text.replace(u'\n', u"\r\n"_s);
    const ImportOutcome outcome = parseOpenSSHPrivateKey(u"\r\n\n "_s + text + u" \r\n"_s, {}, {});
    const auto *result = std::get_if<SSHKeyImportResult>(&outcome);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->normalizedPrivateKeyPEM == text) << "inner carriage returns were changed";
}

// Bytes after the key inside its container are no part of the key: only the
// key is kept, and it still reads as the same key.
TEST_F(OpenSSHPrivateKeyImport, OnlyTheKeyIsKeptOfAContainerThatCarriesMore)
{
    for (const QString &text : {keys->ed25519, keys->rsaEncrypted}) {
        const QByteArray padded = decodedContainer(text) + QByteArray(512 * 1024, 'x');
        const QString pasted = armour(padded);
        const std::optional<QString> keyPassphrase = text == keys->ed25519 ? std::nullopt : std::optional(passphrase);
        const ImportOutcome outcome = parseOpenSSHPrivateKey(pasted, keyPassphrase, u"c"_s);
        const auto *result = std::get_if<SSHKeyImportResult>(&outcome);
        ASSERT_TRUE(result) << errorOf(outcome)->errorDescription().toStdString();
        EXPECT_LT(result->normalizedPrivateKeyPEM.size(), text.size() + 64);
        EXPECT_EQ(OpenSSHKeyContainer::decodeArmour(result->normalizedPrivateKeyPEM),
                  OpenSSHKeyContainer::decodeArmour(text));
        EXPECT_EQ(privateKeyTextToStore(pasted), result->normalizedPrivateKeyPEM);
        const ImportOutcome again = parseOpenSSHPrivateKey(result->normalizedPrivateKeyPEM, keyPassphrase, u"c"_s);
        ASSERT_TRUE(std::holds_alternative<SSHKeyImportResult>(again));
        EXPECT_EQ(std::get<SSHKeyImportResult>(again).publicKey, result->publicKey);
    }
    // Anything else is kept as it is.
    for (const QString &text : {keys->ed25519, u"not a key"_s, u""_s})
        EXPECT_EQ(privateKeyTextToStore(text), text);
}

// Texts are bounded as picked key files are, in UTF-8 bytes.
TEST_F(OpenSSHPrivateKeyImport, TextsBeyondOneMebibyteAreRefusedUnread)
{
    const SSHKeyImportError tooLarge(SSHKeyImportError::invalidPrivateKey,
                                     u"The text is too large to be a private key (over 1 MiB)."_s);
    const struct
    {
        QString text;
        bool refused;
    } rows[] = {
        {QString(maximumPrivateKeyTextSize, u' '), false},
        {QString(maximumPrivateKeyTextSize + 1, u' '), true},
        {QString(maximumPrivateKeyTextSize / 2, u'\u00e9'), false},
        {QString(maximumPrivateKeyTextSize / 2 + 1, u'\u00e9'), true},
        {keys->ed25519 + QString(maximumPrivateKeyTextSize, u'\n'), true},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(isOversizedPrivateKeyText(row.text), row.refused) << row.text.size();
        EXPECT_EQ(errorOf(parseOpenSSHPrivateKey(row.text, {}, {})) == tooLarge, row.refused) << row.text.size();
    }
}

// Every prefix and thousands of corrupted containers: the parser answers
// each one without crashing, and never accepts a key without a public line.
TEST_F(OpenSSHPrivateKeyImport, SurvivesTruncatedAndCorruptedKeys)
{
    for (const QString &text : {keys->ed25519, keys->rsaEncrypted}) {
        for (qsizetype length = 0; length < text.size(); ++length)
            (void)parseOpenSSHPrivateKey(text.first(length), passphrase, {});
    }

    QRandomGenerator random(20240501);
    for (const QString &text : {keys->ed25519, keys->rsa}) {
        const QByteArray original = decodedContainer(text);
        for (int round = 0; round < 1500; ++round) {
            QByteArray bytes = original;
            const int mutations = 1 + random.bounded(3);
            for (int m = 0; m < mutations && !bytes.isEmpty(); ++m) {
                const int at = random.bounded(int(bytes.size()));
                switch (random.bounded(3)) {
                case 0:
                    bytes[at] = char(random.bounded(256));
                    break;
                case 1: { // a length field pointing anywhere
                    QByteArray value;
                    appendSSHUInt32(value, random.generate() >> random.bounded(32));
                    bytes.replace(at, qMin<qsizetype>(4, bytes.size() - at), value);
                    break;
                }
                default:
                    bytes.truncate(at);
                }
            }
            // No passphrase: a container that now claims encryption stops
            // before any key derivation.
            const ImportOutcome outcome = parseOpenSSHPrivateKey(armour(bytes), {}, {});
            (void)readOpenSSHKeyHeader(armour(bytes));
            if (const auto *result = std::get_if<SSHKeyImportResult>(&outcome))
                EXPECT_TRUE(SSHKeyIdentity::publicKeyFingerprint(result->publicKey));
        }
    }
}
