#include "platform/AudioCapture.h"
#include "platform/AudioCaptureError.h"
#include "platform/AudioCaptureReceiver.h"
#include "platform/AudioCaptureThread.h"
#include "platform/AudioCaptureWorker.h"
#include "platform/MediaDeviceList.h"
#include "platform/OncePromise.h"
#include "platform/PulseAudioConnection.h"
#include "platform/SampleRateConverter.h"

#include "support/CollectedWarnings.h"
#include "support/CurrentTestInChild.h"
#include "support/FutureOutcome.h"
#include "support/HangWatchdog.h"
#include "support/PulseAudioServer.h"
#include "support/SilentSoundServer.h"
#include "voice/VoiceTestEnvironment.h"

#include <QAudioSource>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <numbers>

namespace {

class AudioCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = voiceSoundServer();
        ASSERT_NE(server, nullptr) << voiceSoundServerFailure();
    }

    // What a recording of the played recording took in: its samples, and
    // the loudest of them.
    struct Recorded
    {
        qint64 samples = 0;
        float peak = 0;
    };

    // Records while the recording plays, from one capture stream, and stops;
    // with a fresh capture, or the one given.
    void recordThePlayback(Recorded &recorded, AudioCapture *given = nullptr)
    {
        AudioCapture fresh;
        AudioCapture &capture = given ? *given : fresh;
        std::atomic<qint64> samples = 0;
        std::atomic<float> peak = 0;
        ASSERT_TRUE(awaitFuture(capture.start(
                                    [&](std::vector<float> chunk) {
                                        samples += qint64(chunk.size());
                                        for (float sample : chunk)
                                            if (std::abs(sample) > peak)
                                                peak = std::abs(sample);
                                    },
                                    [](QString description) { ADD_FAILURE() << description.toStdString(); }))
                        .succeeded());
        EXPECT_EQ(server->captureStreamCount(), 1);
        auto playback = server->play(QString::fromLatin1(goForwardRecording));
        ASSERT_TRUE(PulseAudioServer::waitForPlayback(*playback));
        const auto stopped = awaitFuture(capture.stop());
        ASSERT_TRUE(stopped.succeeded());
        EXPECT_EQ(*stopped.value, std::nullopt);
        recorded = {samples.load(), peak.load()};
    }

    PulseAudioServer *server = nullptr;
};

} // namespace

TEST(SampleRateConverter, OutputCapacityIsTheRateRatioOfTheBufferPlusSlack)
{
    struct Row
    {
        double rate;
        qsizetype frames;
        qsizetype capacity;
    };
    const QList<Row> rows{{48000, 1024, 357}, {44100, 1024, 387}, {16000, 1024, 1040}, {8000, 1024, 2064}, {48000, 0, 16}};
    for (const Row &row : rows)
        EXPECT_EQ(SampleRateConverter::outputCapacity(row.rate, row.frames), row.capacity) << row.rate;
}

TEST(SampleRateConverter, KeepsEverySampleAcrossBuffersAndItsTail)
{
    // One second of a 440 Hz stereo tone at 48 kHz, in buffers of 1024 frames.
    SampleRateConverter converter(48000, 2);
    ASSERT_TRUE(converter.isValid());
    std::vector<float> stereo(48000 * 2);
    for (size_t frame = 0; frame < 48000; ++frame) {
        const float value = 0.5f * float(std::sin(2 * std::numbers::pi * 440 * double(frame) / 48000));
        stereo[2 * frame] = value;
        stereo[2 * frame + 1] = value;
    }
    std::vector<float> output;
    for (size_t offset = 0; offset < stereo.size(); offset += 2048) {
        const auto count = std::min<size_t>(2048, stereo.size() - offset);
        const auto piece = converter.convert(std::span<const float>(stereo).subspan(offset, count));
        output.insert(output.end(), piece.begin(), piece.end());
    }
    const auto tail = converter.finish();
    output.insert(output.end(), tail.begin(), tail.end());
    EXPECT_NEAR(double(output.size()), 16000, 2);
    float peak = 0;
    for (float sample : output)
        peak = std::max(peak, std::abs(sample));
    EXPECT_NEAR(peak, 0.5, 0.05);
}

