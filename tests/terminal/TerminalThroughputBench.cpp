#include "ssh/SSHConnection.h"
#include "support/BenchPeer.h"
#include "support/FrameCounter.h"
#include "support/SSHConnectionErrorPrinting.h"
#include "support/TerminalRecorder.h"
#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalEmulatorView.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <functional>
#include <memory>
#include <optional>
#include <random>

// Run by hand through bench/terminal_throughput_bench.sh; never part of the
// test run (disabled) and never asserting a time. Prints MiB/s for the
// terminal core, for the drawn item and for references in the same rounds,
// the same over SSH, and the memory of full scrollbacks against tmux's.

namespace {

constexpr qsizetype chunkSize = 32 * 1024;

// The output fed in every round: OTTAVEL_BENCH_MB, 100 MiB when unset.
qsizetype outputBytes()
{
    return benchBytes(100);
}

// What a busy shell session looks like: coloured build output, UTF-8 text,
// long wrapping lines, progress lines redrawn with CR and erase, titles.
QByteArray mixedOutput(qsizetype size)
{
    std::mt19937 random(1);
    const QByteArray pieces[] = {
        "\x1b[32mok\x1b[0m compiling src/terminal/TerminalEmulator.cpp\r\n",
        "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xe2\x94\x80\xe2\x94\x80 na\xc3\xafve r\xc3\xa9sum\xc3\xa9\r\n",
        QByteArray(180, 'x') + "\r\n",
        "\r\x1b[K[#####     ] 50%\r\x1b[K[##########] 100%\r\n",
        "\x1b[1;33mwarning:\x1b[0m unused variable \x1b[4m'x'\x1b[24m [-Wunused]\r\n",
        "\x1b]0;user@host: ~/src\x07$ ls -la\r\n",
        "drwxr-xr-x  2 user user 4096 Jan  1 00:00 \x1b[01;34mfolder\x1b[0m\r\n",
        "\x1b[38;5;208morange\x1b[0m \x1b[38;2;10;20;30mrgb\x1b[0m\ttab\tstops\r\n",
    };
    QByteArray out;
    out.reserve(size + 256);
    while (out.size() < size)
        out += pieces[random() % std::size(pieces)];
    out.truncate(size);
    return out;
}

// MiB/s of `bytes` in `nanoseconds`; 0 when the time is not one (a
// reference that failed reports -1).
double rate(qsizetype bytes, qint64 nanoseconds)
{
    return nanoseconds > 0 ? mebibytesPerSecond(bytes, nanoseconds / 1e9) : 0;
}

// `cat file` into /dev/null and through a tmux pane of the same size: the
// cost of reading the bytes, and of another terminal emulator parsing them.
qint64 timeCommand(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(600'000) || process.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed();
}

// A tmux configuration keeping `historyLimit` lines, as the terminal does.
QString tmuxConfig(const QTemporaryDir &folder, int historyLimit)
{
    const QString path = folder.filePath(QStringLiteral("tmux-%1.conf").arg(historyLimit));
    QFile config(path);
    if (config.open(QIODevice::WriteOnly))
        config.write("set -g status off\nset -g history-limit " + QByteArray::number(historyLimit) + "\n");
    return path;
}

qint64 timeThroughTmux(const QTemporaryDir &folder, const QString &file, int historyLimit)
{
    const QString socket = folder.filePath(QStringLiteral("tmux.sock"));
    const QStringList base{QStringLiteral("-S"), socket, QStringLiteral("-f"), tmuxConfig(folder, historyLimit)};
    const QString command = QStringLiteral("cat '%1'; tmux -S '%2' wait-for -S done").arg(file, socket);
    QElapsedTimer timer;
    timer.start();
    if (timeCommand(QStringLiteral("tmux"), base + QStringList{QStringLiteral("new-session"), QStringLiteral("-d"),
                                                              QStringLiteral("-x"), QStringLiteral("80"),
                                                              QStringLiteral("-y"), QStringLiteral("24"), command})
        < 0)
        return -1;
    const qint64 waited = timeCommand(QStringLiteral("tmux"), base + QStringList{QStringLiteral("wait-for"), QStringLiteral("done")});
    const qint64 elapsed = timer.nsecsElapsed();
    timeCommand(QStringLiteral("tmux"), base + QStringList{QStringLiteral("kill-server")});
    return waited < 0 ? -1 : elapsed;
}


// Resident memory in KiB of a process (VmRSS): a pid, or "self".
qint64 residentKiB(const QString &pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// How long the main thread's event loop was kept busy, seen by a timer due
// every millisecond: each firing's delay past its due time is the length of
// the turn that held it up.
class TurnMonitor
{
public:
    TurnMonitor()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(interval);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_turns.push_back(std::max<qint64>(0, now - m_last - interval * 1'000'000LL));
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }

    double longestMs() const { return m_turns.empty() ? 0 : *std::max_element(m_turns.begin(), m_turns.end()) / 1e6; }
    double percentileMs(double percent) const
    {
        if (m_turns.empty())
            return 0;
        std::vector<qint64> sorted = m_turns;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, size_t(sorted.size() * percent / 100))] / 1e6;
    }

private:
    static constexpr int interval = 1;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    std::vector<qint64> m_turns;
};

