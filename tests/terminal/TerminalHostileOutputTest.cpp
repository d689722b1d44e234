#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalTestPrinters.h"
#include "support/HangWatchdog.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <variant>

using namespace Qt::StringLiterals;

namespace {

// A step of a session: output from the server or a new grid size.
struct Resize
{
    int columns;
    int rows;
};
using Step = std::variant<QByteArray, Resize>;

void run(TerminalEmulator &terminal, const std::vector<Step> &steps)
{
    for (const Step &step : steps) {
        if (const auto *bytes = std::get_if<QByteArray>(&step))
            terminal.feed(*bytes);
        else
            terminal.resize(std::get<Resize>(step).columns, std::get<Resize>(step).rows);
    }
}

// What every sequence must leave: the cursor on the grid and every row
// readable.
void expectSound(const TerminalEmulator &terminal, const std::string &context)
{
    const QPoint cursor = terminal.cursorPosition();
    EXPECT_GE(cursor.y(), 0) << context;
    EXPECT_LT(cursor.y(), terminal.rows()) << context;
    EXPECT_GE(cursor.x(), 0) << context;
    EXPECT_LT(cursor.x(), terminal.columns()) << context;
    for (int row = 0; row < terminal.rows(); ++row)
        EXPECT_EQ(int(terminal.screenLine(row).cells.size()), terminal.columns()) << context;
}

// Two 20x4 terminals given the same output, one whole and one byte by byte
// (the worst case of SSH reads).
std::array<std::unique_ptr<TerminalEmulator>, 2> fedWholeAndByteByByte(const QByteArray &output)
{
    std::array<std::unique_ptr<TerminalEmulator>, 2> terminals{std::make_unique<TerminalEmulator>(20, 4),
                                                               std::make_unique<TerminalEmulator>(20, 4)};
    terminals[0]->feed(output);
    for (const char byte : output)
        terminals[1]->feed(QByteArrayView(&byte, 1));
    return terminals;
}

// The pieces, and for each parameter count that once mattered to libvterm a
// control sequence and a device string with that many parameters, one
// with sub-parameters, and one without its final byte (which a later piece
// may end).
std::vector<QByteArray> withManyParameters(std::vector<QByteArray> pieces)
{
    for (const int count : {2, 9, 16, 17, 18, 21, 31, 61, 101, 149, 150}) {
        const QByteArray semicolons = QByteArray("1;").repeated(count - 1) + '1';
        const QByteArray colons = QByteArray("1:").repeated(count - 1) + '1';
        pieces.insert(pieces.end(), {"\x1b[" + semicolons + 'm', "\x1b[" + colons + 'm', "\x1b[" + semicolons,
                                     "\x1b[" + QByteArray(count - 1, ';') + 'm', "\x1bP" + semicolons + "$qm\x1b\\"});
    }
    return pieces;
}

// The pieces and each C1 control, U+0080 to U+009F, as UTF-8.
std::vector<QByteArray> withC1ControlsInUtf8(std::vector<QByteArray> pieces)
{
    for (char16_t control = 0x80; control <= 0x9F; ++control)
        pieces.push_back(QString(QChar(control)).toUtf8());
    return pieces;
}

// OTTAVEL_FUZZ_SEED, or a fresh one each run.
unsigned fuzzSeed()
{
    const char *given = std::getenv("OTTAVEL_FUZZ_SEED");
    const unsigned seed = given ? unsigned(std::strtoul(given, nullptr, 10)) : std::random_device()();
    std::cout << "Random terminal output from seed " << seed << " (OTTAVEL_FUZZ_SEED=" << seed << " repeats it)"
              << std::endl;
    return seed;
}

} // namespace

