/*
 * Tests VoiceInputController over ScriptedTranscriber engines, built by a factory that the harness
 * owns. ControllerHarness keeps the stored settings for one test, keeps every engine the factory
 * builds as a QPointer so that a destroyed one reads null, and keeps every model-load state the
 * controller publishes. Each RecordingCase scripts an order of start, stop and cancel calls,
 * sometimes holding the engine at one step. EndsInItsState then checks the recording flag, the
 * transcript, the error, the engine's call log, each stop result, and that no case built a second
 * engine. The other tests cover finishing and heard-nothing flags, paced interim text, creation
 * from stored settings, model-load retry, and engine reloads.
 */
#include "voice/SpeechError.h"
#include "voice/VoiceInputController.h"
#include "voice/VoiceSettings.h"

#include "support/ScopedUserDefaults.h"
#include "support/TaskOutcome.h"
#include "voice/ScriptedTranscriber.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace Qt::StringLiterals;

namespace {

// A controller over scripted engines named "<engine>/<model>", with every
// model-load state it published.
struct ControllerHarness
{
    // An empty engine or model leaves its key unset, so the controller falls back to its own
    // choice: with both empty it builds "apple/base".
    explicit ControllerHarness(const QString &engine = {}, const QString &model = {})
    {
        if (!engine.isEmpty())
            defaults->set(VoiceSettings::engineKey, engine);
        if (!model.isEmpty())
            defaults->set(VoiceSettings::whisperModelKey, model);
        // Each engine is named "<engine>/<model>" from the raw values, so displayName shows which
        // pair was built. Only a QPointer is kept, so the controller alone owns the engine.
        controller = std::make_unique<VoiceInputController>([this](SpeechEngine e, WhisperModel m) {
            auto made = std::make_unique<ScriptedTranscriber>(e.rawValue() + u'/' + m.rawValue());
            engines.append(made.get());
            return made;
        });
        // The lambda appends every published state in order. Using the controller as context ties
        // the connection's lifetime to the controller.
        QObject::connect(controller.get(), &VoiceInputController::modelLoadStateChanged, controller.get(),
                         [this] { states.append(controller->modelLoadState()); });
    }

    // The most recently built engine. This is valid right after construction, because the
    // controller builds its first engine at once, even though it prepares nothing yet.
    ScriptedTranscriber &engine() { return *engines.last(); }

    // Runs the queued preload and the resumptions of released awaits.
    static void settle()
    {
        // A continuation run in one round can queue another, so a single processEvents is not
        // enough. Ten rounds covers the chains these tests make.
        for (int round = 0; round < 10; ++round)
            QCoreApplication::processEvents();
    }

    // One full cycle. The call log grows by "permission", "start" and "stop", and the stop result
    // "text" is appended to stopped.
    void record(const QString &text)
    {
        // The final text must be scripted on the engine before stop asks for it.
        engine().finalText = text;
        controller->start();
        settle();
        stop();
    }

    void stop()
    {
        // The result is appended when the stop task completes, not when stop returns. If the
        // engine is held at Stop, the append waits for finish(). In
        // SecondStopWhileStoppingReturnsAtOnce this gives {"", "ls"}: the second stop completes
        // first.
        taskFuture(controller->stop()).then([this](const QString &text) { stopped.append(text); });
        settle();
    }

