#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalStreamScanner.h"
#include "terminal/TerminalTestPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <numeric>
#include <ostream>
#include <random>
#include <vector>

namespace {

struct Event
{
    enum Kind { Bytes, Command, Repeat } kind;
    QByteArray data;

    friend bool operator==(const Event &, const Event &) = default;
    friend void PrintTo(const Event &event, std::ostream *out)
    {
        static const char *const kinds[] = {"bytes", "command", "repeat"};
        *out << kinds[event.kind] << " \"" << event.data.toPercentEncoding(" ;:?=$").toStdString() << '"';
    }
};

// Records what the scanner hands on, joining neighbouring pass-through
// pieces, since how they are grouped depends on the chunking.
class RecordingSink : public TerminalStreamScanner::Sink
{
public:
    std::vector<Event> events;

    void passThrough(QByteArrayView bytes) override
    {
        if (!events.empty() && events.back().kind == Event::Bytes)
            events.back().data += bytes.toByteArray();
        else
            events.push_back({Event::Bytes, bytes.toByteArray()});
    }
    void operatingSystemCommand(QByteArrayView command) override
    {
        events.push_back({Event::Command, command.toByteArray()});
    }
    // Written back as the bytes it came from, so a stream without commands
    // still comes out unchanged.
    void deviceControlString(QByteArrayView string) override
    {
        passThrough("\x1bP" + string.toByteArray() + "\x1b\\");
    }
    void repeatPrecedingCharacter(int count) override { events.push_back({Event::Repeat, QByteArray::number(count)}); }
};

std::vector<Event> scanInChunks(const QByteArray &stream, const std::vector<qsizetype> &cuts)
{
    TerminalStreamScanner scanner;
    RecordingSink sink;
    qsizetype start = 0;
    for (const qsizetype cut : cuts) {
        scanner.scan(QByteArrayView(stream).sliced(start, cut - start), sink);
        start = cut;
    }
    scanner.scan(QByteArrayView(stream).sliced(start), sink);
    return sink.events;
}

std::vector<Event> scanWhole(const QByteArray &stream)
{
    return scanInChunks(stream, {});
}

// A stream of terminal output built from the pieces that matter to the
// scanner, with random payloads: text, OSC strings with either terminator,
// CSI sequences (some selecting the alternate screen), device strings,
// aborts, C1 controls and cut characters in UTF-8 and, unless left out, lone
// escapes (whose following control characters the scanner runs first, as a
// terminal would).
QByteArray randomStream(std::mt19937 &random, bool loneEscapes = true)
{
    static const QByteArray pieces[] = {
        "plain text ", "\xc3\xa9\xe6\x97\xa5", "\r\n", "\x1b[31m", "\x1b[?1049h", "\x1b[?25;47h", "\x1b[?1049l",
        "\x1b[2J", "\x1b" "7", "\x1b(B", "\x1bP+q544e\x1b\\", "\x1b_app\x1b\\", "\x1b^pm\x07\x1b\\", "\x1b[3b",
        "\x18", "\x07", "]", "\\", "\xc2\x9b", "\xc2\x9c", "\xc2", "\xe4\xb8",
        "\x1b\x1b", "\x1b", "\x1b[",
    };
    const int lastPiece = int(std::size(pieces)) - (loneEscapes ? 0 : 3);
    std::uniform_int_distribution<int> pick(0, lastPiece + 2);
    std::uniform_int_distribution<int> payloadLength(0, 40);
    std::uniform_int_distribution<int> byte(0x20, 0xFF);
    QByteArray stream;
    for (int i = 0; i < 60; ++i) {
        const int choice = pick(random);
        if (choice < lastPiece) {
            stream += pieces[choice];
            continue;
        }
        QByteArray payload;
        for (int n = payloadLength(random); n > 0; --n)
            payload += char(byte(random));
        payload.replace('\x1b', 'e');
        const QByteArray codes[] = {"0;", "2;", "7;", "8;;", "52;c;"};
        stream += "\x1b]" + codes[random() % std::size(codes)] + payload + (random() % 2 ? "\x07" : "\x1b\\");
    }
    return stream;
}

} // namespace

