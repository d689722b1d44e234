/*
 * Checks how Host and HostTerminalProfile read and write JSON, how list decoding fails, how
 * profiles are normalized, how hosts compare and hash, and the static helpers for hostnames, tags
 * and jump hosts. readHost builds an object from requiredKeys plus extra members and parses it
 * through parseValue, so each row changes one member of an otherwise valid host. readProfile goes
 * one step further and nests its text under terminalProfile. fullHost sets every optional field,
 * so the writing, round-trip and equality tests see all of them.
 */
#include "records/Host.h"
#include "common/ReferenceDate.h"
#include "common/StringExtensions.h"
#include "support/HostFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The lowercase id and the padded name let MinimalObjectReadsWithDefaults check that ids parse
// regardless of case and that names keep their spaces; the literal has no trailing comma, so
// readHost adds one only before extras.
const QString requiredKeys =
    uR"("id":"6f1c2a5e-0d1b-4c7e-9a3f-2b8d4e6f7a90","name":" web ","hostname":"db01","port":22,)"
    uR"("username":"deploy","authMethod":"privateKey")"_s;

QJsonValue parseValue(const QString &json)
{
    // Wrapping in an array lets a row hold any JSON value, not only objects.
    const QJsonDocument document = QJsonDocument::fromJson(u"["_s.append(json).append(u']').toUtf8());
    // A parse failure is reported but the function still returns, and at(0) of an empty array
    // yields an undefined value, which Host::fromJson then sees.
    EXPECT_TRUE(document.isArray()) << json.toStdString();
    return document.array().at(0);
}

// A host object with the required keys plus the given extra members.
std::optional<Host> readHost(const QString &extraMembers = QString())
{
    QString json = u"{"_s + requiredKeys;
    // With no extras the object is exactly the required keys; an extra that repeats a required key
    // comes after it, which is how UnreadableHosts overrides a valid value.
    if (!extraMembers.isEmpty())
        json += u',' + extraMembers;
    return Host::fromJson(parseValue(json + u'}'));
}

std::optional<HostTerminalProfile> readProfile(const QString &profileJson)
{
    const std::optional<Host> host = readHost(u"\"terminalProfile\":"_s + profileJson);
    // A profile with bad contents must not make the host unreadable: the host is expected to load
    // and the profile comes back absent instead.
    EXPECT_TRUE(host.has_value()) << profileJson.toStdString();
    return host ? host->terminalProfile : std::nullopt;
}

Host fullHost()
{
    // testHost(7, ...) yields an id with 7 in its first group, as the written id below shows; the
    // hostname uses the bracketed IPv6 and port form that connectionHostname strips.
    Host host = testHost(7, u"Web 1"_s, u"[2001:db8::1]:2222"_s, u"deploy"_s, 2222);
    host.authMethod = AuthMethod::privateKey;
    host.keyIdentityID = QUuid::fromString(u"abcdef01-2345-6789-abcd-ef0123456789"_s);
    host.favorite = true;
    host.group = u"Prod"_s;
    host.tags = {u"web"_s, u"eu"_s};
    // The quarter second must survive writing, so the written value is compared exactly against
    // 724000000.25.
    host.lastConnectedAt = ReferenceDate::fromSecondsSinceEpoch(724'000'000.25);
    host.attachTmux = true;
    host.tmuxSessionName = u"work"_s;
    host.jumpHostID = testHostId(9);
    host.terminalProfile =
        HostTerminalProfile{OttavTheme::nord, 13.5, 10000, QList<TerminalAccessoryKey>{TerminalAccessoryKey::tab}};
    host.requireBiometrics = true;
    host.modifiedAt = ReferenceDate::fromSecondsSinceEpoch(725'000'000.5);
    return host;
}

} // namespace