    // Declared before controller, so it is built first and destroyed last. The controller reads
    // the stored engine and model while it is being constructed.
    ScopedUserDefaults defaults;
    QList<QPointer<ScriptedTranscriber>> engines;
    std::unique_ptr<VoiceInputController> controller;
    QList<ModelLoadState> states;
    QStringList stopped;
};

// One scripted ordering and the state it must end in.
struct RecordingCase
{
    const char *name;
    std::function<void(ControllerHarness &)> act;
    bool isRecording;
    QString transcript;
    QString errorMessage;
    // The engine's call log, in call order.
    QStringList calls;
    // Each stop's result, in the order the stops completed.
    QStringList stopped;
};

// Makes gtest print the case name instead of the struct's bytes.
void PrintTo(const RecordingCase &c, std::ostream *out)
{
    *out << c.name;
}

const QString denied = u"Microphone or speech-recognition permission was denied. Enable it in Settings to use voice input."_s;
// The call log of one h.record().
const QStringList recorded{u"permission"_s, u"start"_s, u"stop"_s};

// The scripted engine pauses at the given step, so start returns while the controller still awaits
// that step.
void holdAndStart(ControllerHarness &h, ScriptedTranscriber::Step step)
{
    h.engine().held = step;
    h.controller->start();
    h.settle();
}

// Releases the held step and lets the controller's awaiting continuation run.
void finish(ControllerHarness &h)
{
    h.engine().release();
    h.settle();
}

const RecordingCase recordingCases[] = {
    {"StopGivesFinalText",
     [](ControllerHarness &h) { h.record(u"go forward ten meters"_s); },
     false, u"go forward ten meters"_s, {}, recorded, {u"go forward ten meters"_s}},
    {"InterimTextWhileRecording",
     [](ControllerHarness &h) {
         h.controller->start();
         h.settle();
         // Calls the handler the controller installed, as the engine would with interim text. The
         // first interim text shows at once.
         h.engine().partialHandler(u"go for"_s);
     },
     true, u"go for"_s, {}, {u"permission"_s, u"start"_s}, {}},
    {"StopWhileIdleChangesNothing",
     [](ControllerHarness &h) {
         h.record(u"earlier"_s);
         // The second stop returns an empty string and calls nothing on the engine: the log is
         // still just recorded.
         h.stop();
     },
     false, u"earlier"_s, {}, recorded, {u"earlier"_s, QString()}},
    {"RefusedPermissionKeepsTranscript",
     [](ControllerHarness &h) {
         h.record(u"earlier"_s);
         // Only "permission" is added to the log, because a refused permission stops the start
         // before the engine starts. The old transcript stays.
         h.engine().permissionGranted = false;
         h.controller->start();
         h.settle();
     },
     false, u"earlier"_s, denied, recorded + QStringList{u"permission"_s}, {u"earlier"_s}},
    {"UnavailableEngineIsNotAsked",
     [](ControllerHarness &h) {
         // The engine is not asked for permission at all: the call log stays empty, and the error
         // names the engine's display name.
         h.engine().available = false;
         h.controller->start();
         h.settle();
     },
     false, {}, u"Voice input is unavailable: apple/base isn't available on this device/build."_s, {}, {}},
    {"FailedStartKeepsTranscript",
     [](ControllerHarness &h) {
         h.record(u"earlier"_s);
         h.engine().startFailure = SpeechError::recognitionFailed(u"no microphone"_s);
         h.controller->start();
         h.settle();
     },
     false, u"earlier"_s, u"Voice recognition failed: no microphone"_s,
     recorded + QStringList{u"permission"_s, u"start"_s}, {u"earlier"_s}},
    {"TranscriptStaysUntilTheNextRecordingHasBegun",
     [](ControllerHarness &h) {
         h.record(u"earlier"_s);
         holdAndStart(h, ScriptedTranscriber::Step::Start);
         // While the engine start is held, the old transcript is still shown. It clears only after
         // finish, which is why the expected transcript is empty.
         EXPECT_EQ(h.controller->transcript(), u"earlier"_s);
         finish(h);
     },
     true, {}, {}, recorded + QStringList{u"permission"_s, u"start"_s}, {u"earlier"_s}},
    {"InterimTextBeforeTheStartEndsIsKept",
     [](ControllerHarness &h) {
         h.record(u"earlier"_s);
         holdAndStart(h, ScriptedTranscriber::Step::Start);
         h.engine().partialHandler(u"go"_s);
         finish(h);
     },
     true, u"go"_s, {}, recorded + QStringList{u"permission"_s, u"start"_s}, {u"earlier"_s}},
    {"CancelEndsRecordingAndLaterStopSkipsEngine",
     [](ControllerHarness &h) {
         h.controller->start();
         h.settle();
         h.engine().partialHandler(u"go"_s);
         // After cancel, the late interim text is ignored and the later stop returns empty without
         // calling the engine's stop.
         h.controller->cancel();
         h.engine().partialHandler(u"late"_s);
         h.stop();
     },
     false, {}, {}, {u"permission"_s, u"start"_s, u"cancel"_s}, {QString()}},
    {"SecondStartWhileStartingReturnsAtOnce",
     [](ControllerHarness &h) {
         holdAndStart(h, ScriptedTranscriber::Step::Start);
         // The second start returns at once without asking permission again: the log keeps one
         // "permission".
         h.controller->start();
         h.settle();
         finish(h);
     },
     true, {}, {}, {u"permission"_s, u"start"_s}, {}},
    {"CancelDuringPermissionOpensNoCapture",
     [](ControllerHarness &h) {
         // Cancelled while permission is pending, so the engine never gets "start".
         holdAndStart(h, ScriptedTranscriber::Step::Permission);
         h.controller->cancel();
         finish(h);
     },
     false, {}, {}, {u"permission"_s, u"cancel"_s}, {}},
    {"CancelDuringEngineStartClosesIt",
     [](ControllerHarness &h) {
         holdAndStart(h, ScriptedTranscriber::Step::Start);
         // Two "cancel" calls reach the engine: one from the cancel itself, and one when the held
         // start completes, so the capture it opened is closed.
         h.controller->cancel();
         finish(h);
         h.stop();
     },
     false, {}, {}, {u"permission"_s, u"start"_s, u"cancel"_s, u"cancel"_s}, {QString()}},
    {"CancelDuringFailingStartShowsNoError",
     [](ControllerHarness &h) {
         // The start fails after the cancel, so its error is not shown: errorMessage stays empty.
         h.engine().startFailure = SpeechError::unavailable(u"model gone"_s);
         holdAndStart(h, ScriptedTranscriber::Step::Start);
         h.controller->cancel();
         finish(h);
     },
     false, {}, {}, {u"permission"_s, u"start"_s, u"cancel"_s, u"cancel"_s}, {}},
    {"CancelDuringStopDropsItsText",
     [](ControllerHarness &h) {
         h.controller->start();
         h.settle();
         // The held stop would return this text. Cancel makes that stop return empty, and the
         // transcript clears.
         h.engine().finalText = u"rm -rf build"_s;
         h.engine().held = ScriptedTranscriber::Step::Stop;
         h.stop();
         h.controller->cancel();
         finish(h);
     },
     false, {}, {}, {u"permission"_s, u"start"_s, u"stop"_s, u"cancel"_s}, {QString()}},
    {"SecondStopWhileStoppingReturnsAtOnce",
     [](ControllerHarness &h) {
         h.controller->start();
         h.settle();
         h.engine().finalText = u"ls"_s;
         h.engine().held = ScriptedTranscriber::Step::Stop;
         h.stop();
         // This stop returns empty at once while the first is held. The first then returns "ls".
         h.stop();
         finish(h);
     },
     false, u"ls"_s, {}, recorded, {QString(), u"ls"_s}},
    {"MicrophoneThatStopsEndsTheRecordingWithWhatWasHeard",
     [](ControllerHarness &h) {
         h.controller->start();
         h.settle();
         h.engine().partialHandler(u"go for"_s);
         h.engine().finalText = u"go forward"_s;
         // The engine reports that capture ended. The controller still calls the engine's stop
         // (the log shows "stop"), takes the final text over the interim text, and shows the
         // reason as the error.
         Q_EMIT h.engine().captureEnded(u"Unplugged."_s);
         h.settle();
     },
     false, u"go forward"_s, u"The microphone stopped: Unplugged."_s, recorded, {}},
    {"MicrophoneThatStopsWhileStoppingIsNoNews",
     [](ControllerHarness &h) {
         h.controller->start();
         h.settle();
         h.engine().finalText = u"ls"_s;
         h.engine().held = ScriptedTranscriber::Step::Stop;
         h.stop();
         // Capture ending while a stop is already pending adds no error and no extra call.
         Q_EMIT h.engine().captureEnded(u"Unplugged."_s);
         finish(h);
     },
     false, u"ls"_s, {}, recorded, {u"ls"_s}},
    {"MicrophoneThatStopsAfterACancelIsNoNews",
     [](ControllerHarness &h) {
         h.controller->start();
         h.settle();
         h.controller->cancel();
         // Capture ending after a cancel adds no error and no "stop" call.
         Q_EMIT h.engine().captureEnded(u"Unplugged."_s);
         h.settle();
     },
     false, {}, {}, {u"permission"_s, u"start"_s, u"cancel"_s}, {}},
    {"StopAfterACancelDuringStopStopsTheNextRecording",
     [](ControllerHarness &h) {
         h.controller->start();
         h.settle();
         h.engine().held = ScriptedTranscriber::Step::Stop;
         h.stop();
         h.controller->cancel();
         // The old stop is still held. The new recording's stop below is not held, so it returns
         // "next" first, and the old stop's late empty result does not end or change the new
         // recording.
         h.engine().held = ScriptedTranscriber::Step::None;
         h.controller->start();
         h.settle();
         h.engine().finalText = u"next"_s;
         h.stop();
         finish(h);
     },
     false, u"next"_s, {}, recorded + QStringList{u"cancel"_s} + recorded,
     {u"next"_s, QString()}},
    {"StartAfterACancelledStartBeginsWhileThatOneStillWaits",
     [](ControllerHarness &h) {
         holdAndStart(h, ScriptedTranscriber::Step::Start);
         h.controller->cancel();
         h.engine().held = ScriptedTranscriber::Step::None;
         // The cancelled start is still held at its engine start while this new start runs its own
         // permission and start.
         h.controller->start();
         h.settle();
         // The cancelled start's engine call ends late: the new recording goes on.
         finish(h);
     },
     true, {}, {}, {u"permission"_s, u"start"_s, u"cancel"_s, u"permission"_s, u"start"_s}, {}},
    {"StopWhileStartingWaitsAndAFailedStartKeepsTheText",
     [](ControllerHarness &h) {
         h.record(u"earlier"_s);
         h.engine().startFailure = SpeechError::recognitionFailed(u"The sound server did not answer."_s);
         holdAndStart(h, ScriptedTranscriber::Step::Start);
         // The stop waits for the held start instead of stopping now, so isFinishing is true until
         // the start ends.
         h.stop();
         EXPECT_TRUE(h.controller->isFinishing());
         finish(h);
         EXPECT_FALSE(h.controller->isFinishing());
         // The failed start ends the recording with the earlier text and the start's error. The
         // waiting stop returns empty, and heardNothing stays false because no recording
         // completed.
         EXPECT_FALSE(h.controller->heardNothing());
     },
     false, u"earlier"_s, u"Voice recognition failed: The sound server did not answer."_s,
     recorded + QStringList{u"permission"_s, u"start"_s}, {u"earlier"_s, QString()}},
    {"StopWhileStartingStopsTheRecordingOnceItBegan",
     [](ControllerHarness &h) {
         h.record(u"earlier"_s);
         holdAndStart(h, ScriptedTranscriber::Step::Start);
         h.engine().finalText = u"next"_s;
         // The stop waits for the held start, then stops the recording once it has begun,
         // returning "next". Until then the earlier transcript stays.
         h.stop();
         EXPECT_EQ(h.controller->transcript(), u"earlier"_s);
         finish(h);
     },
     false, u"next"_s, {}, recorded + recorded, {u"earlier"_s, u"next"_s}},
    {"StartAfterCancelRecordsAgain",
     [](ControllerHarness &h) {
         holdAndStart(h, ScriptedTranscriber::Step::Permission);
         h.controller->cancel();
         finish(h);
         h.engine().held = ScriptedTranscriber::Step::None;
         // After a cancelled permission, a full record still works on the same engine.
         h.record(u"again"_s);
     },
     false, u"again"_s, {}, QStringList{u"permission"_s, u"cancel"_s} + recorded, {u"again"_s}},
};

class VoiceInputControllerRecordingTest : public ::testing::TestWithParam<RecordingCase>
{
};

// Each case gets a fresh harness. engines.size() == 1 checks that no ordering rebuilds the engine.
TEST_P(VoiceInputControllerRecordingTest, EndsInItsState)
{
    const RecordingCase &c = GetParam();
    ControllerHarness h;
    c.act(h);
    EXPECT_EQ(h.controller->isRecording(), c.isRecording);
    EXPECT_EQ(h.controller->transcript(), c.transcript);
    EXPECT_EQ(h.controller->errorMessage(), c.errorMessage);
    EXPECT_EQ(h.engine().calls, c.calls);
    EXPECT_EQ(h.stopped, c.stopped);
    EXPECT_EQ(h.engines.size(), 1);
}

// Test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(Orderings, VoiceInputControllerRecordingTest, ::testing::ValuesIn(recordingCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Stop shows that it is finishing until the engine's text is in; a
// recording that heard nothing says so until the next one starts.
TEST(VoiceInputControllerTest, FinishingAndNothingHeardLastUntilTheNextRecording)
{
    ControllerHarness h;
    h.controller->start();
    h.settle();
    h.engine().held = ScriptedTranscriber::Step::Stop;
    h.stop();
    EXPECT_TRUE(h.controller->isFinishing());
    // While the held stop waits for the engine, the controller still reports recording as well as
    // finishing.
    EXPECT_TRUE(h.controller->isRecording());
    EXPECT_FALSE(h.controller->heardNothing());
    finish(h);
    EXPECT_FALSE(h.controller->isFinishing());
    EXPECT_FALSE(h.controller->isRecording());
    // finalText was never set, so the stop yields empty text, which is reported as heard nothing.
    EXPECT_TRUE(h.controller->heardNothing());

    h.engine().held = ScriptedTranscriber::Step::None;
    // Starting the next recording clears heardNothing, and a non-empty record keeps it false.
    h.controller->start();
    h.settle();
    EXPECT_FALSE(h.controller->heardNothing());
    h.record(u"ls"_s);
    EXPECT_FALSE(h.controller->heardNothing());
}

// Interim text shows at once after a pause, then at most once a pace with
// the latest text; the final text at stop is the last word, whatever
// interim text was still held back.
TEST(VoiceInputControllerTest, InterimTextIsPacedAndTheFinalTextWins)
{
    ControllerHarness h;
    h.controller->start();
    h.settle();
    QStringList shown;
    QObject::connect(h.controller.get(), &VoiceInputController::transcriptChanged, h.controller.get(),
                     [&] { shown << h.controller->transcript(); });
    // Three interim texts arrive together. Only the first shows at once, and the paced update
    // shows the latest, "go forward"; "go for" is never shown.
    for (const QString &text : {u"go"_s, u"go for"_s, u"go forward"_s})
        h.engine().partialHandler(text);
    EXPECT_EQ(shown, QStringList{u"go"_s});
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.size() == 2; }));
    EXPECT_EQ(shown, (QStringList{u"go"_s, u"go forward"_s}));

    h.engine().partialHandler(u"go forward ten"_s);
    h.engine().finalText = u"go forward ten meters"_s;
    h.stop();
    QSignalSpy later(h.controller.get(), &VoiceInputController::transcriptChanged);
    // The interim text "go forward ten" was still held back when stop replaced it. Waiting twice
    // the pacing interval shows that no late interim update overwrites the final text.
    EXPECT_FALSE(later.wait(int(2 * VoiceInputController::interimPacing.count())));
    EXPECT_EQ(h.controller->transcript(), u"go forward ten meters"_s);
}

