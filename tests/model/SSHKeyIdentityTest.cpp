/*
 * Tests how SSH key records are built, normalised, fingerprinted, ordered and stored as JSON,
 * along with the byte-level helpers beneath them. A public key line is a type, a Base64 blob and
 * an optional comment. openSSHPublicKeyLine builds it from raw key bytes, and publicKeyFingerprint
 * hashes its Base64 field after strict decoding. decodeList and encodeList read and write a JSON
 * array of records; decoding trims and defaults fields and fills in a missing fingerprint, as
 * normalized does for a record built in code. The wire helpers append and read length-prefixed
 * strings and big-endian integers at a moving offset.
 */
#include "common/ReferenceDate.h"
#include "keys/SSHKeyIdentity.h"
#include "keys/SSHWireFormat.h"
#include "common/StrictBase64.h"
#include "common/TrimmedOrFallback.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// 32 bytes standing in for a raw Ed25519 public key.
QByteArray samplePublicKey()
{
    // Byte i is i × 7 + 1, so the 32 bytes run 1, 8, 15 and so on up to 218, all distinct and the
    // same on every run.
    QByteArray key;
    for (int i = 0; i < 32; ++i)
        key.append(char(i * 7 + 1));
    return key;
}

// Built once at namespace scope, without a comment, and shared by the tests below.
const QString sampleLine = SSHKeyIdentity::openSSHPublicKeyLine(samplePublicKey(), {});

std::optional<SSHKeyIdentity> decodeOne(const QJsonObject &object)
{
    // decodeList parses a whole JSON array, so the object is wrapped in one. A failed decode or
    // any count other than one gives nullopt.
    const auto list = SSHKeyIdentity::decodeList(QJsonDocument(QJsonArray{object}).toJson());
    if (!list || list->size() != 1)
        return std::nullopt;
    return list->first();
}

SSHKeyIdentity identity(const QString &name, double createdAt, const QString &id)
{
    SSHKeyIdentity key;
    key.id = QUuid::fromString(id);
    key.name = name;
    key.createdAt = ReferenceDate::fromSecondsSinceEpoch(createdAt);
    // modifiedAt starts equal to createdAt, which is what decoding does when modifiedAt is absent.
    key.modifiedAt = key.createdAt;
    return key;
}

} // namespace

TEST(SSHKeyIdentity, Ed25519LineHasCommentOnlyWhenOneIsLeftAfterTrimming)
{
    const QString withoutComment = SSHKeyIdentity::openSSHPublicKeyLine(samplePublicKey(), {});
    EXPECT_EQ(withoutComment.split(u' ').size(), 2);
    // The blob is 4 + 11 bytes for the type name plus 4 + 32 for the key, 51 in all. Since 51 is a
    // multiple of 3, it encodes to 51 / 3 × 4 = 68 characters.
    EXPECT_TRUE(withoutComment.startsWith("ssh-ed25519 "_L1));
    // The 51-byte blob is exactly 68 Base64 characters, without padding.
    EXPECT_EQ(withoutComment.section(u' ', 1).size(), 68);
    EXPECT_FALSE(withoutComment.endsWith(u'='));

    // A comment of only whitespace is dropped altogether; otherwise it is trimmed and joined to
    // the line with one space.
    EXPECT_EQ(SSHKeyIdentity::openSSHPublicKeyLine(samplePublicKey(), u" \n\t "_s), withoutComment);
    EXPECT_EQ(SSHKeyIdentity::openSSHPublicKeyLine(samplePublicKey(), u" laptop\n"_s), withoutComment + " laptop"_L1);
}

TEST(SSHKeyIdentity, SanitizedCommentJoinsWordsWithDashes)
{
    const std::pair<QString, QString> cases[] = {
        {u"  work laptop\n2024 "_s, u"work-laptop-2024"_s},
        {u"one\ttwo  three"_s, u"one-two-three"_s},
        {u""_s, u""_s},
        {u" \n"_s, u""_s},
        {u"Zoë's Key!"_s, u"Zoë's-Key!"_s},
    };
    // After trimming, each run of whitespace becomes a single dash, while punctuation and
    // non-ASCII letters are kept.
    for (const auto &[comment, expected] : cases)
        EXPECT_EQ(SSHKeyIdentity::sanitizedComment(comment), expected) << comment.toStdString();
}

