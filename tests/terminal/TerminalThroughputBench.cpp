#include "ssh/SSHConnection.h"
#include "support/BenchSshd.h"
#include "support/TerminalRecorder.h"
#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalEmulatorView.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>

// Run by hand through bench/terminal_throughput_bench.sh; never part of the
// test run (disabled) and never asserting a time. Prints MB/s for the
// terminal core, for the drawn item and for references in the same run,
// the same over SSH, and the memory of full scrollbacks against tmux's.

namespace {

constexpr qsizetype chunkSize = 32 * 1024;

qsizetype benchBytes()
{
    const int megabytes = qEnvironmentVariableIntValue("OTTAVEL_BENCH_MB");
    return qsizetype(megabytes > 0 ? megabytes : 100) * 1024 * 1024;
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

double megabytesPerSecond(qsizetype bytes, qint64 nanoseconds)
{
    return nanoseconds > 0 ? (bytes / 1048576.0) / (nanoseconds / 1e9) : 0;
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


// Bytes this process holds on its heap (small and mapped blocks): unlike
// its resident size, this falls when memory is freed, so one measurement
// does not hide in memory another one freed.
qint64 heapInUseKiB()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd) / 1024;
}

// Resident memory in KiB of a process (VmRSS).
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

// OpenSSH's client running `cat file` on the fixture with a PTY, its output
// into a pipe; the time the cat took, measured by the shell around it, so
// the client's connect time is not counted.
qint64 timeOpenSshCat(const BenchSshd &bench, const QString &file)
{
    const QString printed = file + QStringLiteral(".printed");
    QProcess ssh;
    ssh.setStandardOutputFile(printed);
    ssh.start(QStringLiteral("ssh"),
              bench.openSshArguments(
                  QStringLiteral("s=$(date +%s%N); cat '%1'; e=$(date +%s%N); echo; echo TOOK$((e - s))").arg(file)));
    if (!ssh.waitForFinished(600'000))
        return -1;
    QFile output(printed);
    if (!output.open(QIODevice::ReadOnly) || !output.seek(std::max<qint64>(0, output.size() - 64)))
        return -1;
    const QByteArray tail = output.readAll();
    output.remove();
    const qsizetype at = tail.lastIndexOf("TOOK");
    return at < 0 ? -1 : tail.sliced(at + 4).trimmed().toLongLong();
}

// The bytes in a file of the folder, for cat.
QString writtenFile(const QTemporaryDir &folder, const QByteArray &bytes)
{
    const QString path = folder.filePath(QStringLiteral("output.bin"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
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

    // How the view draws: painted straight into a window without a
    // graphics API, else an image or the GPU renderer's quads.
    const char *renderer() const
    {
        if (view->isGpuRendererActive())
            return "GPU";
        return window.rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? "software painter"
                                                                                            : "image";
    }

    QQuickWindow window;
    TerminalEmulatorView *view = nullptr;
    bool exposed = false;
};

} // namespace

TEST(TerminalThroughputBench, DISABLED_FeedsMixedOutput)
{
    const QByteArray output = mixedOutput(benchBytes());

    TerminalEmulator core(80, 24);
    core.setScrollbackLimit(5000);
    QElapsedTimer timer;
    timer.start();
    for (qsizetype offset = 0; offset < output.size(); offset += chunkSize)
        core.feed(QByteArrayView(output).sliced(offset, std::min(chunkSize, output.size() - offset)));
    const qint64 coreTime = timer.nsecsElapsed();

    // The item shown in a window: every chunk is followed by a turn of the
    // event loop, which draws a frame when one is due. The longest turn is
    // the longest the main thread is kept from other work.
    ShownView shown;
    ASSERT_TRUE(shown.exposed);
    TerminalEmulatorView *view = shown.view;
    qint64 longestTurn = 0;
    timer.restart();
    for (qsizetype offset = 0; offset < output.size(); offset += chunkSize) {
        QElapsedTimer turn;
        turn.start();
        view->emulator()->feed(QByteArrayView(output).sliced(offset, std::min(chunkSize, output.size() - offset)));
        QCoreApplication::processEvents();
        longestTurn = std::max(longestTurn, turn.nsecsElapsed());
    }
    const qint64 itemTime = timer.nsecsElapsed();

    QTemporaryDir folder;
    const QString file = writtenFile(folder, output);
    const qint64 catTime = timeCommand(QStringLiteral("cat"), {file});
    const bool hasTmux = !QStandardPaths::findExecutable(QStringLiteral("tmux")).isEmpty();
    const qint64 tmuxTime = hasTmux ? timeThroughTmux(folder, file, 5000) : -1;

    const qsizetype bytes = output.size();
    std::printf("bytes fed: %.1f MB in %lld-byte chunks, 80x24, scrollback 5000\n", bytes / 1048576.0,
                static_cast<long long>(chunkSize));
    std::printf("terminal core:        %8.1f MB/s\n", megabytesPerSecond(bytes, coreTime));
    std::printf("terminal item:        %8.1f MB/s  (%s renderer, longest main-thread turn %.1f ms)\n",
                megabytesPerSecond(bytes, itemTime), shown.renderer(), longestTurn / 1e6);
    std::printf("cat > /dev/null:      %8.1f MB/s\n", megabytesPerSecond(bytes, catTime));
    if (tmuxTime > 0) {
        std::printf("tmux pane (cat, history-limit 5000): %8.1f MB/s\n", megabytesPerSecond(bytes, tmuxTime));
        std::printf("ratio core / tmux:    %8.2f\n", double(tmuxTime) / double(coreTime));
        std::printf("ratio item / tmux:    %8.2f\n", double(tmuxTime) / double(itemTime));
    }
}

// Ten full scrollbacks of 10,000 lines: the terminal cores, then the same
// shown as drawn views, against ten tmux panes holding the same lines.
TEST(TerminalThroughputBench, DISABLED_HoldsTenFullScrollbacks)
{
    constexpr int terminals = 10;
    constexpr int lines = 10000;
    // About 40,000 rows of output: every scrollback is full.
    const QByteArray output = mixedOutput(2 * 1024 * 1024);

    const qint64 idle = heapInUseKiB();
    std::vector<std::unique_ptr<TerminalEmulator>> cores;
    for (int i = 0; i < terminals; ++i) {
        cores.push_back(std::make_unique<TerminalEmulator>(80, 24));
        cores.back()->setScrollbackLimit(lines);
        cores.back()->feed(output);
    }
    const qint64 withCores = heapInUseKiB();
    ASSERT_EQ(cores.back()->scrollbackLineCount(), lines);
    cores.clear();

    QQuickWindow window;
    window.resize(800, 480);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.grabWindow();
    const qint64 idleWindow = heapInUseKiB();
    for (int i = 0; i < terminals; ++i) {
        auto *view = new TerminalEmulatorView(window.contentItem());
        view->setSize(window.size());
        view->emulator()->setScrollbackLimit(lines);
        view->emulator()->feed(output);
    }
    window.grabWindow();
    QCoreApplication::processEvents();
    const qint64 withViews = heapInUseKiB();

    QTemporaryDir folder;
    const QString file = writtenFile(folder, output);
    const QString socket = folder.filePath(QStringLiteral("tmux.sock"));
    const QStringList base{QStringLiteral("-S"), socket, QStringLiteral("-f"), tmuxConfig(folder, lines)};
    const auto tmux = [&](const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral("tmux"), base + arguments);
        process.waitForFinished(60'000);
        return process.readAllStandardOutput().trimmed();
    };
    tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-x"), QStringLiteral("80"),
          QStringLiteral("-y"), QStringLiteral("24"), QStringLiteral("sleep 100000")});
    const QString server = QString::fromLatin1(tmux({QStringLiteral("display-message"), QStringLiteral("-p"),
                                                     QStringLiteral("#{pid}")}));
    const qint64 tmuxIdle = residentKiB(server);
    for (int i = 0; i < terminals; ++i) {
        const QString fed = QStringLiteral("fed%1").arg(i);
        tmux({QStringLiteral("new-window"), QStringLiteral("-d"),
              QStringLiteral("cat '%1'; tmux -S '%2' wait-for -S %3; sleep 100000").arg(file, socket, fed)});
        tmux({QStringLiteral("wait-for"), fed});
    }
    const qint64 tmuxFull = residentKiB(server);
    tmux({QStringLiteral("kill-server")});

    const double corePane = (withCores - idle) / 1024.0 / terminals;
    const double viewPane = (withViews - idleWindow) / 1024.0 / terminals;
    const double tmuxPane = (tmuxFull - tmuxIdle) / 1024.0 / terminals;
    std::printf("memory, %d terminals x %d lines of 80-column mixed output (MiB; ours: heap in use, tmux: resident):\n",
                terminals, lines);
    std::printf("terminal core:        %8.2f MiB each, %7.1f MiB for all\n", corePane, corePane * terminals);
    std::printf("drawn view:           %8.2f MiB each, %7.1f MiB for all (%.2f MiB beyond its core)\n", viewPane,
                viewPane * terminals, viewPane - corePane);
    std::printf("tmux pane:            %8.2f MiB each, %7.1f MiB for all\n", tmuxPane, tmuxPane * terminals);
    std::printf("ratio core / tmux:    %8.2f\n", tmuxPane > 0 ? corePane / tmuxPane : 0);
    std::printf("ratio view / tmux:    %8.2f\n", tmuxPane > 0 ? viewPane / tmuxPane : 0);
}

// The shown view fed by a real SSH connection, against OpenSSH's client
// printing the same file into a pipe from the same sshd.
TEST(TerminalThroughputBench, DISABLED_ShowsOutputOverSsh)
{
    BenchSshd bench;
    ASSERT_TRUE(bench.start()) << bench.sshd.errorString().toStdString();

    const QByteArray output = mixedOutput(benchBytes());
    QTemporaryDir folder;
    const QString file = writtenFile(folder, output);

    ShownView shown;
    ASSERT_TRUE(shown.exposed);
    TerminalEmulatorView *view = shown.view;

    // The end of the file shows as "DONE2", the shell's prompt as "READY2";
    // the typed commands read "DONE$((1+1))" and "READY$((1+1))", so their
    // echoes do not count. The marker is looked for before the batch is fed,
    // so whoever watches the feed already knows.
    // Waits run the event loop itself: QTest::qWaitFor sleeps between turns,
    // which would slow what is measured.
    QEventLoop waiting;
    QByteArray marker = "DONE2";
    QByteArray tail;
    bool markerSeen = false;
    const auto watchFor = [&](const QByteArray &text) {
        marker = text;
        tail.clear();
        markerSeen = false;
    };
    TerminalRecorder recorder;
    SSHConnection connection(
        bench.host, std::nullopt, std::nullopt,
        [&](const QByteArray &batch) {
            const QByteArray seen = tail + batch;
            tail = seen.right(marker.size());
            if (!markerSeen && seen.contains(marker)) {
                markerSeen = true;
                waiting.quit();
            }
            view->emulator()->feed(batch);
        },
        recorder.closeHandler(), bench.questions.handler());
    // Runs the event loop until something quits it or the time is up.
    const auto runUntil = [&](int timeoutMs) {
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &waiting, &QEventLoop::quit);
        timeout.start(timeoutMs);
        waiting.exec();
    };
    testing::internal::CaptureStdout(); // the connection's own log lines
    ASSERT_EQ(TerminalRecorder::errorOf(connection.connect(view->emulator()->columns(), view->emulator()->rows())),
              std::nullopt);
    QTest::qWait(1500); // the prompt
    QElapsedTimer timer;
    timer.start();
    qint64 viewTime = 0;
    double longestTurn = 0;
    double turn99 = 0;
    int frames = 0;
    qint64 drawing = 0;
    {
        TurnMonitor turns;
        QElapsedTimer frame;
        const auto frameStarted = QObject::connect(&shown.window, &QQuickWindow::beforeRendering, [&] { frame.start(); });
        const auto frameEnded = QObject::connect(&shown.window, &QQuickWindow::afterRendering, [&] {
            ++frames;
            drawing += frame.nsecsElapsed();
        });
        connection.send(QStringLiteral("cat '%1'; echo DONE$((1+1))\r").arg(file).toUtf8());
        runUntil(600'000);
        viewTime = timer.nsecsElapsed();
        longestTurn = turns.longestMs();
        turn99 = turns.percentileMs(99);
        QObject::disconnect(frameStarted);
        QObject::disconnect(frameEnded);
    }

    // From sending bytes until the first frame drawn after a feed that made
    // `isShown` true. Frames may be drawn on a render thread of their own.
    const auto timeUntilDrawn = [&](const QByteArray &bytes, const std::function<bool()> &isShown) {
        std::atomic<bool> fed{false};
        std::atomic<bool> drawn{false};
        const auto afterFrame = QObject::connect(&shown.window, &QQuickWindow::afterRendering, [&] {
            if (fed && !drawn.exchange(true))
                QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
        });
        const auto afterFeed = QObject::connect(view->emulator(), &TerminalEmulator::contentChanged, [&] {
            fed = fed || isShown();
        });
        QElapsedTimer elapsed;
        elapsed.start();
        connection.send(bytes);
        while (!drawn && elapsed.elapsed() < 5000)
            runUntil(5000);
        QObject::disconnect(afterFrame);
        QObject::disconnect(afterFeed);
        return elapsed.nsecsElapsed() / 1e6;
    };

    // Key to drawn echo: from sending a key until the frame that shows it.
    std::vector<double> echoes;
    for (int i = 0; i < 20; ++i) {
        QTest::qWait(50);
        const auto cursorLineLength = [&] {
            return view->emulator()->screenLine(view->emulator()->cursorPosition().y()).text().size();
        };
        const qsizetype before = cursorLineLength();
        echoes.push_back(timeUntilDrawn("x", [&] { return cursorLineLength() > before; }));
    }
    connection.send("\x15"); // the typed x's

    // Ctrl-C while the file is printed over and over: from the key until the
    // frame that shows the shell's prompt again.
    watchFor("READY2");
    connection.send("PS1='READY$((1+1))> '\r");
    runUntil(5000);
    const bool promptSet = markerSeen;
    connection.send(QStringLiteral("while :; do cat '%1'; done\r").arg(file).toUtf8());
    QTest::qWait(1000);
    watchFor("READY2");
    const double interrupt = timeUntilDrawn("\x03", [&] { return markerSeen; });

    std::sort(echoes.begin(), echoes.end());
    TerminalRecorder::waitFor(connection.disconnect());
    testing::internal::GetCapturedStdout();

    const qint64 catTime = timeOpenSshCat(bench, file);
    const qsizetype bytes = output.size();
    std::printf("over SSH (loopback sshd, %.1f MB of the same output, 80-column view, scrollback 5000):\n",
                bytes / 1048576.0);
    std::printf("shown view:           %8.1f MB/s  (%s renderer)\n", megabytesPerSecond(bytes, viewTime),
                shown.renderer());
    std::printf("ssh -tt host cat:     %8.1f MB/s  (into a pipe, as long as the remote cat ran)\n",
                megabytesPerSecond(bytes, catTime));
    std::printf("ratio view / ssh:     %8.2f\n", catTime > 0 ? double(catTime) / double(viewTime) : 0);
    std::printf("main-thread turns while streaming: longest %.1f ms, 99th percentile %.1f ms\n", longestTurn, turn99);
    std::printf("frames while streaming: %.0f per second, %.1f ms drawing each\n", frames / (viewTime / 1e9),
                frames > 0 ? drawing / 1e6 / frames : 0);
    std::printf("key to drawn echo:    median %.1f ms, slowest %.1f ms (20 keys, idle shell)\n",
                echoes[echoes.size() / 2], echoes.back());
    if (promptSet)
        std::printf("Ctrl-C in a flood:    %8.1f ms until the prompt is drawn\n", interrupt);
}
