/*
 * Checks the snippet matcher's pieces against fixed examples. It covers folding text to a
 * lower-case, accent-free, punctuation-free normal form, splitting that form into words, counting
 * characters, edit distance, scoring a phrase against one name, and ranking a list by that score
 * above a threshold.
 */
#include "snippets/SnippetMatcher.h"
#include "support/terminal/SnippetFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Builds score's three inputs the way a caller would: the phrase is normalized once, its tokens
// come from that normal form, and the name is normalized separately.
double scoreOf(const QString &phrase, const QString &name)
{
    const QString normalized = SnippetMatcher::normalize(phrase);
    return SnippetMatcher::score(normalized, SnippetMatcher::tokens(normalized), SnippetMatcher::normalize(name));
}

} // namespace

TEST(SnippetMatcher, NormalFormAndWords)
{
    EXPECT_EQ(SnippetMatcher::normalize(u"  Deploy-Prod.SH!\n\u00c9t\u00e9 "_s), u"deploy prod sh ete"_s);
    EXPECT_EQ(SnippetMatcher::normalize(u"?!  ..."_s), QString());
    // The one-letter words "a", "x" and "é" are dropped, while the one-digit words "5" and "2" are
    // kept.
    EXPECT_EQ(SnippetMatcher::tokens(u"open a tunnel x \u00e9 5 step 2"_s),
              (QStringList{u"open"_s, u"tunnel"_s, u"5"_s, u"step"_s, u"2"_s}));
    // A letter and its combining mark are one character.
    EXPECT_EQ(SnippetMatcher::characters(u"e\u0301a"_s).size(), 2);
    // Turning k into s and e into i, then inserting g, makes three edits.
    EXPECT_EQ(SnippetMatcher::editDistance(SnippetMatcher::characters(u"kitten"_s),
                                           SnippetMatcher::characters(u"sitting"_s)),
              3);
    EXPECT_EQ(SnippetMatcher::editDistance({}, SnippetMatcher::characters(u"abc"_s)), 3);
}

TEST(SnippetMatcher, Scores)
{
    struct Case
    {
        QString phrase;
        QString name;
        double score;
    };
    // With forty characters each edit costs 1/40 of the edit score: 23 edits give (1 - 0.575) ×
    // 0.8 = 0.34, and 24 give 0.4 × 0.8 = 0.32.
    const QString forty(40, u'a');
    const Case cases[] = {
        {u"deploy"_s, u"Deploy!"_s, 1.0},
        {u"deploy"_s, u"D\u00e9ploy"_s, 1.0},
        {u"dep"_s, u"Deploy"_s, 0.9},
        {u"dep"_s, u"Redeploy"_s, 0.85},
        {u"restart nginx"_s, u"Nginx restart"_s, 1.0},
        {u"open a tunnel"_s, u"Open tunnel"_s, 1.0},
        {u"g"_s, u"git status"_s, 0.9},
        {u"g"_s, u"G"_s, 1.0},
        {u"xyz"_s, u"x"_s, 0.9},
        {u"deploy"_s, u""_s, 0.0},
        {u"deploy"_s, u"!!!"_s, 0.0},
        // Only the edit score: 23 edits on 40 characters pass 0.34, 24 do not.
        {forty, QString(23, u'b') + QString(17, u'a'), (1.0 - 23.0 / 40.0) * 0.8},
        {forty, QString(24, u'b') + QString(16, u'a'), (1.0 - 24.0 / 40.0) * 0.8},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(scoreOf(c.phrase, c.name), c.score, 1e-12) << c.phrase.toStdString() << " / " << c.name.toStdString();
    EXPECT_GE(scoreOf(forty, QString(23, u'b') + QString(17, u'a')), 0.34);
    EXPECT_LT(scoreOf(forty, QString(24, u'b') + QString(16, u'a')), 0.34);
}

TEST(SnippetMatcher, MatchesRankBestFirstKeepingListOrderOnTies)
{
    const QList<Snippet> snippets{
        testSnippet(1, u"Redeploy"_s, u"ls"_s),
        testSnippet(2, u"Deploy"_s, u"ls"_s),
        testSnippet(3, u"Deploy!"_s, u"ls"_s),
        testSnippet(4, u""_s, u"ls"_s),
        testSnippet(5, u"Backup"_s, u"ls"_s),
    };
    const QList<SnippetMatcher::Match> found = SnippetMatcher::matches(u"Deploy"_s, snippets, 0.34);
    QStringList order;
    for (const SnippetMatcher::Match &match : found)
        order.append(match.snippet.name);
    // "Deploy" and "Deploy!" both score 1.0 and keep their list order, and "Redeploy" follows at
    // 0.85; the nameless snippet and "Backup" stay under 0.34 and are left out.
    EXPECT_EQ(order, (QStringList{u"Deploy"_s, u"Deploy!"_s, u"Redeploy"_s}));
    // A phrase with nothing left after normalizing matches nothing, even at threshold 0.
    EXPECT_TRUE(SnippetMatcher::matches(u" ?! "_s, snippets, 0.0).isEmpty());
    EXPECT_TRUE(SnippetMatcher::matches(u"step 2"_s, snippets, 0.34).isEmpty());
}
