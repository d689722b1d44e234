#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalTestPrinters.h"
#include "terminal/TerminalTextReadings.h"
#include "support/InteractiveShell.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray numberedLines(int from, int to)
{
    QByteArray bytes;
    for (int i = from; i <= to; ++i)
        bytes += "line " + QByteArray::number(i) + "\r\n";
    return bytes;
}

QByteArray allSent(const QSignalSpy &spy)
{
    QByteArray bytes;
    for (const QList<QVariant> &call : spy)
        bytes += call.at(0).toByteArray();
    return bytes;
}

// What the terminal sends back for one feed.
QByteArray answerTo(TerminalEmulator &terminal, const QByteArray &output)
{
    QSignalSpy sent(&terminal, &TerminalEmulator::bytesToSend);
    terminal.feed(output);
    return allSent(sent);
}

} // namespace

TEST(TerminalEmulator, WritesTextWithColoursAndAttributes)
{
    TerminalEmulator terminal(20, 4);
    terminal.feed("plain \x1b[1;31mred\x1b[0m \x1b[38;2;1;2;3mrgb\x1b[0m\r\nnext");

    const TerminalLine first = terminal.screenLine(0);
    EXPECT_EQ(first.text(), u"plain red rgb"_s);
    EXPECT_EQ(first.cellAt(0).foreground.kind, TerminalColor::Kind::Default);
    EXPECT_EQ(first.cellAt(6).foreground, TerminalColor::indexed(1));
    EXPECT_TRUE(first.cellAt(6).has(TerminalCell::Bold));
    EXPECT_FALSE(first.cellAt(9).has(TerminalCell::Bold));
    EXPECT_EQ(first.cellAt(10).foreground, TerminalColor::rgb(1, 2, 3));
    EXPECT_EQ(terminal.screenLine(1).text(), u"next"_s);
    EXPECT_EQ(terminal.cursorPosition(), QPoint(4, 1));
}

TEST(TerminalEmulator, KeepsWideAndCombiningCharactersInTheirCells)
{
    TerminalEmulator terminal(10, 2);
    terminal.feed("\xe6\x97\xa5x e\xcc\x81");

    const TerminalLine line = terminal.screenLine(0);
    EXPECT_EQ(line.cellAt(0).width, 2);
    EXPECT_TRUE(line.cellAt(1).isContinuation());
    EXPECT_EQ(line.cellAt(2).character, U'x');
    EXPECT_EQ(line.text(), u"\u65e5x e\u0301"_s);
}

TEST(TerminalEmulator, CharacterSplitAcrossReadsStaysWhole)
{
    TerminalEmulator terminal(20, 2);
    terminal.feed("a\xc3");
    terminal.feed("\xa9" "b \xe6");
    terminal.feed("\x97");
    terminal.feed("\xa5!");
    EXPECT_EQ(terminal.screenLine(0).text(), u"a\u00e9b \u65e5!"_s);
}

TEST(TerminalEmulator, InvalidUtf8BecomesReplacementCharacters)
{
    TerminalEmulator terminal(20, 2);
    terminal.feed("ok \xff\xfe end");

    const QString text = QString::fromUtf8(terminal.exportText(TerminalEmulator::Buffer::Normal));
    EXPECT_TRUE(text.startsWith(u"ok \ufffd"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"end"_s));
}

TEST(TerminalEmulator, ScrollbackKeepsTheNewestLinesUpToItsLimit)
{
    TerminalEmulator terminal(20, 5);
    terminal.setScrollbackLimit(2500);
    terminal.feed(numberedLines(1, 3000));

    ASSERT_EQ(terminal.scrollbackLineCount(), 2500);
    // 3000 lines and the empty row under them: 2996 lines left the screen.
    EXPECT_EQ(terminal.line(0).text(), u"line 497"_s);
    EXPECT_EQ(terminal.line(2499).text(), u"line 2996"_s);
    EXPECT_EQ(terminal.line(2500).text(), u"line 2997"_s);

    terminal.setScrollbackLimit(10000);
    terminal.feed(numberedLines(3001, 13000));
    EXPECT_EQ(terminal.scrollbackLineCount(), 10000);
    terminal.setScrollbackLimit(2500);
    EXPECT_EQ(terminal.scrollbackLineCount(), 2500);
    EXPECT_EQ(terminal.line(2499).text(), u"line 12996"_s);
}

