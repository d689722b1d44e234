/*
 * Checks SSHConfigParser on text alone. A table of cases compares each parse, turned into plain
 * values by SSHConfigParseValues::of, with the expected entries, skipped Host blocks, and global
 * and Match directives. The helpers build expected directive and block records with the reason
 * texts that the parser's types provide, so each case spells out only keywords, values and lines.
 * Further tests cover CRLF, a realistic file, agreement between the result's accessors and its
 * whole records, the bound on HostName expansion, agreement with ssh -G, and random input checked
 * against the result's invariants.
 */
#include "hosts/SSHConfigParser.h"

#include "support/app/SSHConfigPrinting.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Directive = SSHConfigUnsupportedDirective;
using Skipped = SSHConfigSkippedHostBlock;

// Joined with line feeds; the parser numbers lines from 1, counting blank and comment lines.
QString lines(const QStringList &lines)
{
    return lines.join(u'\n');
}

// An unknown or unimported keyword, recorded with the value and the line where it stands.
Directive notSupported(const QString &keyword, const QString &value, qsizetype line)
{
    return {keyword, value, line, Directive::notSupportedReason()};
}

// A Port line whose value is not a number from 1 to 65535; the earlier port stays in force.
Directive invalidPort(const QString &value, qsizetype line)
{
    return {u"Port"_s, value, line, Directive::invalidPortReason()};
}

// A line from a Match line up to the next Host line, the Match line itself included.
Directive inMatchBlock(const QString &keyword, const QString &value, qsizetype line)
{
    return {keyword, value, line, Directive::matchBlockReason()};
}

// A "Host *" block: its supported values apply to every entry as defaults, and notApplied holds
// its unsupported lines.
Skipped defaultsBlock(qsizetype line, const QList<Directive> &notApplied = {})
{
    return {{u"*"_s}, line, Skipped::defaultsReason(), notApplied};
}

// A Host line with no concrete alias; the patterns are empty for a bare Host or a quoted empty
// one.
Skipped wildcardBlock(const QStringList &patterns, qsizetype line)
{
    return {patterns, line, Skipped::wildcardOnlyReason()};
}

// The note that each entry on a Host line gets for every pattern there that is not a concrete
// alias.
QString wildcardNote(const QString &pattern)
{
    return u"Ignored wildcard host pattern '"_s + pattern + u"' in this block."_s;
}

struct ParseCase
{
    const char *name;
    QString text;
    SSHConfigParseValues expected;
};

// Turning the result into plain values lets whole parses compare with == and print in failures.
SSHConfigParseValues parsed(const QString &text)
{
    return SSHConfigParseValues::of(SSHConfigParser::parse(text));
}

void PrintTo(const ParseCase &c, std::ostream *out)
{
    *out << c.name;
}

class SSHConfigParserCases : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(SSHConfigParserCases, ParsesToExpectedResult)
{
    EXPECT_EQ(parsed(GetParam().text), GetParam().expected);
}