TEST(HostJson, MinimalObjectReadsWithDefaults)
{
    const std::optional<Host> host = readHost();
    ASSERT_TRUE(host.has_value());
    // The expected id is uppercase while requiredKeys spells it lowercase, so this passes only
    // because ids compare by value, not as text.
    EXPECT_EQ(host->id, QUuid::fromString(u"6F1C2A5E-0D1B-4C7E-9A3F-2B8D4E6F7A90"_s));
    EXPECT_EQ(host->name, u" web "_s); // names are taken unchanged
    EXPECT_EQ(host->port, 22);
    EXPECT_EQ(host->authMethod, AuthMethod::privateKey);
    EXPECT_FALSE(host->keyIdentityID.has_value());
    EXPECT_FALSE(host->favorite);
    EXPECT_FALSE(host->group.has_value());
    EXPECT_TRUE(host->tags.isEmpty());
    EXPECT_FALSE(host->lastConnectedAt.has_value());
    EXPECT_FALSE(host->attachTmux);
    // An absent tmuxSessionName falls back to main, while an explicit empty string stays empty
    // (see ReadsOptionalsAndCleansThemUp).
    EXPECT_EQ(host->tmuxSessionName, u"main"_s);
    EXPECT_FALSE(host->jumpHostID.has_value());
    EXPECT_FALSE(host->terminalProfile.has_value());
    EXPECT_FALSE(host->requireBiometrics);
    // An absent modifiedAt reads as this fixed value, the same one a default testHost writes
    // below.
    EXPECT_EQ(ReferenceDate::secondsSinceEpoch(host->modifiedAt), -63114076800.0);
}

TEST(HostJson, WritesEveryFieldInItsStoredEncoding)
{
    const QJsonObject json = fullHost().toJson();
    QStringList keys = json.keys();
    // Sorting makes the check independent of key order; the 17 expected keys are one per Host
    // field.
    keys.sort();
    EXPECT_EQ(keys, QStringList({u"attachTmux"_s, u"authMethod"_s, u"favorite"_s, u"group"_s, u"hostname"_s, u"id"_s,
                                 u"jumpHostID"_s, u"keyIdentityID"_s, u"lastConnectedAt"_s, u"modifiedAt"_s, u"name"_s,
                                 u"port"_s, u"requireBiometrics"_s, u"tags"_s, u"terminalProfile"_s,
                                 u"tmuxSessionName"_s, u"username"_s}));
    // Ids are written uppercase and without braces.
    EXPECT_EQ(json[u"id"_s], u"00000007-0000-0000-0000-000000000000"_s);
    EXPECT_EQ(json[u"keyIdentityID"_s], u"ABCDEF01-2345-6789-ABCD-EF0123456789"_s);
    EXPECT_EQ(json[u"authMethod"_s], u"privateKey"_s);
    // The port is stored as a JSON integer, which QJsonValue reports as LongLong through
    // toVariant, not as a double.
    EXPECT_EQ(json[u"port"_s].toVariant().typeId(), QMetaType::LongLong);
    // Dates are written as plain seconds numbers, keeping the fraction.
    EXPECT_EQ(json[u"lastConnectedAt"_s], 724'000'000.25);
    EXPECT_EQ(json[u"modifiedAt"_s], 725'000'000.5);
    EXPECT_EQ(json[u"tags"_s], QJsonArray({u"web"_s, u"eu"_s}));
    // Enum values are written by name and all four profile overrides appear.
    EXPECT_EQ(json[u"terminalProfile"_s].toObject(),
              QJsonObject({{u"theme"_s, u"nord"_s},
                           {u"fontSize"_s, 13.5},
                           {u"scrollbackLines"_s, 10000},
                           {u"accessoryKeys"_s, QJsonArray({u"tab"_s})}}));
}

TEST(HostJson, OmitsAbsentOptionalsButAlwaysWritesTags)
{
    QJsonObject json = testHost(1, u"web"_s).toJson();
    // These five optionals are left out when unset, while tags is written even when empty.
    for (const auto key : {u"keyIdentityID", u"group", u"lastConnectedAt", u"jumpHostID", u"terminalProfile"})
        EXPECT_FALSE(json.contains(QStringView(key))) << QString::fromUtf16(key).toStdString();
    EXPECT_EQ(json[u"tags"_s], QJsonArray());
    EXPECT_EQ(json[u"modifiedAt"_s], -63114076800.0);
    // 17 keys minus the five absent optionals leaves 12.
    EXPECT_EQ(json.size(), 12);
}

