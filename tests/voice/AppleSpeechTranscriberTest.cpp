#include "voice/AppleSpeechTranscriber.h"
#include "voice/SpeechError.h"
#include "voice/VoiceInputController.h"

#include "support/CollectedWarnings.h"
#include "support/CurrentTestInChild.h"
#include "support/PulseAudioServer.h"
#include "support/SilentSoundServer.h"
#include "support/ScopedUserDefaults.h"
#include "support/TaskOutcome.h"
#include "voice/VoiceTestEnvironment.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString goForwardText = u"go forward ten meters"_s;

class AppleSpeechTranscriberTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = voiceSoundServer();
        ASSERT_NE(server, nullptr) << voiceSoundServerFailure();
        ASSERT_TRUE(transcriber.isAvailable());
    }

    // Starts a recording whose interim texts go to `texts`.
    void startInto(QStringList &texts)
    {
        const auto started =
            awaitTask(transcriber.start([&texts](const QString &text) { texts << text; }));
        ASSERT_TRUE(started.succeeded()) << started.errorText().toStdString();
    }

    void play(const char *rawFile)
    {
        auto playback = server->play(QString::fromLatin1(rawFile));
        ASSERT_TRUE(PulseAudioServer::waitForPlayback(*playback));
    }

    QString stop()
    {
        const auto stopped = awaitTask(transcriber.stop());
        EXPECT_TRUE(stopped.succeeded());
        return stopped.value.value_or(u"(no result)"_s);
    }

    // A second of digital silence, as the playback takes it.
    QString silence()
    {
        const QString path = dir.filePath(u"silence.raw"_s);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(32000, '\0'));
        return path;
    }

    // The phrase said twice with a pause between, as a person dictating.
    QString twiceWithAPause()
    {
        const QString path = dir.filePath(u"twice.raw"_s);
        QFile phrase(QString::fromLatin1(goForwardRecording));
        QFile file(path);
        if (phrase.open(QIODevice::ReadOnly) && file.open(QIODevice::WriteOnly)) {
            const QByteArray said = phrase.readAll();
            file.write(said + QByteArray(48000, '\0') + said);
        }
        return path;
    }

    PulseAudioServer *server = nullptr;
    AppleSpeechTranscriber transcriber{u"en-US"_s, PocketSphinxRecognizer::defaultModelFolder(), finalResultCeiling};
    QTemporaryDir dir;
};

} // namespace

TEST_F(AppleSpeechTranscriberTest, InterimTextsGrowToThePhraseAndStopReturnsAllOfIt)
{
    QStringList texts;
    startInto(texts);
    play(goForwardRecording);
    // Stopped as the playback ends: the last words are still in the capture
    // and the recogniser.
    EXPECT_EQ(stop(), goForwardText);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.last(), goForwardText);
    EXPECT_TRUE(texts.first().size() < goForwardText.size()) << texts.join(u" | "_s).toStdString();
    EXPECT_EQ(transcriber.latestTranscript(), goForwardText);
}

// A dictation is recognised a saying at a time, cut at its pauses: what
// came before a pause stays as it was settled, and Stop gives every saying.
TEST_F(AppleSpeechTranscriberTest, SayingsBetweenPausesAddUpToTheText)
{
    QStringList texts;
    startInto(texts);
    play(qPrintable(twiceWithAPause()));
    const QString twice = goForwardText + u' ' + goForwardText;
    EXPECT_EQ(stop(), twice);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.last(), twice);
    const qsizetype second = texts.indexOf(goForwardText);
    ASSERT_GE(second, 0) << texts.join(u" | "_s).toStdString();
    for (const QString &text : texts.mid(second))
        EXPECT_TRUE(text.startsWith(goForwardText)) << text.toStdString();
}

TEST_F(AppleSpeechTranscriberTest, SilenceGivesNoText)
{
    QStringList texts;
    startInto(texts);
    play(qPrintable(silence()));
    EXPECT_EQ(stop(), u""_s);
    EXPECT_TRUE(texts.isEmpty()) << texts.join(u" | "_s).toStdString();
}