// Rules the table fixes: a block's own value beats any Host * block wherever it stands, and a
// later Host * beats an earlier one. Within one section the last value wins, and a bare keyword
// clears it. Ports take a plus sign and leading zeros; an invalid port is recorded and the earlier
// one kept. One equals sign may separate keyword and value. A hash starts a comment outside
// quotes. Only HostName expands %h and %%, so "100%%.%h%%h%p%" under odd gives "100%.odd%h%p%".
const ParseCase parseCases[] = {
    {"empty", u""_s, {}},
    {"only blank and comment lines", lines({u""_s, u"  # note"_s, u"\t"_s}), {}},
    {"one block with every value",
     lines({u"Host web"_s, u"  HostName 192.0.2.10"_s, u"  User deploy"_s, u"  Port 222"_s}),
     {.entries = {{.alias = u"web"_s, .hostname = u"192.0.2.10"_s, .username = u"deploy"_s, .port = 222,
                   .sourceLine = 1}}}},
    {"wildcard pattern beside concrete aliases gives each a note",
     u"Host web db web-?"_s,
     {.entries = {{.alias = u"web"_s, .notes = {wildcardNote(u"web-?"_s)}, .sourceLine = 1},
                  {.alias = u"db"_s, .notes = {wildcardNote(u"web-?"_s)}, .sourceLine = 1}}}},
    {"defaults block after the block still applies",
     lines({u"Host web"_s, u"HostName 192.0.2.10"_s, u"Host *"_s, u"User deploy"_s, u"Port 222"_s}),
     {.entries = {{.alias = u"web"_s, .hostname = u"192.0.2.10"_s, .username = u"deploy"_s, .port = 222,
                   .sourceLine = 1}},
      .skippedHostBlocks = {defaultsBlock(3)}}},
    {"block's own value beats an earlier defaults block",
     lines({u"Host *"_s, u"User admin"_s, u"Host web"_s, u"User deploy"_s}),
     {.entries = {{.alias = u"web"_s, .username = u"deploy"_s, .sourceLine = 3}},
      .skippedHostBlocks = {defaultsBlock(1)}}},
    {"later defaults block wins",
     lines({u"Host *"_s, u"User admin"_s, u"Host *"_s, u"User ops"_s, u"Host web"_s}),
     {.entries = {{.alias = u"web"_s, .username = u"ops"_s, .sourceLine = 5}},
      .skippedHostBlocks = {defaultsBlock(1), defaultsBlock(3)}}},
    {"global section applies and its records come first",
     lines({u"User ops"_s, u"Compression yes"_s, u"Host web"_s, u"ForwardAgent no"_s}),
     {.entries = {{.alias = u"web"_s, .username = u"ops"_s,
                   .inheritedUnsupportedDirectives = {notSupported(u"Compression"_s, u"yes"_s, 2)},
                   .ownUnsupportedDirectives = {notSupported(u"ForwardAgent"_s, u"no"_s, 4)}, .sourceLine = 3}},
      .globalUnsupportedDirectives = {notSupported(u"Compression"_s, u"yes"_s, 2)}}},
    {"last value in a section wins",
     lines({u"Host web"_s, u"HostName 192.0.2.10"_s, u"HostName 192.0.2.11"_s}),
     {.entries = {{.alias = u"web"_s, .hostname = u"192.0.2.11"_s, .sourceLine = 1}}}},
    {"bare HostName clears the block's value and lets the global one through",
     lines({u"HostName global.example"_s, u"Host web"_s, u"HostName 192.0.2.10"_s, u"HostName"_s}),
     {.entries = {{.alias = u"web"_s, .hostname = u"global.example"_s, .sourceLine = 2}}}},
    {"signed and zero-padded ports",
     lines({u"Host a"_s, u"Port +22"_s, u"Host b"_s, u"Port 0022"_s}),
     {.entries = {{.alias = u"a"_s, .port = 22, .sourceLine = 1}, {.alias = u"b"_s, .port = 22, .sourceLine = 3}}}},
    {"invalid ports are recorded and keep the earlier port",
     lines({u"Host web"_s, u"Port 22"_s, u"Port abc"_s, u"Port 0"_s, u"Port 65536"_s, u"Port 22a"_s, u"Port +"_s,
            u"Port"_s, u"Port 99999999999999999999"_s}),
     {.entries = {{.alias = u"web"_s, .port = 22,
                   .ownUnsupportedDirectives = {invalidPort(u"abc"_s, 3), invalidPort(u"0"_s, 4),
                                                invalidPort(u"65536"_s, 5), invalidPort(u"22a"_s, 6),
                                                invalidPort(u"+"_s, 7), invalidPort(u""_s, 8),
                                                invalidPort(u"99999999999999999999"_s, 9)},
                   .sourceLine = 1}}}},
    {"an equals sign separates keyword and value as in OpenSSH",
     lines({u"Host=web"_s, u"Port=2222"_s, u"HostName = x.example"_s, u"User= deploy"_s,
            u"IdentityFile =~/.ssh/id"_s}),
     {.entries = {{.alias = u"web"_s, .hostname = u"x.example"_s, .username = u"deploy"_s, .port = 2222,
                   .identityFile = u"~/.ssh/id"_s, .sourceLine = 1}}}},
    {"only one equals sign is a separator",
     lines({u"Host web"_s, u"Port = = 22"_s, u"User a=b"_s}),
     {.entries = {{.alias = u"web"_s, .username = u"a=b"_s,
                   .ownUnsupportedDirectives = {invalidPort(u"= 22"_s, 2)}, .sourceLine = 1}}}},
    {"a hash starts a comment anywhere outside quotes",
     lines({u"Host web # production"_s, u"HostName 192.0.2.10#old"_s}),
     {.entries = {{.alias = u"web"_s, .hostname = u"192.0.2.10"_s, .sourceLine = 1}}}},
    {"quotes and backslashes protect white space and hashes",
     lines({u"Host web"_s, u"IdentityFile \"~/my keys/#1\""_s, u"User two\\ words"_s, u"ProxyJump \\#jump"_s}),
     {.entries = {{.alias = u"web"_s, .username = u"two words"_s, .identityFile = u"~/my keys/#1"_s,
                   .proxyJump = u"#jump"_s, .sourceLine = 1}}}},
    {"a quote left open runs to the end of the line",
     lines({u"Host a"_s, u"User \"open user"_s, u"Host b"_s, u"User o'neil # not a comment"_s}),
     {.entries = {{.alias = u"a"_s, .username = u"open user"_s, .sourceLine = 1},
                  {.alias = u"b"_s, .username = u"oneil # not a comment"_s, .sourceLine = 3}}}},
    {"a backslash at the end of a line stays",
     lines({u"Host web"_s, u"User abc\\"_s}),
     {.entries = {{.alias = u"web"_s, .username = u"abc\\"_s, .sourceLine = 1}}}},
    {"wildcard-only and empty Host lines are skipped with their values",
     lines({u"Host web-?"_s, u"User ops"_s, u"Compression yes"_s, u"Host"_s, u"Host \"\""_s}),
     {.skippedHostBlocks = {wildcardBlock({u"web-?"_s}, 1), wildcardBlock({}, 4), wildcardBlock({}, 5)}}},
    {"negated and star patterns beside an alias are notes, not defaults",
     lines({u"Host !web db"_s, u"Host * web"_s, u"User ops"_s}),
     {.entries = {{.alias = u"db"_s, .notes = {wildcardNote(u"!web"_s)}, .sourceLine = 1},
                  {.alias = u"web"_s, .username = u"ops"_s, .notes = {wildcardNote(u"*"_s)}, .sourceLine = 2}}}},
    {"a Match line ends the block and its lines apply to nothing",
     lines({u"Host web"_s, u"User deploy"_s, u"Match host db"_s, u"User ops"_s, u"Host db"_s, u"Port 2200"_s}),
     {.entries = {{.alias = u"web"_s, .username = u"deploy"_s, .sourceLine = 1},
                  {.alias = u"db"_s, .port = 2200, .sourceLine = 5}},
      .matchBlockDirectives = {inMatchBlock(u"Match"_s, u"host db"_s, 3), inMatchBlock(u"User"_s, u"ops"_s, 4)}}},
    {"a Match line before any Host line ends the global section",
     lines({u"User ops"_s, u"match all"_s, u"User root"_s, u"Host web"_s}),
     {.entries = {{.alias = u"web"_s, .username = u"ops"_s, .sourceLine = 4}},
      .matchBlockDirectives = {inMatchBlock(u"match"_s, u"all"_s, 2), inMatchBlock(u"User"_s, u"root"_s, 3)}}},
    {"an alias in two blocks gives two entries; twice on a line, two equal ones",
     lines({u"Host web"_s, u"HostName 192.0.2.10"_s, u"Host web"_s, u"User deploy"_s, u"Host db db"_s}),
     {.entries = {{.alias = u"web"_s, .hostname = u"192.0.2.10"_s, .sourceLine = 1},
                  {.alias = u"web"_s, .username = u"deploy"_s, .sourceLine = 3},
                  {.alias = u"db"_s, .sourceLine = 5},
                  {.alias = u"db"_s, .sourceLine = 5}}}},
    {"keywords ignore case; unknown ones keep theirs",
     lines({u"HOST Web"_s, u"hostname x.example"_s, u"IDENTITYFILE id"_s, u"sendEnv LANG"_s}),
     {.entries = {{.alias = u"Web"_s, .hostname = u"x.example"_s, .identityFile = u"id"_s,
                   .ownUnsupportedDirectives = {notSupported(u"sendEnv"_s, u"LANG"_s, 4)}, .sourceLine = 1}}}},
    {"line numbers count blank and comment lines",
     lines({u""_s, u"# comment"_s, u"Host web"_s}),
     {.entries = {{.alias = u"web"_s, .sourceLine = 3}}}},
    {"jump chains stay one text; the last IdentityFile wins",
     lines({u"Host a"_s, u"ProxyJump u@j1:2222,j2"_s, u"IdentityFile one"_s, u"IdentityFile two"_s, u"Host b"_s,
            u"ProxyJump j1 j2"_s}),
     {.entries = {{.alias = u"a"_s, .identityFile = u"two"_s, .proxyJump = u"u@j1:2222,j2"_s, .sourceLine = 1},
                  {.alias = u"b"_s, .proxyJump = u"j1"_s, .sourceLine = 5}}}},
    {"HostName expands %h to each alias it applies to and %% to a percent sign",
     lines({u"Host *"_s, u"HostName %h.example.internal"_s, u"Host web db"_s, u"Host odd"_s,
            u"HostName 100%%.%h%%h%p%"_s}),
     {.entries = {{.alias = u"web"_s, .hostname = u"web.example.internal"_s, .sourceLine = 3},
                  {.alias = u"db"_s, .hostname = u"db.example.internal"_s, .sourceLine = 3},
                  {.alias = u"odd"_s, .hostname = u"100%.odd%h%p%"_s, .sourceLine = 4}},
      .skippedHostBlocks = {defaultsBlock(1)}}},
    {"tokens stay as written outside HostName",
     lines({u"Host web"_s, u"User %h"_s, u"IdentityFile ~/.ssh/%h_%%"_s, u"ProxyJump %h-jump"_s}),
     {.entries = {{.alias = u"web"_s, .username = u"%h"_s, .identityFile = u"~/.ssh/%h_%%"_s,
                   .proxyJump = u"%h-jump"_s, .sourceLine = 1}}}},
    {"Include is reported, never followed",
     lines({u"Include ~/.ssh/config.d/*"_s, u"Host web"_s}),
     {.entries = {{.alias = u"web"_s,
                   .inheritedUnsupportedDirectives = {notSupported(u"Include"_s, u"~/.ssh/config.d/*"_s, 1)},
                   .sourceLine = 2}},
      .globalUnsupportedDirectives = {notSupported(u"Include"_s, u"~/.ssh/config.d/*"_s, 1)}}},
};