// Server output that made libvterm 0.1.4 write outside its grid or read
// outside a write, each with the resizes that led there. The row says where
// the last character must land.
TEST(TerminalHostileOutput, KnownCrashesOfTheEmulationLibraryAreHarmless)
{
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
        QString lastRow;
        int lastRowIndex;
    };
    const std::vector<Case> cases = {
        {"insert mode, screen alignment, fewer rows, a character",
         {QByteArray("\x1b[4h\x1b#8"), Resize{80, 10}, QByteArray("x")},
         QString(79, u'E').prepend(u'x'),
         0},
        {"alternate screen on and off, origin and insert mode, 164x4, a character",
         {QByteArray("\x1b[?1049h\x1b[?1049l\x1b[5;20r\x1b[?6h\x1b[4h"), Resize{164, 4}, QByteArray("x")},
         QStringLiteral("x"),
         3},
        {"text at the bottom, cursor at the top, fewer rows",
         {QByteArray("\x1b[24;1Hbottom\x1b[H"), Resize{80, 4}, QByteArray("\x1b[4hy")},
         QStringLiteral("y"),
         0},
        {"cursor saved low on a taller screen and restored",
         {QByteArray("\x1b[20;70H\x1b" "7"), Resize{40, 5}, QByteArray("\x1b" "8\x1b[4hz")},
         QString(39, u' ') + u'z',
         4},
        {"scrolling region below the new bottom",
         {QByteArray("\x1b[10;20r\x1b[12H"), Resize{80, 4}, QByteArray("\x1b[3L\x1b[2M\x1b[Sw")},
         QStringLiteral("w"),
         3},
        {"left and right margins beyond the new width",
         {QByteArray("\x1b[?69h\x1b[50;70s\x1b[?6h"), Resize{20, 6}, QByteArray("\x1b[5@\x1b[4hv")},
         QString(19, u' ') + u'v',
         0},
        {"a wide character on the narrowest grid",
         {Resize{1, 3}, QByteArray("\x1b[4h\xe4\xb8\xad")},
         QString(QChar(0x4E2D)),
         0},
        {"a sequence cut short by a title, whose parameters go on as text",
         {QByteArray("\x1b[1;1;1;1;1;1;1;1;1;1\x1b]0;t\x07;1;1;1;1;1;1;1;1mx")},
         QStringLiteral(";1;1;1;1;1;1;1;1mx"),
         0},
        {"device string split after its introducer and inside its terminator",
         {QByteArray("\x1bP$\x1f"), QByteArray("\x1b"), QByteArray("\\u")},
         QStringLiteral("u"),
         0},
    };
    for (const Case &c : cases) {
        TerminalEmulator terminal(80, 24);
        run(terminal, c.steps);
        expectSound(terminal, c.name);
        EXPECT_EQ(terminal.screenLine(c.lastRowIndex).text(), c.lastRow) << c.name;
    }
}

// A C1 control sent as UTF-8 (U+0080 to U+009F) acts as in xterm: as its
// 7-bit form (U+009B as "ESC [") or, for those xterm ignores, not at all.
// libvterm 0.1.4 took each for a character of width -1 and moved the cursor
// left, off the grid, where the next scroll read and wrote outside it. Each
// row: the control, after "ab" on a screen whose G2 and G3 are the line
// drawing set, then what follows it and the rows it leaves. The text that
// follows ends a string the control may start (ESC \\), then tabs from the
// line's start, which shows a tab stop the control set.
TEST(TerminalHostileOutput, C1ControlsInUtf8ActAsTheirSevenBitFormsOnTheGrid)
{
    struct Case
    {
        char16_t control;
        QStringList rows;
    };
    const QString ignored = u"ab1;4Hcde"_s;
    const QString swallowedUpToTheEnd = u"abd     e"_s;
    const Case cases[] = {
        {0x80, {ignored}},
        {0x81, {ignored}},
        {0x82, {ignored}},
        {0x83, {ignored}},
        {0x84, {u"ab"_s, u"  1;4Hcde"_s}}, // IND
        {0x85, {u"ab"_s, u"1;4Hcd  e"_s}}, // NEL
        {0x86, {ignored}},
        {0x87, {ignored}},
        {0x88, {u"abe;4Hcd"_s}}, // HTS
        {0x89, {ignored}},
        {0x8A, {ignored}},
        {0x8B, {ignored}},
        {0x8C, {ignored}},
        {0x8D, {u"  1;4Hcde"_s, u"ab"_s}}, // RI at the top scrolls down
        {0x8E, {u"ab\u2502x"_s}}, // SS2: one character from G2
        {0x8F, {u"ab\u2502x"_s}}, // SS3
        {0x90, {swallowedUpToTheEnd}}, // DCS
        {0x91, {ignored}},
        {0x92, {ignored}},
        {0x93, {ignored}},
        {0x94, {ignored}},
        {0x95, {ignored}},
        {0x96, {ignored}}, // SPA, which libvterm ignores as ESC V
        {0x97, {ignored}}, // EPA
        {0x98, {swallowedUpToTheEnd}}, // SOS
        {0x99, {ignored}},
        {0x9A, {ignored}}, // DECID, which libvterm ignores as ESC Z
        {0x9B, {u"ab cd   e"_s}}, // CSI 1;4H
        {0x9C, {ignored}}, // ST with no string to end
        {0x9D, {swallowedUpToTheEnd}}, // OSC
        {0x9E, {swallowedUpToTheEnd}}, // PM
        {0x9F, {swallowedUpToTheEnd}}, // APC
    };
    static_assert(std::size(cases) == 32);
    for (const Case &c : cases) {
        const bool shifts = c.control == 0x8E || c.control == 0x8F;
        const QByteArray output = "\x1b*0\x1b+0ab" + QString(QChar(c.control)).toUtf8()
            + (shifts ? QByteArray("xx") : QByteArray("1;4Hc\x1b\\d\r\te"));
        const std::string name = "U+" + QByteArray::number(uint(c.control), 16).toUpper().toStdString();
        for (const std::unique_ptr<TerminalEmulator> &terminal : fedWholeAndByteByByte(output)) {
            expectSound(*terminal, name);
            for (int row = 0; row < 4; ++row)
                EXPECT_EQ(terminal->screenLine(row).text(), c.rows.value(row)) << name << ", row " << row;
        }
    }

    // A C2 cut short by a control or an escape is a replacement character,
    // also when a tail byte comes in a later read: libvterm completed it
    // into a C1 control then.
    for (const QByteArray &output : {QByteArray("ab\xc2\r\x9b;1"), QByteArray("ab\xc2\x1b[2;3r\x9b;1")}) {
        for (const std::unique_ptr<TerminalEmulator> &terminal : fedWholeAndByteByByte(output)) {
            expectSound(*terminal, "cut short");
            EXPECT_EQ(terminal->screenLine(0).text(), u"\ufffd;1"_s) << output.toPercentEncoding().toStdString();
        }
    }

    // Other characters whose first byte is C2 stay characters, and three C1
    // controls in a row keep the cursor where it was.
    for (const std::unique_ptr<TerminalEmulator> &terminal :
         fedWholeAndByteByByte("ab\xc2\xa9\xc2\xa0" "c\xc2\x86\xc2\x86\xc2\x86" "d")) {
        expectSound(*terminal, "C2 characters");
        EXPECT_EQ(terminal->screenLine(0).text(), u"ab\u00a9\u00a0cd"_s);
        EXPECT_EQ(terminal->cursorPosition(), QPoint(6, 0));
    }
}