TEST_F(AppleSpeechTranscriberTest, CancelMidPhraseEndsEveryCallbackAndClearsTheText)
{
    QStringList texts;
    startInto(texts);
    auto playback = server->play(QString::fromLatin1(goForwardRecording));
    // The first text comes once the recogniser has opened its model (a new
    // one for each test) and caught up with the start of the phrase, which
    // on a loaded machine is well behind the playback. The recording is
    // open until the cancel whenever the text comes, so the wait has the
    // ceiling of every other wait on the recogniser.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !texts.isEmpty(); },
                                int(std::chrono::milliseconds(finalResultCeiling).count())));
    transcriber.cancel();
    const qsizetype heard = texts.size();
    EXPECT_EQ(transcriber.latestTranscript(), u""_s);
    ASSERT_TRUE(PulseAudioServer::waitForPlayback(*playback));
    EXPECT_EQ(transcriber.latestTranscript(), u""_s);
    EXPECT_EQ(stop(), u""_s);
    // A later recording's round trip through the recogniser comes after
    // everything the cancelled one had sent on its way.
    QStringList later;
    startInto(later);
    stop();
    EXPECT_EQ(texts.size(), heard);
}

TEST_F(AppleSpeechTranscriberTest, NothingOfAReplacedRecordingReachesTheNext)
{
    QStringList first;
    startInto(first);
    // All of the phrase is captured and on its way to the recogniser when
    // the next recording starts.
    play(goForwardRecording);
    QStringList second;
    startInto(second);
    EXPECT_EQ(server->captureStreamCount(), 1);
    play(qPrintable(silence()));
    const QString text = stop();
    EXPECT_FALSE(text.contains(u"forward"_s)) << text.toStdString();
    EXPECT_FALSE(second.join(u' ').contains(u"forward"_s)) << second.join(u" | "_s).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->captureStreamCount() == 0; }, 5000));
}

// A sound server whose only source is the monitor of its speaker (no
// microphone Qt lists): that source is the microphone.
TEST_F(AppleSpeechTranscriberTest, AMonitorAsTheOnlySourceIsHeard)
{
    ASSERT_TRUE(server->removeMicrophone());
    const auto restore = qScopeGuard([this] { EXPECT_TRUE(server->restoreMicrophone()); });
    QStringList texts;
    ASSERT_NO_FATAL_FAILURE(startInto(texts));
    play(goForwardRecording);
    EXPECT_EQ(stop(), goForwardText);
}

TEST_F(AppleSpeechTranscriberTest, NoInputDeviceFailsTheStartAndHoldsNothing)
{
    ASSERT_TRUE(server->removeMicrophone());
    ASSERT_TRUE(server->removeSpeaker());
    QStringList texts;
    const auto started = awaitTask(transcriber.start([&texts](const QString &text) { texts << text; }));
    const bool restored = server->restoreSpeaker() && server->restoreMicrophone();
    ASSERT_TRUE(started.error);
    const auto error = started.errorAs<SpeechError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorDescription(), u"Voice recognition failed: No audio input device is available."_s);
    EXPECT_EQ(server->captureStreamCount(), 0);
    ASSERT_TRUE(restored);
    // The engine is not left holding anything: the next recording works.
    startInto(texts);
    play(goForwardRecording);
    EXPECT_EQ(stop(), goForwardText);
}

// The microphone goes away after the phrase, mid-recording, on either path
// (Qt's stream on the microphone, the server's on the monitor): the
// recording stops at once, saying why, with the phrase it heard kept for
// Insert, and no capture is left open.
TEST_F(AppleSpeechTranscriberTest, AMicrophoneThatGoesAwayStopsTheRecordingKeepingWhatWasHeard)
{
    ScopedUserDefaults defaults;
    VoiceInputController controller([](SpeechEngine, WhisperModel) {
        return std::make_unique<AppleSpeechTranscriber>(u"en-US"_s, PocketSphinxRecognizer::defaultModelFolder(),
                                                        finalResultCeiling);
    });
    for (const bool onTheMonitor : {false, true}) {
        SCOPED_TRACE(onTheMonitor ? "the server's stream on the monitor" : "Qt's stream on the microphone");
        if (onTheMonitor)
            ASSERT_TRUE(server->removeMicrophone());
        awaitTask(controller.start());
        ASSERT_TRUE(controller.isRecording()) << controller.errorMessage().toStdString();
        play(goForwardRecording);
        ASSERT_TRUE(server->removeSpeaker());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !controller.isRecording(); }, 60000));
        const bool restored = server->restoreSpeaker() && server->restoreMicrophone();
        EXPECT_EQ(controller.errorMessage(),
                  u"The microphone stopped: The sound server closed the audio input; it may have been unplugged."_s);
        EXPECT_EQ(controller.transcript(), goForwardText);
        EXPECT_FALSE(controller.heardNothing());
        EXPECT_EQ(server->captureStreamCount(), 0);
        ASSERT_TRUE(restored);
    }
}

