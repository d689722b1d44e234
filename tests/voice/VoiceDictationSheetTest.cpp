/*
 * Tests the voice dictation sheet model and its drawn QML view against a scripted speech engine.
 * SheetHarness builds a controller whose engine factory hands back a ScriptedTranscriber, and
 * keeps a guarded pointer to it so each test can set answers, hold an await open or feed partial
 * text. Tests then drive the sheet through toggleRecording, setMode and performAction, run the
 * event loop with settle(), and read the sheet's properties, signals or drawn items. The drawn
 * tests also send touch and wheel events and check geometry after a drawn frame, in windows of
 * several sizes.
 */
#include "snippets/SnippetStore.h"
#include "voice/VoiceDictationSheetModel.h"
#include "voice/VoiceInputController.h"
#include "voice/VoiceSettings.h"

#include "support/FrameCounter.h"
#include "support/HostFixtures.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/ShownMainWindow.h"
#include "support/terminal/SnippetFixtures.h"
#include "voice/ScriptedTranscriber.h"
#include "voice/VoiceSheetView.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The sheet's host; snippets scoped to this ID are the ones shown as "web" snippets.
const QUuid webID = testHostId(1);

// A voice controller over a scripted engine, a snippet store in a folder of
// its own and a sheet model for the host "web".
struct SheetHarness
{
    // The factory runs whenever the controller builds an engine and records the newest one in
    // engine. Its display name is the engine and model raw values joined by a slash. Tests script
    // h.engine straight after building the harness.
    SheetHarness()
    {
        controller = std::make_unique<VoiceInputController>([this](SpeechEngine e, WhisperModel m) {
            auto made = std::make_unique<ScriptedTranscriber>(e.rawValue() + u'/' + m.rawValue());
            engine = made.get();
            return made;
        });
        // The sheet keeps raw pointers to the controller and the store, both members that outlive
        // it in this struct.
        sheet.setController(controller.get());
        sheet.setSnippetStore(&snippets);
        sheet.setHostID(webID);
        sheet.setHostName(u"web"_s);
        // The controller is the context object, so the counting lambda is disconnected when the
        // controller is destroyed.
        QObject::connect(controller.get(), &VoiceInputController::settingsChanged, controller.get(),
                         [this] { ++settingsNotices; });
    }

    static void settle()
    {
        // A fixed ten rounds rather than waiting on a condition. Each round lets a queued
        // coroutine continuation run, such as a finished future resuming the controller's start or
        // stop.
        for (int round = 0; round < 10; ++round)
            QCoreApplication::processEvents();
    }

    // Records and stops with `text` as what was said.
    void say(const QString &text)
    {
        // Set before the first toggle, because the scripted stop() answers with whatever finalText
        // holds when it resumes.
        engine->finalText = text;
        sheet.toggleRecording();
        settle();
        sheet.toggleRecording();
        settle();
    }

    // Calls the handler the controller installed through setOnModelLoadStateChange, as if the
    // engine had reported this load state itself.
    void loadState(const ModelLoadState &state) { engine->onModelLoadStateChange(state); }

    void addSnippets(int count, bool firstConfirms = false)
    {
        // count must be at most five, the size of this list. Snippet n + 1 gets names[n], so
        // testSnippetId(2) is "go forward fast". Every command has blank lines and padding, so a
        // run passes the saved text exactly.
        const QStringList names{u"go forward"_s, u"go forward fast"_s, u"go"_s, u"forward"_s, u"go for it"_s};
        for (int n = 0; n < count; ++n)
            snippets.upsert(testSnippet(n + 1, names[n], u"echo %1\n\n  ls  "_s.arg(n),
                                        {.requiresConfirmation = firstConfirms && n == 0}));
    }

    // Members are built in declaration order. The defaults scope therefore exists before the
    // controller reads any setting, and it is torn down last.
    ScopedUserDefaults defaults;
    QTemporaryDir folder;
    // Declared after folder, so the folder exists when the store is built from its path.
    SnippetStore snippets{folder.path()};
    // A QPointer, so it reads null once the controller destroys the engine it made.
    QPointer<ScriptedTranscriber> engine;
    std::unique_ptr<VoiceInputController> controller;
    // Declared after the controller and the store, so the sheet is destroyed first, while what it
    // points at still exists.
    VoiceDictationSheetModel sheet;
    int settingsNotices = 0;
};

// The drawn sheet over the harness's controller and snippets, shown in a
// phone-sized window.
void showSheet(QQuickView &view, SheetHarness &h)
{
    showVoiceSheet(view, h.controller.get(), &h.snippets);
}

// Texts and switches of the sheet for one arrangement.
struct ReadingCase
{
    // Used as the test's name suffix, so it must be unique and usable in a test name.
    const char *name;
    // Runs on a fresh harness before the properties are read.
    std::function<void(SheetHarness &)> arrange;
    // Keys are the sheet's Qt property names; only these are checked, and a missing property reads
    // as an invalid QVariant and fails.
    QVariantMap expected;
};

