#include "records/TmuxSessionName.h"

#include <QList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(TmuxSessionName, KeepsOnlyAsciiLettersDigitsDashAndUnderscore)
{
    const QList<std::pair<QString, QString>> rows{
        {u"my session:1"_s, u"mysession1"_s},
        {u"dev-box_2"_s, u"dev-box_2"_s},
        {u"a.b.c"_s, u"abc"_s},
        {u"ÄÖÜ日本"_s, u"main"_s},
        {u""_s, u"main"_s},
        {u"  "_s, u"main"_s},
        {u"café"_s, u"caf"_s},
        // e followed by a combining acute accent: the mark is dropped.
        {u"cafe\u0301"_s, u"cafe"_s},
        {u"x'; rm -rf ~;\"$(id)`"_s, u"xrm-rfid"_s},
        {u"\U0001F600ok"_s, u"ok"_s},
    };
    for (const auto &[text, expected] : rows)
        EXPECT_EQ(TmuxSessionName::sanitized(text), expected) << text.toStdString();
}

// A listed name is data on every screen: its control and bidirectional
// formatting characters are written out, and a long one is cut.
TEST(TmuxSessionName, ShowsAListedNameWrittenOutAndCut)
{
    const QList<std::pair<QString, QString>> rows{
        {u"work"_s, u"work"_s},
        {u"aakill\u0015touch ~/pwned #"_s, u"aakill^Utouch ~/pwned #"_s},
        {u"\u001b[31mred\u0007"_s, u"^[[31mred^G"_s},
        {u"abc\u202Efdp.exe"_s, u"abc\\u202Efdp.exe"_s},
        {u"\u0085x\u007f"_s, u"\\u0085x^?"_s},
        {QString(1024 * 1024, u'n'), QString(TmuxSessionName::shownLength - 1, u'n') + u"\u2026"_s},
    };
    for (const auto &[name, shown] : rows)
        EXPECT_EQ(TmuxSessionName::shown(name), shown) << name.left(40).toStdString();
}