// The sound server fails after the phrase, mid-recording, on either path
// (Qt's stream on the microphone, the server's on the monitor), and comes
// back: the recording keeps the phrase for Insert, and once the server is
// back the next recording hears the phrase again. Each runs in a child
// process with a server of its own.
class ASoundServerThatFails : public ::testing::TestWithParam<bool>
{
protected:
    static constexpr const char *childMarker = "OTTAVEL_SOUND_SERVER_FAILS_CHILD";

    // Runs the test in a child, false there; the recording in the child
    // has heard the phrase.
    bool recordThePhraseInAChild()
    {
        if (!CurrentTestInChild::isChild(childMarker)) {
            CurrentTestInChild::run(childMarker, QProcessEnvironment::systemEnvironment(), {}, 300s);
            return false;
        }
        server = voiceSoundServer();
        EXPECT_NE(server, nullptr) << voiceSoundServerFailure();
        if (!server || (GetParam() && !server->removeMicrophone()))
            return false;
        defaults = std::make_unique<ScopedUserDefaults>();
        controller = std::make_unique<VoiceInputController>([](SpeechEngine, WhisperModel) {
            return std::make_unique<AppleSpeechTranscriber>(u"en-US"_s, PocketSphinxRecognizer::defaultModelFolder(),
                                                            finalResultCeiling);
        });
        awaitTask(controller->start());
        EXPECT_TRUE(controller->isRecording()) << controller->errorMessage().toStdString();
        auto playback = server->play(QString::fromLatin1(goForwardRecording));
        return controller->isRecording() && PulseAudioServer::waitForPlayback(*playback);
    }

    void expectTheNextRecordingHearsThePhrase()
    {
        awaitTask(controller->start());
        ASSERT_TRUE(controller->isRecording()) << controller->errorMessage().toStdString();
        auto playback = server->play(QString::fromLatin1(goForwardRecording));
        ASSERT_TRUE(PulseAudioServer::waitForPlayback(*playback));
        EXPECT_EQ(awaitTask(controller->stop()).value, goForwardText);
        EXPECT_EQ(controller->errorMessage(), QString());
    }

    PulseAudioServer *server = nullptr;
    std::unique_ptr<ScopedUserDefaults> defaults;
    std::unique_ptr<VoiceInputController> controller;
};

// Killed: the recording stops at once, saying that the connection was
// lost. Started again after Qt has given up reconnecting to it (Qt's own
// stream then fails for good).
TEST_P(ASoundServerThatFails, KilledStopsTheRecordingAndRestartedRecordsAgain)
{
    if (!recordThePhraseInAChild())
        return;
    CollectedWarnings warnings;
    server->kill();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->isRecording(); }, 60000));
    EXPECT_EQ(controller->errorMessage(), u"The microphone stopped: The connection to the sound server was lost."_s);
    EXPECT_EQ(controller->transcript(), goForwardText);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !warnings.mentioning({u"pa_context_connect() failed"_s}).isEmpty(); }, 60000))
        << "Qt did not try to reconnect";
    ASSERT_TRUE(server->start()) << server->errorString().toStdString();
    expectTheNextRecordingHearsThePhrase();
}

// Killed and not started again: the next Record says that no sound server
// answered, though Qt still lists the devices of the one it knew.
TEST_P(ASoundServerThatFails, KilledAndGoneTheNextRecordSaysNoSoundServerAnswered)
{
    if (!recordThePhraseInAChild())
        return;
    server->kill();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isRecording(); }, 60000));
    awaitTask(controller->start());
    EXPECT_FALSE(controller->isRecording());
    EXPECT_EQ(controller->errorMessage(), u"Voice recognition failed: No sound server answered."_s);
    EXPECT_EQ(controller->transcript(), goForwardText);
}