// The states a scripted whisper engine's prepare is expected to publish, in order.
const QList<ModelLoadState> wholeLoad{ModelLoadState::downloading(), ModelLoadState::downloading(0.5),
                                      ModelLoadState::preparing(), ModelLoadState::ready()};

TEST(VoiceInputControllerTest, CreationReadsTheStoredEngineAndModel)
{
    struct Case
    {
        QString engine, model, built;
        QList<ModelLoadState> states;
    };
    // Stored values are matched case-sensitively. "Small" falls back to base, and "Whisper" falls
    // back to apple while keeping the stored model. An apple engine is never prepared and
    // publishes no states.
    const Case cases[] = {
        {{}, {}, u"apple/base"_s, {}},
        {u"whisper"_s, u"small"_s, u"whisper/small"_s, wholeLoad},
        {u"whisper"_s, u"Small"_s, u"whisper/base"_s, wholeLoad},
        {u"Whisper"_s, u"small"_s, u"apple/small"_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.engine + u' ' + c.model).toStdString());
        ControllerHarness h(c.engine, c.model);
        // The preload waits for the event loop: creation itself loads nothing.
        EXPECT_TRUE(h.engine().calls.isEmpty());
        h.settle();
        EXPECT_EQ(h.engine().displayName(), c.built);
        EXPECT_EQ(h.states, c.states);
        EXPECT_EQ(h.engine().calls, c.states.isEmpty() ? QStringList() : QStringList{u"prepare"_s});
    }
}