const QString dictatePlaceholder = u"Your dictated command will appear here."_s;
// The host name sits between Unicode directional isolate marks, so a right-to-left host name
// cannot reorder the sentence around it.
const QString commandPlaceholder = u"Say the name of a global or \u2068web\u2069 snippet, e.g. \u201Cdeploy printer\u201D."_s;

const ReadingCase readingCases[] = {
    {"FreshDictateSheet", [](SheetHarness &) {},
     {{u"title"_s, u"Voice \u00B7 PocketSphinx"_s},
      {u"hint"_s, u"Speak a command; the text is inserted for you to review before running."_s},
      {u"transcriptText"_s, dictatePlaceholder}, {u"showsPlaceholder"_s, true},
      {u"statusText"_s, u"Tap Record to speak"_s}, {u"microphoneSymbol"_s, u"mic.fill"_s},
      {u"recordTitle"_s, u"Record"_s}, {u"recordSymbol"_s, u"mic.circle.fill"_s},
      {u"actionTitle"_s, u"Insert into Terminal"_s}, {u"actionSymbol"_s, u"text.insert"_s},
      {u"isActionEnabled"_s, false}, {u"modelStatus"_s, u"none"_s}, {u"commandSection"_s, u"none"_s}}},
    {"WhisperTitleAndUnknownModelLabel",
     [](SheetHarness &h) {
         // "huge" is expected to appear as the Base model in the download label, so a stored model
         // name that is not known falls back to Base.
         h.defaults->set(VoiceSettings::engineKey, u"whisper"_s);
         h.defaults->set(VoiceSettings::whisperModelKey, u"huge"_s);
         // A download without a fraction gives hasDownloadFraction false, while the sheet still
         // reads as busy.
         h.loadState(ModelLoadState::downloading());
     },
     {{u"title"_s, u"Voice \u00B7 Whisper (on-device)"_s}, {u"downloadLabel"_s, u"Downloading Base (~145 MB)\u2026"_s},
      {u"modelStatus"_s, u"download"_s}, {u"hasDownloadFraction"_s, false}, {u"isBusy"_s, true},
      {u"recordTitle"_s, u"Preparing model\u2026"_s}}},
    {"RecordingShowsStopAndListening",
     [](SheetHarness &h) {
         h.sheet.toggleRecording();
         SheetHarness::settle();
         // Calling the handler that start() received stands in for a partial result from the
         // engine.
         h.engine->partialHandler(u"go for"_s);
     },
     {{u"statusText"_s, u"Listening\u2026"_s}, {u"microphoneSymbol"_s, u"waveform"_s}, {u"recordTitle"_s, u"Stop"_s},
      {u"isListening"_s, true}, {u"isRecordEnabled"_s, true},
      {u"recordSymbol"_s, u"stop.circle.fill"_s}, {u"transcriptText"_s, u"go for"_s}, {u"isActionEnabled"_s, false}}},
    {"StoppingShowsFinishing",
     [](SheetHarness &h) {
         h.sheet.toggleRecording();
         SheetHarness::settle();
         // Held only after start has passed, so the second toggle leaves stop() suspended and the
         // sheet in its finishing state.
         h.engine->held = ScriptedTranscriber::Step::Stop;
         h.sheet.toggleRecording();
         SheetHarness::settle();
     },
     {{u"statusText"_s, u"Finishing\u2026"_s}, {u"recordTitle"_s, u"Finishing\u2026"_s},
      {u"recordSymbol"_s, u"hourglass"_s}, {u"microphoneSymbol"_s, u"hourglass"_s}, {u"isRecordEnabled"_s, false},
      {u"isListening"_s, false}, {u"isRecording"_s, true}, {u"isActionEnabled"_s, false}}},
    {"NothingHeardIsSaid", [](SheetHarness &h) { h.say(QString()); },
     {{u"statusText"_s, u"Nothing was heard"_s}, {u"transcriptText"_s, dictatePlaceholder},
      {u"recordTitle"_s, u"Record"_s}, {u"isRecordEnabled"_s, true}}},
    {"MicrophoneThatStopsKeepsWhatWasHeard",
     [](SheetHarness &h) {
         h.sheet.toggleRecording();
         SheetHarness::settle();
         h.engine->partialHandler(u"go for"_s);
         h.engine->finalText = u"go forward"_s;
         // The capture ends on its own with "go for" heard, yet the expected transcript is the
         // final text "go forward", so the final text replaces the partial.
         Q_EMIT h.engine->captureEnded(u"Unplugged."_s);
         SheetHarness::settle();
     },
     {{u"statusText"_s, u"Tap Record to speak"_s}, {u"errorMessage"_s, u"The microphone stopped: Unplugged."_s},
      {u"transcriptText"_s, u"go forward"_s}, {u"isActionEnabled"_s, true}, {u"microphoneSymbol"_s, u"mic.fill"_s}}},
    {"SpacesOnlyCommandMode",
     [](SheetHarness &h) {
         h.addSnippets(1);
         h.sheet.setMode(u"command"_s);
         // Spaces and a tab count as nothing said: there is no match section and no action, though
         // the placeholder is not shown.
         h.say(u"  \t "_s);
     },
     {{u"showsPlaceholder"_s, false}, {u"isActionEnabled"_s, false}, {u"commandSection"_s, u"none"_s},
      {u"actionTitle"_s, u"Run Snippet"_s}}},
    {"LineBreaksOnlyDictate", [](SheetHarness &h) { h.say(u"\n\n"_s); }, {{u"isActionEnabled"_s, true}}},
    {"LineBreaksOnlyCommandMode",
     [](SheetHarness &h) {
         h.addSnippets(1);
         h.sheet.setMode(u"command"_s);
         // A lone line break, unlike spaces, is looked up and reported as no match.
         h.say(u"\n"_s);
     },
     {{u"commandSection"_s, u"noMatch"_s}, {u"commandMessageSymbol"_s, u"questionmark.circle"_s},
      {u"commandMessage"_s, u"No matching snippet for web. Try again, or add one in Snippets."_s},
      {u"isActionEnabled"_s, false}}},
    {"NoVisibleSnippets",
     [](SheetHarness &h) {
         // Its only snippet is scoped to another host, so the sheet reports that no snippets are
         // available instead of no match.
         h.snippets.upsert(testSnippet(1, u"go forward"_s, u"ls"_s, {.hostIDs = {testHostId(2)}}));
         h.sheet.setMode(u"command"_s);
         h.say(u"go forward"_s);
     },
     {{u"commandSection"_s, u"noSnippets"_s}, {u"commandMessageSymbol"_s, u"server.rack"_s},
      {u"commandMessage"_s, u"No snippets are available for web. Add a global snippet or one scoped to this host."_s}}},
    {"CommandPlaceholderAndHint", [](SheetHarness &h) { h.sheet.setMode(u"command"_s); },
     {{u"transcriptText"_s, commandPlaceholder}, {u"actionSymbol"_s, u"play.circle.fill"_s},
      {u"hint"_s, u"Say a snippet's name; the best match runs its exact saved commands."_s}}},
    {"TopMatchNeedingConfirmation",
     [](SheetHarness &h) {
         // Snippet 1 requires confirmation and is the top match for "go forward", so the action
         // title asks for confirmation.
         h.addSnippets(2, true);
         h.sheet.setMode(u"command"_s);
         h.say(u"go forward"_s);
     },
     {{u"actionTitle"_s, u"Confirm & Run \u201C\u2068go forward\u2069\u201D"_s}, {u"isActionEnabled"_s, true},
      {u"commandSection"_s, u"matches"_s}}},
    {"HalfDownloaded", [](SheetHarness &h) { h.loadState(ModelLoadState::downloading(0.5)); },
     {{u"hasDownloadFraction"_s, true}, {u"downloadFraction"_s, 0.5}, {u"downloadPercentText"_s, u"50%"_s}}},
    {"OverfullDownloadIsNotClamped", [](SheetHarness &h) { h.loadState(ModelLoadState::downloading(1.02)); },
     {{u"downloadPercentText"_s, u"102%"_s}}},
    {"Preparing", [](SheetHarness &h) { h.loadState(ModelLoadState::preparing()); },
     {{u"modelStatus"_s, u"preparing"_s}, {u"isBusy"_s, true}, {u"recordTitle"_s, u"Preparing model\u2026"_s}}},
    {"FailedLoadLetsRecordAgain",
     [](SheetHarness &h) { h.loadState(ModelLoadState::failed(u"Failed to load Whisper model: gone"_s)); },
     {{u"modelStatus"_s, u"failed"_s}, {u"modelFailureMessage"_s, u"Failed to load Whisper model: gone"_s},
      {u"isBusy"_s, false}, {u"recordTitle"_s, u"Record"_s}}},
    {"FailedModelIsSaidOnce",
     [](SheetHarness &h) {
         // The Record tap's start fails on the model whose load failed.
         const QString failure = u"Couldn't download the Whisper model: Host not found"_s;
         // Set before the tap, so start throws the same message that the failed load reports next.
         // The expected empty errorMessage shows the failure is given once, as the model failure.
         h.engine->startFailure = SpeechError::unavailable(failure);
         h.sheet.toggleRecording();
         SheetHarness::settle();
         h.loadState(ModelLoadState::failed(failure));
     },
     {{u"modelFailureMessage"_s, u"Couldn't download the Whisper model: Host not found"_s}, {u"errorMessage"_s, u""_s},
      {u"recordTitle"_s, u"Record"_s}}},
    {"ErrorStaysThroughModeChange",
     [](SheetHarness &h) {
         // A refused permission makes the Record tap fail; the mode change that follows must not
         // clear that error.
         h.engine->permissionGranted = false;
         h.sheet.toggleRecording();
         SheetHarness::settle();
         h.sheet.setMode(u"command"_s);
     },
     {{u"errorMessage"_s,
       u"Microphone or speech-recognition permission was denied. Enable it in Settings to use voice input."_s}}},
};