TEST_F(AudioCaptureTest, RecordsWhatThePeerPlaysAndHandsOnTheTailAtStop)
{
    Recorded recorded;
    ASSERT_NO_FATAL_FAILURE(recordThePlayback(recorded));
    const qint64 played = QFileInfo(QString::fromLatin1(goForwardRecording)).size() / 2;
    // The sound server may still hold the last few milliseconds at the stop.
    EXPECT_GE(recorded.samples, played - 800);
    EXPECT_GT(recorded.peak, 0.05f);
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->captureStreamCount() == 0; }, 5000));
}

// Qt's PulseAudio source runs its thread's pending events while it is deleted,
// so a start posted while the stream before it closes is served inside that
// close. The worker runs on this thread here, with the start queued just so.
TEST_F(AudioCaptureTest, AStartServedWhileTheStreamBeforeItClosesKeepsItsRecording)
{
    AudioCaptureWorker worker;
    const auto unexpectedEnd = [](QString description) { ADD_FAILURE() << description.toStdString(); };
    const auto first = std::make_shared<OncePromise<void>>();
    const auto deadline = [] { return QDeadlineTimer(PulseAudioConnection::answerTimeout); };
    worker.start(std::make_shared<AudioCaptureReceiver>([](std::vector<float>) {}, unexpectedEnd), first, deadline());
    ASSERT_TRUE(awaitFuture(first->future()).succeeded());

    std::atomic<qint64> samples = 0;
    const auto second = std::make_shared<OncePromise<void>>();
    QMetaObject::invokeMethod(
        &worker,
        [&] {
            worker.start(std::make_shared<AudioCaptureReceiver>(
                             [&](std::vector<float> chunk) { samples += qint64(chunk.size()); }, unexpectedEnd),
                         second, deadline());
        },
        Qt::QueuedConnection);
    worker.stop(false);
    ASSERT_TRUE(awaitFuture(second->future()).succeeded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->captureStreamCount() == 1; }, 5000));
    auto playback = server->play(QString::fromLatin1(goForwardRecording));
    ASSERT_TRUE(PulseAudioServer::waitForPlayback(*playback));
    worker.stop(true);
    EXPECT_GE(samples.load(), qint64(goForwardSamplesCaptured()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->captureStreamCount() == 0; }, 5000));
}

// A sound server that turns the app away, or takes its connection and never
// answers, fails the start saying so (the server's own reason, or that it
// did not answer), as does a place where no server listens (Qt's device
// list still holds the devices of the server it knew), and the capture
// holds nothing: its next start records.
TEST_F(AudioCaptureTest, AServerThatRefusesOrNeverAnswersFailsTheStartSayingWhy)
{
    SilentSoundServer silent;
    ASSERT_TRUE(silent.isListening());
    const std::optional<QString> cookieDoor = server->openCookieDoor();
    ASSERT_TRUE(cookieDoor);
    QTemporaryDir dir;
    QFile wrongCookie(dir.filePath(QStringLiteral("cookie")));
    ASSERT_TRUE(wrongCookie.open(QIODevice::WriteOnly) && wrongCookie.write(QByteArray(256, 'x')) == 256);
    wrongCookie.close();
    struct Case
    {
        const char *name;
        QString address;
        QString description;
    };
    const Case cases[] = {
        {"a wrong cookie", *cookieDoor, QStringLiteral("The sound server refused the app: Access denied.")},
        {"a silent server", silent.address(), QStringLiteral("The sound server did not answer.")},
        {"no server", QStringLiteral("unix:") + dir.filePath(QStringLiteral("none")),
         QStringLiteral("No sound server answered.")},
    };
    const QByteArray ownServer = qgetenv("PULSE_SERVER");
    AudioCapture capture;
    // Qt lists the server's microphone, as after an earlier recording.
    ASSERT_TRUE(awaitFuture(MediaDeviceList::audioInputs()).succeeded());
    {
        const auto restore = qScopeGuard([&] {
            qputenv("PULSE_SERVER", ownServer);
            qunsetenv("PULSE_COOKIE");
        });
        qputenv("PULSE_COOKIE", wrongCookie.fileName().toLocal8Bit());
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            qputenv("PULSE_SERVER", c.address.toUtf8());
            const auto started = awaitFuture(capture.start([](std::vector<float>) {}, [](QString) {}));
            const auto error = started.errorAs<AudioCaptureError>();
            ASSERT_TRUE(error) << started.errorText().toStdString();
            EXPECT_EQ(error->errorDescription(), c.description);
        }
    }
    Recorded recorded;
    ASSERT_NO_FATAL_FAILURE(recordThePlayback(recorded, &capture));
    EXPECT_GE(recorded.samples, qint64(goForwardSamplesCaptured()));
}