// Retry loads a failed model again, the same engine; a model that is
// loading or loaded is left alone.
TEST(VoiceInputControllerTest, RetryLoadsOnlyAFailedModelAgain)
{
    ControllerHarness h(u"whisper"_s, u"small"_s);
    h.settle();
    // Retrying while the model is loading or ready does nothing: there is still one "prepare".
    h.controller->retryModelLoad();
    h.settle();
    EXPECT_EQ(h.engine().calls, QStringList{u"prepare"_s});

    // Reports a failure through the handler the controller gave this engine. Retry then prepares
    // the same engine again rather than building a new one.
    h.engine().onModelLoadStateChange(ModelLoadState::failed(u"Couldn't download the Whisper model: offline"_s));
    h.states.clear();
    h.controller->retryModelLoad();
    h.settle();
    EXPECT_EQ(h.engines.size(), 1);
    EXPECT_EQ(h.engine().calls, (QStringList{u"prepare"_s, u"prepare"_s}));
    EXPECT_EQ(h.states, wholeLoad);
}

TEST(VoiceInputControllerTest, NewModelUnderPlatformEngineIsOnlyStored)
{
    ControllerHarness h;
    h.settle();
    // Under the platform engine a model pick is stored only: nothing is rebuilt or prepared, and
    // the state stays idle.
    h.controller->setWhisperModel(WhisperModel::medium);
    h.settle();
    EXPECT_EQ(h.defaults->string(VoiceSettings::whisperModelKey), u"medium"_s);
    EXPECT_EQ(h.engines.size(), 1);
    EXPECT_TRUE(h.engine().calls.isEmpty());
    EXPECT_EQ(h.controller->modelLoadState(), ModelLoadState::idle());
}