class VoiceDictationSheetReadingTest : public ::testing::TestWithParam<ReadingCase>
{
};

TEST_P(VoiceDictationSheetReadingTest, ShowsItsTexts)
{
    SheetHarness h;
    GetParam().arrange(h);
    // The key is streamed with each failure to show which property differed.
    for (auto it = GetParam().expected.cbegin(); it != GetParam().expected.cend(); ++it)
        EXPECT_EQ(h.sheet.property(it.key().toUtf8()), it.value()) << it.key().toStdString();
}

// Each case's name becomes its test name suffix.
INSTANTIATE_TEST_SUITE_P(Sheet, VoiceDictationSheetReadingTest, ::testing::ValuesIn(readingCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(VoiceDictationSheetTest, PercentagesAreCutNotRounded)
{
    // 0.349 would round to 35%; the expected 34% shows the fraction is cut down to a whole
    // percent.
    EXPECT_EQ(VoiceDictationSheetModel::percentText(0.349), u"34%"_s);
    EXPECT_EQ(VoiceDictationSheetModel::percentText(1), u"100%"_s);
    EXPECT_EQ(VoiceDictationSheetModel::percentText(0), u"0%"_s);
}

TEST(VoiceDictationSheetTest, StoredCommandModeIsTakenOnceAndKeptForTheNextSheet)
{
    SheetHarness h;
    // Stored before appear(), which reads the mode once. The expected calls show that appear()
    // only cancelled the engine, and the controller reported one settings change.
    h.defaults->set(VoiceSettings::modeKey, u"command"_s);
    h.sheet.appear();
    EXPECT_TRUE(h.sheet.isCommandMode());
    EXPECT_EQ(h.engine->calls, QStringList{u"cancel"_s});
    EXPECT_EQ(h.settingsNotices, 1);

    // Switching mode writes the new mode back, and a second sheet over the same controller opens
    // in that mode.
    h.sheet.setMode(u"dictate"_s);
    EXPECT_EQ(h.defaults->string(VoiceSettings::modeKey), u"dictate"_s);
    VoiceDictationSheetModel next;
    next.setController(h.controller.get());
    next.appear();
    EXPECT_FALSE(next.isCommandMode());
}

TEST(VoiceDictationSheetTest, ResultsAndDismissal)
{
    struct Case
    {
        const char *name;
        std::function<void(SheetHarness &)> act;
        // Texts expected from the insert signal, in order.
        QStringList inserted;
        // Names of the snippets expected from the runSnippet signal.
        QStringList ran;
        // Number of finished signals expected.
        int finished;
    };
    const Case cases[] = {
        {"InsertGivesTheWholeTranscript",
         [](SheetHarness &h) {
             // Inserted exactly as heard, leading space and tab kept.
             h.say(u" ls -la\t"_s);
             h.sheet.performAction();
         },
         {u" ls -la\t"_s}, {}, 1},
        {"InsertOfSpacesDoesNothing",
         [](SheetHarness &h) {
             h.say(u"   "_s);
             h.sheet.performAction();
         },
         {}, {}, 0},
        {"BottomButtonRunsTheTopOfFive",
         [](SheetHarness &h) {
             h.addSnippets(5);
             h.sheet.setMode(u"command"_s);
             h.say(u"go forward"_s);
             // Five snippets, but only three match rows for "go forward"; the action button runs
             // the top one.
             EXPECT_EQ(h.sheet.matchRows().size(), 3);
             h.sheet.performAction();
         },
         {}, {u"go forward"_s}, 1},
        {"RowRunsItsOwnMatch",
         [](SheetHarness &h) {
             h.addSnippets(2);
             h.sheet.setMode(u"command"_s);
             h.say(u"go forward"_s);
             // Row IDs are the snippet's UUID, upper case and without braces.
             h.sheet.runRow(testSnippetId(2).toString(QUuid::WithoutBraces).toUpper());
         },
         {}, {u"go forward fast"_s}, 1},
        {"InsertWaitsForTheFinalTextAndInsertsItAsShown",
         [](SheetHarness &h) {
             h.engine->held = ScriptedTranscriber::Step::Stop;
             h.engine->finalText = u"go forward ten"_s;
             h.sheet.toggleRecording();
             SheetHarness::settle();
             h.engine->partialHandler(u"go forward can we"_s);
             // Pressed while still listening; the expected single insert shows that this press
             // inserts nothing.
             h.sheet.performAction();
             h.sheet.toggleRecording();
             SheetHarness::settle();
             // Stopping: the engine is still working out its final text.
             EXPECT_EQ(h.sheet.transcriptText(), u"go forward can we"_s);
             EXPECT_FALSE(h.sheet.isActionEnabled());
             // Pressed while the action is disabled during stopping; also expected to insert
             // nothing.
             h.sheet.performAction();
             h.engine->release();
             SheetHarness::settle();
             EXPECT_EQ(h.sheet.transcriptText(), u"go forward ten"_s);
             EXPECT_TRUE(h.sheet.isActionEnabled());
             h.sheet.performAction();
         },
         {u"go forward ten"_s}, {}, 1},
        {"DismissWhileRecordingCallsNeither",
         [](SheetHarness &h) {
             h.sheet.toggleRecording();
             SheetHarness::settle();
             // Dismissing while recording stops it and finishes once, with nothing inserted or
             // run.
             h.sheet.dismiss();
             EXPECT_FALSE(h.controller->isRecording());
         },
         {}, {}, 1},
        {"MissingHostLeavesGlobalSnippetsOnly",
         [](SheetHarness &h) {
             h.snippets.upsert(testSnippet(1, u"go forward"_s, u"ls"_s, {.hostIDs = {webID}}));
             h.snippets.upsert(testSnippet(2, u"go forward fast"_s, u"ls"_s));
             // A null host ID hides the snippet scoped to web, so the global snippet is the one
             // that runs.
             h.sheet.setHostID(QUuid());
             h.sheet.setMode(u"command"_s);
             h.say(u"go forward"_s);
             h.sheet.performAction();
         },
         {}, {u"go forward fast"_s}, 1},
    };
    // A fresh harness per case, so defaults, snippets and engine state never carry over between
    // cases.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SheetHarness h;
        QStringList inserted, ran;
        QObject::connect(&h.sheet, &VoiceDictationSheetModel::insert, [&](const QString &text) { inserted.append(text); });
        QObject::connect(&h.sheet, &VoiceDictationSheetModel::runSnippet,
                         [&](const Snippet &snippet) { ran.append(snippet.name); });
        QSignalSpy finished(&h.sheet, &VoiceDictationSheetModel::finished);
        c.act(h);
        EXPECT_EQ(inserted, c.inserted);
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(finished.count(), c.finished);
        // Once something is inserted or run, the controller's transcript is expected to be
        // cleared.
        if (!c.inserted.isEmpty() || !c.ran.isEmpty())
            EXPECT_EQ(h.controller->transcript(), QString());
    }
}

// A Record tap whose model load outlasts the sheet starts nothing.
// A sheet opened anew starts clean: the failure of a recording in an
// earlier sheet is not shown, though the controller still holds it; the
// failure of this sheet's own Record is.
TEST(VoiceDictationSheetTest, ASheetOpenedAnewShowsNoEarlierFailure)
{
    SheetHarness h;
    h.engine->permissionGranted = false;
    h.sheet.toggleRecording();
    SheetHarness::settle();
    ASSERT_FALSE(h.sheet.errorMessage().isEmpty());
    h.sheet.dismiss();

    // Built without appear(), so this checks the state a new sheet starts in.
    VoiceDictationSheetModel reopened;
    reopened.setController(h.controller.get());
    EXPECT_EQ(reopened.errorMessage(), QString());
    reopened.toggleRecording();
    SheetHarness::settle();
    EXPECT_FALSE(reopened.errorMessage().isEmpty());
    // The new failure comes from this sheet's own tap and matches the controller's message.
    EXPECT_EQ(reopened.errorMessage(), h.controller->errorMessage());
}

TEST(VoiceDictationSheetTest, RecordAfterCloseOpensNoCapture)
{
    SheetHarness h;
    auto sheet = std::make_unique<VoiceDictationSheetModel>();
    sheet->setController(h.controller.get());
    // The Record tap suspends in prepare(); the sheet is destroyed while it waits.
    h.engine->held = ScriptedTranscriber::Step::Prepare;
    sheet->toggleRecording();
    SheetHarness::settle();
    sheet.reset();
    h.engine->release();
    SheetHarness::settle();
    EXPECT_FALSE(h.controller->isRecording());
    // After the release nothing follows prepare, neither permission nor start; the only later call
    // is cancel.
    EXPECT_EQ(h.engine->calls, (QStringList{u"prepare"_s, u"cancel"_s}));
}

// The sheet as drawn, offscreen, for the Part's edge cases: what each
// named item shows after the arrangement.
TEST(VoiceDictationSheetTest, DrawnSheetEdgeCases)
{
    struct Case
    {
        const char *name;
        std::function<void(SheetHarness &, VoiceDictationSheetModel &)> arrange;
        // {objectName, property, value}
        QList<std::tuple<QString, QByteArray, QVariant>> shown;
    };
    // Every snippet set here requires confirmation when it is the first; the two toggles record
    // and stop with said as the final text.
    const auto command = [](SheetHarness &h, VoiceDictationSheetModel &m, int snippets, const QString &said) {
        h.addSnippets(snippets, true);
        m.setMode(u"command"_s);
        h.engine->finalText = said;
        m.toggleRecording();
        SheetHarness::settle();
        m.toggleRecording();
        SheetHarness::settle();
    };
    const auto dictate = [](SheetHarness &h, VoiceDictationSheetModel &m, const QString &said) {
        h.engine->finalText = said;
        m.toggleRecording();
        SheetHarness::settle();
        m.toggleRecording();
        SheetHarness::settle();
    };
    const Case cases[] = {
        {"DictatePlaceholder", [](SheetHarness &, VoiceDictationSheetModel &) {},
         {{u"voiceTranscript"_s, "text", dictatePlaceholder}, {u"voiceActionButton"_s, "enabled", false}}},
        {"CommandPlaceholder", [](SheetHarness &, VoiceDictationSheetModel &m) { m.setMode(u"command"_s); },
         {{u"voiceTranscript"_s, "text", commandPlaceholder}, {u"voiceMode_command"_s, "chosen", true}}},
        {"SpacesOnly", [&](SheetHarness &h, VoiceDictationSheetModel &m) { dictate(h, m, u"   "_s); },
         {{u"voiceTranscript"_s, "text", u"   "_s}, {u"voiceActionButton"_s, "enabled", false}}},
        {"LineBreaksOnly", [&](SheetHarness &h, VoiceDictationSheetModel &m) { dictate(h, m, u"\n"_s); },
         {{u"voiceActionButton"_s, "enabled", true}}},
        {"FiveMatchesThreeRows", [&](SheetHarness &h, VoiceDictationSheetModel &m) { command(h, m, 5, u"go forward"_s); },
         {{u"voiceMatches"_s, "visible", true},
          {u"voiceActionButton"_s, "text", u"\u25B6  Confirm & Run \u201C\u2068go forward\u2069\u201D"_s}}},
        {"HalfDownload",
         [](SheetHarness &h, VoiceDictationSheetModel &) { h.loadState(ModelLoadState::downloading(0.5)); },
         {{u"voiceDownloadPercent"_s, "text", u"50%"_s}, {u"voiceDownloadBar"_s, "value", 0.5},
          {u"voiceRecordButton"_s, "enabled", false}, {u"voiceRecordButton"_s, "text", u"\u25C9  Preparing model\u2026"_s}}},
        {"OverfullDownload",
         [](SheetHarness &h, VoiceDictationSheetModel &) { h.loadState(ModelLoadState::downloading(1.02)); },
         {{u"voiceDownloadPercent"_s, "text", u"102%"_s}}},
        {"Preparing", [](SheetHarness &h, VoiceDictationSheetModel &) { h.loadState(ModelLoadState::preparing()); },
         {{u"voicePreparing"_s, "visible", true}, {u"voiceRecordButton"_s, "enabled", false}}},
        {"Finishing",
         [](SheetHarness &h, VoiceDictationSheetModel &m) {
             m.toggleRecording();
             SheetHarness::settle();
             h.engine->held = ScriptedTranscriber::Step::Stop;
             m.toggleRecording();
             SheetHarness::settle();
         },
         {{u"voiceStatus"_s, "text", u"Finishing\u2026"_s}, {u"voiceRecordButton"_s, "enabled", false},
          {u"voiceRecordButton"_s, "text", u"\u29D3  Finishing\u2026"_s}, {u"voiceMicrophone"_s, "opacity", 1.0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SheetHarness h;
        QQuickView view;
        ASSERT_NO_FATAL_FAILURE(showSheet(view, h));
        auto *model = voiceSheetModel(view);
        ASSERT_TRUE(model);
        // The keys go to the sheet, not to the terminal the sheet covers.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            // Waits until the Record button holds active focus before arranging anything.
            return ShownMainWindow::childOf(view.rootObject(), u"voiceRecordButton"_s)->hasActiveFocus();
        }));
        c.arrange(h, *model);
        // Each failure is tagged with the item's objectName and property.
        for (const auto &[name, property, value] : c.shown) {
            QQuickItem *item = ShownMainWindow::childOf(view.rootObject(), name);
            ASSERT_TRUE(item) << name.toStdString();
            EXPECT_EQ(item->property(property), value) << name.toStdString() << "." << property.constData();
        }
        // The top match is run by the action button, so the first of the three row run buttons is
        // expected hidden and the second shown.
        if (c.name == std::string("FiveMatchesThreeRows")) {
            QList<QQuickItem *> runButtons = ShownMainWindow::itemsNamed(view.rootObject(), u"voiceMatchRunButton"_s);
            ASSERT_EQ(runButtons.size(), 3);
            EXPECT_FALSE(runButtons[0]->isVisible());
            EXPECT_TRUE(runButtons[1]->isVisible());
        }
    }
}

} // namespace