TEST(TerminalStreamScanner, TakesCommandsOutAndLeavesEverythingElse)
{
    // The device string cut short by the OSC is dropped, as a terminal drops
    // a string that an escape sequence interrupts.
    const std::vector<Event> events = scanWhole("a\x1b]0;title\x07" "b\x1b]52;c;eA==\x1b\\c\x1b[?1049hd\x1bP1$r\x1b]2;t\x07");
    const std::vector<Event> expected = {
        {Event::Bytes, "a"},
        {Event::Command, "0;title"},
        {Event::Bytes, "b"},
        {Event::Command, "52;c;eA=="},
        {Event::Bytes, "c\x1b[?1049hd"},
        {Event::Command, "2;t"},
    };
    EXPECT_EQ(events, expected);
}

// A UTF-8 character cut short by a control, an escape or a byte that cannot
// continue it is one replacement character, whole or split anywhere: libvterm
// kept waiting for the rest of one that began a write, across what came
// between, and a later byte completed it into a C1 control. A C1 control in
// UTF-8 becomes its 7-bit form.
TEST(TerminalStreamScanner, CharactersCutShortBecomeReplacementCharactersAndC1ControlsEscapes)
{
    struct Case
    {
        QByteArray stream;
        QByteArray passed;
    };
    const Case cases[] = {
        {"a\xc2\rb", "a\xef\xbf\xbd\rb"},
        {"\xe4\xb8\x1b[m\xad", "\xef\xbf\xbd\x1b[m\xad"},
        {"\xf0\x9f\x98x\xc3\xa9", "\xef\xbf\xbdx\xc3\xa9"},
        {"\xc2\xc2\x9b" "1m", "\xef\xbf\xbd\x1b[1m"},
        {"\xc2\x85\xc2\x86\xc2\xa0", "\x1b" "E\xc2\xa0"},
        {"\x80\xe4\xb8\xad", "\x80\xe4\xb8\xad"},
    };
    for (const Case &c : cases) {
        for (qsizetype cut = 0; cut <= c.stream.size(); ++cut) {
            QByteArray passed;
            for (const Event &event : scanInChunks(c.stream, {cut}))
                passed += event.data;
            EXPECT_EQ(passed, c.passed) << c.stream.toPercentEncoding().toStdString() << " cut at " << cut;
        }
    }
}

TEST(TerminalStreamScanner, DeviceStringsArriveWholeHoweverTheyAreSplit)
{
    const QByteArray overlong(TerminalStreamScanner::maximumControlStringLength + 1, 'x');
    const QByteArray stream = "a\x1bP$qm\x1b\\b\x1bP$qt\x07" "c\x1bPcancelled\x18" "d\x1bP" + overlong + "\x1b\\e";
    const std::vector<Event> expected = {{Event::Bytes, "a\x1bP$qm\x1b\\b\x1bP$qt\x1b\\cde"}};
    EXPECT_EQ(scanWhole(stream), expected);
    std::vector<qsizetype> everyByte(size_t(stream.size() - 1));
    std::iota(everyByte.begin(), everyByte.end(), 1);
    EXPECT_EQ(scanInChunks(stream, everyByte), expected);
}

// REP is handed on as a count, never as bytes; SOS, PM and APC strings are
// swallowed up to their ST, a CAN or another escape; and so is a CSI
// sequence too long to be examined.
TEST(TerminalStreamScanner, TakesRepeatsOutAndSwallowsSosPmAndApcStrings)
{
    const QByteArray overlong = "\x1b[" + QByteArray(TerminalStreamScanner::maximumHeldSequenceLength, '0') + "3b";
    const QByteArray stream = "x\x1b[5b\x1b[b\x1b[0;7b\x1b[2\r\nb\x1b[99999999999999b\x1b[?3b\x1b[ 3b"
                              "a\x1b_apc\x07still\x1b\\b\x1bXsos\x18" "c\x1b^pm\x1b[31md" + overlong + "e";
    const std::vector<Event> expected = {
        {Event::Bytes, "x"},
        {Event::Repeat, "5"},
        {Event::Repeat, "1"},
        {Event::Repeat, "1"},
        // A control within the sequence acts before the repeat.
        {Event::Bytes, "\r\n"},
        {Event::Repeat, "2"},
        {Event::Repeat, QByteArray::number(INT_MAX)},
        {Event::Bytes, "abc\x1b[31mde"},
    };
    EXPECT_EQ(scanWhole(stream), expected);
    std::vector<qsizetype> everyByte(size_t(stream.size() - 1));
    std::iota(everyByte.begin(), everyByte.end(), 1);
    EXPECT_EQ(scanInChunks(stream, everyByte), expected);
}