// REP (CSI Pn b) repeats the character printed last. libvterm 0.1.4 looped
// for ever on it with nothing printed before, or after a zero-width
// character it could not join to one, freezing the whole app. Each row:
// the output, then what the screen shows, the same fed whole and byte by
// byte.
TEST(TerminalHostileOutput, RepeatPrintsThePrecedingCharacterAndNeverHangs)
{
    struct Case
    {
        const char *name;
        QByteArray output;
        QStringList rows;
    };
    const Case cases[] = {
        {"nothing printed yet", "\x1b[b\x1b[3bok", {u"ok"_s}},
        {"a zero-width character alone on its line", "x\r\n\xe2\x80\x8b\x1b[bok", {u"x"_s, u"ok"_s}},
        {"a zero-width character joined to one", "x\xe2\x80\x8b\x1b[2b", {u"x\u200bx\u200bx\u200b"_s}},
        {"after a full reset", "\x1b" "c\x1b[bok", {u"ok"_s}},
        {"a count", "x\x1b[3b", {u"xxxx"_s}},
        {"no count, or 0, is one", "x\x1b[b\x1b[0b", {u"xxx"_s}},
        {"a combining mark comes along", "e\xcc\x81\x1b[2b", {u"e\u0301e\u0301e\u0301"_s}},
        {"a wide character", "\xe4\xb8\xad\x1b[2b", {u"\u4e2d\u4e2d\u4e2d"_s}},
        {"a line-drawing character", "\x1b(0q\x1b(B\x1b[2b", {u"\u2500\u2500\u2500"_s}},
        {"in insert mode", "abc\x1b[H\x1b[4hx\x1b[2b", {u"xxxabc"_s}},
        {"a control inside the sequence acts first", "x\x1b[2\nb", {u"x"_s, u" xx"_s}},
        {"wrapping at the right margin", "x\x1b[21b", {QString(20, u'x'), u"xx"_s}},
        {"a count beyond the screen", "x\x1b[2147483647b", {QString(20, u'x'), QString(20, u'x'), QString(20, u'x')}},
        {"a private marker makes it no repeat", "x\x1b[?3b\x1b[ 3b", {u"x"_s}},
        {"an overlong sequence is dropped", "x\x1b[" + QByteArray(300, '0') + "3by", {u"xy"_s}},
    };
    for (const Case &c : cases) {
        HangWatchdog watchdog(c.name);
        for (const std::unique_ptr<TerminalEmulator> &terminal : fedWholeAndByteByByte(c.output)) {
            expectSound(*terminal, c.name);
            for (int row = 0; row < c.rows.size(); ++row)
                EXPECT_EQ(terminal->screenLine(row).text(), c.rows[row]) << c.name << ", row " << row;
        }
    }
}

