/*
 * Checks Ed25519PrivateKey against OpenSSH. The SshKeygen helper and the importer must both read
 * its private key text back to the same public line. The text must follow the unencrypted OpenSSH
 * container layout field by field, and each generated key must be new.
 */
#include "keys/Ed25519PrivateKey.h"
#include "keys/OpenSSHKeyContainer.h"
#include "keys/OpenSSHPrivateKeyImport.h"
#include "keys/SSHKeyIdentity.h"
#include "keys/SSHWireFormat.h"
#include "support/SshKeygen.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Ed25519PrivateKey, OpenSSHAcceptsTheKeyAndAgreesOnItsFingerprint)
{
    SshKeygen keygen;
    const auto key = Ed25519PrivateKey::generate();
    ASSERT_TRUE(key);
    const QString comment = u"Ottavel-Key"_s;
    const QString line = SSHKeyIdentity::openSSHPublicKeyLine(key->rawPublicKey(), comment);
    keygen.writeKeyFile(u"generated"_s, key->openSSHPrivateKeyText(comment));

    EXPECT_EQ(keygen.publicKeyLine(u"generated"_s), line);
    EXPECT_EQ(keygen.fingerprint(u"generated"_s), SSHKeyIdentity::publicKeyFingerprint(line));
}

TEST(Ed25519PrivateKey, ImportReadsBackTheSameLine)
{
    const auto key = Ed25519PrivateKey::generate();
    ASSERT_TRUE(key);
    // The import gets an empty second argument and the comment "laptop". The expected line carries
    // "laptop", not the stored "stored", so the import's comment is the one used.
    const auto outcome = parseOpenSSHPrivateKey(key->openSSHPrivateKeyText(u"stored"_s), {}, u"laptop"_s);
    const auto *result = std::get_if<SSHKeyImportResult>(&outcome);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->publicKey, SSHKeyIdentity::openSSHPublicKeyLine(key->rawPublicKey(), u"laptop"_s));
    EXPECT_EQ(result->algorithm, u"ed25519"_s);
}

TEST(Ed25519PrivateKey, TextHasOpenSSHsLayout)
{
    const auto key = Ed25519PrivateKey::generate();
    ASSERT_TRUE(key);
    const QString text = key->openSSHPrivateKeyText(u"a comment"_s);
    const QStringList lines = text.split(u'\n');
    // The four pieces are the begin marker, a single body line, the end marker, and the empty
    // piece after the final line feed.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], OpenSSHKeyContainer::beginMarker);
    EXPECT_EQ(lines[2], OpenSSHKeyContainer::endMarker);
    EXPECT_EQ(lines[3], QString()); // ends with a line feed

    const auto container = OpenSSHKeyContainer::read(text);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->cipherName, "none");
    EXPECT_EQ(container->kdfName, "none");
    EXPECT_EQ(container->kdfOptions, QByteArray());

    const QByteArray &section = container->privateSection;
    EXPECT_EQ(section.size() % 8, 0);
    qsizetype offset = 0;
    // The section opens with two equal 32-bit check values, and each read advances offset.
    EXPECT_EQ(readSSHUInt32(section, offset), readSSHUInt32(section, offset));
    EXPECT_EQ(readSSHString(section, offset), "ssh-ed25519");
    EXPECT_EQ(readSSHString(section, offset), key->rawPublicKey());
    const auto secret = readSSHString(section, offset);
    ASSERT_TRUE(secret);
    EXPECT_EQ(secret->size(), 64);
    // The 64-byte secret ends with the 32-byte public key.
    EXPECT_TRUE(secret->endsWith(key->rawPublicKey()));
    EXPECT_EQ(readSSHString(section, offset), "a comment");
    // Padding bytes count up from 1 to the section's end, for example 1, 2, 3 when three bytes
    // remain.
    for (char pad = 1; offset < section.size(); ++pad, ++offset)
        EXPECT_EQ(section[offset], pad);

    QByteArray blob;
    // The public blob is the key type and then the raw key, each written as an SSH string.
    appendSSHString(blob, "ssh-ed25519");
    appendSSHString(blob, key->rawPublicKey());
    EXPECT_EQ(container->publicKeyBlob, blob);
}

TEST(Ed25519PrivateKey, EveryKeyIsNew)
{
    const auto a = Ed25519PrivateKey::generate();
    const auto b = Ed25519PrivateKey::generate();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->rawPublicKey(), b->rawPublicKey());
}
