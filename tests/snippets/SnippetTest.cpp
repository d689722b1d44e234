/*
 * Tests Snippet's value behaviour and helpers, and SnippetDisplaySection's grouping. Covered are
 * command line splitting, JSON decoding with its defaults, normalisation and rejections,
 * placeholder parsing and substitution, host scoping and the run-on-connect choice, search, tags,
 * the summary text and display sections. Most tests are table-driven: an array of cases pairs each
 * input with its expected result, and each failure message carries the input text.
 */
#include "common/ReferenceDate.h"
#include "common/UuidText.h"
#include "snippets/Snippet.h"
#include "snippets/SnippetDisplaySection.h"
#include "support/HostFixtures.h"
#include "support/terminal/SnippetFixtures.h"
#include "terminal/TerminalTestPrinters.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QUuid hostA = testHostId(1);
const QUuid hostB = testHostId(2);

// Text that is not valid JSON gives an empty object here, which then fails to decode like a
// missing id.
std::optional<Snippet> decode(const QString &json)
{
    return Snippet::fromJson(QJsonDocument::fromJson(json.toUtf8()).object());
}

// Quotes the id text so it can be spliced into the JSON templates with arg.
QString idJson(const QUuid &id)
{
    return u"\""_s + UuidText::toString(id) + u"\""_s;
}

} // namespace