TEST(SSHKeyIdentity, FingerprintHashesOnlyTheStrictBase64Blob)
{
    const QString blob = sampleLine.section(u' ', 1);
    const auto fingerprint = SSHKeyIdentity::publicKeyFingerprint(sampleLine);
    ASSERT_TRUE(fingerprint);
    // "SHA256:" is 7 characters. The 32-byte digest takes 44 Base64 characters with one '=' of
    // padding, or 43 without it, which gives 50 in all.
    EXPECT_EQ(fingerprint->size(), 50);
    EXPECT_TRUE(fingerprint->startsWith("SHA256:"_L1));
    EXPECT_FALSE(fingerprint->contains(u'='));

    // The type name and the comment play no part; runs of spaces separate.
    EXPECT_EQ(SSHKeyIdentity::publicKeyFingerprint(u"ssh-rsa  "_s + blob + u" any comment here"_s), fingerprint);
    EXPECT_EQ(SSHKeyIdentity::publicKeyFingerprint(
                  SSHKeyIdentity::openSSHPublicKeyLine(samplePublicKey(), u"other"_s)),
              fingerprint);
    // Valid Base64 that is no key blob still has a fingerprint.
    EXPECT_TRUE(SSHKeyIdentity::publicKeyFingerprint(u"x aGVsbG8="_s));

    // Each line here lacks a blob, uses a tab as the separator, has unpadded or broken Base64, or
    // is empty.
    const QString noFingerprint[] = {
        u"ssh-ed25519"_s,
        u"ssh-ed25519\t"_s + blob,
        u"x aGVsbG8"_s, // lost its padding
        u"x aGVs\nbG8="_s,
        u"x not*base64"_s,
        u""_s,
    };
    for (const QString &line : noFingerprint)
        EXPECT_FALSE(SSHKeyIdentity::publicKeyFingerprint(line)) << line.toStdString();
}

TEST(SSHKeyIdentity, NormalizedAlgorithmIsTrimmedLowerCaseWithEd25519Default)
{
    EXPECT_EQ(SSHKeyIdentity::normalizedAlgorithm(u" RSA\n"_s), u"rsa"_s);
    EXPECT_EQ(SSHKeyIdentity::normalizedAlgorithm(u""_s), u"ed25519"_s);
    EXPECT_EQ(SSHKeyIdentity::normalizedAlgorithm(u" \t"_s), u"ed25519"_s);
    EXPECT_EQ(SSHKeyIdentity::normalizedAlgorithm(u"ECDSA"_s), u"ecdsa"_s);
}

TEST(SSHKeyIdentity, NormalizedTrimsAndFillsOnlyAMissingFingerprint)
{
    // The name and algorithm carry whitespace and upper case so that normalized has something to
    // trim and lower.
    SSHKeyIdentity key = identity(u"  Work \n"_s, 10, u"6F1C2A5E-0D1B-4C7E-9A3F-2B8D4E6F7A90"_s);
    key.algorithm = u" RSA "_s;
    key.publicKey = u"\n"_s + sampleLine + u"  "_s;
    const SSHKeyIdentity normalized = SSHKeyIdentity::normalized(key);
    EXPECT_EQ(normalized.name, u"Work"_s);
    EXPECT_EQ(normalized.algorithm, u"rsa"_s);
    EXPECT_EQ(normalized.publicKey, sampleLine);
    // No fingerprint was set, so normalized computes one from the trimmed line.
    EXPECT_EQ(normalized.fingerprint, SSHKeyIdentity::publicKeyFingerprint(sampleLine));
    EXPECT_EQ(normalized.createdAt, key.createdAt);

    key.fingerprint = u"SHA256:kept"_s;
    // A fingerprint that is already present is kept as it stands, even one that does not match the
    // key.
    EXPECT_EQ(SSHKeyIdentity::normalized(key).fingerprint, u"SHA256:kept"_s);
}