namespace {

// A finger's tap at the item's centre.
void tap(QQuickView &view, QQuickItem *target)
{
    // Press and release at the same scene point with touch ID 0, so the view sees one tap and no
    // drag.
    const QPoint at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    QTest::touchEvent(&view, ShownMainWindow::touchScreen()).press(0, at, &view);
    QTest::touchEvent(&view, ShownMainWindow::touchScreen()).release(0, at, &view);
}

} // namespace

// The mode picker and Record answer a touch as they answer a click.
TEST(VoiceDictationSheetTest, TouchTapsReachTheControls)
{
    SheetHarness h;
    QQuickView view;
    ASSERT_NO_FATAL_FAILURE(showSheet(view, h));
    auto *model = voiceSheetModel(view);
    tap(view, ShownMainWindow::childOf(view.rootObject(), u"voiceMode_command"_s));
    // The mode changes through the view's event handling, so the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->isCommandMode(); }));
    tap(view, ShownMainWindow::childOf(view.rootObject(), u"voiceRecordButton"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return h.controller->isRecording(); }));
}

namespace {

// A turn of the mouse wheel over the item, as drawn; positive turns scroll
// down.
void wheel(QQuickView &view, QQuickItem *over, int degrees)
{
    // Draws a frame first, so the item's mapped position matches what is on screen.
    ASSERT_TRUE(FrameCounter::drawNext(view));
    const QPointF at = over->mapToScene(over->boundingRect().center());
    // angleDelta is in eighths of a degree, and a negative y turns toward the user, which scrolls
    // down; so -120 degrees gives +960 and scrolls up. No pixel delta is given.
    QWheelEvent event(at, view.mapToGlobal(at), {}, {0, -degrees * 8}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // The view takes the wheel's speed from the time since the last turn.
    event.setTimestamp(quint64(QDateTime::currentMSecsSinceEpoch()));
    QGuiApplication::sendEvent(&view, &event);
}

} // namespace

// A long dictation shows its newest words as they come; scrolled up, the
// transcript stays where the person put it while more comes; scrolled back
// to its end, it follows again.
TEST(VoiceDictationSheetTest, TheTranscriptFollowsItsEndUntilThePersonScrollsUp)
{
    SheetHarness h;
    QQuickView view;
    ASSERT_NO_FATAL_FAILURE(showSheet(view, h));
    QQuickItem *scroll = ShownMainWindow::childOf(view.rootObject(), u"voiceTranscriptScroll"_s);
    ASSERT_TRUE(scroll);
    const auto contentY = [&] { return scroll->property("contentY").toReal(); };
    const auto endY = [&] { return scroll->property("contentHeight").toReal() - scroll->height(); };
    const auto resting = [&] { return !scroll->property("moving").toBool(); };
    // Within one pixel of the end, which allows for fractional positions.
    const auto atEnd = [&] { return qAbs(contentY() - endY()) < 1; };
    QString said;
    // Each call adds phrases to the text heard so far and hands the whole text over as one
    // partial, as a growing dictation would.
    const auto hear = [&](int phrases) {
        for (int n = 0; n < phrases; ++n)
            said += u"go forward ten meters "_s;
        h.engine->partialHandler(said);
    };

    h.sheet.toggleRecording();
    SheetHarness::settle();
    hear(30);
    // The text must first overflow the view by more than 100 pixels, and the view must then sit at
    // its end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return endY() > 100 && atEnd(); })) << contentY() << " " << endY();

    ASSERT_NO_FATAL_FAILURE(wheel(view, scroll, -120));
    // Waits for the wheel's motion to stop, so the recorded position is final.
    ASSERT_TRUE(QTest::qWaitFor([&] { return resting() && contentY() < endY() - 20; })) << contentY();
    const qreal readingAt = contentY();
    hear(30);
    EXPECT_TRUE(QTest::qWaitFor([&] { return endY() > readingAt + 200; }));
    // Compared exactly: the content grew by over 200 pixels while the position stayed put.
    EXPECT_EQ(contentY(), readingAt);

    // A large turn downward, enough to reach the end however far the person scrolled up.
    ASSERT_NO_FATAL_FAILURE(wheel(view, scroll, 2400));
    ASSERT_TRUE(QTest::qWaitFor([&] { return resting() && atEnd(); })) << contentY() << " " << endY();
    hear(30);
    EXPECT_TRUE(QTest::qWaitFor([&] { return endY() > readingAt + 400 && atEnd(); }))
        << contentY() << " " << endY();

    // Left at the top of one dictation, the next one follows from its start.
    ASSERT_NO_FATAL_FAILURE(wheel(view, scroll, -4800));
    ASSERT_TRUE(QTest::qWaitFor([&] { return resting() && contentY() == 0; })) << contentY();
    // Ends the first dictation without a final text, so the next Record starts a new one.
    h.controller->cancel();
    h.sheet.toggleRecording();
    SheetHarness::settle();
    said.clear();
    hear(30);
    EXPECT_TRUE(QTest::qWaitFor([&] { return endY() > 100 && atEnd(); })) << contentY() << " " << endY();
}

// In a short window Record and the action stay whole in view, and the rest
// of the sheet (the matches of a spoken snippet name too) scrolls by the
// wheel: at 1280 x 480 "Insert into Terminal" showed only its top edge, and
// at 853 x 320 neither button showed.
TEST(VoiceDictationSheetTest, ItsButtonsStayInViewInAShortWindow)
{
    // The third size adds a narrow window of the same short height.
    for (const QSize size : {QSize(1280, 480), QSize(853, 320), QSize(390, 320)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        SheetHarness h;
        QQuickView view;
        ASSERT_NO_FATAL_FAILURE(showVoiceSheet(view, h.controller.get(), &h.snippets, size));
        auto *model = voiceSheetModel(view);
        ASSERT_TRUE(model);
        h.addSnippets(5, true);
        model->setMode(u"command"_s);
        h.engine->finalText = u"go forward"_s;
        model->toggleRecording();
        SheetHarness::settle();
        model->toggleRecording();
        SheetHarness::settle();
        ASSERT_TRUE(FrameCounter::drawNext(view));
        // Each button must lie wholly inside the window, from top edge to bottom edge.
        for (const QString &name : {u"voiceRecordButton"_s, u"voiceActionButton"_s}) {
            QQuickItem *button = ShownMainWindow::childOf(view.rootObject(), name);
            ASSERT_TRUE(button) << name.toStdString();
            const QRectF at = button->mapRectToScene(button->boundingRect());
            EXPECT_GE(at.top(), 0) << name.toStdString();
            EXPECT_LE(at.bottom(), size.height()) << name.toStdString();
        }
        // It scrolls, back up where it showed what it heard.
        QQuickItem *hint = ShownMainWindow::childOf(view.rootObject(), u"voiceHint"_s);
        ASSERT_TRUE(hint);
        const qreal hintTop = hint->mapToScene({}).y();
        // Walks up from the hint to the enclosing QQuickScrollView; its contentItem is the
        // flickable whose atYBeginning tells the scroll position.
        QQuickItem *scroll = hint->parentItem();
        while (scroll && !scroll->inherits("QQuickScrollView"))
            scroll = scroll->parentItem();
        ASSERT_TRUE(scroll);
        const auto *flick = scroll->property("contentItem").value<QQuickItem *>();
        ASSERT_TRUE(flick);
        // The sheet may already have scrolled to show the matches. If so, turn up and expect the
        // hint to move down to the start; otherwise turn down and expect it to rise by more than
        // 20 pixels.
        const bool scrolledDown = !flick->property("atYBeginning").toBool();
        ASSERT_NO_FATAL_FAILURE(wheel(view, scroll, scrolledDown ? -120 : 120));
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const qreal top = hint->mapToScene({}).y();
            return scrolledDown ? top > hintTop && flick->property("atYBeginning").toBool() : top < hintTop - 20;
        })) << "it does not scroll";
    }
}

