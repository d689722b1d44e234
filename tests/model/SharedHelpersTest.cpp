#include "common/ReferenceDate.h"
#include "common/TextFolding.h"
#include "common/UuidText.h"
#include "common/VisibleText.h"

#include <gtest/gtest.h>

TEST(ReferenceDate, EncodesSecondsSince2001)
{
    const QDateTime unixEpoch = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    EXPECT_EQ(ReferenceDate::secondsSinceEpoch(unixEpoch), -978307200.0);
    EXPECT_EQ(ReferenceDate::secondsSinceEpoch(ReferenceDate::epoch()), 0.0);
    EXPECT_EQ(ReferenceDate::fromSecondsSinceEpoch(1.5), ReferenceDate::epoch().addMSecs(1500));
    EXPECT_EQ(ReferenceDate::secondsSinceEpoch(ReferenceDate::distantPast()), -63114076800.0);
}

TEST(UuidText, UpperCaseWithoutBraces)
{
    const auto id = QUuid::fromString(QStringLiteral("{6f1c2a5e-0d1b-4c7e-9a3f-2b8d4e6f7a90}"));
    EXPECT_EQ(UuidText::toString(id), QStringLiteral("6F1C2A5E-0D1B-4C7E-9A3F-2B8D4E6F7A90"));
    EXPECT_EQ(UuidText::parse(QStringLiteral("6f1c2a5e-0d1b-4c7e-9a3f-2b8d4e6f7a90")), id);
    const QString notIds[] = {
        QStringLiteral("{6f1c2a5e-0d1b-4c7e-9a3f-2b8d4e6f7a90}"),
        QStringLiteral("6f1c2a5e-0d1b-4c7e-9a3f-2b8d4e6f7a90\n"),
        QStringLiteral("\n6f1c2a5e-0d1b-4c7e-9a3f-2b8d4e6f7a90"),
        QStringLiteral("6f1c2a5e-0d1b-4c7e-9a3f-2b8d4e6f7a90\r\n"),
        QStringLiteral("6f1c2a5e-0d1b-4c7e-9a3f-2b8d4e6f7a90 "),
        QStringLiteral("6f1c2a5e-0d1b-4c7e-9a3f-2b8d4e6f7a9"),
        QStringLiteral("not an id"),
        QString(),
    };
    for (const QString &text : notIds)
        EXPECT_FALSE(UuidText::parse(text).has_value()) << text.toStdString();
}

TEST(TextFolding, TrimsWhiteSpaceAndLineBreaks)
{
    EXPECT_EQ(TextFolding::trimmed(QStringLiteral(" \t\n a b \r\n\u00A0\u2003")), QStringLiteral("a b"));
    EXPECT_EQ(TextFolding::trimmed(QStringLiteral("\u0085\u2028")), QString());
}

TEST(TextFolding, FoldsCaseAndDiacritics)
{
    EXPECT_EQ(TextFolding::folded(QStringLiteral("Ĉafé ÅNGSTRÖM")), TextFolding::folded(QStringLiteral("cafe angstrom")));
    EXPECT_NE(TextFolding::folded(QStringLiteral("a")), TextFolding::folded(QStringLiteral("b")));
    // Plain ASCII folds to the same key as the general path gives.
    EXPECT_EQ(TextFolding::folded(QStringLiteral("Web-01.Example")), QStringLiteral("web-01.example"));
    EXPECT_EQ(TextFolding::folded(QStringLiteral("WEB\u00C9")), QStringLiteral("webe"));
}

TEST(TextFolding, ComparesWithoutCase)
{
    EXPECT_EQ(TextFolding::compareLocalizedCaseInsensitive(QStringLiteral("alpha"), QStringLiteral("ALPHA")), 0);
    EXPECT_LT(TextFolding::compareLocalizedCaseInsensitive(QStringLiteral("alpha"), QStringLiteral("Beta")), 0);
    EXPECT_GT(TextFolding::compareLocalizedCaseInsensitive(QStringLiteral("host10"), QStringLiteral("Host1")), 0);
}

TEST(VisibleText, WritesOutControlAndBidiCharactersOnly)
{
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {QStringLiteral("plain name-1_x"), QStringLiteral("plain name-1_x")},
        {QStringLiteral("aa\x15touch ~/pwned #"), QStringLiteral("aa^Utouch ~/pwned #")},
        {QStringLiteral("\x03\x1b[31m\x07"), QStringLiteral("^C^[[31m^G")},
        {QString(QChar(0)) + QStringLiteral("x\x7f"), QStringLiteral("^@x^?")},
        {QStringLiteral("tab\tnew\nline\r"), QStringLiteral("tab^Inew^Jline^M")},
        {QStringLiteral("\u0085\u009b\u0080"), QStringLiteral("\\u0085\\u009B\\u0080")},
        {QStringLiteral("evil\u202Etxt.exe"), QStringLiteral("evil\\u202Etxt.exe")},
        {QStringLiteral("\u2066\u2067\u2068\u2069\u200E\u200F\u061C\u202A\u202B\u202C\u202D"),
         QStringLiteral("\\u2066\\u2067\\u2068\\u2069\\u200E\\u200F\\u061C\\u202A\\u202B\\u202C\\u202D")},
        {QStringLiteral("a\u2028b\u2029"), QStringLiteral("a\\u2028b\\u2029")},
        // Right-to-left letters, wide characters and emoji are names, not marks.
        {QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u4E2D\u6587 \U0001F600"),
         QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u4E2D\u6587 \U0001F600")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VisibleText::visible(c.text), c.shown) << c.text.toStdString();
    EXPECT_EQ(VisibleText::isolated(QStringLiteral("a\u202Eb")), QStringLiteral("\u2068a\\u202Eb\u2069"));
    // A name shown alone is never a blank: an empty one shows its quotes.
    EXPECT_EQ(VisibleText::name(QString()), QStringLiteral("\u201C\u201D"));
    EXPECT_EQ(VisibleText::name(QStringLiteral(" \x1b")), QStringLiteral(" ^["));
    // Commands of several lines keep their tabs and line breaks, nothing else.
    EXPECT_EQ(VisibleText::visibleLines(QStringLiteral("echo SAFE #\x15touch pwned\r\n\tls\u2028\x1b[2J\n")),
              QStringLiteral("echo SAFE #^Utouch pwned\r\n\tls\\u2028^[[2J\n"));
}