TEST(SSHKeyIdentity, DecodingAppliesDefaults)
{
    // Only id, name and publicKey are given. The lower-case id is accepted, and idText prints it
    // in upper case.
    const auto key = decodeOne({{u"id"_s, u"6f1c2a5e-0d1b-4c7e-9a3f-2b8d4e6f7a90"_s},
                                {u"name"_s, u" Laptop "_s},
                                {u"publicKey"_s, sampleLine + u"\n"_s}});
    ASSERT_TRUE(key);
    EXPECT_EQ(key->idText(), u"6F1C2A5E-0D1B-4C7E-9A3F-2B8D4E6F7A90"_s);
    EXPECT_EQ(key->name, u"Laptop"_s);
    EXPECT_EQ(key->algorithm, u"ed25519"_s);
    EXPECT_EQ(key->publicKey, sampleLine);
    EXPECT_EQ(key->fingerprint, SSHKeyIdentity::publicKeyFingerprint(sampleLine));
    EXPECT_EQ(key->createdAt, ReferenceDate::distantPast());
    EXPECT_EQ(key->modifiedAt, key->createdAt);

    // Nulls count as absent for the optional fields. An empty name and an unparsable key are
    // accepted, and an unknown field is ignored.
    const auto nulls = decodeOne({{u"id"_s, u"6F1C2A5E-0D1B-4C7E-9A3F-2B8D4E6F7A90"_s},
                                  {u"name"_s, u""_s},
                                  {u"publicKey"_s, u"malformed"_s},
                                  {u"algorithm"_s, QJsonValue::Null},
                                  {u"fingerprint"_s, QJsonValue::Null},
                                  {u"createdAt"_s, 5.5},
                                  {u"modifiedAt"_s, QJsonValue::Null},
                                  {u"unknown"_s, true}});
    ASSERT_TRUE(nulls);
    EXPECT_EQ(nulls->algorithm, u"ed25519"_s);
    // The malformed key yields no fingerprint, so the field stays absent instead of failing the
    // decode.
    EXPECT_FALSE(nulls->fingerprint);
    EXPECT_EQ(nulls->modifiedAt, ReferenceDate::fromSecondsSinceEpoch(5.5));

    const auto stored = decodeOne({{u"id"_s, u"6F1C2A5E-0D1B-4C7E-9A3F-2B8D4E6F7A90"_s},
                                   {u"name"_s, u"n"_s},
                                   {u"publicKey"_s, sampleLine},
                                   {u"algorithm"_s, u" RSA\n"_s},
                                   {u"fingerprint"_s, u" SHA256:not-this-key "_s}});
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->algorithm, u"rsa"_s);
    // The stored fingerprint is kept verbatim, spaces included, while the algorithm is trimmed and
    // lowered.
    EXPECT_EQ(stored->fingerprint, u" SHA256:not-this-key "_s);
}

TEST(SSHKeyIdentity, DecodingFailsOnMissingOrMistypedValues)
{
    const QJsonObject valid{{u"id"_s, u"6F1C2A5E-0D1B-4C7E-9A3F-2B8D4E6F7A90"_s},
                            {u"name"_s, u"n"_s},
                            {u"publicKey"_s, sampleLine}};
    ASSERT_TRUE(decodeOne(valid));

    // Each fault either removes one field (Undefined) or gives it a wrong type or value, on an
    // otherwise valid object. Even a number, 1e300 seconds, fails as a createdAt.
    const std::pair<QString, QJsonValue> faults[] = {
        {u"id"_s, QJsonValue::Undefined},
        {u"id"_s, u"not-a-uuid"_s},
        {u"id"_s, 7},
        {u"name"_s, QJsonValue::Null},
        {u"name"_s, QJsonValue::Undefined},
        {u"publicKey"_s, QJsonArray{}},
        {u"algorithm"_s, 1},
        {u"fingerprint"_s, false},
        {u"createdAt"_s, u"2024-01-01"_s},
        {u"modifiedAt"_s, true},
        {u"createdAt"_s, 1e300},
    };
    for (const auto &[key, value] : faults) {
        // A fresh copy of valid for each row keeps faults from piling up.
        QJsonObject object = valid;
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
        EXPECT_FALSE(decodeOne(object)) << key.toStdString();
    }

    // The file must be a JSON array of objects: an object, an array holding a number, text that is
    // not JSON and a truncated array all fail.
    for (const QByteArray &file : {"{}"_ba, "[1]"_ba, "not json"_ba, "[{\"id\":"_ba})
        EXPECT_FALSE(SSHKeyIdentity::decodeList(file)) << file.constData();
    // An empty array is a valid empty list, not a failure.
    EXPECT_EQ(SSHKeyIdentity::decodeList("[]"_ba), QList<SSHKeyIdentity>{});
}