TEST(HostJson, RoundTripsThroughCompactListJson)
{
    const QList<Host> hosts{fullHost(), testHost(2, u"db"_s)};
    const QByteArray bytes = Host::listToJson(hosts);
    // Compact output has no newlines, no space after colons, and starts directly with the first
    // object.
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_FALSE(bytes.contains(": "));
    EXPECT_TRUE(bytes.startsWith("[{"));
    const std::optional<QList<Host>> read = Host::listFromJson(bytes);
    ASSERT_TRUE(read.has_value());
    // Host equality covers every field, so this shows that all of fullHost's values, fractional
    // dates and profile included, survive the trip.
    EXPECT_EQ(*read, hosts);
    // A second round trip gives the same list, so reading and writing are stable.
    EXPECT_EQ(Host::listFromJson(Host::listToJson(*read)), read);
}

TEST(HostJson, ListFailsAsAWhole)
{
    const QByteArray good = Host::listToJson({testHost(1, u"web"_s)});
    // An empty array is a valid empty list, not a failure.
    EXPECT_EQ(Host::listFromJson("[]"), QList<Host>());
    EXPECT_FALSE(Host::listFromJson("not json").has_value());
    // A top-level object is not a list.
    EXPECT_FALSE(Host::listFromJson("{}").has_value());
    QByteArray oneBad = good;
    // Inserting just before the closing bracket appends a second element whose id is not a UUID.
    oneBad.insert(oneBad.size() - 1, ",{\"id\":\"x\"}");
    ASSERT_TRUE(Host::listFromJson(good).has_value());
    // One unreadable element rejects the whole list instead of dropping that host.
    EXPECT_FALSE(Host::listFromJson(oneBad).has_value());
}

TEST(HostJson, UnreadableHosts)
{
    // Every required member except id.
    const QString noId = uR"({"name":"a","hostname":"h","port":22,"username":"u","authMethod":"password"})"_s;
    EXPECT_FALSE(Host::fromJson(parseValue(noId)).has_value());
    // Values that are not objects are unreadable hosts.
    EXPECT_FALSE(Host::fromJson(parseValue(u"[]"_s)).has_value());
    EXPECT_FALSE(Host::fromJson(parseValue(u"\"host\""_s)).has_value());

    // Each member below overrides a valid one or adds a mistyped optional.
    const QString rows[] = {
        uR"("id":null)"_s,
        uR"("id":"not-a-uuid")"_s,
        uR"("id":"6F1C2A5E-0D1B-4C7E-9A3F-2B8D4E6F7A90\n")"_s,
        uR"("name":null)"_s,
        uR"("hostname":5)"_s,
        uR"("port":"22")"_s,
        uR"("port":22.5)"_s,
        uR"("port":1e30)"_s,
        uR"("username":null)"_s,
        uR"("authMethod":"keyboardInteractive")"_s,
        uR"("authMethod":"Password")"_s,
        uR"("keyIdentityID":"nope")"_s,
        uR"("favorite":"true")"_s,
        uR"("favorite":1)"_s,
        uR"("group":5)"_s,
        uR"("tags":"web")"_s,
        uR"("tags":["web",1])"_s,
        uR"("lastConnectedAt":"2024-01-01")"_s,
        uR"("attachTmux":"yes")"_s,
        uR"("tmuxSessionName":3)"_s,
        uR"("jumpHostID":42)"_s,
        uR"("terminalProfile":5)"_s,
        uR"("terminalProfile":[])"_s,
        uR"("requireBiometrics":0)"_s,
        uR"("modifiedAt":"yesterday")"_s,
        uR"("modifiedAt":1e300)"_s,
    };
    // Reading is strict: an id with a trailing newline, a port of 22.5 or beyond range, the
    // capitalized auth name, and a number in place of a boolean all fail, and so does a date too
    // large to represent, like 1e300.
    for (const QString &row : rows)
        EXPECT_FALSE(readHost(row).has_value()) << row.toStdString();
}

