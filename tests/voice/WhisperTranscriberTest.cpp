/*
 * Tests WhisperTranscriber from model download to transcribed text. A loopback HTTPS server serves
 * a generated test model, and a PulseAudio test server plays recordings into the microphone. By
 * default the engine is ObservedWhisperEngine, which adds one entry per transcription to the
 * shared calls list; the tests read that entry as the number of samples handed over. Each test
 * also inspects the ModelLoadState sequence collected through setOnModelLoadStateChange. These
 * tests cover download progress, reuse of a loaded model, cancel during capture and during
 * loading, a failed download, and an engine that refuses the model; one test without the fixture
 * checks joinedText alone.
 */
#include "voice/SpeechError.h"
#include "voice/WhisperEngine.h"
#include "voice/WhisperModelError.h"
#include "voice/WhisperModelDownloader.h"
#include "voice/WhisperTranscriber.h"

#include "support/LoopbackHttpsServer.h"
#include "support/PulseAudioServer.h"
#include "support/TaskOutcome.h"
#include "support/WhisperTestModel.h"
#include "voice/ObservedWhisperEngine.h"
#include "voice/VoiceTestEnvironment.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class WhisperTranscriberTest : public ::testing::Test
{
protected:
    // The model bytes are generated once for the whole suite and shared through a static pointer.
    // TearDownTestSuite frees them.
    static void SetUpTestSuite() { model = new QByteArray(WhisperTestModel::generate()); }
    static void TearDownTestSuite() { delete model; }

    void SetUp() override
    {
        // A null sound server means audio capture cannot be tested here, and the test fails with
        // the reason.
        sound = voiceSoundServer();
        ASSERT_NE(sound, nullptr) << voiceSoundServerFailure();
        ASSERT_TRUE(web.start()) << web.errorString().toStdString();
        web.serve(u"ggml-test.bin"_s, *model);
    }

    // With the observed engine unless another loader is given.
    std::unique_ptr<WhisperTranscriber> transcriber(const QString &mode, const QByteArray &digest = {},
                                                    WhisperTranscriber::EngineLoader loader = {})
    {
        // An empty digest stands for the model's real SHA-256, so passing any other digest forces
        // a checksum mismatch.
        const WhisperModelFile file{u"ggml-test.bin"_s, QCryptographicHash::Sha256,
                                    digest.isEmpty() ? QCryptographicHash::hash(*model, QCryptographicHash::Sha256).toHex()
                                                     : digest};
        auto downloader = std::make_shared<WhisperModelDownloader>(web.baseUrl(mode), QList{web.certificate()},
                                                                   dir.filePath(u"whisper-models"_s));
        if (!loader) {
            // calls is captured by copy as a shared pointer, so every engine the loader makes
            // writes to the same list the test reads.
            loader = [calls = calls](QString path) { return ObservedWhisperEngine::load(std::move(path), calls); };
        }
        auto made = std::make_unique<WhisperTranscriber>(file, downloader, std::move(loader));
        // The callback captures this, so the transcriber must not outlive the fixture that
        // collects the states.
        made->setOnModelLoadStateChange([this](const ModelLoadState &state) { states << state; });
        return made;
    }

    void play(const char *rawFile)
    {
        auto playback = sound->play(QString::fromLatin1(rawFile));
        // Waiting for playback to finish ensures the whole recording has reached capture before
        // stop() is called.
        ASSERT_TRUE(PulseAudioServer::waitForPlayback(*playback));
    }

    static QByteArray *model;
    PulseAudioServer *sound = nullptr;
    LoopbackHttpsServer web;
    QTemporaryDir dir;
    QList<ModelLoadState> states;
    ObservedWhisperEngine::Calls calls = std::make_shared<QList<size_t>>();
};

QByteArray *WhisperTranscriberTest::model = nullptr;

} // namespace

TEST(WhisperTranscriber, JoinsResultTextsWithOneSpaceAndTrims)
{
    struct Row
    {
        QStringList texts;
        QString joined;
    };
    // Only the joined result is trimmed, not each piece. " one." and " two.\n" join to " one.
    // two.\n", which trims to "one.  two." with two spaces kept.
    const QList<Row> rows{
        {{u" hello"_s, u"world "_s}, u"hello world"_s},
        {{}, u""_s},
        {{u"  "_s}, u""_s},
        {{u" one."_s, u" two.\n"_s}, u"one.  two."_s},
    };
    for (const Row &row : rows)
        EXPECT_EQ(WhisperTranscriber::joinedText(row.texts), row.joined) << row.texts.join(u'|').toStdString();
}