// OpenSSH's client with a PTY and the account's login shell on the
// fixture, kept open over the rounds as our connection is, its output into
// a pipe that this process reads and throws away.
class OpenSshShell
{
public:
    explicit OpenSshShell(const BenchSshd &bench)
    {
        m_ssh.start(QStringLiteral("ssh"), bench.openSshArguments({}));
    }
    ~OpenSshShell()
    {
        m_ssh.write("exit\n");
        if (!m_ssh.waitForFinished(30'000))
            m_ssh.kill();
        m_ssh.waitForFinished();
    }
    OpenSshShell(const OpenSshShell &) = delete;
    OpenSshShell &operator=(const OpenSshShell &) = delete;

    // Nanoseconds from typing `command` until `marker` has come out of the
    // pipe; -1, and a failure saying why, when it did not within the time.
    qint64 timeUntil(const QByteArray &command, const QByteArray &marker, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        m_ssh.write(command);
        QByteArray tail;
        while (timer.elapsed() < timeoutMs && m_ssh.waitForReadyRead(int(timeoutMs - timer.elapsed()))) {
            const QByteArray seen = tail + m_ssh.readAllStandardOutput();
            if (seen.contains(marker))
                return timer.nsecsElapsed();
            tail = seen.right(marker.size());
        }
        const std::string why = m_ssh.state() == QProcess::NotRunning
            ? "it ended (exit status " + std::to_string(m_ssh.exitCode()) + ")"
            : "the wait ran out";
        ADD_FAILURE() << "ssh printed no " << marker.toStdString() << ": " << why << "; "
                      << m_ssh.readAllStandardError().toStdString();
        return -1;
    }

private:
    QProcess m_ssh;
};

// The bytes in a file of the folder, for cat.
QString writtenFile(const QTemporaryDir &folder, const QByteArray &bytes)
{
    const QString path = folder.filePath(QStringLiteral("output.bin"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// How a view draws: painted straight into a window without a graphics API,
// else an image or the GPU renderer's quads.
const char *rendererOf(const TerminalEmulatorView &view)
{
    if (view.isGpuRendererActive())
        return "GPU";
    return view.window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? "software painter"
                                                                                                : "image";
}

// A terminal item filling an 800 x 480 window, keeping 5000 lines; with
// OTTAVEL_BENCH_GPU set it asks for the GPU renderer, which a window on a
// display with OpenGL (QT_QPA_PLATFORM=xcb) can give.
struct ShownView
{
    ShownView()
    {
        window.resize(800, 480);
        view = new TerminalEmulatorView(window.contentItem());
        view->setSize(window.size());
        view->setGpuRendererRequested(qEnvironmentVariableIsSet("OTTAVEL_BENCH_GPU"));
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
        view->emulator()->setScrollbackLimit(5000);
    }

    const char *renderer() const { return rendererOf(*view); }

    QQuickWindow window;
    TerminalEmulatorView *view = nullptr;
    bool exposed = false;
};

} // namespace

TEST(TerminalThroughputBench, DISABLED_FeedsMixedOutput)
{
    const QByteArray output = mixedOutput(outputBytes());
    const qsizetype bytes = output.size();
    QTemporaryDir folder;
    const QString file = writtenFile(folder, output);
    ShownView shown;
    ASSERT_TRUE(shown.exposed);

    const int rounds = benchRounds();
    BenchComparison core("core", "tmux");
    BenchComparison item("item", "tmux");
    BenchSamples longestTurns;
    BenchSamples cat;
    for (int round = 0; round < rounds; ++round) {
        qint64 coreTime = 0;
        qint64 itemTime = 0;
        qint64 tmuxTime = -1;
        inTurns(
            round,
            [&] {
                TerminalEmulator emulator(80, 24);
                emulator.setScrollbackLimit(5000);
                QElapsedTimer timer;
                timer.start();
                for (qsizetype offset = 0; offset < bytes; offset += chunkSize)
                    emulator.feed(QByteArrayView(output).sliced(offset, std::min(chunkSize, bytes - offset)));
                coreTime = timer.nsecsElapsed();

                // The item shown in a window: every chunk is followed by a
                // turn of the event loop, which draws a frame when one is
                // due. The longest turn is the longest the main thread is
                // kept from other work.
                qint64 longestTurn = 0;
                timer.restart();
                for (qsizetype offset = 0; offset < bytes; offset += chunkSize) {
                    QElapsedTimer turn;
                    turn.start();
                    shown.view->emulator()->feed(
                        QByteArrayView(output).sliced(offset, std::min(chunkSize, bytes - offset)));
                    QCoreApplication::processEvents();
                    longestTurn = std::max(longestTurn, turn.nsecsElapsed());
                }
                itemTime = timer.nsecsElapsed();
                longestTurns.add(longestTurn / 1e6);
            },
            [&] { tmuxTime = timeThroughTmux(folder, file, 5000); });
        core.add(rate(bytes, coreTime), rate(bytes, tmuxTime));
        item.add(rate(bytes, itemTime), rate(bytes, tmuxTime));
        const qint64 catTime = timeCommand(QStringLiteral("cat"), {file});
        if (catTime > 0) {
            cat.add(rate(bytes, catTime));
        } else {
            ADD_FAILURE() << "cat of the output failed in round " << round + 1;
            cat.addFailed();
        }
    }

    // The two sides do not take the bytes the same way, and the headline
    // says so: ours from memory, tmux through a pty.
    printBenchTitle(benchFigure(bytes / 1048576.0)
                        + " MiB of mixed output, 80x24, scrollback 5000. Ours: fed from this process's memory in "
                        + std::to_string(chunkSize)
                        + "-byte chunks, no pty and no read (the core parses; the item also draws in its window). "
                          "tmux: a new detached pane (history-limit 5000) reading the file from cat through its "
                          "pty, the server's start and end included",
                    rounds);
    core.print("terminal core", "MiB/s");
    item.print(std::string("terminal item (") + shown.renderer() + " renderer)", "MiB/s");
    std::cout << "  longest main-thread step of the item (feeding one " << chunkSize / 1024
              << " KiB chunk, then one pass of the event loop, which draws a frame when one is due): "
              << longestTurns.summary("ms") << '\n'
              << "  cat > /dev/null: " << cat.summary("MiB/s") << '\n';
}

namespace {

constexpr int scrollbackTerminals = 10;
constexpr int scrollbackLines = 10000;
// Enough lines that every scrollback (and tmux's history) is full.
constexpr int fedLines = 14000;

// Plain text as a log or a source file prints it: words on lines of 0 to
// 79 characters, no escape sequences.
QByteArray plainTextOutput()
{
    std::mt19937 random(2);
    static const char *const words[] = {"the", "terminal", "keeps", "its", "lines", "in", "a", "ring", "of",
                                        "blocks", "return", "value;", "if", "(count", ">", "0)", "{", "}", "//",
                                        "error:", "connection", "closed", "by", "127.0.0.1", "port", "22"};
    QByteArray out;
    for (int line = 0; line < fedLines; ++line) {
        const qsizetype length = qsizetype(random() % 80);
        QByteArray text;
        while (text.size() < length)
            text += QByteArray(words[random() % std::size(words)]) + ' ';
        out += text.left(length) + "\r\n";
    }
    return out;
}

// `ls -l --color` as GNU ls prints it: folders in bold blue, programs in
// bold green, links in bold cyan, each name's colour reset after it.
QByteArray colouredListingOutput()
{
    std::mt19937 random(3);
    static const char *const kinds[][2] = {{"drwxr-xr-x", "01;34"}, {"-rwxr-xr-x", "01;32"},
                                           {"lrwxrwxrwx", "01;36"}, {"-rw-r--r--", "0"}};
    QByteArray out;
    for (int line = 0; line < fedLines; ++line) {
        const auto &kind = kinds[random() % std::size(kinds)];
        out += QByteArray(kind[0]) + ' ' + QByteArray::number(int(random() % 9) + 1) + " user user "
            + QByteArray::number(int(random() % 1000000)).rightJustified(7) + " Jan "
            + QByteArray::number(int(random() % 28) + 1).rightJustified(2) + " 12:"
            + QByteArray::number(int(random() % 60)).rightJustified(2, '0') + " \x1b[" + kind[1] + "mname-"
            + QByteArray::number(line) + "\x1b[0m\r\n";
    }
    return out;
}

// The memory that terminals holding their lines add, and the lines they
// kept; for views, how they draw.
struct ScrollbackFigure
{
    qint64 bytes = 0;
    qint64 lines = 0;
    std::string renderer;

    double bytesPerLine() const { return lines > 0 ? double(bytes) / double(lines) : 0; }
};

// Set in the child process that makes one measurement of ours: "core" or
// "view", a space and the file of output to feed.
constexpr char scrollbackChild[] = "OTTAVEL_BENCH_SCROLLBACK_CHILD";
constexpr QByteArrayView scrollbackLine = "SCROLLBACK ";

// Feeds `output` in the pieces the throughput rounds use: libvterm takes
// four bytes of stack per byte of text in one write, which a whole file at
// once would leave resident and count as scrollback.
void feedInChunks(TerminalEmulator &emulator, const QByteArray &output)
{
    for (qsizetype offset = 0; offset < output.size(); offset += chunkSize)
        emulator.feed(QByteArrayView(output).sliced(offset, std::min(chunkSize, output.size() - offset)));
}

// Ten terminal cores fed `output`, their scrollbacks full, against this
// process's resident memory. As tmux's server has its first pane before it
// is measured, one idle terminal is made before.
ScrollbackFigure coreScrollback(const QByteArray &output)
{
    TerminalEmulator first(80, 24);
    const qint64 idle = residentKiB(QStringLiteral("self")) * 1024;
    std::vector<std::unique_ptr<TerminalEmulator>> cores;
    qint64 lines = 0;
    for (int i = 0; i < scrollbackTerminals; ++i) {
        cores.push_back(std::make_unique<TerminalEmulator>(80, 24));
        cores.back()->setScrollbackLimit(scrollbackLines);
        feedInChunks(*cores.back(), output);
        lines += cores.back()->scrollbackLineCount();
    }
    return {residentKiB(QStringLiteral("self")) * 1024 - idle, lines, {}};
}

// The same for ten views drawn in a window, which shows one idle view
// before it is measured.
ScrollbackFigure viewScrollback(const QByteArray &output)
{
    QQuickWindow window;
    window.resize(800, 480);
    (new TerminalEmulatorView(window.contentItem()))->setSize(window.size());
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.grabWindow();
    const qint64 idle = residentKiB(QStringLiteral("self")) * 1024;
    qint64 lines = 0;
    for (int i = 0; i < scrollbackTerminals; ++i) {
        auto *view = new TerminalEmulatorView(window.contentItem());
        view->setSize(window.size());
        view->emulator()->setScrollbackLimit(scrollbackLines);
        feedInChunks(*view->emulator(), output);
        lines += view->emulator()->scrollbackLineCount();
    }
    window.grabWindow();
    QCoreApplication::processEvents();
    const auto *last = qobject_cast<const TerminalEmulatorView *>(window.contentItem()->childItems().constLast());
    return {residentKiB(QStringLiteral("self")) * 1024 - idle, lines, rendererOf(*last)};
}

// In the child: the one measurement it was started for, printed on a line
// of its own.
void measureScrollbackInThisProcess(const QByteArray &request)
{
    const QList<QByteArray> words = request.split(' ');
    QFile file(QString::fromLocal8Bit(words.value(1)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray output = file.readAll();
    const ScrollbackFigure figure = words.value(0) == "view" ? viewScrollback(output) : coreScrollback(output);
    std::cout << scrollbackLine.toByteArray().toStdString() << figure.bytes << ' ' << figure.lines << ' '
              << figure.renderer << std::endl;
}

// Ours measured in a new process, as tmux's server is new each time: a
// process that has done other work holds memory that it freed, and new
// lines would fill that first.
ScrollbackFigure scrollbackInChild(const QString &kind, const QString &file)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(scrollbackChild), kind + u' ' + file);
    child.setProcessEnvironment(environment);
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromUtf8(test->test_suite_name()),
                                                             QString::fromUtf8(test->name()))});
    EXPECT_TRUE(child.waitForFinished(600'000));
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith(scrollbackLine)) {
            const QList<QByteArray> words = line.sliced(scrollbackLine.size()).split(' ');
            return {words.value(0).toLongLong(), words.value(1).toLongLong(),
                    line.sliced(scrollbackLine.size()).split(' ').mid(2).join(' ').toStdString()};
        }
    }
    ADD_FAILURE() << "the " << kind.toStdString() << " measurement printed nothing";
    return {};
}

// Ten tmux panes that printed `file`, against the tmux server's resident
// memory, per line of history that tmux kept: it drops a tenth of its
// limit at a time, so it keeps between 9,000 and 10,000 lines, and counts
// them in #{history_size}.
ScrollbackFigure tmuxScrollback(const QTemporaryDir &folder, const QString &file, int round)
{
    // A server of its own each round: the last one may still be going away.
    const QString socket = folder.filePath(QStringLiteral("tmux-%1.sock").arg(round));
    const QStringList base{QStringLiteral("-S"), socket, QStringLiteral("-f"), tmuxConfig(folder, scrollbackLines)};
    bool failed = false;
    const auto tmux = [&](const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral("tmux"), base + arguments);
        if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            ADD_FAILURE() << "tmux " << arguments.join(u' ').toStdString() << " failed: "
                          << process.errorString().toStdString() << ' '
                          << process.readAllStandardError().toStdString();
            failed = true;
        }
        return process.readAllStandardOutput().trimmed();
    };
    tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-x"), QStringLiteral("80"),
          QStringLiteral("-y"), QStringLiteral("24"), QStringLiteral("sleep 100000")});
    if (failed)
        return {};
    const QString server = QString::fromLatin1(tmux({QStringLiteral("display-message"), QStringLiteral("-p"),
                                                     QStringLiteral("#{pid}")}));
    const qint64 idle = residentKiB(server) * 1024;
    for (int i = 0; i < scrollbackTerminals; ++i) {
        const QString fed = QStringLiteral("fed%1").arg(i);
        tmux({QStringLiteral("new-window"), QStringLiteral("-d"),
              QStringLiteral("cat '%1'; tmux -S '%2' wait-for -S %3; sleep 100000").arg(file, socket, fed)});
        tmux({QStringLiteral("wait-for"), fed});
    }
    const qint64 full = residentKiB(server) * 1024;
    qint64 lines = 0;
    for (const QByteArray &size :
         tmux({QStringLiteral("list-panes"), QStringLiteral("-a"), QStringLiteral("-F"), QStringLiteral("#{history_size}")})
             .split('\n'))
        lines += size.toLongLong();
    tmux({QStringLiteral("kill-server")});
    if (failed || idle < 0 || full < 0 || lines == 0) {
        ADD_FAILURE() << "tmux's panes gave no figure: resident " << idle << " then " << full << " bytes, " << lines
                      << " lines kept";
        return {};
    }
    return {full - idle, lines, {}};
}