// libvterm 0.1.4 keeps 16 parameters and wrote past them from the
// seventeenth on, killing the app. The parameters beyond are left out, so the
// first (bold) still applies and the last (red) only while it is among the
// sixteen; sub-parameters count too. A sequence longer than the scanner
// holds is dropped whole. Fed whole and byte by byte.
TEST(TerminalHostileOutput, ParametersBeyondSixteenAreLeftOut)
{
    struct Case
    {
        std::string name;
        QByteArray output;
        bool bold;
        bool red;
    };
    std::vector<Case> cases;
    for (const int count : {2, 9, 16, 17, 18, 21, 31, 61, 101, 149, 150}) {
        const std::string n = std::to_string(count);
        const bool kept = count <= TerminalStreamScanner::maximumParameters;
        const QByteArray ones = QByteArray("1;").repeated(count - 1);
        const bool fits = 2 + ones.size() + 3 <= TerminalStreamScanner::maximumHeldSequenceLength;
        cases.push_back({n + " parameters, sub-parameters between", "\x1b[1" + QByteArray(count - 2, ':') + ";31mx", true, kept});
        cases.push_back({n + " parameters, written out", "\x1b[" + ones + "31mx", fits, fits && kept});
        cases.push_back({n + " parameters, cut short", "\x1b[1;31m\x1b[" + ones + "\x18x", true, true});
        cases.push_back({n + " parameters in a device string", "\x1bP" + ones + "1$qm\x1b\\\x1b[1;31mx", true, true});
    }
    for (const Case &c : cases) {
        for (const std::unique_ptr<TerminalEmulator> &terminal : fedWholeAndByteByByte(c.output)) {
            expectSound(*terminal, c.name);
            const TerminalLine row = terminal->screenLine(0);
            ASSERT_EQ(row.text(), u"x"_s) << c.name;
            EXPECT_EQ(row.cells[0].has(TerminalCell::Bold), c.bold) << c.name;
            EXPECT_EQ(row.cells[0].foreground == TerminalColor::indexed(1), c.red) << c.name;
        }
    }
}

// Other terminals swallow these strings; libvterm 0.1.4 prints them.
TEST(TerminalHostileOutput, SosPmAndApcStringsAreNeverShown)
{
    TerminalEmulator terminal(40, 3);
    terminal.feed("a\x1b_apc\x1b\\b\x1bXsos\x07still sos\x1b\\c\x1b^pm\x18" "d\x1b_cut short\x1b[31me");
    EXPECT_EQ(terminal.screenLine(0).text(), u"abcde"_s);
    EXPECT_EQ(terminal.screenLine(0).cells.at(4).foreground, TerminalColor::indexed(1));
}

TEST(TerminalHostileOutput, StatusRequestsGetAnAnswerWhateverTheirTerminator)
{
    struct Case
    {
        QByteArray request;
        QByteArray answer;
    };
    const Case cases[] = {
        {"\x1bP$qt\x07", "\x1bP0$r\x1b\\"},
        {"\x1bP$qx\x07", "\x1bP0$r\x1b\\"},
        {"\x1bP$q\"p\x07", "\x1bP0$r\x1b\\"},
        {"\x1bP$q*x\x07", "\x1bP0$r\x1b\\"},
        {"\x1bP$q r\x07", "\x1bP0$r\x1b\\"},
        {"\x1bP$qt\x1b\\", "\x1bP0$r\x1b\\"},
        {"\x1bP$qr\x07", "\x1bP1$r1;5r\x1b\\"},
        {"\x1bP$q\"q\x1b\\", "\x1bP1$r2\"q\x1b\\"},
        // Other device strings are not answered.
        {"\x1bP+q544e\x1b\\", ""},
    };
    for (const Case &c : cases) {
        TerminalEmulator terminal(20, 5);
        QSignalSpy sent(&terminal, &TerminalEmulator::bytesToSend);
        // Split anywhere, the request is still one request.
        for (const char byte : c.request)
            terminal.feed(QByteArrayView(&byte, 1));
        QByteArray answer;
        for (const QList<QVariant> &call : sent)
            answer += call.at(0).toByteArray();
        EXPECT_EQ(answer, c.answer) << c.request.toStdString();
    }
}