// In a short window a message that appears below the microphone (a failure,
// what a spoken snippet name found) is scrolled into view: "Voice
// recognition failed: …" showed below the visible part of the sheet. So is
// what the sheet hears and will insert, while it listens and after.
TEST(VoiceDictationSheetTest, ANewMessageIsScrolledIntoViewInAShortWindow)
{
    const struct
    {
        const char *name;
        // The objectName of the item that must come into view.
        QString message;
        std::function<void(SheetHarness &, VoiceDictationSheetModel *)> raise;
    } messages[] = {
        {"failure", u"voiceError"_s,
         [](SheetHarness &h, VoiceDictationSheetModel *model) {
             h.engine->permissionGranted = false;
             model->toggleRecording();
         }},
        {"no match", u"voiceCommandMessage"_s,
         [](SheetHarness &h, VoiceDictationSheetModel *model) {
             h.addSnippets(1);
             model->setMode(u"command"_s);
             h.engine->finalText = u"\n"_s;
             model->toggleRecording();
             SheetHarness::settle();
             model->toggleRecording();
         }},
        {"model failure", u"voiceModelFailure"_s,
         [](SheetHarness &h, VoiceDictationSheetModel *) {
             h.loadState(ModelLoadState::failed(u"Failed to load Whisper model: gone"_s));
         }},
        // The mode picker and hint filled the window while it listened.
        {"listening", u"voiceHeard"_s,
         [](SheetHarness &, VoiceDictationSheetModel *model) { model->toggleRecording(); }},
        {"what will be inserted", u"voiceHeard"_s,
         [](SheetHarness &h, VoiceDictationSheetModel *model) {
             h.engine->finalText = u"go forward"_s;
             model->toggleRecording();
             SheetHarness::settle();
             model->toggleRecording();
         }},
    };
    for (const QSize size : {QSize(390, 320), QSize(853, 320)}) {
        for (const auto &message : messages) {
            SCOPED_TRACE(std::string(message.name) + " at " + std::to_string(size.width()));
            SheetHarness h;
            QQuickView view;
            ASSERT_NO_FATAL_FAILURE(showVoiceSheet(view, h.controller.get(), &h.snippets, size));
            auto *model = voiceSheetModel(view);
            ASSERT_TRUE(model);
            QQuickItem *shown = ShownMainWindow::childOf(view.rootObject(), message.message);
            ASSERT_TRUE(shown);
            QQuickItem *scroll = shown->parentItem();
            while (scroll && !scroll->inherits("QQuickScrollView"))
                scroll = scroll->parentItem();
            ASSERT_TRUE(scroll);
            // Draws once before the message is raised, so the scroll is measured from a laid-out
            // sheet.
            ASSERT_TRUE(FrameCounter::drawNext(view));
            message.raise(h, model);
            SheetHarness::settle();
            // Draws again on each poll, then requires the item to be visible, of nonzero height
            // and wholly inside the scroll view's rectangle.
            const auto inView = [&] {
                FrameCounter::drawNext(view);
                const QRectF at = shown->mapRectToScene(shown->boundingRect());
                const QRectF room = scroll->mapRectToScene(scroll->boundingRect());
                return shown->isVisible() && at.height() > 0 && room.contains(at);
            };
            EXPECT_TRUE(QTest::qWaitFor(inView)) << "at " << shown->mapToScene({}).y() << ", the view from "
                                                 << scroll->mapToScene({}).y() << " to "
                                                 << scroll->mapToScene({0, scroll->height()}).y();
        }
    }
}