// A server that goes away while the app connects (killed: its socket
// closes with no word) is a lost connection, not a refusal.
TEST_F(AudioCaptureTest, AServerThatEndsWhileTheStartConnectsIsALostConnection)
{
    auto ending = std::make_unique<SilentSoundServer>();
    ASSERT_TRUE(ending->isListening());
    const QByteArray ownServer = qgetenv("PULSE_SERVER");
    const auto restore = qScopeGuard([&] { qputenv("PULSE_SERVER", ownServer); });
    qputenv("PULSE_SERVER", ending->address().toUtf8());
    AudioCapture capture;
    const QFuture<void> starting = capture.start([](std::vector<float>) {}, [](QString) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ending->acceptedCount() == 1; }, 10000));
    ending.reset();
    const auto started = awaitFuture(starting);
    const auto error = started.errorAs<AudioCaptureError>();
    ASSERT_TRUE(error) << started.errorText().toStdString();
    EXPECT_EQ(error->errorDescription(), AudioCaptureError::serverGone().errorDescription());
}

// A start cancelled while it waits on a server that hangs (stopped, or one
// that takes the connection and never answers), as when the voice sheet's
// window closes: it ends, and asks nothing more of the server or of Qt,
// whose device list would set Qt's audio up against that server and wait
// for libpulse's half minute, then hold the program's end as long. In a
// child process, where Qt's audio has not been set up yet.
TEST_F(AudioCaptureTest, AStartCancelledWhileTheServerHangsAsksNothingMore)
{
    constexpr const char *childMarker = "OTTAVEL_CANCELLED_START_CHILD";
    if (!CurrentTestInChild::isChild(childMarker)) {
        CurrentTestInChild::run(childMarker, QProcessEnvironment::systemEnvironment(), {}, std::chrono::minutes(5));
        return;
    }
    // Threads by the name the system keeps (15 characters at most).
    const auto threadNamed = [](const QByteArray &name) {
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.left(15))
                return true;
        }
        return false;
    };
    SilentSoundServer hanging;
    ASSERT_TRUE(hanging.isListening());
    qputenv("PULSE_SERVER", hanging.address().toUtf8());
    AudioCapture capture;
    const QFuture<void> starting = capture.start([](std::vector<float>) {}, [](QString) { ADD_FAILURE(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return hanging.acceptedCount() == 1; }, 10000));
    capture.cancel();
    EXPECT_TRUE(awaitFuture(starting).succeeded());
    EXPECT_FALSE(threadNamed("Ottavel media devices")) << "Qt's device list was asked";
    EXPECT_EQ(hanging.acceptedCount(), 1);
}