TEST(TerminalEmulator, GrowingTheScreenTakesLinesBackFromTheScrollback)
{
    TerminalEmulator terminal(20, 3);
    terminal.feed(numberedLines(1, 6));
    ASSERT_EQ(terminal.scrollbackLineCount(), 4);

    terminal.resize(20, 5);
    EXPECT_EQ(terminal.scrollbackLineCount(), 2);
    EXPECT_EQ(screenRows(terminal), (QStringList{u"line 3"_s, u"line 4"_s, u"line 5"_s, u"line 6"_s, u""_s}));
}

TEST(TerminalEmulator, AssemblesCommandsSplitAcrossReads)
{
    TerminalEmulator terminal(40, 4);
    QSignalSpy titles(&terminal, &TerminalEmulator::titleChanged);
    QSignalSpy folders(&terminal, &TerminalEmulator::currentDirectoryChanged);
    QSignalSpy copies(&terminal, &TerminalEmulator::clipboardCopyRequested);

    const QByteArray stream = "a\x1b]0;my \xc3\xa9 title\x07"
                              "b\x1b]7;file://host/home/me\x1b\\"
                              "c\x1b]52;c;" + QByteArray("copied text").toBase64() + "\x07" "d";
    for (char byte : stream)
        terminal.feed(QByteArrayView(&byte, 1));

    ASSERT_EQ(titles.count(), 1);
    EXPECT_EQ(terminal.title(), u"my \u00e9 title"_s);
    ASSERT_EQ(folders.count(), 1);
    EXPECT_EQ(terminal.currentDirectory(), u"file://host/home/me"_s);
    ASSERT_EQ(copies.count(), 1);
    EXPECT_EQ(copies.at(0).at(0).toString(), u"copied text"_s);
    EXPECT_EQ(terminal.screenLine(0).text(), u"abcd"_s);
}

TEST(TerminalEmulator, ClipboardRequestsThatAreUnsafeOrBrokenAreIgnored)
{
    struct Case
    {
        const char *name;
        QByteArray command;
    };
    const QByteArray tooLarge = QByteArray(TerminalEmulator::maximumClipboardBytes + 3, 'x').toBase64();
    const Case cases[] = {
        {"read request", "52;c;?"},
        {"not Base64", "52;c;***"},
        {"not UTF-8", "52;c;" + QByteArray("\xff\xfe").toBase64()},
        {"too large", "52;c;" + tooLarge},
        {"no targets", "52"},
    };
    for (const Case &c : cases) {
        TerminalEmulator terminal;
        QSignalSpy copies(&terminal, &TerminalEmulator::clipboardCopyRequested);
        QSignalSpy sent(&terminal, &TerminalEmulator::bytesToSend);
        terminal.feed("\x1b]" + c.command + "\x07");
        EXPECT_EQ(copies.count(), 0) << c.name;
        EXPECT_EQ(sent.count(), 0) << c.name;
    }
}

TEST(TerminalEmulator, RepliesToQueriesInOneChunkPerFeed)
{
    TerminalEmulator terminal(20, 5);
    QSignalSpy sent(&terminal, &TerminalEmulator::bytesToSend);
    terminal.setReportedColors(qRgb(0xF2, 0xF2, 0xF7), qRgb(0, 0x80, 0xFF), qRgb(0, 0, 0));

    terminal.feed("ab\x1b[6n\x1b]11;?\x07");

    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(sent.at(0).at(0).toByteArray(), QByteArray("\x1b[1;3R\x1b]11;rgb:0000/8080/ffff\x1b\\"));
}