// Rounds of the three measurements on one kind of output.
void compareScrollbacks(const std::string &kind, const QByteArray &output)
{
    QTemporaryDir folder;
    const QString file = writtenFile(folder, output);
    const int rounds = benchRounds();
    BenchComparison core("core", "tmux");
    BenchComparison view("view", "tmux");
    BenchSamples beyondCore;
    BenchSamples beyondCorePerView;
    BenchSamples tmuxLines;
    std::string renderer;
    for (int round = 0; round < rounds; ++round) {
        ScrollbackFigure corePanes;
        ScrollbackFigure viewPanes;
        ScrollbackFigure tmuxPanes;
        inTurns(
            round,
            [&] {
                corePanes = scrollbackInChild(QStringLiteral("core"), file);
                viewPanes = scrollbackInChild(QStringLiteral("view"), file);
            },
            [&] { tmuxPanes = tmuxScrollback(folder, file, round); });
        EXPECT_EQ(corePanes.lines, qint64(scrollbackTerminals) * scrollbackLines);
        core.add(corePanes.bytesPerLine(), tmuxPanes.bytesPerLine());
        view.add(viewPanes.bytesPerLine(), tmuxPanes.bytesPerLine());
        beyondCore.add(viewPanes.bytesPerLine() - corePanes.bytesPerLine());
        beyondCorePerView.add(double(viewPanes.bytes - corePanes.bytes) / scrollbackTerminals / 1024);
        if (tmuxPanes.lines > 0)
            tmuxLines.add(double(tmuxPanes.lines) / scrollbackTerminals);
        renderer = viewPanes.renderer;
    }
    printBenchTitle("Resident memory per line kept, " + kind + ", of " + std::to_string(scrollbackTerminals)
                        + " terminals keeping " + std::to_string(scrollbackLines)
                        + " lines each against as many tmux panes (history-limit " + std::to_string(scrollbackLines)
                        + ", lines kept: " + tmuxLines.summary() + " a pane), each measured in a new process, bytes",
                    rounds);
    core.print("terminal core", "bytes");
    view.print("drawn view (" + renderer + " renderer)", "bytes");
    std::cout << "  drawn view beyond its core: " << beyondCore.summary("bytes") << " a line, "
              << beyondCorePerView.summary("KiB") << " a view\n";
}

} // namespace

