#include "snippets/SnippetStore.h"
#include "voice/AppleSpeechTranscriber.h"
#include "voice/VoiceDictationSheetModel.h"
#include "voice/VoiceInputController.h"

#include "support/BenchComparison.h"
#include "support/BenchPeer.h"
#include "support/PulseAudioServer.h"
#include "support/ScopedUserDefaults.h"
#include "support/TaskOutcome.h"
#include "voice/VoiceSheetView.h"
#include "voice/VoiceTestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ctime>
#include <iostream>
#include <limits>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int measuredMs = 5000;
// Time for what the sheet just started (a recording, a stop) to settle.
constexpr int settleMs = 1000;
constexpr QSize windowSize{1280, 800};
// QThread names the recogniser's thread after its object.
const QByteArray recogniserThread = "Ottavel speech";

double processCpuSeconds()
{
    timespec spent{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    return double(spent.tv_sec) + double(spent.tv_nsec) / 1e9;
}

// The CPU time of this process's threads of that name, from /proc.
double threadCpuSeconds(const QByteArray &name)
{
    const QDir tasks(u"/proc/self/task"_s);
    const double tick = 1.0 / double(sysconf(_SC_CLK_TCK));
    double total = 0;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + u"/comm"_s));
        QFile stat(tasks.filePath(task + u"/stat"_s));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name || !stat.open(QIODevice::ReadOnly))
            continue;
        // After the name in parentheses: state, then utime and stime as the
        // 12th and 13th fields.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        total += (fields.value(11).toDouble() + fields.value(12).toDouble()) * tick;
    }
    return total;
}

// Percent of one core that the whole process and the recogniser's thread
// used over the measured time.
struct Load
{
    double process = 0;
    double recogniser = 0;
};

// The main thread waits in its event loop, as the app's does: QTest::qWait
// wakes every few milliseconds and would be measured with the sheet.
void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

Load measureLoad()
{
    const double process = processCpuSeconds();
    const double recogniser = threadCpuSeconds(recogniserThread);
    QElapsedTimer timer;
    timer.start();
    runEventLoopFor(measuredMs);
    const double wall = seconds(timer);
    return {100 * (processCpuSeconds() - process) / wall, 100 * (threadCpuSeconds(recogniserThread) - recogniser) / wall};
}

// The test recording with a second's pause after each saying, for longer
// than a measurement: a person dictating.
QString dictation(const QTemporaryDir &dir)
{
    QFile recording(QString::fromLatin1(goForwardRecording));
    QFile spoken(dir.filePath(u"dictation.raw"_s));
    if (!recording.open(QIODevice::ReadOnly) || !spoken.open(QIODevice::WriteOnly))
        return {};
    const QByteArray saying = recording.readAll() + QByteArray(32000, '\0');
    for (qint64 written = 0; written < 2 * (measuredMs + settleMs) * 16;)
        written += spoken.write(saying);
    return spoken.fileName();
}

// One side of a round: the audio it hears is started by `start` (false
// when it could not be), then its load is measured while the dictation
// plays. A side that did not start has no figure.
template <typename Start, typename Stop>
Load measureListening(PulseAudioServer &server, const QString &spoken, Start start, Stop stop)
{
    if (!start()
        || !QTest::qWaitFor([&] { return server.captureStreamCount() == 1; }, 30000)) {
        ADD_FAILURE() << "the microphone was not opened";
        stop();
        return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    }
    auto speaking = server.play(spoken);
    runEventLoopFor(settleMs);
    const Load load = measureLoad();
    stop();
    speaking->kill();
    speaking->waitForFinished();
    return load;
}

} // namespace

// The app's CPU while the voice sheet listens, with PocketSphinx hearing a
// dictation, against the recogniser alone (the engine that the sheet's
// controller uses, capturing the same microphone and hearing the same
// dictation, with the window hidden), in turns, in a window of desktop
// size: whatever platform and renderer QT_QPA_PLATFORM and the machine give
// (bench/voice_listening_bench.sh runs it in a private Xvfb, where Qt Quick
// renders in software). The recogniser's own thread is shown apart: the
// rest is what listening costs beside it.
TEST(ListeningBench, DISABLED_ListeningAgainstTheRecogniserAlone)
{
    PulseAudioServer *server = voiceSoundServer();
    ASSERT_TRUE(server) << voiceSoundServerFailure();
    QTemporaryDir dir;
    const QString spoken = dictation(dir);
    ASSERT_FALSE(spoken.isEmpty());
    ScopedUserDefaults defaults;
    VoiceInputController controller;
    SnippetStore snippets(dir.path());
    QQuickView view;
    ASSERT_NO_FATAL_FAILURE(showVoiceSheet(view, &controller, &snippets, windowSize));
    VoiceDictationSheetModel *sheet = voiceSheetModel(view);
    AppleSpeechTranscriber alone(u"en-US"_s);
    ASSERT_TRUE(alone.isAvailable());

    const auto listening = [&] {
        return measureListening(
            *server, spoken,
            [&] {
                sheet->toggleRecording();
                return true;
            },
            [&] { controller.cancel(); });
    };
    const auto recogniserAlone = [&] {
        view.hide();
        const Load load = measureListening(
            *server, spoken,
            [&] {
                const auto started = awaitTask(alone.start([](const QString &) {}));
                EXPECT_TRUE(started.succeeded()) << started.errorText().toStdString();
                return started.succeeded();
            },
            [&] { alone.cancel(); });
        view.show();
        return load;
    };

    const int rounds = benchRounds();
    BenchComparison cpu("the sheet", "the recogniser alone");
    BenchSamples outside[2];
    BenchSamples recogniser[2];
    for (int round = 0; round < rounds; ++round) {
        Load loads[2];
        inTurns(round, [&] { loads[0] = listening(); }, [&] { loads[1] = recogniserAlone(); });
        cpu.add(loads[0].process, loads[1].process);
        for (const int side : {0, 1}) {
            outside[side].add(loads[side].process - loads[side].recogniser);
            recogniser[side].add(loads[side].recogniser);
        }
    }

    printBenchTitle("Voice sheet at " + std::to_string(windowSize.width()) + "x" + std::to_string(windowSize.height())
                        + " on " + QGuiApplication::platformName().toStdString()
                        + " listening, PocketSphinx hearing a dictation, against the recogniser alone on the same "
                          "audio, "
                        + std::to_string(measuredMs / 1000) + " s a side",
                    rounds);
    cpu.print("CPU of the whole process, % of one core", "%");
    if (cpu.failed())
        return;
    std::cout << "  outside the recogniser's thread: the sheet " << outside[0].summary("%")
              << ", the recogniser alone " << outside[1].summary("%") << '\n'
              << "  the recogniser's thread: with the sheet " << recogniser[0].summary("%") << ", alone "
              << recogniser[1].summary("%") << '\n';
}