// In origin mode the cursor's position counts from the corner of the
// margins, in the report as in the moves.
TEST(TerminalEmulator, CursorPositionReportCountsFromTheMarginsInOriginMode)
{
    const struct
    {
        const char *name;
        QByteArray output;
        QByteArray answer;
    } cases[] = {
        {"no origin mode", "\x1b[4;18r\x1b[5;10H\x1b[6n", "\x1b[5;10R"},
        {"origin mode", "\x1b[4;18r\x1b[?6h\x1b[5;1H\x1b[6n", "\x1b[5;1R"},
        {"the DEC form", "\x1b[4;18r\x1b[?6h\x1b[5;1H\x1b[?6n", "\x1b[?5;1R"},
        {"left and right margins", "\x1b[?69h\x1b[3;10s\x1b[4;18r\x1b[?6h\x1b[2;3H\x1b[6n", "\x1b[2;3R"},
        {"left and right margins off", "\x1b[3;10s\x1b[4;18r\x1b[?6h\x1b[2;3H\x1b[6n", "\x1b[2;3R"},
        {"origin mode off again", "\x1b[4;18r\x1b[?6h\x1b[?6l\x1b[2;3H\x1b[6n", "\x1b[2;3R"},
    };
    for (const auto &c : cases) {
        TerminalEmulator terminal(80, 24);
        EXPECT_EQ(answerTo(terminal, c.output), c.answer) << c.name;
    }
}

// The tertiary device attributes are answered once, as xterm answers them
// (a unit id of zeros), in whatever pieces the request comes; the text
// around a request prints as it would without it.
TEST(TerminalEmulator, AnswersTertiaryDeviceAttributesOnce)
{
    const struct
    {
        const char *name;
        QList<QByteArray> reads;
        QByteArray answer;
    } cases[] = {
        {"no parameter", {"a\x1b[=cb"}, "\x1bP!|00000000\x1b\\"},
        {"parameter 0", {"a\x1b[=0cb"}, "\x1bP!|00000000\x1b\\"},
        {"split after the marker", {"a\x1b[=", "cb"}, "\x1bP!|00000000\x1b\\"},
        {"split after the introducer", {"a\x1b", "[=0", "cb"}, "\x1bP!|00000000\x1b\\"},
        {"two requests", {"a\x1b[=c\x1b[=cb"}, "\x1bP!|00000000\x1b\\\x1bP!|00000000\x1b\\"},
        {"another parameter", {"a\x1b[=1cb"}, ""},
        {"the primary attributes", {"a\x1b[cb"}, "\x1b[?1;2c"},
        {"the secondary attributes", {"a\x1b[>cb"}, "\x1b[>0;100;0c"},
    };
    for (const auto &c : cases) {
        TerminalEmulator terminal(20, 3);
        QSignalSpy sent(&terminal, &TerminalEmulator::bytesToSend);
        for (const QByteArray &read : c.reads)
            terminal.feed(read);
        EXPECT_EQ(allSent(sent), c.answer) << c.name;
        EXPECT_EQ(screenRows(terminal).first(), u"ab"_s) << c.name;
    }
}

// "clear" erases the scrollback with ESC [ 3 J; the screen stays, and what
// pointed into the erased lines goes with them.
TEST(TerminalEmulator, EraseScrollbackDropsTheLinesAboveTheScreen)
{
    TerminalEmulator terminal(20, 4);
    terminal.feed(numberedLines(1, 10));
    ASSERT_EQ(terminal.scrollbackLineCount(), 7);
    terminal.scrollToRow(2);
    terminal.setSelection(1, 0, 1, 5);
    terminal.feed("\x1b[3J");
    EXPECT_EQ(terminal.scrollbackLineCount(), 0);
    EXPECT_EQ(screenRows(terminal), (QStringList{u"line 8"_s, u"line 9"_s, u"line 10"_s, u""_s}));
    EXPECT_FALSE(terminal.hasSelection());
    EXPECT_TRUE(terminal.isViewportAtBottom());

    // New lines go into the scrollback as before, and the view follows them.
    terminal.feed(numberedLines(11, 12));
    EXPECT_EQ(terminal.exportText(TerminalEmulator::Buffer::Normal), "line 8\nline 9\nline 10\nline 11\nline 12\n");
    EXPECT_TRUE(terminal.isViewportAtBottom());

    terminal.feed("\x1b[H\x1b[2J\x1b[3J");
    EXPECT_TRUE(terminal.exportText(TerminalEmulator::Buffer::Normal).isEmpty());
}