// Ten full scrollbacks of 10,000 lines, plain text and coloured: the
// terminal cores, then the same shown as drawn views, against ten tmux panes
// holding the same lines.
TEST(TerminalThroughputBench, DISABLED_HoldsTenFullScrollbacks)
{
    if (const QByteArray request = qgetenv(scrollbackChild); !request.isEmpty())
        return measureScrollbackInThisProcess(request);
    compareScrollbacks("plain text", plainTextOutput());
    compareScrollbacks("coloured ls -l", colouredListingOutput());
}

// The shown view fed by a real SSH connection, against OpenSSH's client
// printing the same file into a pipe from the same sshd: each on a
// connection kept open, timed from the command typed until the end of the
// file has come out of the connection. A connection that closes ends every
// wait at once; a wait that ran out or was ended so is a failure of its
// round, never a time.
TEST(TerminalThroughputBench, DISABLED_ShowsOutputOverSsh)
{
    BenchSshd bench;
    ASSERT_TRUE(bench.start()) << bench.errorString().toStdString();

    const QByteArray output = mixedOutput(outputBytes());
    const qsizetype bytes = output.size();
    // Where the bench account's shell can read it.
    const QString file = writtenFile(bench.files, output);

    ShownView shown;
    ASSERT_TRUE(shown.exposed);
    TerminalEmulatorView *view = shown.view;
    FrameCounter &counter = FrameCounter::of(shown.window);

    // The end of the file shows as "DONE2", the shell's prompt as "READY2";
    // the typed commands read "DONE$((1+1))" and "READY$((1+1))", so their
    // echoes do not count. The marker is looked for before the batch is fed,
    // so whoever watches the feed already knows.
    // Waits run the event loop itself: QTest::qWaitFor sleeps between turns,
    // which would slow what is measured.
    QEventLoop waiting;
    QByteArray marker;
    QByteArray tail;
    bool markerSeen = false;
    const auto watchFor = [&](const QByteArray &text) {
        marker = text;
        tail.clear();
        markerSeen = false;
    };
    // Why our connection closed, once it has: nothing it waited for comes.
    std::optional<std::string> closed;
    SSHConnection connection(
        bench.host, std::nullopt, std::nullopt,
        [&](const QByteArray &batch) {
            const QByteArray seen = tail + batch;
            tail = seen.right(marker.size());
            if (!markerSeen && !marker.isEmpty() && seen.contains(marker)) {
                markerSeen = true;
                waiting.quit();
            }
            view->emulator()->feed(batch);
        },
        [&](const std::optional<SSHConnectionError> &error) {
            closed = error ? error->errorDescription().toStdString() : std::string("the shell ended");
            waiting.quit();
            counter.stopWaiting();
        },
        bench.questions.handler());
    // Runs the event loop until something quits it or the time is up.
    const auto runUntil = [&](int timeoutMs) {
        if (closed)
            return;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &waiting, &QEventLoop::quit);
        timeout.start(timeoutMs);
        waiting.exec();
    };
    // What our side's failure in `step` was.
    const auto ourFailure = [&](const std::string &step) {
        return "view, " + step + ": " + (closed ? "the connection closed (" + *closed + ")" : "the wait ran out");
    };
    ASSERT_EQ(TerminalRecorder::errorOf(connection.connect(view->emulator()->columns(), view->emulator()->rows())),
              std::nullopt)
        << "view: our connection failed before the first round";
    // The shell reads what is typed once its start-up is done: the prompt
    // set here shows when it is, however long the start-up took, so that
    // none of it falls inside a timer.
    watchFor("READY2");
    connection.send("PS1='READY$((1+1))> '\r");
    runUntil(30'000);
    ASSERT_TRUE(markerSeen) << ourFailure("the shell's prompt before the first round");
    OpenSshShell ssh(bench);
    ASSERT_GE(ssh.timeUntil("PS1='READY$((1+1))> '\n", "READY2", 30'000), 0)
        << "ssh: the shell's prompt did not come before the first round";

    const int rounds = benchRounds();
    BenchComparison streaming("view", "ssh");
    const QByteArray catCommand = QStringLiteral("cat '%1'; echo DONE$((1+1))").arg(file).toUtf8();
    BenchSamples longestTurns;
    BenchSamples turns99;
    BenchSamples frameRates;
    BenchSamples drawingTimes;
    for (int round = 0; round < rounds; ++round) {
        qint64 viewTime = 0;
        qint64 sshTime = -1;
        const auto shownOverSsh = [&] {
            watchFor("DONE2");
            const quint64 framesBefore = counter.swapped();
            const std::chrono::nanoseconds drawingBefore = counter.drawing();
            TurnMonitor turns;
            QElapsedTimer timer;
            timer.start();
            connection.send(catCommand + '\r');
            runUntil(600'000);
            viewTime = markerSeen ? timer.nsecsElapsed() : -1;
            const quint64 frames = counter.swapped() - framesBefore;
            const qint64 drawing = (counter.drawing() - drawingBefore).count();
            if (!markerSeen) {
                ADD_FAILURE() << ourFailure("the output's end in round " + std::to_string(round + 1));
                for (BenchSamples *samples : {&longestTurns, &turns99, &frameRates, &drawingTimes})
                    samples->addFailed();
                return;
            }
            longestTurns.add(turns.longestMs());
            turns99.add(turns.percentileMs(99));
            frameRates.add(double(frames) / (viewTime / 1e9));
            drawingTimes.add(frames > 0 ? drawing / 1e6 / double(frames) : 0);
        };
        inTurns(round, shownOverSsh, [&] { sshTime = ssh.timeUntil(catCommand + '\n', "DONE2", 600'000); });
        streaming.add(rate(bytes, viewTime), rate(bytes, sshTime));
    }

    // Milliseconds from sending bytes until the first frame swapped after a
    // feed that made `isShown` true, when the render thread swapped it;
    // nothing, and a failure naming `step`, when no such frame came.
    const auto timeUntilDrawn = [&](const QByteArray &bytes, const std::function<bool()> &isShown,
                                    const std::string &step) -> std::optional<double> {
        std::optional<quint64> fedBy;
        const auto afterFeed = QObject::connect(view->emulator(), &TerminalEmulator::contentChanged, [&] {
            if (!fedBy && isShown())
                fedBy = counter.synchronised();
        });
        const FrameCounter::Clock::time_point sent = FrameCounter::Clock::now();
        connection.send(bytes);
        // An event loop of the frame counter's own: QTest::qWaitFor sleeps
        // 10 ms between its turns, which held back the feed of the echo and
        // then the frame's synchronisation, adding about 20 ms to each.
        const bool drawn = !closed && counter.waitForSwap([&] { return fedBy; }, 5000);
        QObject::disconnect(afterFeed);
        const std::optional<FrameCounter::Clock::time_point> swapped =
            drawn ? counter.firstSwapAfter(*fedBy) : std::nullopt;
        if (!swapped) {
            ADD_FAILURE() << ourFailure(step) << "; no frame showed it";
            return std::nullopt;
        }
        return std::chrono::duration<double, std::milli>(*swapped - sent).count();
    };
    const auto addDrawn = [](BenchSamples &samples, std::optional<double> milliseconds) {
        if (milliseconds)
            samples.add(*milliseconds);
        else
            samples.addFailed();
    };

    // Key to drawn echo: from sending a key until the frame that shows it.
    constexpr int keys = 20;
    BenchSamples echoes;
    for (int i = 0; i < keys; ++i) {
        if (!closed)
            QTest::qWait(50);
        const auto cursorLineLength = [&] {
            return view->emulator()->screenLine(view->emulator()->cursorPosition().y()).text().size();
        };
        const qsizetype before = cursorLineLength();
        addDrawn(echoes, timeUntilDrawn("x", [&] { return cursorLineLength() > before; },
                                        "the echo of key " + std::to_string(i + 1)));
    }
    connection.send("\x15"); // the typed x's

    // Ctrl-C while the file is printed over and over: from the key until the
    // frame that shows the shell's prompt again.
    BenchSamples interrupts;
    for (int round = 0; round < rounds; ++round) {
        connection.send(QStringLiteral("while :; do cat '%1'; done\r").arg(file).toUtf8());
        if (!closed)
            QTest::qWait(1000);
        watchFor("READY2");
        addDrawn(interrupts, timeUntilDrawn("\x03", [&] { return markerSeen; },
                                            "the prompt after Ctrl-C in round " + std::to_string(round + 1)));
    }

    TerminalRecorder::waitFor(connection.disconnect());

    printBenchTitle("Over SSH: loopback sshd, " + benchFigure(bytes / 1048576.0)
                        + " MiB of the same output, 80-column view, scrollback 5000 (OpenSSH: ssh -tt host, its "
                          "output into a pipe that the bench reads; both on a connection kept open, timed from the "
                          "cat typed until the file's end has come out of the connection)",
                    rounds);
    streaming.print(std::string("shown view (") + shown.renderer() + " renderer)", "MiB/s");
    // The streaming rounds' other figures fail together: one line says so.
    const bool streamed = !longestTurns.failed();
    std::cout << "  main-thread turns while streaming, each measured by how late it made a timer due every "
                 "millisecond: "
              << (streamed ? "longest " + longestTurns.summary("ms") + ", 99th percentile " + turns99.summary("ms")
                           : longestTurns.summary())
              << '\n'
              << "  frames while streaming: "
              << (streamed ? frameRates.summary("per second") + ", " + drawingTimes.summary("ms") + " drawing each"
                           : frameRates.summary())
              << '\n'
              << "  key to drawn echo (" << keys << " keys, idle shell): " << echoes.summary("ms") << '\n'
              << "  Ctrl-C in a flood until the prompt is drawn: " << interrupts.summary("ms") << '\n';
}