// libvterm 0.1.4 writes past its list of 16 parameters. What follows the
// sixteenth is left out up to the intermediate and final bytes; the bytes that
// act in place among the parameters stay.
TEST(TerminalStreamScanner, ParametersBeyondTheSixteenthAreLeftOut)
{
    const QByteArray sixteen = "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16";
    const struct
    {
        const char *name;
        QByteArray stream;
        QByteArray passed;
    } cases[] = {
        {"sixteen are kept", "\x1b[" + sixteen + "m", "\x1b[" + sixteen + "m"},
        {"the seventeenth goes", "\x1b[" + sixteen + ";17m", "\x1b[" + sixteen + "m"},
        {"empty ones count", "\x1b[1" + QByteArray(40, ';') + "31m", "\x1b[1" + QByteArray(15, ';') + "m"},
        {"sub-parameters count", "\x1b[" + sixteen + ":1:2m", "\x1b[" + sixteen + "m"},
        {"private marker and intermediate stay", "\x1b[?" + sixteen + ";17;18$p", "\x1b[?" + sixteen + "$p"},
        {"controls and DEL among them stay", "\x1b[" + sixteen + ";1\b7\x7f;1\rm", "\x1b[" + sixteen + "\b\x7f\rm"},

        {"device control strings too", "\x1bP" + sixteen + ";17$qm\x1b\\", "\x1bP" + sixteen + "$qm\x1b\\"},
    };
    for (const auto &c : cases) {
        const std::vector<Event> expected = {{Event::Bytes, c.passed}};
        EXPECT_EQ(scanWhole(c.stream), expected) << c.name;
        std::vector<qsizetype> everyByte(size_t(c.stream.size() - 1));
        std::iota(everyByte.begin(), everyByte.end(), 1);
        EXPECT_EQ(scanInChunks(c.stream, everyByte), expected) << c.name;
    }
}