INSTANTIATE_TEST_SUITE_P(EdgeCases, SSHConfigParserCases, ::testing::ValuesIn(parseCases));

// The CRLF text must parse to the same records as the LF text, line numbers included.
TEST(SSHConfigParser, CRLFLineEndingsReadLikeLineFeeds)
{
    const QString text = lines({u"# servers"_s, u"Host web db"_s, u"\tHostName 192.0.2.10"_s, u"User \"a b\""_s,
                                u"Compression yes"_s, u""_s});
    QString crlf = text;
    crlf.replace(u"\n"_s, u"\r\n"_s);
    EXPECT_EQ(parsed(crlf), parsed(text));
}

// A config as people write them: BOM-free text here (the decoder drops the
// BOM), CRLF, tabs, Include, Match, "Host *" first and last, negation,
// wildcards, quotes, comments, IPv6 and a jump chain.
TEST(SSHConfigParser, ReadsARealisticConfig)
{
    const QString text = QStringList{
        u"# ~/.ssh/config"_s,
        u"Include ~/.ssh/config.d/*.conf"_s,
        u"Host *"_s,
        u"\tServerAliveInterval 60"_s,
        u"\tUser me"_s,
        u""_s,
        u"Host web web.prod !web.old *.internal   # the front ends"_s,
        u"\tHostName 192.0.2.10"_s,
        u"\tPort 2222"_s,
        u"\tIdentityFile ~/.ssh/id_%d_web"_s,
        u"Host db6"_s,
        u"    HostName \"2001:db8::1\""_s,
        u"    ProxyJump ops@bastion:22,web"_s,
        u"Match exec \"touch /tmp/never\""_s,
        u"    User root"_s,
        u"Host *"_s,
        u"    Port 22"_s,
        u"    ForwardAgent yes"_s,
    }.join(u"\r\n"_s);

    // Include comes from the global section, ServerAliveInterval from the first Host * and
    // ForwardAgent from the last one. All three reach every entry, ForwardAgent included, though
    // it is written after them.
    const QList<Directive> inherited = {notSupported(u"Include"_s, u"~/.ssh/config.d/*.conf"_s, 2),
                                        notSupported(u"ServerAliveInterval"_s, u"60"_s, 4),
                                        notSupported(u"ForwardAgent"_s, u"yes"_s, 18)};
    // The negated pattern and the wildcard pattern beside web and web.prod both become notes;
    // neither is an alias.
    const QStringList notes = {wildcardNote(u"!web.old"_s), wildcardNote(u"*.internal"_s)};
    // User me comes from the first Host *; db6 gets Port 22 from the last one.
    const SSHConfigEntry web{.alias = u"web"_s, .hostname = u"192.0.2.10"_s, .username = u"me"_s, .port = 2222,
                             .identityFile = u"~/.ssh/id_%d_web"_s, .inheritedUnsupportedDirectives = inherited,
                             .notes = notes, .sourceLine = 7};
    // web.prod comes from the same Host line as web and differs from it only in its alias.
    SSHConfigEntry webProd = web;
    webProd.alias = u"web.prod"_s;
    // The quoted Match argument is recorded without its quotes, and each Host * block lists only
    // its own unsupported lines as not applied.
    const SSHConfigParseValues expected{
        .entries = {web, webProd,
                    {.alias = u"db6"_s, .hostname = u"2001:db8::1"_s, .username = u"me"_s, .port = 22,
                     .proxyJump = u"ops@bastion:22,web"_s, .inheritedUnsupportedDirectives = inherited,
                     .sourceLine = 11}},
        .skippedHostBlocks = {defaultsBlock(3, {inherited.at(1)}), defaultsBlock(16, {inherited.at(2)})},
        .globalUnsupportedDirectives = {inherited.first()},
        .matchBlockDirectives = {inMatchBlock(u"Match"_s, u"exec touch /tmp/never"_s, 14),
                                 inMatchBlock(u"User"_s, u"root"_s, 15)},
    };
    const SSHConfigParseValues result = parsed(text);
    EXPECT_EQ(result, expected);
    // Ids join, with colons, either line and alias, line and patterns, or line, keyword and value.
    EXPECT_EQ(result.entries.first().id(), u"7:web"_s);
    EXPECT_EQ(result.skippedHostBlocks.first().id(), u"3:*"_s);
    EXPECT_EQ(result.globalUnsupportedDirectives.first().id(), u"2:Include:~/.ssh/config.d/*.conf"_s);
}