// DECCOLM keeps the width the window gives, and does the rest a DEC
// terminal does: clears the screen, resets the margins, homes the cursor.
TEST(TerminalEmulator, ColumnModeKeepsTheWidthButClearsTheScreen)
{
    for (const QByteArray mode : {"\x1b[?3h", "\x1b[?3l"}) {
        TerminalEmulator terminal(20, 5);
        terminal.feed("text\r\nmore\x1b[2;4r\x1b[?69h\x1b[3;9s\x1b[?6h\x1b[2;3H");
        terminal.feed(mode);
        EXPECT_EQ(terminal.columns(), 20);
        EXPECT_EQ(screenRows(terminal), QStringList(5, QString())) << mode.toStdString();
        EXPECT_EQ(terminal.cursorPosition(), QPoint(0, 0)) << mode.toStdString();
        EXPECT_EQ(answerTo(terminal, "\x1bP$qr\x1b\\\x1bP$qs\x1b\\"), "\x1bP1$r1;5r\x1b\\\x1bP1$r1;20s\x1b\\")
            << mode.toStdString();
    }
}

// Saving the cursor (DECSC, and the alternate screen's mode 1049) keeps the
// character sets and the shift between them, and restoring the cursor
// brings them back: a line drawn after the restore is a line again.
TEST(TerminalEmulator, SavedCursorKeepsTheCharacterSets)
{
    const struct
    {
        const char *name;
        QByteArray output;
        QString row;
    } cases[] = {
        {"a designated set", "\x1b(0q\x1b" "7\x1b(Bq\x1b" "8q", u"\u2500\u2500"_s},
        {"the shift to G1", "\x1b)0\x0eq\x1b" "7\x0fq\x1b" "8q", u"\u2500\u2500"_s},
        {"the alternate screen", "\x1b(0q\x1b[?1049h\x1b(Bx\x1b[?1049lq", u"\u2500\u2500"_s},
        {"nothing saved", "\x1b(0\x1b" "8q", u"q"_s},
        {"a full reset forgets", "\x1b(0\x1b" "7\x1b" "c\x1b" "8q", u"q"_s},
        {"a soft reset forgets", "\x1b(0\x1b" "7\x1b[!p\x1b" "8q", u"q"_s},
    };
    for (const auto &c : cases) {
        TerminalEmulator terminal(20, 4);
        terminal.feed(c.output);
        EXPECT_EQ(terminal.screenLine(0).text(), c.row) << c.name;
    }
}

// SGR 8 conceals text, which libvterm 0.1.4 does not know: the cells keep
// their characters (copying and searching find them, as in xterm) and are
// marked so that they are not drawn. Each row: the output, then for each
// cell whether it is concealed.
TEST(TerminalEmulator, ConcealedTextKeepsItsCharactersAndItsMark)
{
    const struct
    {
        const char *name;
        QByteArray output;
        QString concealed;
    } cases[] = {
        {"concealed, then reset", "\x1b[8mab\x1b[0mc", u"xx."_s},
        {"shown again by 28", "\x1b[8mab\x1b[28mc", u"xx."_s},
        {"reset by an empty SGR", "\x1b[8ma\x1b[mb", u"x."_s},
        {"among other attributes", "\x1b[1;8ma\x1b[22mb\x1b[;8mc", u"xxx"_s},
        {"colour numbers are no attributes", "\x1b[38;5;8ma\x1b[48;2;8;8;8mb\x1b[38:5:8mc", u"..."_s},
        {"nor is 28 as a colour", "\x1b[8;38;2;1;2;28ma\x1b[38;5;28mb", u"xx"_s},
        {"another sequence ending in m", "\x1b[>8ma", u"."_s},
        {"kept with the cursor", "\x1b[8m\x1b" "7\x1b[0mab\x1b" "8\x1b[2Cc", u"..x"_s},
        {"and by the alternate screen", "\x1b[8mab\x1b[?1049h\x1b[0m\x1b[?1049lc", u"xxx"_s},
        {"a full reset forgets", "\x1b[8m\x1b" "7\x1b" "c\x1b" "8a", u"."_s},
        {"a soft reset forgets", "\x1b[8ma\x1b[!pb", u"x."_s},
    };
    for (const auto &c : cases) {
        TerminalEmulator terminal(20, 4);
        terminal.feed(c.output);
        const TerminalLine row = terminal.screenLine(0);
        QString concealed;
        for (qsizetype column = 0; column < c.concealed.size(); ++column)
            concealed += row.cellAt(int(column)).has(TerminalCell::Conceal) ? u'x' : u'.';
        EXPECT_EQ(concealed, c.concealed) << c.name;
    }

    // Into the scrollback and cut again at another width, the mark stays.
    TerminalEmulator terminal(10, 2);
    terminal.feed("shown \x1b[8msecret\x1b[0m\r\n\r\n\r\n");
    terminal.resize(4, 2);
    EXPECT_EQ(terminal.exportText(TerminalEmulator::Buffer::Normal, TerminalEmulator::LineBreaks::WhereLinesEnd),
              "shown secret\n");
    EXPECT_FALSE(terminal.line(0).cellAt(0).has(TerminalCell::Conceal));
    EXPECT_TRUE(terminal.line(1).cellAt(2).has(TerminalCell::Conceal));
    EXPECT_TRUE(terminal.line(2).cellAt(3).has(TerminalCell::Conceal));
}

