#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalTestPrinters.h"
#include "terminal/TerminalTextReadings.h"

#include <QFile>
#include <QSize>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int columns = 40;
constexpr int rows = 12;

// A private tmux server, its own socket and configuration, killed at the end.
class TmuxServer
{
public:
    TmuxServer()
    {
        QFile config(m_dir.filePath(QStringLiteral("tmux.conf")));
        if (config.open(QIODevice::WriteOnly))
            config.write("set -g status off\nset -g history-limit 10000\n");
    }
    ~TmuxServer() { run({QStringLiteral("kill-server")}); }

    QString socket() const { return m_dir.filePath(QStringLiteral("tmux.sock")); }

    // A pane of `width` x `height` that has printed `output` (and stays).
    bool show(const QByteArray &output, int width = columns, int height = rows) const
    {
        QFile file(path(QStringLiteral("output.bin")));
        if (!file.open(QIODevice::WriteOnly) || file.write(output) != output.size())
            return false;
        file.close();
        const QString command =
            QStringLiteral("cat '%1'; tmux -S '%2' wait-for -S shown; sleep 600").arg(file.fileName(), socket());
        return run({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-x"), QString::number(width),
                    QStringLiteral("-y"), QString::number(height), command})
            && run({QStringLiteral("wait-for"), QStringLiteral("shown")});
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    std::optional<QByteArray> run(const QStringList &arguments) const
    {
        QProcess tmux;
        tmux.start(QStringLiteral("tmux"),
                   QStringList{QStringLiteral("-S"), socket(), QStringLiteral("-f"), path(QStringLiteral("tmux.conf"))}
                       + arguments);
        if (!tmux.waitForFinished(10'000) || tmux.exitCode() != 0)
            return std::nullopt;
        return tmux.readAllStandardOutput();
    }

private:
    QTemporaryDir m_dir;
};

// Output that exercises the parts of the emulator a shell session uses:
// colours, wrapping, tabs, carriage returns, cursor moves, erasing, inserting
// and deleting characters and lines, scroll regions, wide and combining
// characters, and enough lines to scroll the screen.
QByteArray sampleOutput()
{
    QByteArray out;
    for (int i = 1; i <= 15; ++i)
        out += "line " + QByteArray::number(i) + "\t\x1b[3" + QByteArray::number(i % 8) + "mcolour\x1b[0m\n";
    out += "a line long enough to wrap past the forty columns of the pane\n";
    out += "overwritten\rOVER\n";
    out += "tab\tstops\tat\teight\n";
    out += "erase to end\x1b[5D\x1b[K\n";
    out += "insert\x1b[3D\x1b[2@++\n";
    out += "delete these\x1b[6D\x1b[3P\n";
    out += "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e wide, cafe\xcc\x81 combined\n";
    out += "\x1b" "7\x1b[2;5Hmoved\x1b" "8 back\n";
    out += "\x1b[3;10r\x1b[10;1H\nscrolled in region\x1b[r\n";
    out += "\x1b[4;1H\x1b[2L\x1b[6;1H\x1b[1M";
    out += "\x1b[12;1Hbottom\x08\x08\x08" "BOT";
    return out;
}

// A shell session's output: a login message of long lines, coloured and
// plain lines longer than the narrowest width, wide and combining
// characters (one wide character on each side of a wrap), tabs, a line
// that fills its row exactly, and a prompt at the bottom.
QByteArray wrappingOutput()
{
    QByteArray out = "Linux host 6.1.0-18-amd64 #1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01) x86_64\n\n"
                     "The programs included with the Debian GNU/Linux system are free software;\n"
                     "the exact distribution terms for each program are described in the\n"
                     "individual files in /usr/share/doc/*/copyright.\n\n";
    for (int i = 1; i <= 30; ++i) {
        out += "\x1b[3" + QByteArray::number(i % 8) + "mentry " + QByteArray::number(i) + "\x1b[0m";
        out += QByteArray(i * 3, char('a' + i % 26)) + " end\n";
    }
    out += "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe6\x96\x87\xe5\xad\x97\xe5\x88\x97 wide text that runs on "
           "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\n";
    out += "cafe\xcc\x81 and nai\xcc\x88ve, combined across a long long long long long long line\n";
    out += "tab\tseparated\tcolumns\tin\ta\tlong\trow\tof\ttext\n";
    out += QByteArray(80, '=') + "\n";
    out += "me@host:~$ ls -la /a/path/that/is/long/enough/to/wrap/on/a/narrow/phone/screen";
    return out;
}

} // namespace

TEST(TerminalAgainstTmux, ShowsTheSameScreenForTheSameOutput)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tmux")).isEmpty())
        GTEST_SKIP() << "tmux is not installed";
    TmuxServer tmux;
    const QByteArray output = sampleOutput();
    ASSERT_TRUE(tmux.show(output));
    const std::optional<QByteArray> captured = tmux.run({QStringLiteral("capture-pane"), QStringLiteral("-p")});
    ASSERT_TRUE(captured);
    QStringList expected = QString::fromUtf8(*captured).split(u'\n');
    expected.removeLast();

    // The pane's terminal turns every line feed into CR LF on the way out.
    TerminalEmulator terminal(columns, rows);
    terminal.feed(QByteArray(output).replace("\n", "\r\n"));
    EXPECT_EQ(screenRows(terminal), expected);
}

// 50,000 lines through a 10,000-line scrollback, then a smaller window:
// the history and screen still read as tmux's (tmux drops its oldest
// lines a tenth of its limit at a time, so the newest lines are compared).
TEST(TerminalAgainstTmux, KeepsTheSameHistoryAfterFiftyThousandLinesAndAResize)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tmux")).isEmpty())
        GTEST_SKIP() << "tmux is not installed";
    TmuxServer tmux;
    QByteArray output;
    for (int i = 1; i <= 50000; ++i)
        output += "\x1b[3" + QByteArray::number(i % 8) + "mline\x1b[0m " + QByteArray::number(i) + "\t\xc3\xa9\n";
    ASSERT_TRUE(tmux.show(output));
    ASSERT_TRUE(tmux.run({QStringLiteral("resize-window"), QStringLiteral("-x"), QString::number(columns - 10),
                          QStringLiteral("-y"), QString::number(rows - 4)}));
    const std::optional<QByteArray> captured =
        tmux.run({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-S"), QStringLiteral("-")});
    ASSERT_TRUE(captured);
    QStringList expected = QString::fromUtf8(*captured).split(u'\n');
    expected.removeLast();
    while (!expected.isEmpty() && expected.constLast().isEmpty())
        expected.removeLast();

    TerminalEmulator terminal(columns, rows);
    terminal.setScrollbackLimit(10000);
    terminal.feed(QByteArray(output).replace("\n", "\r\n"));
    terminal.resize(columns - 10, rows - 4);
    QStringList shown = QString::fromUtf8(terminal.exportText(TerminalEmulator::Buffer::Normal)).split(u'\n');
    shown.removeLast();

    ASSERT_EQ(terminal.scrollbackLineCount(), 10000);
    ASSERT_GE(expected.size(), 9000);
    EXPECT_EQ(shown.mid(shown.size() - expected.size()), expected);
}

// Narrowing a pane and widening it again, as a split, a rotated phone or a
// smaller window do, keeps every line whole: the same output through the
// same sizes reads as tmux's pane reads, its wrapped rows joined.
TEST(TerminalAgainstTmux, KeepsLinesWholeThroughNarrowingAndWidening)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tmux")).isEmpty())
        GTEST_SKIP() << "tmux is not installed";
    const QByteArray output = wrappingOutput();
    const std::vector<QSize> sizes = {{40, 24}, {23, 24}, {57, 20}, {80, 24}, {31, 30}, {80, 24}, {120, 10}};
    TmuxServer tmux;
    ASSERT_TRUE(tmux.show(output, 80, 24));
    TerminalEmulator terminal(80, 24);
    terminal.setScrollbackLimit(10000);
    terminal.feed(QByteArray(output).replace("\n", "\r\n"));

    for (const QSize size : sizes) {
        ASSERT_TRUE(tmux.run({QStringLiteral("resize-window"), QStringLiteral("-x"), QString::number(size.width()),
                              QStringLiteral("-y"), QString::number(size.height())}));
        terminal.resize(size.width(), size.height());
        const std::optional<QByteArray> captured = tmux.run({QStringLiteral("capture-pane"), QStringLiteral("-p"),
                                                             QStringLiteral("-J"), QStringLiteral("-S"), QStringLiteral("-")});
        ASSERT_TRUE(captured);
        EXPECT_EQ(joinedLines(terminal), joinedLines(QString::fromUtf8(*captured)))
            << size.width() << "x" << size.height();
    }
}