// Stopped (it hangs): Stop ends, with the phrase; on the server's stream,
// which waits for the last of what the server held, saying that the server
// did not answer. Once it runs again, the next recording hears the phrase.
TEST_P(ASoundServerThatFails, HungEndsTheStopKeepingThePhraseAndResumedRecordsAgain)
{
    if (!recordThePhraseInAChild())
        return;
    ASSERT_TRUE(server->pause());
    auto resume = qScopeGuard([&] { server->resume(); });
    EXPECT_EQ(awaitTask(controller->stop()).value, goForwardText);
    EXPECT_FALSE(controller->isRecording());
    EXPECT_FALSE(controller->isFinishing());
    if (GetParam())
        EXPECT_EQ(controller->errorMessage(), u"The microphone stopped: The sound server did not answer."_s);
    ASSERT_TRUE(server->resume());
    expectTheNextRecordingHearsThePhrase();
}

// Stopped (it hangs) between two recordings: every Record answers. A Stop
// while the start still waits on the server waits for it, and the start
// says that the server did not answer, the last recording's text staying;
// a Record right after a cancelled one (the sheet closed and opened again)
// starts at once, and says the same in its time. Once the server runs again, the next
// recording hears the phrase.
TEST_P(ASoundServerThatFails, StoppedEveryRecordAnswersAndTheLastTextStays)
{
    if (!recordThePhraseInAChild())
        return;
    EXPECT_EQ(awaitTask(controller->stop()).value, goForwardText);
    ASSERT_TRUE(server->pause());
    auto resume = qScopeGuard([&] { server->resume(); });
    const QString silent = u"Voice recognition failed: The sound server did not answer."_s;

    controller->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->isRecording(); }));
    EXPECT_EQ(awaitTask(controller->stop()).value, QString());
    EXPECT_FALSE(controller->isRecording());
    EXPECT_EQ(controller->errorMessage(), silent);
    EXPECT_EQ(controller->transcript(), goForwardText);
    EXPECT_FALSE(controller->heardNothing());

    controller->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->isRecording(); }));
    controller->cancel();
    controller->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->isRecording(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isRecording(); }, 60000));
    EXPECT_EQ(controller->errorMessage(), silent);
    ASSERT_TRUE(server->resume());
    expectTheNextRecordingHearsThePhrase();
}

// Killed mid-recording, and its socket taken at once by a server that
// accepts and never answers: Qt's reconnect waits on that one, holding the
// audio thread that still closes Qt's stream. The next Record does not wait
// behind it: it says that the server did not answer, and the phrase heard
// stays.
TEST_P(ASoundServerThatFails, KilledAndReplacedByOneThatNeverAnswersTheNextRecordSaysSo)
{
    if (!recordThePhraseInAChild())
        return;
    const QString socket = QString::fromUtf8(qgetenv("PULSE_SERVER")).sliced(int(qstrlen("unix:")));
    server->kill();
    SilentSoundServer silent(socket);
    ASSERT_TRUE(silent.isListening());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isRecording(); }, 60000));
    awaitTask(controller->start());
    EXPECT_FALSE(controller->isRecording());
    EXPECT_EQ(controller->errorMessage(), u"Voice recognition failed: The sound server did not answer."_s);
    EXPECT_EQ(controller->transcript(), goForwardText);
}

INSTANTIATE_TEST_SUITE_P(Paths, ASoundServerThatFails, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "TheServersStreamOnTheMonitor" : "QtsStreamOnTheMicrophone";
                         });

TEST(AppleSpeechTranscriber, UnavailableWithoutItsModelOrForAnotherLanguage)
{
    QTemporaryDir empty;
    AppleSpeechTranscriber missingModel(u"en-US"_s, empty.path());
    AppleSpeechTranscriber otherLanguage(u"fr-FR"_s);
    for (AppleSpeechTranscriber *transcriber : {&missingModel, &otherLanguage}) {
        EXPECT_FALSE(transcriber->isAvailable());
        EXPECT_EQ(transcriber->displayName(), u"PocketSphinx"_s);
        const auto started = awaitTask(transcriber->start([](const QString &) {}));
        const auto error = started.errorAs<SpeechError>();
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, SpeechError::unavailable(u"The speech recognizer is not available right now."_s));
    }
}