TEST(TerminalEmulator, AlternateScreenKeepsTheMainScreenForExport)
{
    TerminalEmulator terminal(20, 4);
    terminal.feed(numberedLines(1, 5));
    terminal.feed("$ vim");
    const QByteArray normalBefore = terminal.exportText(TerminalEmulator::Buffer::Normal);
    EXPECT_EQ(normalBefore, "line 1\nline 2\nline 3\nline 4\nline 5\n$ vim\n");
    EXPECT_TRUE(terminal.exportText(TerminalEmulator::Buffer::Alternate).isEmpty());

    // The switch arrives in the same read as text written just before it.
    terminal.feed("!\x1b[?1049h\x1b[H\x1b[2Jeditor");
    ASSERT_TRUE(terminal.isAlternateScreenActive());
    EXPECT_EQ(terminal.exportText(TerminalEmulator::Buffer::Normal), "line 1\nline 2\nline 3\nline 4\nline 5\n$ vim!\n");
    EXPECT_EQ(terminal.exportText(TerminalEmulator::Buffer::Alternate), "editor\n");
    EXPECT_EQ(terminal.exportText(TerminalEmulator::Buffer::Active), "editor\n");
    EXPECT_EQ(terminal.lineCount(), 4);

    // Scrolling inside the alternate screen adds nothing to the history.
    terminal.feed(numberedLines(10, 20));
    EXPECT_EQ(terminal.scrollbackLineCount(), 2);

    terminal.feed("\x1b[?1049l");
    EXPECT_FALSE(terminal.isAlternateScreenActive());
    EXPECT_EQ(terminal.exportText(TerminalEmulator::Buffer::Active), "line 1\nline 2\nline 3\nline 4\nline 5\n$ vim!\n");
}

TEST(TerminalEmulator, ControlLatchAppliesToTheNextTypedCharacterOnly)
{
    TerminalEmulator terminal;
    QSignalSpy sent(&terminal, &TerminalEmulator::bytesToSend);
    QSignalSpy latch(&terminal, &TerminalEmulator::controlModifierChanged);

    terminal.setControlModifier(true);
    terminal.send("\t"); // bytes from the accessory bar leave the latch alone
    EXPECT_TRUE(terminal.controlModifier());
    terminal.sendText(u"cd"_s);
    EXPECT_FALSE(terminal.controlModifier());
    terminal.sendText(u"c"_s);

    EXPECT_EQ(allSent(sent), QByteArray("\t\x03" "dc"));
    EXPECT_EQ(latch.count(), 2);

    // A character Control does nothing to is sent as typed; the latch is used up.
    terminal.setControlModifier(true);
    terminal.sendText(u"\u00e9"_s);
    EXPECT_FALSE(terminal.controlModifier());
    EXPECT_EQ(sent.constLast().at(0).toByteArray(), QByteArray("\xc3\xa9"));
}