// The result's cheap accessors tell what the whole records hold.
TEST(SSHConfigParser, AccessorsAgreeWithTheWholeRecords)
{
    QStringList text;
    // 50 global SetEnv lines, plus the SendEnv in Host *, give each entry 51 inherited directives.
    for (int i = 0; i < 50; ++i)
        text << u"SetEnv A=%1"_s.arg(i);
    // "Host h0 h1 h? h0" gives three entries, with the pattern only a note. Port 0 is their own
    // invalid line, and Match all with the User under it make two Match directives.
    text << u"Host *"_s << u"SendEnv B"_s << u"Host h0 h1 h? h0"_s << u"Port 0"_s << u"HostName x"_s << u"Host h2"_s
         << u"Match all"_s << u"User u"_s;
    const SSHConfigParseResult result = SSHConfigParser::parse(text.join(u'\n'));
    ASSERT_EQ(result.entryCount(), 4);
    EXPECT_EQ(result.inheritedDirectiveCount(), 51);
    // For each entry, the cheap accessors taken by index must equal what the whole entry record
    // holds.
    for (qsizetype i = 0; i < result.entryCount(); ++i) {
        const SSHConfigEntry entry = result.entry(i);
        SCOPED_TRACE(entry.alias.toStdString());
        EXPECT_EQ(result.alias(i), entry.alias);
        EXPECT_EQ(result.entryID(i), entry.id());
        EXPECT_EQ(result.hasUsername(i), entry.username.has_value());
        EXPECT_EQ(entry.inheritedUnsupportedDirectives.size(), 51);
        EXPECT_EQ(result.wildcardCount(i), entry.notes.size());
        EXPECT_EQ(result.ownDirectives(i).count, entry.ownUnsupportedDirectives.size());
    }
    // h0, h1 and h0 again share their Host line; h2 has its own.
    EXPECT_EQ(result.entry(2).alias, u"h0"_s);
    // firstEntryOfLine maps index 2 back to 0 and leaves index 3 as itself.
    EXPECT_EQ(result.firstEntryOfLine(2), 0);
    EXPECT_EQ(result.firstEntryOfLine(3), 3);
    EXPECT_EQ(result.hostname(2), u"x"_s);
    // HostName x belongs to the h0 block only, so h2 has none.
    EXPECT_EQ(result.hostname(3), std::nullopt);
    EXPECT_EQ(result.matchDirectiveCount(), 2);
}