TEST(HostJson, ReadsOptionalsAndCleansThemUp)
{
    struct Row
    {
        QString members;
        std::function<void(const Host &)> check;
    };
    // Rows show the cleanup. A port of 70000 is kept and 22.0 reads as 22. An empty
    // tmuxSessionName stays empty, but null falls back to main. Group is trimmed and becomes
    // absent when blank. Tags are trimmed and empties dropped, and duplicates are judged ignoring
    // case and accents while keeping the first spelling, so Web and wéb fall to web. Nulls read as
    // defaults, unknown keys are ignored, and dates may be negative or fractional.
    const Row rows[] = {
        {uR"("port":70000)"_s, [](const Host &h) { EXPECT_EQ(h.port, 70000); }},
        {uR"("port":22.0)"_s, [](const Host &h) { EXPECT_EQ(h.port, 22); }},
        {uR"("tmuxSessionName":"")"_s, [](const Host &h) { EXPECT_EQ(h.tmuxSessionName, QString()); }},
        {uR"("tmuxSessionName":null)"_s, [](const Host &h) { EXPECT_EQ(h.tmuxSessionName, u"main"_s); }},
        {uR"("group":"  Prod \n")"_s, [](const Host &h) { EXPECT_EQ(h.group, u"Prod"_s); }},
        {uR"("group":"   ")"_s, [](const Host &h) { EXPECT_FALSE(h.group.has_value()); }},
        {uR"("group":"")"_s, [](const Host &h) { EXPECT_FALSE(h.group.has_value()); }},
        {uR"("tags":[" web","Web","","db ","wéb"])"_s,
         [](const Host &h) { EXPECT_EQ(h.tags, QStringList({u"web"_s, u"db"_s})); }},
        {uR"("tags":null,"favorite":null,"unknownKey":{"x":1})"_s,
         [](const Host &h) { EXPECT_TRUE(h.tags.isEmpty()); EXPECT_FALSE(h.favorite); }},
        {uR"("lastConnectedAt":-1.5,"modifiedAt":0)"_s,
         [](const Host &h) {
             // -1.5 seconds is 1500 ms before ReferenceDate's epoch, and 0 is the epoch itself.
             EXPECT_EQ(h.lastConnectedAt, ReferenceDate::epoch().addMSecs(-1500));
             EXPECT_EQ(h.modifiedAt, ReferenceDate::epoch());
         }},
    };
    for (const Row &row : rows) {
        // The trace also labels failures raised inside row.check.
        SCOPED_TRACE(row.members.toStdString());
        const std::optional<Host> host = readHost(row.members);
        ASSERT_TRUE(host.has_value());
        row.check(*host);
    }
}