TEST(TerminalEmulator, HardwareKeysFollowTheTerminalModes)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        QByteArray expected;
    };
    const Case normal[] = {
        {Qt::Key_Up, Qt::NoModifier, {}, "\x1b[A"},
        {Qt::Key_Return, Qt::NoModifier, u"\r"_s, "\r"},
        {Qt::Key_Backspace, Qt::NoModifier, {}, "\x7f"},
        {Qt::Key_Tab, Qt::NoModifier, u"\t"_s, "\t"},
        {Qt::Key_Backtab, Qt::ShiftModifier, {}, "\x1b[Z"},
        {Qt::Key_F5, Qt::NoModifier, {}, "\x1b[15~"},
        {Qt::Key_C, Qt::ControlModifier, {}, "\x03"},
        {Qt::Key_BracketLeft, Qt::ControlModifier, {}, "\x1b"},
        {Qt::Key_X, Qt::AltModifier, u"x"_s, "\x1bx"},
        {Qt::Key_A, Qt::NoModifier, u"a"_s, "a"},
    };
    for (const Case &c : normal) {
        TerminalEmulator terminal;
        QSignalSpy sent(&terminal, &TerminalEmulator::bytesToSend);
        EXPECT_TRUE(terminal.sendKey(c.key, c.modifiers, c.text));
        EXPECT_EQ(allSent(sent), c.expected) << c.key;
    }

    TerminalEmulator application;
    application.feed("\x1b[?1h");
    QSignalSpy sent(&application, &TerminalEmulator::bytesToSend);
    application.sendKey(Qt::Key_Up, Qt::NoModifier, {});
    EXPECT_EQ(allSent(sent), QByteArray("\x1bOA"));
    EXPECT_FALSE(application.sendKey(Qt::Key_Shift, Qt::ShiftModifier, {}));
}

TEST(TerminalEmulator, PasteIsBracketedWhenAskedAndCannotEndTheBracketEarly)
{
    TerminalEmulator terminal;
    QSignalSpy sent(&terminal, &TerminalEmulator::bytesToSend);
    terminal.paste(u"one\ntwo\r\nthree"_s);
    terminal.feed("\x1b[?2004h");
    terminal.paste(u"a\x1b[201~rm -rf x\r\n"_s);

    ASSERT_EQ(sent.count(), 2);
    EXPECT_EQ(sent.at(0).at(0).toByteArray(), QByteArray("one\rtwo\rthree"));
    EXPECT_EQ(sent.at(1).at(0).toByteArray(), QByteArray("\x1b[200~a[201~rm -rf x\r\x1b[201~"));
}

// Pasted text is only text, with or without a bracketed paste: a Ctrl-C in
// it made the tty interrupt bash's line editor, which ran the rest of the
// paste as typed ("echo safe^CXtouch pwned" created the file). Tabs and line
// ends stay; every other C0 control, DEL and every C1 control is left out.
TEST(TerminalEmulator, PasteLeavesOutEveryControlButTabsAndLineEnds)
{
    for (const bool bracketed : {false, true}) {
        const QByteArray start = bracketed ? "\x1b[200~" : "";
        const QByteArray end = bracketed ? "\x1b[201~" : "";
        for (char32_t control = 0; control <= 0x9F; control = control == 0x1F ? 0x7F : control + 1) {
            SCOPED_TRACE(std::to_string(bracketed) + " " + std::to_string(control));
            TerminalEmulator terminal;
            if (bracketed)
                terminal.feed("\x1b[?2004h");
            QSignalSpy sent(&terminal, &TerminalEmulator::bytesToSend);
            terminal.paste(u"a"_s + QString::fromUcs4(&control, 1) + u"b"_s);
            const QByteArray kept = control == U'\t' ? "\t" : control == U'\r' || control == U'\n' ? "\r" : "";
            EXPECT_EQ(allSent(sent), start + "a" + kept + "b" + end);
        }
        TerminalEmulator terminal;
        if (bracketed)
            terminal.feed("\x1b[?2004h");
        QSignalSpy sent(&terminal, &TerminalEmulator::bytesToSend);
        terminal.paste(u"echo safe\u0003Xtouch pwned\r"_s);
        EXPECT_EQ(allSent(sent), start + "echo safeXtouch pwned\r" + end);
    }
}