TEST(VoiceInputControllerTest, ReloadReplacesTheEngineAndIgnoresTheOldOnesReports)
{
    ControllerHarness h(u"whisper"_s, u"small"_s);
    h.settle();
    h.record(u"kept"_s);
    const SpeechTranscriber::ModelLoadStateHandler oldReports = h.engine().onModelLoadStateChange;
    const QPointer<ScriptedTranscriber> old = h.engines.first();
    h.states.clear();

    h.controller->setWhisperModel(WhisperModel::medium);
    // The state turns idle as soon as the model changes. The old engine is destroyed, and the new
    // one built, only once events run.
    EXPECT_EQ(h.controller->modelLoadState(), ModelLoadState::idle());
    h.settle();

    EXPECT_TRUE(old.isNull());
    ASSERT_EQ(h.engines.size(), 2);
    EXPECT_EQ(h.engine().displayName(), u"whisper/medium"_s);
    EXPECT_EQ(h.states, QList{ModelLoadState::idle()} + wholeLoad);
    // A report through the old engine's handler is ignored: the state stays ready from the new
    // engine.
    oldReports(ModelLoadState::failed(u"old model"_s));
    EXPECT_EQ(h.controller->modelLoadState(), ModelLoadState::ready());
    // A reload stops the engine only: the sheet still shows what was said.
    EXPECT_EQ(h.controller->transcript(), u"kept"_s);
}

