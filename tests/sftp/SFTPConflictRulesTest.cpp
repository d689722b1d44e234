/*
 * Checks the pure naming and comparison rules behind SFTP conflict handling, then the conflict
 * prompt text and the Keep Both error message. Each rule test runs a table of inputs against one
 * static function of SFTPConflictRules. The prompt test changes one field of a single prompt at a
 * time, so each expectation shows how that field changes the wording.
 */
#include "sftp/SFTPBrowserConflictError.h"
#include "sftp/SFTPConflictPrompt.h"
#include "sftp/SFTPConflictRules.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(SFTPConflictRules, KeepBothCandidatesPutTheNumberBeforeTheLastExtension)
{
    // The number goes before the last dot only when text stands on both sides of it: a leading dot
    // (".profile") or a trailing dot ("notes.") is not taken as an extension, so " 2" is appended
    // at the end.
    const std::pair<const char *, const char *> cases[] = {
        {"report.txt", "report 2.txt"},   {"archive.tar.gz", "archive.tar 2.gz"},
        {".config.json", ".config 2.json"}, {"README", "README 2"},
        {".profile", ".profile 2"},       {"notes.", "notes. 2"},
        {"caf\xe9.txt", "caf\xe9 2.txt"},
    };
    // The name is streamed into a failure so that the failing row is identified.
    for (const auto &[name, candidate] : cases)
        EXPECT_EQ(SFTPConflictRules::keepBothCandidateName(name, 2), QByteArray(candidate)) << name;
    // A larger number is written out in full, with no padding or limit on its digits.
    EXPECT_EQ(SFTPConflictRules::keepBothCandidateName("report.txt", 999), QByteArray("report 999.txt"));
}