// Whatever the sound server's default source is, that is what is recorded:
// the speaker's monitor, which Qt does not list, or the microphone when Qt
// lists a silent source before it.
TEST_F(AudioCaptureTest, RecordsTheServersDefaultSourceWhateverItIs)
{
    const auto listedInputs = [](qsizetype count) {
        return QTest::qWaitFor([count] { return QMediaDevices::audioInputs().size() == count; }, 10000);
    };
    QString silentModule;
    struct Case {
        const char *name;
        std::function<bool()> arrange;
        std::function<bool()> restore;
    };
    const Case cases[] = {
        {"the speaker's monitor", [&] { return server->removeMicrophone(); },
         [&] { return server->restoreMicrophone(); }},
        {"the microphone listed after a silent source",
         [&] {
             const QStringList load = {QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                                       QStringLiteral("source_name=ottavel_silence")};
             const auto module = server->removeMicrophone() ? server->pactl(load) : std::nullopt;
             silentModule = module.value_or(QString()).trimmed();
             return module && server->restoreMicrophone() && listedInputs(2)
                    && QMediaDevices::audioInputs().constFirst().id() == "ottavel_silence";
         },
         [&] {
             return server->pactl({QStringLiteral("unload-module"), silentModule}) && listedInputs(1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.arrange());
        Recorded recorded;
        ASSERT_NO_FATAL_FAILURE(recordThePlayback(recorded));
        EXPECT_GE(recorded.samples, qint64(goForwardSamplesCaptured()));
        EXPECT_GT(recorded.peak, 0.05f);
        EXPECT_TRUE(QTest::qWaitFor([&] { return server->captureStreamCount() == 0; }, 5000));
        ASSERT_TRUE(c.restore());
    }
}

// A recording whose every source goes away (the speaker unloaded, and the
// microphone remapped from its monitor with it) ends at once, through Qt's
// stream on the listed microphone and through the server's own stream on the
// monitor alike: the end handler hears why, once, after the last chunk, the
// stream is closed, and Qt prints no warning at every read of the dead
// stream (one line of its own, at most).
TEST_F(AudioCaptureTest, ARecordingWhoseSourceGoesAwayEndsAtOnceSayingWhy)
{
    struct Case
    {
        const char *name;
        bool onTheMonitor;
    };
    for (const Case c : {Case{"Qt's stream on the microphone", false}, Case{"the server's stream on the monitor", true}}) {
        SCOPED_TRACE(c.name);
        if (c.onTheMonitor)
            ASSERT_TRUE(server->removeMicrophone());
        AudioCapture capture;
        std::atomic<int> chunks = 0;
        std::atomic<int> chunksAfterEnd = 0;
        std::atomic<int> ends = 0;
        QString why;
        std::mutex whyMutex;
        ASSERT_TRUE(awaitFuture(capture.start(
                                    [&](std::vector<float>) {
                                        ++chunks;
                                        chunksAfterEnd += ends.load();
                                    },
                                    [&](QString description) {
                                        const std::lock_guard lock(whyMutex);
                                        why = description;
                                        ++ends;
                                    }))
                        .succeeded());
        ASSERT_TRUE(QTest::qWaitFor([&] { return chunks.load() > 0; }, 10000));
        {
            CollectedWarnings warnings;
            ASSERT_TRUE(server->removeSpeaker());
            EXPECT_TRUE(QTest::qWaitFor([&] { return ends.load() > 0; }, 10000));
            // Closed: nothing reads the dead stream any more.
            EXPECT_TRUE(QTest::qWaitFor([&] { return server->captureStreamCount() == 0; }, 5000));
            EXPECT_LE(warnings.all().size(), 1) << warnings.all().join(u'\n').toStdString();
        }
        ASSERT_TRUE(server->restoreSpeaker());
        ASSERT_TRUE(server->restoreMicrophone());
        EXPECT_EQ(ends.load(), 1);
        EXPECT_EQ(chunksAfterEnd.load(), 0);
        const std::lock_guard lock(whyMutex);
        EXPECT_EQ(why, AudioCaptureError::inputClosed().errorDescription());
    }
}

// The sound server moving a recording to another source (as it does when a
// headset is unplugged beside a built-in microphone, or when the person picks
// another input in a mixer) is no end: the recording goes on from there. The
// move leaves Qt's stream without timing for a moment.
TEST_F(AudioCaptureTest, ARecordingMovedToAnotherSourceGoesOn)
{
    AudioCapture capture;
    std::atomic<qint64> samples = 0;
    std::atomic<int> ends = 0;
    ASSERT_TRUE(awaitFuture(capture.start([&](std::vector<float> chunk) { samples += qint64(chunk.size()); },
                                          [&](QString) { ++ends; }))
                    .succeeded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return samples.load() > 0; }, 10000));
    const auto listing = server->pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")});
    ASSERT_TRUE(listing);
    QString ours;
    for (const QString &line : listing->split(u'\n', Qt::SkipEmptyParts)) {
        if (line.split(u'\t').value(2) != QStringLiteral("-"))
            ours = line.split(u'\t').value(0);
    }
    ASSERT_FALSE(ours.isEmpty()) << listing->toStdString();
    const QString monitor = QString::fromLatin1(PulseAudioServer::speakerName) + QStringLiteral(".monitor");
    ASSERT_TRUE(server->pactl({QStringLiteral("move-source-output"), ours, monitor}));
    const qint64 beforePlaying = samples.load();
    auto playback = server->play(QString::fromLatin1(goForwardRecording));
    ASSERT_TRUE(PulseAudioServer::waitForPlayback(*playback));
    ASSERT_TRUE(awaitFuture(capture.stop()).succeeded());
    EXPECT_EQ(ends.load(), 0);
    EXPECT_GE(samples.load() - beforePlaying, qint64(goForwardSamplesCaptured()));
}

