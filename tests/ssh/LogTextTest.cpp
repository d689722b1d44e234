/*
 * Checks that LogText::escaped turns line breaks, tabs, backslashes, control characters and the
 * Unicode line and paragraph separators into visible escapes, so one logged value cannot end a log
 * line early or start a forged one, while printable Unicode passes through unchanged.
 */
#include "ssh/LogText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(LogTextTest, EscapesWhatCouldBreakOrForgeALogLine)
{
    const struct
    {
        QString text;
        QString logged;
    } cases[] = {
        {u"plain host (root@example:22)"_s, u"plain host (root@example:22)"_s},
        {u"line\nOttavel SSH: forged"_s, u"line\\nOttavel SSH: forged"_s},
        {u"cr\r\ttab"_s, u"cr\\r\\ttab"_s},
        {u"back\\slash\\n"_s, u"back\\\\slash\\\\n"_s},
        {u"\x1b[2Jclear\x07"_s, u"\\x1B[2Jclear\\x07"_s},
        {u"nul"_s + QChar(0) + u"del\x7f"_s, u"nul\\x00del\\x7F"_s},
        {u"c1\u0085\u009b"_s, u"c1\\x85\\x9B"_s},
        {u"sep\u2028par\u2029"_s, u"sep\\u2028par\\u2029"_s},
        {u"Ünïcödé café ✓ 日本"_s, u"Ünïcödé café ✓ 日本"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LogText::escaped(c.text), c.logged) << c.text.toStdString();
}