TEST(HostTerminalProfile, ReadsEachOverrideOnItsOwn)
{
    const auto keys = [](std::initializer_list<TerminalAccessoryKey> list) {
        return std::optional<QList<TerminalAccessoryKey>>(QList<TerminalAccessoryKey>(list));
    };
    // Rows trace reading. In the first, 40 clamps to 24, 3000 becomes 5000, the unknown theme is
    // dropped and the repeated escape removed. An unknown key discards the whole key list, and a
    // list given as a string is dropped while the theme stays. An empty object, a font size given
    // as text, or only a null theme and a fractional scrollback leaves nothing, so the profile is
    // absent. An empty key list is kept as an override, and 9.5 rises to 10.
    const struct
    {
        QString json;
        std::optional<HostTerminalProfile> expected;
    } rows[] = {
        {uR"({"fontSize":40,"scrollbackLines":3000,"theme":"neon","accessoryKeys":["escape","tab","escape"]})"_s,
         HostTerminalProfile{std::nullopt, 24.0, 5000,
                             keys({TerminalAccessoryKey::escape, TerminalAccessoryKey::tab})}},
        {uR"({"accessoryKeys":["escape","hyper"]})"_s, std::nullopt},
        {uR"({"accessoryKeys":["escape"],"theme":"dracula"})"_s,
         HostTerminalProfile{OttavTheme::dracula, std::nullopt, std::nullopt, keys({TerminalAccessoryKey::escape})}},
        {uR"({"theme":"dracula","accessoryKeys":"escape"})"_s,
         HostTerminalProfile{OttavTheme::dracula, std::nullopt, std::nullopt, std::nullopt}},
        {u"{}"_s, std::nullopt},
        {uR"({"fontSize":"12"})"_s, std::nullopt},
        {uR"({"theme":null,"scrollbackLines":2500.5})"_s, std::nullopt},
        {uR"({"accessoryKeys":[]})"_s, HostTerminalProfile{std::nullopt, std::nullopt, std::nullopt, keys({})}},
        {uR"({"scrollbackLines":25000,"fontSize":9.5})"_s,
         HostTerminalProfile{std::nullopt, 10.0, 25000, std::nullopt}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(readProfile(row.json), row.expected) << row.json.toStdString();
}

TEST(HostTerminalProfile, NormalizedLimitsValuesAndDropsEmptyProfiles)
{
    const struct
    {
        double fontSize;
        double expected;
    } fontRows[] = {{9.5, 10}, {10, 10}, {12.5, 12.5}, {24, 24}, {24.5, 24}, {-3, 10}};
    // Font sizes clamp into 10 to 24: 9.5 and -3 rise to 10, 24.5 falls to 24, and values inside
    // pass unchanged.
    for (const auto &row : fontRows) {
        const auto profile = HostTerminalProfile::normalized(HostTerminalProfile{.fontSize = row.fontSize});
        ASSERT_TRUE(profile.has_value());
        EXPECT_EQ(profile->fontSize, row.expected) << row.fontSize;
    }
    // Scrollback keeps only these four values; 3000 is not one and becomes 5000.
    for (const qint64 lines : {2500, 5000, 10000, 25000})
        EXPECT_EQ(HostTerminalProfile::normalized(HostTerminalProfile{.scrollbackLines = lines})->scrollbackLines, lines);
    EXPECT_EQ(HostTerminalProfile::normalized(HostTerminalProfile{.scrollbackLines = 3000})->scrollbackLines, 5000);

    const QList<TerminalAccessoryKey> repeated{TerminalAccessoryKey::tab, TerminalAccessoryKey::escape,
                                               TerminalAccessoryKey::tab};
    // Duplicates go, keeping first occurrences in order: tab, escape, tab becomes tab, escape.
    EXPECT_EQ(HostTerminalProfile::normalized(HostTerminalProfile{.accessoryKeys = repeated})->accessoryKeys,
              QList<TerminalAccessoryKey>({TerminalAccessoryKey::tab, TerminalAccessoryKey::escape}));
    // An empty key list is an override in its own right and keeps the profile present.
    EXPECT_EQ(HostTerminalProfile::normalized(HostTerminalProfile{.accessoryKeys = QList<TerminalAccessoryKey>()})
                  ->accessoryKeys,
              QList<TerminalAccessoryKey>());
    // The system theme is a real choice and is not treated as unset.
    EXPECT_EQ(HostTerminalProfile::normalized(HostTerminalProfile{.theme = OttavTheme::system})->theme,
              OttavTheme::system);
    // A profile with no overrides normalizes to absent, just as an absent one does.
    EXPECT_FALSE(HostTerminalProfile::normalized(HostTerminalProfile{}).has_value());
    EXPECT_FALSE(HostTerminalProfile::normalized(std::nullopt).has_value());
}

TEST(HostEquality, ComparesAndHashesEveryField)
{
    const Host host = fullHost();
    Host copy = host;
    EXPECT_EQ(copy, host);
    // Equal hosts must hash equal.
    EXPECT_EQ(qHash(copy), qHash(host));

    // One millisecond in modifiedAt is enough to differ.
    copy.modifiedAt = copy.modifiedAt.addMSecs(1);
    EXPECT_NE(copy, host);

    Host profileChanged = host;
    // A field inside the nested profile takes part in the comparison: an empty key list differs
    // from {tab}.
    profileChanged.terminalProfile->accessoryKeys = QList<TerminalAccessoryKey>();
    EXPECT_NE(profileChanged, host);

    Host reordered = host;
    // Tag order counts, so tags compare as a list, not a set.
    reordered.tags = {u"eu"_s, u"web"_s};
    EXPECT_NE(reordered, host);
}

TEST(HostOperations, ConnectionHostname)
{
    const struct
    {
        QString hostname;
        QString expected;
    } rows[] = {
        {u"  db01 \n"_s, u"db01"_s},
        {u"[2001:db8::1]"_s, u"2001:db8::1"_s},
        {u" [2001:db8::1]:2222"_s, u"2001:db8::1"_s},
        {u"[2001:db8::1"_s, u"[2001:db8::1"_s},
        {u"2001:db8::1"_s, u"2001:db8::1"_s},
        {u"[]"_s, QString()},
        {u"10.0.0.1"_s, u"10.0.0.1"_s},
    };
    // Whitespace is trimmed, and a bracketed IPv6 address loses its brackets and any port. An
    // unclosed bracket is returned as written, empty brackets give an empty string, and bare IPv6
    // and IPv4 addresses pass unchanged.
    for (const auto &row : rows)
        EXPECT_EQ(Host::connectionHostname(row.hostname), row.expected) << row.hostname.toStdString();
}

TEST(HostOperations, ParseTags)
{
    // Splits on commas only, trims, drops empties and drops a later WEB as a duplicate of web.
    EXPECT_EQ(Host::parseTags(u"web, db,,WEB"_s), QStringList({u"web"_s, u"db"_s}));
    EXPECT_EQ(Host::parseTags(u"web; db"_s), QStringList({u"web; db"_s}));
    // Duplicates are judged ignoring both case and accents; the first spelling wins.
    EXPECT_EQ(Host::parseTags(u"Café,cafe, CAFÉ "_s), QStringList({u"Café"_s}));
    EXPECT_EQ(Host::parseTags(u" , "_s), QStringList());
}

TEST(HostOperations, ValidatedJumpHostID)
{
    const QList<Host> saved{testHost(1, u"a"_s), testHost(2, u"b"_s)};
    // Arguments are the candidate, the host's own id and the saved hosts; a saved host other than
    // itself is kept.
    EXPECT_EQ(Host::validatedJumpHostID(testHostId(2), testHostId(1), saved), testHostId(2));
    // A host cannot jump through itself, and an id that is not saved is dropped too.
    EXPECT_EQ(Host::validatedJumpHostID(testHostId(1), testHostId(1), saved), std::nullopt);
    EXPECT_EQ(Host::validatedJumpHostID(testHostId(3), testHostId(1), saved), std::nullopt);
    EXPECT_EQ(Host::validatedJumpHostID(std::nullopt, testHostId(1), saved), std::nullopt);
    // With no own id, only membership in saved is checked.
    EXPECT_EQ(Host::validatedJumpHostID(testHostId(1), std::nullopt, saved), testHostId(1));
}

TEST(StringExtensions, TrimmedNonEmpty)
{
    // Trims, and returns nothing for blank, null or absent input.
    EXPECT_EQ(trimmedNonEmpty(u"  Prod \n"_s), u"Prod"_s);
    EXPECT_EQ(trimmedNonEmpty(u" \t\n"_s), std::nullopt);
    EXPECT_EQ(trimmedNonEmpty(QString()), std::nullopt);
    EXPECT_EQ(trimmedNonEmpty(std::nullopt), std::nullopt);
}