TEST(SSHKeyIdentity, EncodingRoundTripsAndWritesFingerprintOnlyWhenPresent)
{
    SSHKeyIdentity key = identity(u"Work"_s, 12.25, u"6F1C2A5E-0D1B-4C7E-9A3F-2B8D4E6F7A90"_s);
    key.algorithm = u"ed25519"_s;
    key.publicKey = sampleLine;
    key.createdAt = ReferenceDate::distantPast();
    key.modifiedAt = ReferenceDate::fromSecondsSinceEpoch(99.5);
    const QByteArray bytes = SSHKeyIdentity::encodeList({key});
    // The output is compact JSON on one line, and an absent fingerprint leaves no key behind.
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_FALSE(bytes.contains("fingerprint"));
    // distantPast is written as this number of seconds, and the id is written in upper case.
    EXPECT_TRUE(bytes.contains("\"createdAt\":-63114076800"));
    EXPECT_TRUE(bytes.contains("\"id\":\"6F1C2A5E-0D1B-4C7E-9A3F-2B8D4E6F7A90\""));

    // Read back, the missing fingerprint is computed from the key.
    SSHKeyIdentity expected = key;
    expected.fingerprint = SSHKeyIdentity::publicKeyFingerprint(sampleLine);
    EXPECT_EQ(SSHKeyIdentity::decodeList(bytes), QList<SSHKeyIdentity>{expected});
    // Once the fingerprint is present, it is written out and read back unchanged.
    EXPECT_EQ(SSHKeyIdentity::decodeList(SSHKeyIdentity::encodeList({expected})), QList<SSHKeyIdentity>{expected});
}

TEST(SSHKeyIdentity, EqualityAndHashCoverEveryField)
{
    SSHKeyIdentity a = identity(u"Work"_s, 1, u"6F1C2A5E-0D1B-4C7E-9A3F-2B8D4E6F7A90"_s);
    SSHKeyIdentity b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // Assigning a null QString still makes the optional present, so only the presence differs
    // here.
    b.fingerprint = QString();
    EXPECT_NE(a, b); // absent differs from present-and-empty
    EXPECT_NE(qHash(a), qHash(b));
    b = a;
    // A one-millisecond change in modifiedAt is enough to break equality.
    b.modifiedAt = b.modifiedAt.addMSecs(1);
    EXPECT_NE(a, b);
}

TEST(SSHKeyIdentity, KeyOrderByNameThenCreationThenId)
{
    const QString lowId = u"00000000-0000-4000-8000-000000000001"_s;
    const QString highId = u"F0000000-0000-4000-8000-000000000001"_s;

    // An empty name lists as "Untitled Key", compared without case.
    const SSHKeyIdentity empty = identity(u""_s, 5, highId);
    // "untitled key" matches the replacement name when case is ignored, so the tie falls to
    // creation time, and 5 comes before 6.
    const SSHKeyIdentity untitled = identity(u"untitled key"_s, 6, lowId);
    EXPECT_TRUE(SSHKeyIdentity::sortsBefore(empty, untitled));
    EXPECT_FALSE(SSHKeyIdentity::sortsBefore(untitled, empty));

    // Here the name and the time of 5 are both equal, so the id decides and the low id sorts
    // first.
    const SSHKeyIdentity sameTime = identity(u"Untitled Key"_s, 5, lowId);
    EXPECT_TRUE(SSHKeyIdentity::sortsBefore(sameTime, empty));
    EXPECT_FALSE(SSHKeyIdentity::sortsBefore(empty, sameTime));

    // Names compare without case, so alpha comes before Beta even though it was created later.
    EXPECT_TRUE(SSHKeyIdentity::sortsBefore(identity(u"alpha"_s, 9, highId), identity(u"Beta"_s, 1, lowId)));
    // A name of spaces is not replaced.
    EXPECT_TRUE(SSHKeyIdentity::sortsBefore(identity(u" "_s, 9, highId), identity(u""_s, 1, lowId)));

    SSHKeyIdentity undated = identity(u"Work"_s, 0, highId);
    undated.createdAt = ReferenceDate::distantPast();
    // distantPast sorts before even -1e9 seconds, so undated keys come first among equal names.
    EXPECT_TRUE(SSHKeyIdentity::sortsBefore(undated, identity(u"work"_s, -1e9, lowId)));
}