// "%h" is the alias however long; a value that would grow far past its own
// text and the alias together stays as written.
TEST(SSHConfigParser, HostNameExpansionIsBoundedByTheTextItComesFrom)
{
    const QString longAlias(3000, u'a');
    const QString manyTokens = u"%h"_s.repeated(100000);
    struct Case {
        const char *name;
        QString value;
        QString alias;
        QString expected;
    };
    // Worked bounds: "%h%h" with a 3000-character alias would grow to 6000, about twice the 3004
    // of value and alias together, so it stays as written. "%h." repeated 1000 times with "ab"
    // gives 3000, under their 3002, so it expands. 100000 tokens would reach 300 million
    // characters, so that value stays too.
    const Case cases[] = {
        {"long alias once", u"%h.example"_s, longAlias, longAlias + u".example"_s},
        {"short alias many times within the bound", u"%h."_s.repeated(1000), u"ab"_s, u"ab."_s.repeated(1000)},
        {"long alias many times", u"%h%h"_s, longAlias, u"%h%h"_s},
        {"a crafted value of tokens", manyTokens, longAlias, manyTokens},
        {"no token at all", u"plain.example"_s, longAlias, u"plain.example"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SSHConfigParser::expandHostName(c.value, c.alias), c.expected) << c.name;
}

// Where OpenSSH and this parser agree (one value per keyword, "Host *"
// last, no Match, HostName tokens OpenSSH knows), `ssh -G` gives the same
// hostname, user and port.
TEST(SSHConfigParser, AgreesWithOpenSSHWhereTheRulesMeet)
{
    const QString text = lines({
        u"Host plain"_s,
        u"Host full"_s,
        u"  HostName 192.0.2.20"_s,
        u"  User deploy"_s,
        u"  Port 2201"_s,
        u"Host eq"_s,
        u"  HostName=eq.example"_s,
        u"  Port = 2202"_s,
        u"Host quoted # trailing comment"_s,
        u"  HostName \"quoted.example\""_s,
        u"  User \"a\"b"_s,
        u"Host pair1 pair2 *.ignored"_s,
        u"  Port 0022"_s,
        u"Host v6"_s,
        u"  HostName 2001:db8::5"_s,
        u"Host tokens"_s,
        u"  HostName %h.example.internal"_s,
        u"Host percent"_s,
        u"  HostName 100%%.%h"_s,
        u"Host *"_s,
        u"  HostName default.example"_s,
        u"  Port 2299"_s,
        u"  User fallback"_s,
    });
    // ssh reads the same text from a file; -G prints the options it resolves for a host and exits
    // without connecting.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"config"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();

    const SSHConfigParseValues result = parsed(text);
    // The entries are plain, full, eq, quoted, pair1, pair2, v6, tokens and percent; *.ignored is
    // only a note.
    ASSERT_EQ(result.entries.size(), 9);
    for (const SSHConfigEntry &entry : result.entries) {
        QProcess ssh;
        ssh.start(u"ssh"_s, {u"-G"_s, u"-F"_s, path, entry.alias});
        // Needs an ssh binary on the path; each alias gets up to 10 seconds.
        ASSERT_TRUE(ssh.waitForFinished(10000));
        QHash<QString, QString> options;
        // Each output line holds a lowercase keyword, a space and the value.
        for (const QByteArray &line : ssh.readAllStandardOutput().split('\n')) {
            const qsizetype space = line.indexOf(' ');
            if (space > 0)
                options.insert(QString::fromUtf8(line.first(space)), QString::fromUtf8(line.sliced(space + 1)));
        }
        SCOPED_TRACE(entry.alias.toStdString());
        // Without a HostName ssh connects to the alias itself; here the trailing Host * gives
        // every block without its own HostName default.example.
        EXPECT_EQ(entry.hostname.value_or(entry.alias).toStdString(), options.value(u"hostname"_s).toStdString());
        // The "a"b user reads as ab in both; users not set in a block come from Host * as
        // fallback.
        EXPECT_EQ(entry.username.value_or(QString()).toStdString(), options.value(u"user"_s).toStdString());
        // Port 0022 reads as 22 in both, and ports not set in a block come from Host * as 2299.
        EXPECT_EQ(entry.port.value_or(22), options.value(u"port"_s).toInt());
    }
}

// Random lines built from the syntax's own pieces: no crash, ids made of
// line and alias, ports in range, line numbers within the text.
TEST(SSHConfigParser, FuzzedInputKeepsTheResultsInvariants)
{
    // The pieces include quotes, a backslash, a hash, an equals sign, CR, line and no-break
    // separators, out-of-range ports and a bracketed token.
    const QStringList pieces = {u"Host"_s, u"host"_s, u"Match"_s, u"HostName"_s, u"User"_s, u"Port"_s,
                                u"IdentityFile"_s, u"ProxyJump"_s, u"Include"_s, u"*"_s, u"!x"_s, u"web"_s,
                                u"db"_s, u"\""_s, u"'"_s, u"\\"_s, u"#"_s, u"="_s, u" "_s, u"\t"_s, u"\r"_s,
                                u"22"_s, u"+70000"_s, u"-1"_s, u"\u00e9"_s, u"\u2028"_s, u"\u00a0"_s, u"[a]"_s,
                                u"?"_s, u"0"_s, u"65535"_s};
    // A fixed seed, so every run sees the same 2000 texts.
    QRandomGenerator random(20261213);
    for (int round = 0; round < 2000; ++round) {
        QString text;
        const int lineCount = random.bounded(1, 20);
        for (int line = 0; line < lineCount; ++line) {
            const int pieceCount = random.bounded(0, 8);
            for (int p = 0; p < pieceCount; ++p)
                text += pieces.at(random.bounded(int(pieces.size())));
            // One line in three also gets a random code unit below the surrogate range.
            if (random.bounded(3) == 0)
                text += QChar(char16_t(random.bounded(1, 0xD7FF)));
            text += u'\n';
        }
        const SSHConfigParseValues result = parsed(text);
        // The highest line a record may name: the number of line feeds plus one for text after the
        // last.
        const qsizetype lastLine = text.count(u'\n') + 1;
        for (const SSHConfigEntry &entry : result.entries) {
            // Every entry must be concrete: an id made of line and alias, a nonempty alias that is
            // not a wildcard, a port in range, and a line within the text.
            ASSERT_EQ(entry.id(), QString::number(entry.sourceLine) + u':' + entry.alias) << text.toStdString();
            ASSERT_FALSE(entry.alias.isEmpty());
            ASSERT_FALSE(SSHConfigParser::isWildcardPattern(entry.alias)) << text.toStdString();
            if (entry.port)
                ASSERT_TRUE(*entry.port >= 1 && *entry.port <= 65535) << text.toStdString();
            ASSERT_TRUE(entry.sourceLine >= 1 && entry.sourceLine <= lastLine);
        }
        for (const Directive &directive : result.globalUnsupportedDirectives + result.matchBlockDirectives)
            ASSERT_TRUE(directive.lineNumber >= 1 && directive.lineNumber <= lastLine);
    }
}

} // namespace