TEST(Snippet, CommandLinesSplitTrimAndDropBlankLines)
{
    struct Case
    {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {u"ls\npwd"_s, {u"ls"_s, u"pwd"_s}},
        {u"  ls -la \n\n\tpwd\n"_s, {u"ls -la"_s, u"pwd"_s}},
        {u"\u00a0echo hi\u2003"_s, {u"echo hi"_s}},
        {u""_s, {}},
        {u"  \n\t\n \u3000 "_s, {}},
        // A CR LF pair is one character and no split point.
        {u"a\r\nb"_s, {u"a\r\nb"_s}},
        // A lone CR is a line break, not white space to trim.
        {u"x\r"_s, {u"x\r"_s}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Snippet::commandLines(c.text), c.lines) << c.text.toStdString();
}

TEST(Snippet, JsonDefaultsNormalisationAndFailures)
{
    // Every case shares snippet id 1, so only the field under test differs.
    const QString id = idJson(testSnippetId(1));
    const std::optional<Snippet> minimal = decode(u"{\"id\":%1,\"name\":\"n\",\"commandText\":\"ls\"}"_s.arg(id));
    ASSERT_TRUE(minimal);
    // Fields left out take defaults: symbol "bolt.fill", no folder, no tags or hosts, both flags
    // false, and the distant-past modification time.
    EXPECT_EQ(minimal->symbol, u"bolt.fill"_s);
    EXPECT_FALSE(minimal->folder);
    EXPECT_TRUE(minimal->tags.isEmpty());
    EXPECT_TRUE(minimal->hostIDs.isEmpty());
    EXPECT_FALSE(minimal->requiresConfirmation);
    EXPECT_FALSE(minimal->runOnConnect);
    EXPECT_EQ(ReferenceDate::secondsSinceEpoch(minimal->modifiedAt), ReferenceDate::distantPastSeconds);
    const QJsonObject written = minimal->toJson();
    // QJsonObject lists its keys sorted; folder is absent because it was never set, while every
    // other field is always written.
    EXPECT_EQ(written.keys(), (QStringList{u"commandText"_s, u"hostIDs"_s, u"id"_s, u"modifiedAt"_s, u"name"_s,
                                           u"requiresConfirmation"_s, u"runOnConnect"_s, u"symbol"_s, u"tags"_s}));
    EXPECT_EQ(Snippet::fromJson(written), minimal);

    // The repeated host merges, a blank folder becomes none, tags are trimmed, empty ones dropped,
    // and " A " and "á" dropped as repeats of "a"; an empty symbol stays empty.
    const std::optional<Snippet> scoped = decode(
        u"{\"id\":%1,\"name\":\"n\",\"commandText\":\"ls\",\"runOnConnect\":true,\"hostIDs\":[%2,%2],"
        "\"folder\":\"  \",\"tags\":[\"a\",\" A \",\"\",\"\u00e1\"],\"symbol\":\"\"}"_s
            .arg(id, idJson(hostA)));
    ASSERT_TRUE(scoped);
    EXPECT_EQ(scoped->hostIDs, QList<QUuid>{hostA});
    EXPECT_TRUE(scoped->runOnConnect);
    EXPECT_FALSE(scoped->folder);
    EXPECT_EQ(scoped->tags, QStringList{u"a"_s});
    EXPECT_EQ(scoped->symbol, QString());

    const std::optional<Snippet> global =
        decode(u"{\"id\":%1,\"name\":\"n\",\"commandText\":\"ls\",\"runOnConnect\":true}"_s.arg(id));
    ASSERT_TRUE(global);
    EXPECT_FALSE(global->runOnConnect);

    // Rejected in turn: missing id, name or commandText; a number as name; an id that is not a
    // UUID or has a trailing newline; an unreadable date; a bad host id; a string as a flag.
    const QString failures[] = {
        u"{\"name\":\"n\",\"commandText\":\"ls\"}"_s,
        u"{\"id\":%1,\"commandText\":\"ls\"}"_s.arg(id),
        u"{\"id\":%1,\"name\":\"n\"}"_s.arg(id),
        u"{\"id\":%1,\"name\":3,\"commandText\":\"ls\"}"_s.arg(id),
        u"{\"id\":\"not-a-uuid\",\"name\":\"n\",\"commandText\":\"ls\"}"_s,
        u"{\"id\":\"6F1C2A5E-0D1B-4C7E-9A3F-2B8D4E6F7A90\\n\",\"name\":\"n\",\"commandText\":\"ls\"}"_s,
        u"{\"id\":%1,\"name\":\"n\",\"commandText\":\"ls\",\"modifiedAt\":\"yesterday\"}"_s.arg(id),
        u"{\"id\":%1,\"name\":\"n\",\"commandText\":\"ls\",\"hostIDs\":[\"x\"]}"_s.arg(id),
        u"{\"id\":%1,\"name\":\"n\",\"commandText\":\"ls\",\"runOnConnect\":\"yes\"}"_s.arg(id),
    };
    for (const QString &json : failures)
        EXPECT_FALSE(decode(json)) << json.toStdString();
}

TEST(Snippet, PlaceholderNamesAndSubstitution)
{
    struct NameCase
    {
        QString text;
        QStringList names;
    };
    const NameCase nameCases[] = {
        {u"echo {{ name }} {{name}} {{Name}}"_s, {u"name"_s, u"name"_s, u"Name"_s}},
        {u"{{a-b}} {{-a}} {{}} {{1st}} {{two words}} {name}} {{name} {{na.me}}"_s, {u"a-b"_s}},
        {u"{{{x}}}"_s, {u"x"_s}},
        // The white space of a placeholder is Unicode's, line breaks included.
        {u"{{\n\u00a0dir\u2028}}"_s, {u"dir"_s}},
        // Vertical tab is not in the set.
        {u"{{\u000bdir}}"_s, {}},
    };
    for (const NameCase &c : nameCases)
        EXPECT_EQ(Snippet::placeholderNames(c.text), c.names) << c.text.toStdString();

    const Snippet snippet = testSnippet(1, u"n"_s, u"echo {{ name }} {{name}} {{Name}}"_s);
    const QList<SnippetPlaceholder> expected{{u"name"_s}, {u"Name"_s}};
    // placeholders() keeps each exact name once, in first-appearance order, so "name" and "Name"
    // stay apart.
    EXPECT_EQ(snippet.placeholders(), expected);

    struct SubstitutionCase
    {
        QString text;
        QHash<QString, QString> values;
        QString result;
    };
    const SubstitutionCase substitutions[] = {
        {u"a {{ name }} {{other}}"_s, {{u"name"_s, u"x"_s}}, u"a x {{other}}"_s},
        {u"a {{ name }}b"_s, {{u"name"_s, u""_s}}, u"a b"_s},
        {u"a {{ name }}"_s, {}, u"a {{ name }}"_s},
        // A value is not searched again.
        {u"{{a}}{{b}}"_s, {{u"a"_s, u"{{b}}"_s}, {u"b"_s, u"B"_s}}, u"{{b}}B"_s},
        {u"no placeholders"_s, {{u"x"_s, u"y"_s}}, u"no placeholders"_s},
    };
    for (const SubstitutionCase &c : substitutions)
        EXPECT_EQ(Snippet::substitutingPlaceholders(c.text, c.values), c.result) << c.text.toStdString();
}

TEST(Snippet, ScopeAndRunOnConnectChoice)
{
    const QList<Snippet> snippets{
        testSnippet(1, u"global"_s, u"ls"_s),
        testSnippet(2, u"onA"_s, u"ls"_s, {.hostIDs = {hostA}}),
        testSnippet(3, u"autoA"_s, u"ls"_s, {.hostIDs = {hostA}, .runOnConnect = true}),
        testSnippet(4, u"autoAProtected"_s, u"ls"_s, {.hostIDs = {hostA}, .requiresConfirmation = true,
                                                       .runOnConnect = true}),
        testSnippet(5, u"autoAValues"_s, u"cd {{dir}}"_s, {.hostIDs = {hostA}, .runOnConnect = true}),
        testSnippet(6, u"autoB"_s, u"ls"_s, {.hostIDs = {hostB, hostA}, .runOnConnect = true}),
        testSnippet(7, u"autoGlobal"_s, u"ls"_s, {.runOnConnect = true}),
    };
    // For hostA all seven appear: the two with no host limit plus every snippet whose limit lists
    // hostA.
    EXPECT_EQ(snippetNames(Snippet::visible(snippets, hostA)),
              (QStringList{u"global"_s, u"onA"_s, u"autoA"_s, u"autoAProtected"_s, u"autoAValues"_s, u"autoB"_s,
                           u"autoGlobal"_s}));
    EXPECT_EQ(snippetNames(Snippet::visible(snippets, hostB)), (QStringList{u"global"_s, u"autoB"_s, u"autoGlobal"_s}));
    // With no host, only snippets without a host limit are visible.
    EXPECT_EQ(snippetNames(Snippet::visible(snippets, std::nullopt)), (QStringList{u"global"_s, u"autoGlobal"_s}));
    // Protected snippets and those with placeholders never run on connect, and neither does the
    // global one.
    EXPECT_EQ(snippetNames(Snippet::runOnConnectSnippets(snippets, hostA)), (QStringList{u"autoA"_s, u"autoB"_s}));
    EXPECT_EQ(snippetNames(Snippet::runOnConnectSnippets(snippets, hostB)), QStringList{u"autoB"_s});
    EXPECT_TRUE(Snippet::runOnConnectSnippets(snippets, std::nullopt).isEmpty());
}

TEST(Snippet, SearchWords)
{
    const Snippet deploy = testSnippet(1, u"Deploy"_s, u"./deploy.sh"_s, {.tags = {u"production"_s}});
    const Snippet protectedOne = testSnippet(2, u"Wipe"_s, u"rm -rf /tmp/x"_s, {.requiresConfirmation = true});
    const Snippet scoped = testSnippet(3, u"Logs"_s, u"tail -f log"_s,
                                       {.hostIDs = {hostA}, .runOnConnect = true, .folder = u"Ops"_s});
    struct Case
    {
        QString query;
        bool deploy, protectedOne, scoped;
    };
    // Each query word must match something, ignoring case and accents: text, tags and folder, plus
    // words for states such as "dangerous", "global", "host", "autorun" and the default symbol
    // "bolt".
    const Case cases[] = {
        {u"prod DEPLOY"_s, true, false, false},
        {u"dangerous"_s, false, true, false},
        {u"global"_s, true, true, false},
        {u"host"_s, false, false, true},
        {u"bolt"_s, true, true, true},
        {u"   "_s, true, true, true},
        {u"autorun ops"_s, false, false, true},
        {u"\u00f6ps"_s, false, false, true},
        {u"rm tmp"_s, false, true, false},
        {u"deploy wipe"_s, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(deploy.matches(c.query), c.deploy);
        EXPECT_EQ(protectedOne.matches(c.query), c.protectedOne);
        EXPECT_EQ(scoped.matches(c.query), c.scoped);
    }
}

TEST(Snippet, TagsAndSummary)
{
    // Commas split tags; each is trimmed, empty ones are dropped, and later case-insensitive
    // repeats are dropped.
    EXPECT_EQ(Snippet::parseTags(u" a, ,B,b ,a"_s), (QStringList{u"a"_s, u"B"_s}));
    // Accents are ignored too, so "déploy" repeats "Deploy".
    EXPECT_EQ(Snippet::normalizedTags({u"Deploy"_s, u"deploy "_s, u"d\u00e9ploy"_s}), QStringList{u"Deploy"_s});
    EXPECT_EQ(testSnippet(1, u"n"_s, u"ls"_s, {.folder = u"Ops"_s, .tags = {u"db"_s, u"prod"_s}})
                  .folderAndTagsSummary(),
              u"Folder: Ops \u00B7 #db #prod"_s);
    EXPECT_EQ(testSnippet(2, u"n"_s, u"ls"_s, {.folder = u"Ops"_s}).folderAndTagsSummary(), u"Folder: Ops"_s);
    EXPECT_EQ(testSnippet(3, u"n"_s, u"ls"_s, {.tags = {u"x"_s}}).folderAndTagsSummary(), u"#x"_s);
    EXPECT_EQ(testSnippet(4, u"n"_s, u"ls"_s).folderAndTagsSummary(), QString());
}

TEST(Snippet, DisplaySections)
{
    const QList<Snippet> snippets{
        testSnippet(1, u"one"_s, u"ls"_s, {.folder = u"gamma"_s}),
        testSnippet(2, u"two"_s, u"ls"_s),
        testSnippet(3, u"three"_s, u"ls"_s, {.folder = u"ops"_s}),
        testSnippet(4, u"four"_s, u"ls"_s, {.folder = u"Beta"_s}),
        testSnippet(5, u"five"_s, u"ls"_s, {.folder = u"Ops"_s}),
        testSnippet(6, u"six"_s, u"ls"_s, {.folder = u"\u00d6ps"_s}),
        testSnippet(7, u"seven"_s, u"ls"_s, {.folder = u"alpha"_s}),
    };
    // Folders group without regard to case or accents and take the first snippet's spelling as
    // title ("ops"); the id lowercases it, sections sort by title, and Ungrouped comes last.
    const QList<SnippetDisplaySection> sections = SnippetDisplaySection::sections(snippets, QString());
    QStringList titles;
    for (const SnippetDisplaySection &section : sections)
        titles.append(section.id + u'=' + section.title + u':' + snippetNames(section.snippets).join(u','));
    EXPECT_EQ(titles, (QStringList{u"folder:alpha=alpha:seven"_s, u"folder:beta=Beta:four"_s,
                                   u"folder:gamma=gamma:one"_s, u"folder:ops=ops:three,five,six"_s,
                                   u"ungrouped=Ungrouped:two"_s}));

    const QList<SnippetDisplaySection> plain =
        SnippetDisplaySection::sections({testSnippet(1, u"a"_s, u"ls"_s), testSnippet(2, u"b"_s, u"ls"_s)}, QString());
    // Without any folder, everything falls into one plain "Snippets" section.
    ASSERT_EQ(plain.size(), 1);
    EXPECT_EQ(plain.first().id, u"snippets"_s);
    EXPECT_EQ(plain.first().title, u"Snippets"_s);
    // A query that matches no snippet yields no sections at all, not empty ones.
    EXPECT_TRUE(SnippetDisplaySection::sections(snippets, u"nothing-matches"_s).isEmpty());
}