// Each table row shows that slashes and NUL become underscores before trimming, so " a/ " ends as
// "a_".
TEST(SFTPConflictRules, UploadNamesReplaceSlashesAndNulThenTrim)
{
    // Only a name that trims to nothing, ".", or ".." falls back to "upload"; "/" becomes "_" and
    // is kept, and "...x" is left unchanged.
    const std::pair<QString, QString> cases[] = {
        {u"a/b.txt"_s, u"a_b.txt"_s},
        {u"  photo.jpg \n"_s, u"photo.jpg"_s},
        {u"/"_s, u"_"_s},
        {u"   "_s, u"upload"_s},
        {QString(), u"upload"_s},
        {u" a/ "_s, u"a_"_s},
        {u"x"_s + QChar(u'\0') + u"y"_s, u"x_y"_s},
        {u"a//b"_s, u"a__b"_s},
        {u" . "_s, u"upload"_s},
        {u".."_s, u"upload"_s},
        {u"...x"_s, u"...x"_s},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(SFTPConflictRules::sanitizedUploadName(name), expected) << name.toStdString();
}

TEST(SFTPConflictRules, TypedEntryNamesMustStayOneEntry)
{
    const struct
    {
        QString name;
        bool usable;
        // Refused for a line break or a control character, which is said.
        bool saysWhy;
    } cases[] = {
        {QString(), false, false},
        {u"."_s, false, false},
        {u".."_s, false, false},
        {u"a/b"_s, false, false},
        {u"a"_s + QChar(u'\0'), false, true},
        {u"first\nsecond"_s, false, true},
        {u"\r"_s, false, true},
        {u"a\tb"_s, false, true},
        {u"\x1b[31mred"_s, false, true},
        {u"del\x7f"_s, false, true},
        {u"next line\u0085"_s, false, true},
        {u"line\u2028separator"_s, false, true},
        {u"   "_s, true, false},
        {u"...x"_s, true, false},
        {u"new folder"_s, true, false},
        {u"r\u00e9sum\u00e9 \u202eright-to-left"_s, true, false},
    };
    // Both functions are checked on each name: empty, ".", ".." and slashes are refused without a
    // stated reason, while whitespace-only names and bidirectional override characters are
    // accepted.
    for (const auto &c : cases) {
        EXPECT_EQ(SFTPConflictRules::isUsableEntryName(c.name), c.usable) << c.name.toStdString();
        EXPECT_EQ(SFTPConflictRules::controlCharacterRefusal(c.name).has_value(), c.saysWhy) << c.name.toStdString();
    }
}

// The dates must differ by more than 1000 ms in either direction, and a missing date on either
// side never counts as a change.
TEST(SFTPConflictRules, RemoteFileChangedOnlyBeyondOneSecond)
{
    const QDateTime opened = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    struct Case
    {
        std::optional<QDateTime> current;
        std::optional<QDateTime> opened;
        bool changed;
    };
    // 800 ms and exactly 1000 ms later are unchanged, 1001 ms later is changed, and 1500 ms
    // earlier is changed as well.
    const Case cases[] = {
        {opened.addMSecs(800), opened, false}, {opened.addMSecs(-1500), opened, true},
        {opened.addMSecs(1000), opened, false}, {opened.addMSecs(1001), opened, true},
        {std::nullopt, opened, false},        {opened, std::nullopt, false},
    };
    for (const Case &row : cases)
        EXPECT_EQ(SFTPConflictRules::remoteFileChanged(row.current, row.opened), row.changed);
}

TEST(SFTPConflictPrompt, MessagesByKindAndWhatStandsThere)
{
    // An upload conflict over an existing file, with no modification date, so the message has no
    // date line.
    SFTPConflictPrompt prompt{QUuid::createUuid(), SFTPConflictKind::Upload, u"report.txt"_s, "/home/u/report.txt",
                              u"report 2.txt"_s, false, std::nullopt};
    EXPECT_EQ(prompt.message(), u"A remote file named \u201C\u2068report.txt\u2069\u201D already exists at "
                                u"\u2068/home/u/report.txt\u2069. Replace it, upload a copy named "
                                u"\u201C\u2068report 2.txt\u2069\u201D, or cancel."_s);
    // A folder standing there drops the Replace choice from the upload message.
    prompt.existingIsDirectory = true;
    EXPECT_EQ(prompt.message(), u"A folder named \u201C\u2068report.txt\u2069\u201D already exists at "
                                u"\u2068/home/u/report.txt\u2069. Save a copy as \u201C\u2068report 2.txt\u2069\u201D or "
                                u"cancel."_s);
    // A text save over a folder says the folder now stands where the file was opened.
    prompt.kind = SFTPConflictKind::TextSave;
    EXPECT_EQ(prompt.message(), u"A folder now exists where \u201C\u2068report.txt\u2069\u201D was opened. Save your edits as "
                                u"\u201C\u2068report 2.txt\u2069\u201D or cancel."_s);
    // A text save over a file says it changed on the server since it was opened, and offers
    // Replace.
    prompt.existingIsDirectory = false;
    EXPECT_EQ(prompt.message(), u"\u201C\u2068report.txt\u2069\u201D changed on the server since you opened it. "
                                u"Replace the remote file, save your edits as \u201C\u2068report 2.txt\u2069\u201D, or "
                                u"cancel."_s);

    const QDateTime modified = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    prompt.existingModificationDate = modified;
    const QString dated = prompt.message();
    // The date is expected in local time in the default locale's short format, so the test holds
    // in any time zone or locale.
    const QString dateLine = u"\n\nRemote modified: "_s + QLocale().toString(modified.toLocalTime(), QLocale::ShortFormat);
    EXPECT_TRUE(dated.endsWith(dateLine)) << dated.toStdString();
    // The 7 is the length of "cancel.", so the date line must follow the closing sentence
    // directly, with nothing between or after.
    EXPECT_EQ(dated.size(), dated.indexOf(u"cancel."_s) + 7 + dateLine.size());
}

TEST(SFTPBrowserConflictError, NamesTheFile)
{
    // The file name is quoted and isolated the same way as in the prompt messages.
    EXPECT_STREQ(SFTPBrowserConflictError::noAvailableKeepBothName(u"a.txt"_s).what(),
                 "Couldn't find an available Keep Both name for \u201C\u2068a.txt\u2069\u201D.");
}