// The sound server stops answering (its process stopped) mid-recording, on
// either path. The stop ends, with what came before handed on; the server's
// own stream, which waits for the last of what the server held, gives up on
// it and says so. A capture destroyed
// meanwhile ends too. Once the server runs again, the next recording
// records. In a child process with a server of its own.
class ASoundServerThatHangs : public AudioCaptureTest, public ::testing::WithParamInterface<bool>
{
protected:
    static constexpr const char *childMarker = "OTTAVEL_SOUND_SERVER_HANGS_CHILD";
};

TEST_P(ASoundServerThatHangs, StopAndTheCapturesEndFinishAndTheNextRecordingRecords)
{
    if (!CurrentTestInChild::isChild(childMarker)) {
        CurrentTestInChild::run(childMarker, QProcessEnvironment::systemEnvironment(), {}, std::chrono::minutes(5));
        return;
    }
    const bool onTheMonitor = GetParam();
    if (onTheMonitor)
        ASSERT_TRUE(server->removeMicrophone());
    AudioCapture capture;
    auto doomed = std::make_unique<AudioCapture>();
    std::atomic<qint64> samples = 0;
    std::atomic<int> ends = 0;
    for (AudioCapture *recording : {&capture, doomed.get()}) {
        ASSERT_TRUE(awaitFuture(recording->start([&](std::vector<float> chunk) { samples += qint64(chunk.size()); },
                                                 [&](QString) { ++ends; }))
                        .succeeded());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return samples.load() > 0; }, 10000));
    ASSERT_TRUE(server->pause());
    auto resume = qScopeGuard([&] { server->resume(); });
    const auto stopped = awaitFuture(capture.stop());
    ASSERT_TRUE(stopped.succeeded());
    if (onTheMonitor)
        EXPECT_EQ(*stopped.value, AudioCaptureError::serverSilent().errorDescription());
    {
        HangWatchdog watchdog("destroying a capture while the sound server is stopped");
        doomed.reset();
    }
    EXPECT_EQ(ends.load(), 0);
    ASSERT_TRUE(server->resume());
    Recorded recorded;
    ASSERT_NO_FATAL_FAILURE(recordThePlayback(recorded, &capture));
    EXPECT_GE(recorded.samples, qint64(goForwardSamplesCaptured()));
}

INSTANTIATE_TEST_SUITE_P(Paths, ASoundServerThatHangs, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "TheServersStreamOnTheMonitor" : "QtsStreamOnTheMicrophone";
                         });

// Qt's PulseAudio backend waits on a stopped server without a deadline to
// open a stream. Such a call on the audio thread fails once its answer time
// is up, saying that the server did not answer; the thread is then let go:
// every later call on it fails at once, and destroying it returns. The
// program still ends normally with the call held. In a child process with a
// server of its own.
TEST_F(AudioCaptureTest, ACallTheSoundServerHoldsFailsInItsTimeAndItsThreadIsLetGo)
{
    constexpr const char *childMarker = "OTTAVEL_SOUND_SERVER_HOLDS_A_CALL_CHILD";
    if (!CurrentTestInChild::isChild(childMarker)) {
        CurrentTestInChild::run(childMarker, QProcessEnvironment::systemEnvironment(), {}, std::chrono::minutes(5));
        return;
    }
    const auto listed = awaitFuture(MediaDeviceList::audioInputs());
    ASSERT_TRUE(listed.succeeded() && !listed.value->isEmpty());
    const QAudioDevice microphone = listed.value->constFirst();
    ASSERT_TRUE(server->pause());
    auto thread = std::make_unique<AudioCaptureThread>();
    const auto answeredAfterItsTime = [](FutureOutcome<void> outcome) {
        const auto error = outcome.errorAs<AudioCaptureError>();
        return error && error->errorDescription() == AudioCaptureError::serverSilent().errorDescription();
    };
    const auto opening = thread->ask(std::chrono::seconds(1),
                                     [microphone](AudioCaptureWorker &, const std::shared_ptr<OncePromise<void>> &answer) {
                                         QAudioSource source(microphone, microphone.preferredFormat());
                                         source.start();
                                         answer->succeed();
                                     });
    EXPECT_TRUE(answeredAfterItsTime(awaitFuture(opening)));
    EXPECT_TRUE(thread->isLetGo());
    EXPECT_TRUE(answeredAfterItsTime(awaitFuture(thread->ask(
        std::chrono::minutes(1), [](AudioCaptureWorker &, const std::shared_ptr<OncePromise<void>> &answer) {
            answer->succeed();
        }))));
    HangWatchdog watchdog("letting go of an audio thread that the sound server holds");
    thread.reset();
}
