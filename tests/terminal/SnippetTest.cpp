#include "model/Snippet.h"
#include "terminal/TerminalTestPrinters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Snippet, CommandLinesSplitTrimAndDropBlankLines)
{
    struct Case
    {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {u"ls\npwd"_s, {u"ls"_s, u"pwd"_s}},
        {u"  ls -la  \n\n\t cd /tmp\t\n"_s, {u"ls -la"_s, u"cd /tmp"_s}},
        {u"\u00a0echo hi\u2003"_s, {u"echo hi"_s}},
        {u""_s, {}},
        {u"  \n\t\n \u3000 "_s, {}},
        // A CR LF pair is one character and no split point.
        {u"a\r\nb"_s, {u"a\r\nb"_s}},
        // A lone CR is a line break, not white space to trim.
        {u"x\r"_s, {u"x\r"_s}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Snippet{c.text}.commandLines(), c.lines) << c.text.toStdString();
}