// The same through a real bash, which asks for bracketed pastes: what was
// pasted stays on the command line, as text, until Return runs it.
TEST(TerminalEmulator, PasteIntoBashRunsNothingOfWhatItHolds)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    InteractiveShell bash(u"/bin/bash"_s, home.path(), "xterm-256color");
    ASSERT_TRUE(bash.isStarted());
    TerminalEmulator terminal;
    QObject::connect(&terminal, &TerminalEmulator::bytesToSend, [&](const QByteArray &bytes) { bash.type(bytes); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return bash.output().contains("\x1b[?2004h"); }, 30000))
        << bash.output().toStdString();
    terminal.feed(bash.output());
    terminal.paste(u"echo safe\u0003Xtouch pwned\r"_s);
    terminal.send("\r");
    EXPECT_TRUE(QTest::qWaitFor([&] { return bash.output().contains("safeXtouch pwned\r\n"); }, 30000))
        << bash.output().toStdString();
    EXPECT_FALSE(QFile::exists(home.filePath(u"pwned"_s)));
}

TEST(TerminalEmulator, ScrolledBackViewportKeepsItsTopRowWhileOutputArrives)
{
    TerminalEmulator terminal(20, 5);
    terminal.setScrollbackLimit(2500);
    terminal.feed(numberedLines(1, 100));
    ASSERT_TRUE(terminal.isViewportAtBottom());

    terminal.scrollBy(-30);
    const int top = terminal.viewportTop();
    const QString topText = terminal.line(top).text();
    terminal.feed(numberedLines(101, 200));
    EXPECT_EQ(terminal.viewportTop(), top);
    EXPECT_EQ(terminal.line(terminal.viewportTop()).text(), topText);

    // Once old lines drop out of a full scrollback, the same text stays on top.
    terminal.feed(numberedLines(201, 2550));
    ASSERT_EQ(terminal.scrollbackLineCount(), 2500);
    EXPECT_EQ(terminal.line(terminal.viewportTop()).text(), topText);

    // Typing returns to the live bottom, which then follows the output.
    terminal.sendText(u"x"_s);
    EXPECT_TRUE(terminal.isViewportAtBottom());
    terminal.feed(numberedLines(2551, 2560));
    EXPECT_TRUE(terminal.isViewportAtBottom());
    EXPECT_DOUBLE_EQ(terminal.scrollPosition(), 1.0);
}

TEST(TerminalEmulator, SelectionFollowsItsTextAndTrimsRowEnds)
{
    TerminalEmulator terminal(20, 3);
    terminal.feed("first line\r\nsecond   \r\nthird");
    terminal.setSelection(0, 6, 2, 2);
    EXPECT_EQ(terminal.selectedText(), u"line\nsecond\nthi"_s);

    // Output that scrolls the screen moves the selection with its text.
    terminal.feed("\r\nfourth\r\nfifth");
    EXPECT_EQ(terminal.selectedText(), u"line\nsecond\nthi"_s);

    terminal.selectWord(terminal.lineCount() - 1, 2);
    EXPECT_EQ(terminal.selectedText(), u"fifth"_s);
    terminal.clearSelection();
    EXPECT_FALSE(terminal.hasSelection());
    EXPECT_TRUE(terminal.selectedText().isEmpty());
}

TEST(TerminalEmulator, OffersOnlyWebAndMailLinks)
{
    TerminalEmulator terminal(80, 4);
    terminal.feed("\x1b]8;;https://example.com/a\x07link\x1b]8;;\x07 "
                  "\x1b]8;;file:///etc/passwd\x07"
                  "file\x1b]8;;\x07\r\n"
                  "see https://example.org/x). or javascript:alert(1) mailto:me@example.com");

    EXPECT_EQ(terminal.linkAt(0, 2), QUrl(u"https://example.com/a"_s));
    EXPECT_FALSE(terminal.linkAt(0, 4).isValid());
    EXPECT_FALSE(terminal.linkAt(0, 6).isValid());
    EXPECT_EQ(terminal.linkAt(1, 10), QUrl(u"https://example.org/x"_s));
    EXPECT_FALSE(terminal.linkAt(1, 27).isValid());
    EXPECT_FALSE(terminal.linkAt(1, 35).isValid());
    EXPECT_EQ(terminal.linkAt(1, 54), QUrl(u"mailto:me@example.com"_s));

    // A link whose cells were overwritten is no longer offered.
    terminal.feed("\x1b[1;1Hxxxx");
    EXPECT_FALSE(terminal.linkAt(0, 2).isValid());
}

