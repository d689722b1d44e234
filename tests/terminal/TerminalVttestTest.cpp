#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalTestPrinters.h"
#include "terminal/TerminalTextReadings.h"

#include <QFile>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// One line of a recorded conversation with vttest (see the fixture's head).
struct VttestRecord
{
    enum class Kind { Output, Typed, Sent, Screen } kind;
    // Output: vttest's bytes. Typed: the key ("Return") or the text typed.
    // Sent: the bytes the terminal sent since the last Sent record.
    // Screen: the name vttest's test has here.
    QByteArray data;
    // Screen: the rows vttest says a correct terminal shows, and whether the
    // screen is in reverse (light background).
    QStringList rows;
    bool isLight = false;
};

// "\\" and "\xHH" stand for the bytes they name; everything else for itself.
QByteArray unescaped(QByteArrayView text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'x' && i + 3 < text.size()) {
            bytes += char(text.sliced(i + 2, 2).toByteArray().toInt(nullptr, 16));
            i += 3;
        } else if (text[i] == '\\' && i + 1 < text.size()) {
            bytes += text[++i];
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

std::optional<std::vector<VttestRecord>> readTranscript(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.readAll().split('\n');
    std::vector<VttestRecord> records;
    for (const QByteArray &line : lines) {
        if (line.startsWith('|') && !records.empty() && records.back().kind == VttestRecord::Kind::Screen) {
            records.back().rows << QString::fromUtf8(line.sliced(1));
            continue;
        }
        const qsizetype space = line.indexOf(' ');
        const QByteArray kind = line.first(space < 0 ? line.size() : space);
        const QByteArray rest = space < 0 ? QByteArray() : line.sliced(space + 1);
        if (kind == "vttest")
            records.push_back({VttestRecord::Kind::Output, unescaped(rest), {}});
        else if (kind == "type")
            records.push_back({VttestRecord::Kind::Typed, rest, {}});
        else if (kind == "sends")
            records.push_back({VttestRecord::Kind::Sent, unescaped(rest), {}});
        else if (kind == "screen")
            records.push_back({VttestRecord::Kind::Screen, rest.sliced(rest.indexOf(' ') + 1), {}, rest.startsWith("light")});
    }
    return records;
}

} // namespace

// vttest's menus 1 (cursor movements), 2 (screen features) and 6 (terminal
// reports), recorded once with vttest 2.7: its output goes into the
// terminal as it came, the keys a person pressed are pressed, and what the
// terminal sends back (its answers to vttest's questions, the bytes of the
// keys) must be what vttest took as correct. At each point where vttest
// waits for Return, the screen must show what vttest's text there says a
// correct terminal shows. The screens asking for 132 columns are drawn at the
// 80 the window gives (vttest was told 80 was the widest).
TEST(TerminalAgainstVttest, ScreensOfCursorMovementsScreenFeaturesAndReports)
{
    const std::optional<std::vector<VttestRecord>> transcript = readTranscript(
        qEnvironmentVariable("OTTAVEL_SOURCE_DIR") + u"/tests/terminal/fixtures/vttest-screens-1-2-6.txt"_s);
    ASSERT_TRUE(transcript && !transcript->empty()) << "the fixture could not be read; is OTTAVEL_SOURCE_DIR set?";
    TerminalEmulator terminal(80, 24);
    QByteArray sent;
    QObject::connect(&terminal, &TerminalEmulator::bytesToSend, [&](const QByteArray &bytes) { sent += bytes; });
    QByteArray lastScreen = "the start";
    for (const VttestRecord &record : *transcript) {
        switch (record.kind) {
        case VttestRecord::Kind::Output:
            terminal.feed(record.data);
            break;
        case VttestRecord::Kind::Typed:
            if (record.data == "Return")
                terminal.sendKey(Qt::Key_Return, Qt::NoModifier, u"\r"_s);
            else
                terminal.sendText(QString::fromUtf8(record.data));
            break;
        case VttestRecord::Kind::Sent:
            EXPECT_EQ(sent, record.data) << "after " << lastScreen.toStdString();
            sent.clear();
            break;
        case VttestRecord::Kind::Screen:
            lastScreen = record.data;
            EXPECT_EQ(screenRows(terminal), record.rows) << record.data.toStdString();
            EXPECT_EQ(terminal.isReverseVideo(), record.isLight) << record.data.toStdString();
            break;
        }
    }
    EXPECT_TRUE(sent.isEmpty()) << sent.toStdString();
}
