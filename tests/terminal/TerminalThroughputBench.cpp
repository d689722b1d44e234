#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalEmulatorView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

// Run by hand through bench/terminal_throughput_bench.sh; never part of the
// test run (disabled) and never asserting a time. Prints MB/s for the
// terminal core, for the drawn item and for references in the same run.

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

qint64 timeThroughTmux(const QTemporaryDir &folder, const QString &file)
{
    const QString socket = folder.filePath(QStringLiteral("tmux.sock"));
    const QStringList base{QStringLiteral("-S"), socket, QStringLiteral("-f"), QStringLiteral("/dev/null")};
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
    QQuickWindow window;
    window.resize(800, 480);
    auto *view = new TerminalEmulatorView(window.contentItem());
    view->setSize(window.size());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    view->emulator()->setScrollbackLimit(5000);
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
    const QString file = folder.filePath(QStringLiteral("output.bin"));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(output);
    written.close();
    const qint64 catTime = timeCommand(QStringLiteral("cat"), {file});
    const bool hasTmux = !QStandardPaths::findExecutable(QStringLiteral("tmux")).isEmpty();
    const qint64 tmuxTime = hasTmux ? timeThroughTmux(folder, file) : -1;

    const qsizetype bytes = output.size();
    std::printf("bytes fed: %.1f MB in %lld-byte chunks, 80x24, scrollback 5000\n", bytes / 1048576.0,
                static_cast<long long>(chunkSize));
    std::printf("terminal core:        %8.1f MB/s\n", megabytesPerSecond(bytes, coreTime));
    std::printf("terminal item:        %8.1f MB/s  (%s renderer, longest main-thread turn %.1f ms)\n",
                megabytesPerSecond(bytes, itemTime), view->isGpuRendererActive() ? "GPU" : "image", longestTurn / 1e6);
    std::printf("cat > /dev/null:      %8.1f MB/s\n", megabytesPerSecond(bytes, catTime));
    if (tmuxTime > 0) {
        std::printf("tmux pane (cat):      %8.1f MB/s\n", megabytesPerSecond(bytes, tmuxTime));
        std::printf("ratio core / tmux:    %8.2f\n", double(tmuxTime) / double(coreTime));
        std::printf("ratio item / tmux:    %8.2f\n", double(tmuxTime) / double(itemTime));
    }
}