// Random escape-heavy output with random resizes (some below four rows) and
// both screens. A few seconds in the suite; OTTAVEL_FUZZ_SECONDS runs it
// longer by hand. Each run starts from a random seed, printed at the start;
// each round's seed is in the failure message, and OTTAVEL_FUZZ_SEED starts
// from a given one again.
TEST(TerminalHostileOutput, RandomOutputAndResizesNeverLeaveTheGrid)
{
    static const std::vector<QByteArray> pieces = withC1ControlsInUtf8(withManyParameters({
        "\x1b[4h", "\x1b[4l", "\x1b#8", "\x1b#6", "\x1b#3", "\x1b[?6h", "\x1b[?6l", "\x1b[?1049h", "\x1b[?1049l",
        "\x1b[?47h", "\x1b[?47l", "\x1b[?1047h", "\x1b[?1047l", "\x1b[H", "\x1b[24;80H", "\x1b[99;999H",
        "\x1b[5;10r", "\x1b[r", "\x1b[2;3r", "\x1b[10;20r", "\x1b[?69h", "\x1b[?69l", "\x1b[2;5s", "\x1b[40;90s",
        "x", "hello world", "\r\n", "\n", "\t", "\x1b[2J", "\x1b[K", "\x1b[3L", "\x1b[2M", "\x1b[5@", "\x1b[4P",
        "\x1b[99X", "\x1b[S", "\x1b[T", "\x1bM", "\x1b" "D", "\x1b" "E", "\x1b" "7", "\x1b" "8", "\x1b[?7l",
        "\x1b[?7h", "\x1b[100C", "\x1b[100B", "\x1b[3g", "\x1bH", "\x1b" "c", "\x1b[!p", "\x1b[6n", "\x1b[31;1m",
        "\xe4\xb8\xad", "e\xcc\x81", "\x1bP$qm\x1b\\", "\x1bP$qt\x07", "\x1bP$\x1f", "\x1b\\", "\x1b]0;t\x07",
        "\x1b]8;;https://example.com\x07", "\x1b", "\x1b[", "\x18", "\x1b[b", "\x1b[3b", "\x1b[2;b",
        "\xe2\x80\x8b", "\x1b_apc\x1b\\", "\x1b^", "m", ";1",
        // Broken UTF-8: a lone lead byte or tail byte, a cut character, an
        // overlong form, a surrogate, beyond U+10FFFF, a five-byte form.
        "\xc2", "\x86", "\x9b", "\xff", "\xe4\xb8", "\xc0\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80",
        "\xf8\x88\x80\x80\x80",
    }));
    const char *configured = std::getenv("OTTAVEL_FUZZ_SECONDS");
    const auto budget = std::chrono::seconds(configured ? std::atoi(configured) : 3);
    const auto end = std::chrono::steady_clock::now() + budget;
    const unsigned firstSeed = fuzzSeed();
    HangWatchdog watchdog("random terminal output");
    for (unsigned seed = firstSeed; std::chrono::steady_clock::now() < end; ++seed) {
        watchdog.kick();
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> pick(0, int(pieces.size()) - 1);
        std::uniform_int_distribution<int> columns(1, 200);
        std::uniform_int_distribution<int> rows(1, 30);
        TerminalEmulator terminal(80, 24);
        for (int i = 0; i < 300; ++i) {
            if (random() % 6 == 0) {
                terminal.resize(columns(random), rows(random));
            } else {
                // Pieces also arrive glued to their neighbours.
                QByteArray chunk = pieces[pick(random)];
                while (random() % 3 == 0)
                    chunk += pieces[pick(random)];
                terminal.feed(chunk);
            }
            const QPoint cursor = terminal.cursorPosition();
            ASSERT_TRUE(cursor.x() >= 0 && cursor.x() < terminal.columns() && cursor.y() >= 0 && cursor.y() < terminal.rows())
                << "seed " << seed << " step " << i;
        }
        expectSound(terminal, "seed " + std::to_string(seed));
        terminal.exportText(TerminalEmulator::Buffer::Normal);
        if (::testing::Test::HasFailure())
            return;
    }
}