TEST(TerminalEmulator, LinksThatHideTheirTargetAreNotOffered)
{
    struct Case
    {
        QByteArray target;
        QUrl offered;
    };
    const Case cases[] = {
        {"https://intranet.example@evil.example/", {}},
        {"https://user:pass@example.com/", {}},
        {"mailto:me@example.com?subject=Hi&attach=/etc/passwd&body=Text&cc=other@example.com",
         QUrl(u"mailto:me@example.com?subject=Hi&body=Text"_s)},
        {"mailto:me@example.com?attach=%2Fetc%2Fpasswd", QUrl(u"mailto:me@example.com"_s)},
        {"https://example.com/path?q=1", QUrl(u"https://example.com/path?q=1"_s)},
    };
    for (const Case &c : cases) {
        // The same rule for a link from the program and for an address in
        // the text.
        TerminalEmulator terminal(120, 3);
        terminal.feed("\x1b]8;;" + c.target + "\x07link\x1b]8;;\x07\r\n" + c.target);
        EXPECT_EQ(terminal.linkAt(0, 1), c.offered) << c.target.toStdString();
        EXPECT_EQ(terminal.linkAt(1, 3), c.offered) << c.target.toStdString();
    }
}

// An address longer than a person could check is no link, and neither is
// the text after it: it ends the link before it and opens none.
TEST(TerminalEmulator, LinksWithOverlongAddressesAreDropped)
{
    const QByteArray prefix = "https://example.com/";
    const QByteArray longest = prefix + QByteArray(TerminalEmulator::maximumLinkAddressLength - prefix.size(), 'a');
    const QByteArray overlong = longest + 'a';
    TerminalEmulator terminal(40, 3);
    terminal.feed("\x1b]8;;" + longest + "\x07long\x1b]8;;" + overlong + "\x07over\x1b]8;;\x07");

    EXPECT_EQ(terminal.linkAt(0, 1), QUrl(QString::fromLatin1(longest)));
    EXPECT_FALSE(terminal.linkAt(0, 5).isValid());
}

TEST(TerminalEmulator, FindStepsThroughOccurrencesAndWraps)
{
    TerminalEmulator terminal(30, 4);
    terminal.feed("Cafe one\r\ncaf\xc3\xa9 two CAFE\r\nnothing");

    EXPECT_TRUE(terminal.findNext(u"CAFE"_s));
    EXPECT_EQ(terminal.searchHighlightRow(), 0);
    EXPECT_TRUE(terminal.isSearchHighlighted(0, 0));
    EXPECT_TRUE(terminal.isSearchHighlighted(0, 3));
    EXPECT_FALSE(terminal.isSearchHighlighted(0, 4));
    EXPECT_TRUE(terminal.findNext(u"CAFE"_s));
    EXPECT_TRUE(terminal.isSearchHighlighted(1, 0));
    EXPECT_TRUE(terminal.findNext(u"CAFE"_s));
    EXPECT_TRUE(terminal.isSearchHighlighted(1, 9));
    EXPECT_TRUE(terminal.findNext(u"CAFE"_s));
    EXPECT_TRUE(terminal.isSearchHighlighted(0, 0));

    terminal.clearSearchHighlight();
    EXPECT_TRUE(terminal.findPrevious(u"cafe"_s));
    EXPECT_TRUE(terminal.isSearchHighlighted(1, 12));
    EXPECT_FALSE(terminal.findNext(u"absent"_s));
    EXPECT_FALSE(terminal.searchHighlightRow().has_value());
}
