/*
 * Tests host ordering, display sections, search and jump-host candidates, plus the string helpers
 * they rely on. Local builders derive hosts from testHost with a group, a favourite flag or a
 * connection time. describe flattens each section to an "id|title|names" string, so one table row
 * states a whole expected layout, and each row's name or inputs label its failure.
 */
#include "records/HostDisplaySection.h"
#include "common/ReferenceDate.h"
#include "common/StringExtensions.h"
#include "support/HostFixtures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QStringList namesOf(const QList<Host> &hosts)
{
    QStringList names;
    for (const Host &host : hosts)
        names.append(host.name);
    return names;
}

// Each section as "id|title|name,name,...", for compact expectations.
QStringList describe(const QList<HostDisplaySection> &sections)
{
    QStringList result;
    for (const HostDisplaySection &section : sections)
        result.append(section.id + u'|' + section.title + u'|' + namesOf(section.hosts).join(u','));
    return result;
}

// name labels a failing row, and expected lists the describe() strings, one per section in order.
struct SectionRow
{
    const char *name;
    QList<Host> hosts;
    QStringList expected;
};

Host grouped(uint id, const QString &name, const QString &group, bool favorite = false)
{
    Host host = testHost(id, name);
    host.group = group;
    host.favorite = favorite;
    return host;
}

// Only the relative size of seconds matters here, because the tests compare connection times and
// never print them.
Host connectedAt(uint id, const QString &name, double seconds)
{
    Host host = testHost(id, name);
    host.lastConnectedAt = ReferenceDate::fromSecondsSinceEpoch(seconds);
    return host;
}

} // namespace

TEST(HostOrder, SortsBefore)
{
    Host favorite = testHost(1, u"zeta"_s);
    favorite.favorite = true;
    Host idStartingWithLetter = testHost(2, u"same"_s);
    // The id is replaced with a fixed one, which the last row compares against testHost(1)'s id.
    idStartingWithLetter.id = QUuid::fromString(u"A0000000-0000-0000-0000-000000000000"_s);
    const struct
    {
        Host a;
        Host b;
    } ordered[] = {
        {favorite, testHost(2, u"alpha"_s)},
        {testHost(1, u"alpha"_s), testHost(2, u"Beta"_s)},
        {testHost(9, u"Web"_s, u"a.example"_s), testHost(1, u"web"_s, u"B.example"_s)},
        {testHost(9, u"web"_s, u"h"_s, u"alice"_s), testHost(1, u"Web"_s, u"H"_s, u"Bob"_s)},
        {testHost(9, u"web"_s, u"h"_s, u"u"_s, 22), testHost(1, u"web"_s, u"h"_s, u"u"_s, 2222)},
        {testHost(9, u"web"_s, u"h"_s, u"u"_s, -1), testHost(1, u"web"_s, u"h"_s, u"u"_s, 22)},
        {testHost(1, u"same"_s), idStartingWithLetter},
    };
    // The rows trace the tie-break chain: favourite first, then name ignoring case (alpha before
    // Beta), then hostname ignoring case, then user, then port (-1 before 22 before 2222), and
    // finally id. Each row is checked both ways, so the order is strict.
    for (const auto &row : ordered) {
        SCOPED_TRACE(row.a.name.toStdString() + " / " + row.b.name.toStdString());
        EXPECT_TRUE(Host::sortsBefore(row.a, row.b));
        EXPECT_FALSE(Host::sortsBefore(row.b, row.a));
    }
    // A host never sorts before itself.
    EXPECT_FALSE(Host::sortsBefore(favorite, favorite));
}