// A reload destroys the engine while the controller still awaits it: the
// recording ends, what was said stays, and the next Record works.
TEST(VoiceInputControllerTest, ReloadDuringAnAwaitEndsTheRecording)
{
    struct Case
    {
        ScriptedTranscriber::Step held;
        QString transcript;
    };
    // Held at Stop, the second recording had already begun, so the earlier text was cleared. Held
    // at Permission or Start, it had not begun, so "earlier" stays.
    const Case cases[] = {
        {ScriptedTranscriber::Step::Permission, u"earlier"_s},
        {ScriptedTranscriber::Step::Start, u"earlier"_s},
        {ScriptedTranscriber::Step::Stop, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.held));
        ControllerHarness h;
        h.record(u"earlier"_s);
        if (c.held == ScriptedTranscriber::Step::Stop) {
            h.controller->start();
            h.settle();
            h.engine().held = c.held;
            h.stop();
        } else {
            holdAndStart(h, c.held);
        }
        h.controller->reloadTranscriber();
        h.settle();

        // The first engine is destroyed, and the new engine has had no calls. No error is shown.
        EXPECT_TRUE(h.engines.first().isNull());
        EXPECT_FALSE(h.controller->isRecording());
        EXPECT_EQ(h.controller->transcript(), c.transcript);
        EXPECT_EQ(h.controller->errorMessage(), QString());
        EXPECT_TRUE(h.engine().calls.isEmpty());
        h.record(u"again"_s);
        EXPECT_EQ(h.controller->transcript(), u"again"_s);
    }
}

TEST(VoiceInputControllerTest, EngineChangeTakesEffectOnReload)
{
    ControllerHarness h;
    h.settle();
    // Storing the engine does not rebuild anything. Only reloadTranscriber builds a whisper
    // engine, with base as the fallback model, and prepares it to ready.
    h.controller->setStoredEngine(u"whisper"_s);
    EXPECT_EQ(h.engines.size(), 1);
    h.controller->reloadTranscriber();
    h.settle();
    EXPECT_TRUE(h.engines.first().isNull());
    EXPECT_EQ(h.engine().displayName(), u"whisper/base"_s);
    EXPECT_EQ(h.controller->modelLoadState(), ModelLoadState::ready());
}

} // namespace