TEST_F(WhisperTranscriberTest, ARecordingComesBackAsTextThroughTheDownloadedModel)
{
    auto whisper = transcriber(u"files"_s);
    EXPECT_TRUE(whisper->isAvailable());
    EXPECT_EQ(whisper->displayName(), u"Whisper (on-device)"_s);
    const auto started = awaitTask(whisper->start([](const QString &) {}));
    ASSERT_TRUE(started.succeeded()) << started.errorText().toStdString();
    // At least downloading(), one fraction report, preparing() and ready().
    ASSERT_GE(states.size(), 4);
    EXPECT_EQ(states.first(), ModelLoadState::downloading());
    EXPECT_EQ(states.at(states.size() - 2), ModelLoadState::preparing());
    EXPECT_EQ(states.last(), ModelLoadState::ready());
    QList<double> fractions;
    // mid(1, size - 3) keeps the states between the first one and the last two. For six states
    // that is indices 1 to 3. A report without a fraction becomes -1, so it would break the sort
    // or the final 1.0 check.
    for (const ModelLoadState &state : states.mid(1, states.size() - 3))
        fractions << state.fraction().value_or(-1);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_EQ(fractions.last(), 1.0);

    play(goForwardRecording);
    const auto stopped = awaitTask(whisper->stop(), 120000);
    ASSERT_TRUE(stopped.succeeded());
    ASSERT_EQ(calls->size(), 1);
    // One engine call with at least as many samples as the recording is expected to capture.
    EXPECT_GE(calls->first(), goForwardSamplesCaptured());
    EXPECT_EQ(*stopped.value, stopped.value->trimmed());

    // A loaded model is not loaded again.
    states.clear();
    ASSERT_TRUE(awaitTask(whisper->start([](const QString &) {})).succeeded());
    // With the model already loaded, a second start reports no load states at all.
    EXPECT_TRUE(states.isEmpty());
    whisper->cancel();
}

// Cancel discards the captured audio, so the later stop returns empty text without calling the
// engine. The capture stream must close within 5 s.
TEST_F(WhisperTranscriberTest, CancelDropsTheSamplesAndStopThenCallsNoEngine)
{
    auto whisper = transcriber(u"files"_s);
    ASSERT_TRUE(awaitTask(whisper->start([](const QString &) {})).succeeded());
    play(goForwardRecording);
    whisper->cancel();
    EXPECT_FALSE(whisper->isCapturing());
    const auto stopped = awaitTask(whisper->stop());
    ASSERT_TRUE(stopped.succeeded());
    EXPECT_EQ(*stopped.value, u""_s);
    EXPECT_TRUE(calls->isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return sound->captureStreamCount() == 0; }, 5000));
}

// cancel() is called while start() is still loading the model. The start still succeeds and the
// model still reaches ready, but the microphone is never opened.
TEST_F(WhisperTranscriberTest, ACancelWhileTheModelLoadsEndsTheStartWithoutTheMicrophone)
{
    auto whisper = transcriber(u"files"_s);
    QFuture<void> starting = taskFuture(whisper->start([](const QString &) {}));
    whisper->cancel();
    const auto started = awaitFuture(starting);
    EXPECT_TRUE(started.succeeded()) << started.errorText().toStdString();
    EXPECT_EQ(states.last(), ModelLoadState::ready());
    EXPECT_FALSE(whisper->isCapturing());
    EXPECT_EQ(sound->captureStreamCount(), 0);
}

TEST_F(WhisperTranscriberTest, AFailedDownloadIsReportedAndFailsTheStartWithItsText)
{
    // Sixty-four '0' characters force a checksum mismatch. prepare() still succeeds, because the
    // failure is reported only through the failed state.
    auto whisper = transcriber(u"files"_s, QByteArray(64, '0'));
    ASSERT_TRUE(awaitTask(whisper->prepare()).succeeded());
    const QString message =
        u"Couldn't download the Whisper model: The downloaded file does not match its checksum."_s;
    ASSERT_FALSE(states.isEmpty());
    EXPECT_EQ(states.first(), ModelLoadState::downloading());
    // A failed download never reaches preparing, which separates it from a failed load.
    EXPECT_FALSE(states.contains(ModelLoadState::preparing()));
    EXPECT_EQ(states.last(), ModelLoadState::failed(message));

    // The next start tries again from the download, and fails the same way.
    states.clear();
    const auto started = awaitTask(whisper->start([](const QString &) {}));
    const auto error = started.errorAs<SpeechError>();
    ASSERT_TRUE(error);
    // start() reports the same message wrapped as an unavailable SpeechError.
    EXPECT_EQ(error->errorDescription(), u"Voice input is unavailable: "_s + message);
    EXPECT_EQ(states.first(), ModelLoadState::downloading());
    EXPECT_EQ(states.last(), ModelLoadState::failed(message));
    EXPECT_EQ(sound->captureStreamCount(), 0);
    EXPECT_TRUE(calls->isEmpty());
}

// A model that downloaded but whisper.cpp cannot load is a load failure, not
// a download one.
TEST_F(WhisperTranscriberTest, AModelTheEngineRefusesIsAFailedLoad)
{
    // The loader throws before its co_return. The co_return is what makes the lambda a coroutine
    // returning a Task, so the exception surfaces when the task is awaited.
    auto whisper = transcriber(u"files"_s, {}, [](QString) -> QCoro::Task<std::shared_ptr<WhisperEngine>> {
        throw WhisperModelError(u"not a model"_s);
        co_return std::shared_ptr<WhisperEngine>();
    });
    ASSERT_TRUE(awaitTask(whisper->prepare()).succeeded());
    EXPECT_TRUE(states.contains(ModelLoadState::preparing()));
    // Load failures carry the "Failed to load Whisper model: " lead text in front of the engine's
    // message.
    EXPECT_EQ(states.last(), ModelLoadState::failed(u"Failed to load Whisper model: not a model"_s));
}
