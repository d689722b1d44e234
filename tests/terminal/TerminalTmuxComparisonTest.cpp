#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalTestPrinters.h"

#include <QFile>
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

    // A pane of columns x rows that has printed `output` (and stays).
    bool show(const QByteArray &output) const
    {
        QFile file(path(QStringLiteral("output.bin")));
        if (!file.open(QIODevice::WriteOnly) || file.write(output) != output.size())
            return false;
        file.close();
        const QString command =
            QStringLiteral("cat '%1'; tmux -S '%2' wait-for -S shown; sleep 600").arg(file.fileName(), socket());
        return run({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-x"), QString::number(columns),
                    QStringLiteral("-y"), QString::number(rows), command})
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
    QStringList shown;
    for (int row = 0; row < rows; ++row)
        shown << terminal.screenLine(row).text();
    EXPECT_EQ(shown, expected);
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