// A control or escape sequence cut short is abandoned: only the controls
// within it and the CAN or SUB that cut it go on, never the unfinished
// sequence, which libvterm would go on reading in the text after a string it
// never sees. A whole one goes on in one piece.
TEST(TerminalStreamScanner, SequencesCutShortAreAbandoned)
{
    const struct
    {
        const char *name;
        QByteArray stream;
        std::vector<Event> expected;
    } cases[] = {
        {"by CAN", "\x1b[1;2\r3\x18x", {{Event::Bytes, "\r\x18x"}}},
        {"by SUB", "\x1b[?1\x1ax", {{Event::Bytes, "\x1ax"}}},
        {"by an escape sequence", "\x1b[1;\n2\x1b" "7x", {{Event::Bytes, "\n\x1b" "7x"}}},
        {"by a command", "\x1b[1;2\x1b]0;t\x07;3mx", {{Event::Command, "0;t"}, {Event::Bytes, ";3mx"}}},
        {"by a device string", "\x1b[1;2\x1bP$qm\x1b\\;3mx", {{Event::Bytes, "\x1bP$qm\x1b\\;3mx"}}},
        {"by an application string", "\x1b[1;2\x1b_apc\x1b\\;3mx", {{Event::Bytes, ";3mx"}}},
        {"an escape sequence, by a command", "\x1b(\r\x1b]0;t\x07" "0x", {{Event::Bytes, "\r"}, {Event::Command, "0;t"}, {Event::Bytes, "0x"}}},
        {"an escape sequence whole", "\x1b(\r0x\x1b" "7", {{Event::Bytes, "\r\x1b(0x\x1b" "7"}}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(scanWhole(c.stream), c.expected) << c.name;
        std::vector<qsizetype> everyByte(size_t(c.stream.size() - 1));
        std::iota(everyByte.begin(), everyByte.end(), 1);
        EXPECT_EQ(scanInChunks(c.stream, everyByte), c.expected) << c.name;
    }
}

// A string cut short by an escape other than its terminator is dropped too:
// applied up to the escape, a folder report would name another folder.
TEST(TerminalStreamScanner, AbortedAndOverlongCommandsAreDropped)
{
    const QByteArray overlong = QByteArray(TerminalStreamScanner::maximumCommandLength + 1, 'x');
    const std::vector<Event> events = scanWhole("\x1b]0;cancelled\x18" "a\x1b]52;c;" + overlong + "\x07" "b"
                                                "\x1b]7;file://localhost/srv/a\x1b[31mc");
    EXPECT_EQ(events, (std::vector<Event>{{Event::Bytes, "ab\x1b[31mc"}}));
}

TEST(TerminalStreamScanner, OutputWithoutCommandsPassesUnchanged)
{
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        QByteArray stream = randomStream(random, false);
        // Without "ESC ]", REP, the strings that are swallowed, characters
        // cut short and C1 controls in UTF-8, nothing is taken out, added or
        // changed.
        stream = QString::fromUtf8(stream).toUtf8().replace('\xc2', 'c');
        for (const QByteArrayView taken : {"\x1b]", "\x1b_", "\x1b^", "\x1b[3b"}) {
            while (stream.contains(taken))
                stream.replace(taken, taken.sliced(1));
        }
        // A final CAN ends whatever sequence is still being held back.
        stream += '\x18';
        QByteArray joined;
        for (const Event &event : scanWhole(stream)) {
            if (event.kind == Event::Bytes)
                joined += event.data;
        }
        EXPECT_EQ(joined, stream) << "round " << round;
    }
}

TEST(TerminalStreamScanner, AnyChunkingGivesTheSameResultAsOneChunk)
{
    std::mt19937 random(20240611);
    for (int round = 0; round < 500; ++round) {
        const QByteArray stream = randomStream(random);
        std::vector<qsizetype> cuts;
        std::uniform_int_distribution<qsizetype> position(0, stream.size());
        for (int n = int(random() % 12); n > 0; --n)
            cuts.push_back(position(random));
        std::sort(cuts.begin(), cuts.end());
        ASSERT_EQ(scanInChunks(stream, cuts), scanWhole(stream)) << "round " << round;

        // Byte by byte, the worst case of SSH reads.
        std::vector<qsizetype> everyByte(size_t(stream.size()));
        std::iota(everyByte.begin(), everyByte.end(), 0);
        ASSERT_EQ(scanInChunks(stream, everyByte), scanWhole(stream)) << "round " << round;
    }
}

TEST(TerminalStreamScanner, TerminalShowsTheSameWhateverTheChunking)
{
    std::mt19937 random(99);
    for (int round = 0; round < 100; ++round) {
        const QByteArray stream = randomStream(random);
        TerminalEmulator whole(30, 6);
        whole.feed(stream);
        TerminalEmulator chunked(30, 6);
        for (qsizetype start = 0; start < stream.size();) {
            const qsizetype length = std::min<qsizetype>(1 + random() % 7, stream.size() - start);
            chunked.feed(QByteArrayView(stream).sliced(start, length));
            start += length;
        }
        EXPECT_EQ(chunked.exportText(TerminalEmulator::Buffer::Active), whole.exportText(TerminalEmulator::Buffer::Active))
            << "round " << round;
        EXPECT_EQ(chunked.title(), whole.title()) << "round " << round;
        EXPECT_EQ(chunked.currentDirectory(), whole.currentDirectory()) << "round " << round;
    }
}