TEST(TrimmedOrFallback, FallsBackUntrimmedWhenNothingIsLeft)
{
    // Input of only whitespace gives the fallback; any other input is trimmed.
    EXPECT_EQ(trimmedOrFallback(u"   "_s, u"Ottavel Key"_s), u"Ottavel Key"_s);
    EXPECT_EQ(trimmedOrFallback(u" word \n"_s, u"x"_s), u"word"_s);
    EXPECT_EQ(trimmedOrFallback(u""_s, u" fallback "_s), u" fallback "_s);
}

TEST(SSHWireFormat, StringsAndIntegersRoundTripWithinBounds)
{
    QByteArray buffer;
    appendSSHString(buffer, "abc");
    appendSSHUInt32(buffer, 0xA1B2C3D4u);
    // A string is a four-byte big-endian length followed by its bytes, and the integer is four
    // bytes with the most significant first, 11 bytes in all.
    EXPECT_EQ(buffer, QByteArray("\0\0\0\3abc\xA1\xB2\xC3\xD4", 11));

    qsizetype offset = 0;
    EXPECT_EQ(readSSHString(buffer, offset), "abc"_ba);
    EXPECT_EQ(readSSHUInt32(buffer, offset), 0xA1B2C3D4u);
    // Each read moves the offset past what it consumed, so a further read at the end fails.
    EXPECT_EQ(offset, buffer.size());
    EXPECT_FALSE(readSSHUInt32(buffer, offset));

    // A length beyond the end, including one near 4 GiB, reads nothing and
    // leaves the offset where it was.
    for (const QByteArray &bytes : {QByteArray("\0\0\0\5abcd", 8), QByteArray("\xFF\xFF\xFF\xFFxy", 6),
                                    QByteArray("\0\0\0", 3)}) {
        // Each case must be refused: a declared length of 5 with 4 bytes left, a length of
        // 0xFFFFFFFF with 2 bytes left, and a length field cut to 3 bytes.
        qsizetype start = 0;
        EXPECT_FALSE(readSSHString(bytes, start));
        EXPECT_EQ(start, 0);
    }
}

TEST(SSHWireFormat, MPIntHasNoSuperfluousBytesAndStaysPositive)
{
    const std::pair<QByteArray, QByteArray> cases[] = {
        {QByteArray("\x01\x00\x01", 3), QByteArray("\0\0\0\3\x01\x00\x01", 7)},
        {QByteArray("\x00\x00\x7F", 3), QByteArray("\0\0\0\1\x7F", 5)},
        {QByteArray("\x80", 1), QByteArray("\0\0\0\2\x00\x80", 6)},
        {QByteArray("\x00\x80", 2), QByteArray("\0\0\0\2\x00\x80", 6)},
        {QByteArray("\x00", 1), QByteArray("\0\0\0\0", 4)},
    };
    // Leading zero bytes are dropped, and one 0x00 goes back in front when the first remaining
    // byte has its top bit set. So "\x80" and "\x00\x80" both encode as two bytes, and zero
    // encodes as an empty string.
    for (const auto &[magnitude, encoded] : cases) {
        QByteArray buffer;
        appendSSHMPInt(buffer, magnitude);
        EXPECT_EQ(buffer, encoded) << magnitude.toHex().constData();
    }
}

TEST(StrictBase64, RequiresPaddingAndTheAlphabetOnly)
{
    // Valid input needs full padding, so "aA==" decodes to a single byte.
    EXPECT_EQ(StrictBase64::decode("aGVsbG8="), "hello"_ba);
    EXPECT_EQ(StrictBase64::decode("aGk="), "hi"_ba);
    EXPECT_EQ(StrictBase64::decode("aA=="), "h"_ba);
    EXPECT_EQ(StrictBase64::decode(""), ""_ba);
    // Rejected here are missing padding, an embedded newline or space, excess or misplaced '=',
    // two padded groups joined together, and the '-' character.
    for (const char *text : {"aGVsbG8", "aGk", "aGVs\nbG8=", "aGVs bG8=", "a===", "aGk=aGk=", "aG-k", "=aGk"})
        EXPECT_FALSE(StrictBase64::decode(text)) << text;
}
