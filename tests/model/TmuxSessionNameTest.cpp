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