TEST(HostOrder, RecentSortsBefore)
{
    const Host early = connectedAt(1, u"b"_s, 100);
    const Host late = connectedAt(2, u"c"_s, 200);
    const Host sameInstant = connectedAt(3, u"a"_s, 100);
    const Host never = testHost(4, u"a"_s);
    // A later connection comes first, and equal times fall back to host order ("a" before "b"). A
    // connected host comes before a never-connected one, and two never-connected hosts also fall
    // back to host order.
    EXPECT_TRUE(Host::recentSortsBefore(late, early));
    EXPECT_TRUE(Host::recentSortsBefore(sameInstant, early));
    EXPECT_TRUE(Host::recentSortsBefore(early, never));
    EXPECT_FALSE(Host::recentSortsBefore(never, early));
    EXPECT_TRUE(Host::recentSortsBefore(never, testHost(5, u"b"_s)));
}

TEST(HostSections, Organized)
{
    Host favoriteInProd = grouped(5, u"fav"_s, u"Prod"_s, true);
    // Favourites get one section ahead of the rest, and a favourite is left out of its group. A
    // group emptied that way gets no section, as Prod shows in the last row. With no favourites or
    // groups, everything falls into a single "hosts" section.
    const SectionRow rows[] = {
        {"empty", {}, {}},
        {"no favourites, no groups",
         {testHost(1, u"b"_s), testHost(2, u"A"_s)},
         {u"hosts|Hosts|A,b"_s}},
        {"favourite and ungrouped",
         {testHost(1, u"b"_s), favoriteInProd, testHost(2, u"a"_s)},
         {u"favorites|Favorites|fav"_s, u"ungrouped|Ungrouped|a,b"_s}},
        {"groups sort without case, keep their exact names",
         {testHost(1, u"u2"_s), grouped(2, u"p"_s, u"Prod"_s), grouped(3, u"d2"_s, u"dev"_s),
          grouped(4, u"d1"_s, u"dev"_s), testHost(6, u"u1"_s)},
         {u"group:dev|dev|d1,d2"_s, u"group:Prod|Prod|p"_s, u"ungrouped|Ungrouped|u1,u2"_s}},
        {"a favourite appears only under favourites",
         {favoriteInProd, grouped(2, u"p"_s, u"Prod"_s)},
         {u"favorites|Favorites|fav"_s, u"group:Prod|Prod|p"_s}},
        {"a group of favourites only has no section",
         {favoriteInProd, grouped(2, u"d"_s, u"dev"_s)},
         {u"favorites|Favorites|fav"_s, u"group:dev|dev|d"_s}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(describe(HostDisplaySection::organized(row.hosts)), row.expected) << row.name;
}

TEST(HostSections, Recent)
{
    // a is at 10 h and b at 12 h, so b comes first. tied shares a's instant and sorts ahead of it
    // by name.
    const Host a = connectedAt(1, u"A"_s, 10 * 3600);
    const Host b = connectedAt(2, u"B"_s, 12 * 3600);
    const Host tied = connectedAt(3, u"0-tied"_s, 10 * 3600);
    const SectionRow rows[] = {
        {"empty", {}, {}},
        {"mixed",
         {testHost(3, u"D"_s), a, testHost(4, u"C"_s), b},
         {u"recent|Recent|B,A"_s, u"never-connected|Never Connected|C,D"_s}},
        {"none connected", {testHost(3, u"D"_s), testHost(4, u"C"_s)}, {u"hosts|Hosts|C,D"_s}},
        {"all connected, ties in host order", {a, tied, b}, {u"recent|Recent|B,0-tied,A"_s}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(describe(HostDisplaySection::recent(row.hosts)), row.expected) << row.name;
}

TEST(HostSearch, MatchesEveryTokenIgnoringCaseAndDiacritics)
{
    // Tokens may match the group or a tag, not just the name: "prod" hits group Prod and "ops"
    // hits part of tag DevOps. Every token must match, so "web nothing" fails.
    Host web = grouped(1, u"Web-1"_s, u"Prod"_s);
    web.tags = {u"DevOps"_s};
    Host cafe = testHost(2, u"Café"_s, u"h"_s, u"u"_s, 2222);
    Host plainCafe = testHost(3, u"cafe"_s);
    const struct
    {
        Host host;
        QString search;
        bool matches;
    } rows[] = {
        {web, QString(), true},
        {web, u"   "_s, true},
        {web, u"prod web"_s, true},
        {testHost(4, u"Web-1"_s), u"prod web"_s, false},
        {web, u"ops"_s, true},
        {web, u"web nothing"_s, false},
        {cafe, u"cafe"_s, true},
        {plainCafe, u"CAFÉ"_s, true},
        {cafe, u"22"_s, true},
        {testHost(5, u"x"_s, u"10.0.22.1"_s, u"u"_s, 80), u"22"_s, true},
        {testHost(6, u"x"_s, u"h"_s, u"root"_s, 80), u"22"_s, false},
        {web, u"root\texample"_s, true},
    };
    // Diacritics fold both ways (Café and cafe). "22" finds port 2222 or a hostname holding it,
    // but not a host on port 80 that has neither. A blank search matches every host.
    for (const auto &row : rows)
        EXPECT_EQ(Host::matchesSearch(row.host, row.search), row.matches)
            << row.host.name.toStdString() << " / " << row.search.toStdString();
}

TEST(StringExtensions, SearchTokens)
{
    EXPECT_EQ(searchTokens(u" a\tb\n c "_s), QStringList({u"a"_s, u"b"_s, u"c"_s}));
    // No-break and ideographic spaces split tokens too.
    EXPECT_EQ(searchTokens(u"x\u00A0y\u3000z"_s), QStringList({u"x"_s, u"y"_s, u"z"_s}));
    EXPECT_TRUE(searchTokens(u" \r\n\t "_s).isEmpty());
    EXPECT_EQ(searchTokens(u"single"_s), QStringList({u"single"_s}));
}

TEST(StringExtensions, ShortenedForDisplayStaysWithinItsBound)
{
    const struct
    {
        QString text;
        qsizetype maxLength;
        QString shown;
    } rows[] = {
        {u"abcdef"_s, 6, u"abcdef"_s},
        {u"abcdefg"_s, 6, u"abcde\u2026"_s},
        {u"ab\U0001F600cd"_s, 4, u"ab\u2026"_s},
        {u"ab\U0001F600cd"_s, 5, u"ab\U0001F600\u2026"_s},
        {u""_s, 3, u""_s},
    };
    // The bound counts UTF-16 units, with the ellipsis as one, and a surrogate pair is never
    // split. For "ab😀cd", a bound of 4 leaves room for "ab" only, and a bound of 5 for "ab😀".
    for (const auto &row : rows)
        EXPECT_EQ(shortenedForDisplay(row.text, row.maxLength), row.shown) << row.text.toStdString();
}

TEST(HostOrder, SortStringsLocalizedCaseInsensitiveIsStable)
{
    QStringList names{u"beta"_s, u"Alpha"_s, u"gamma"_s};
    sortStringsLocalizedCaseInsensitive(names);
    EXPECT_EQ(names, QStringList({u"Alpha"_s, u"beta"_s, u"gamma"_s}));

    QStringList same{u"prod"_s, u"b"_s, u"Prod"_s, u"PROD"_s};
    sortStringsLocalizedCaseInsensitive(same);
    // Names equal ignoring case keep their input order: prod, Prod, PROD.
    EXPECT_EQ(same, QStringList({u"b"_s, u"prod"_s, u"Prod"_s, u"PROD"_s}));
}

TEST(HostOrder, JumpHostCandidates)
{
    Host chained = testHost(4, u"d"_s);
    chained.jumpHostID = testHostId(1);
    const QList<Host> saved{testHost(1, u"c"_s), testHost(2, u"a"_s), testHost(3, u"b"_s), chained};
    // Excluded here are the host passed as the second argument (id 3, b) and d. The rest come by
    // name, a then c.
    EXPECT_EQ(namesOf(Host::jumpHostCandidates(saved, testHostId(3))), QStringList({u"a"_s, u"c"_s}));
    // A host with a jump host of its own is never offered: that would chain.
    EXPECT_EQ(namesOf(Host::jumpHostCandidates(saved, std::nullopt)), QStringList({u"a"_s, u"b"_s, u"c"_s}));
}
