#include "platform/UserDefaults.h"
#include "snippets/SnippetStore.h"
#include "terminal/SSHTerminalView.h"
#include "terminal/TerminalScreenModel.h"
#include "voice/AppleSpeechTranscriber.h"
#include "voice/VoiceDictationSheetModel.h"
#include "voice/VoiceInputController.h"
#include "voice/VoiceSettings.h"
#include "voice/WhisperModelDownloader.h"
#include "voice/WhisperTranscriber.h"

#include "support/CurrentTestInChild.h"
#include "support/LoopbackHttpsServer.h"
#include "support/PulseAudioServer.h"
#include "support/SilentSoundServer.h"
#include "support/app/ShownMainWindow.h"
#include "support/terminal/SnippetFixtures.h"
#include "support/app/SshdSessionWindow.h"
#include "support/SshdTestSuite.h"
#include "support/WhisperTestModel.h"
#include "voice/ObservedWhisperEngine.h"
#include "voice/VoiceTestEnvironment.h"

#include <QDir>
#include <QPromise>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int shellTimeoutMs = 30000;
const QString saidText = u"go forward ten meters"_s;
const QString modelFileName = u"ggml-test.bin"_s;
// The test holds the download midway for as long as it looks at the sheet.
constexpr std::chrono::minutes downloadStallTimeout{10};

// The texts an item shows, in item order: a text-bearing item's own text,
// else its children's.
QStringList shownTexts(QQuickItem *item)
{
    if (!item || !item->isVisible())
        return {};
    if (const QString text = item->property("text").toString(); !text.isEmpty())
        return {text};
    QStringList texts;
    for (QQuickItem *child : item->childItems())
        texts << shownTexts(child);
    return texts;
}

// The voice sheet in the app's own window against a real sshd, with the
// recording played into the test's sound server: what was said is typed
// for review, or names the snippet that runs. No capture stays open after
// the sheet has closed.
//
// The platform engine is the app's own. The Whisper engine is the app's
// too, with whisper.cpp, but its model is the generated test model from a
// loopback server that sends half of it and then holds the transfer until
// the test resumes or cuts it, and whisper.cpp loads it only when the test
// lets it: each step of the load stays on screen while it is looked at.
class VoiceToShell : public SshdTestSuite
{
protected:
    static void SetUpTestSuite()
    {
        SshdTestSuite::SetUpTestSuite();
        s_model = new QByteArray(WhisperTestModel::generate());
    }

    static void TearDownTestSuite()
    {
        delete s_model;
        s_model = nullptr;
        SshdTestSuite::TearDownTestSuite();
    }

    void SetUp() override
    {
        SshdTestSuite::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(voiceSoundServer()) << voiceSoundServerFailure();
        ASSERT_TRUE(m_web.start()) << m_web.errorString().toStdString();
        m_web.serve(modelFileName, *s_model);
        m_engineGate.start();
        ASSERT_TRUE(m_window.load(41, sshd()));
        m_app = m_window.app();
    }

    std::unique_ptr<SpeechTranscriber> makeTranscriber(SpeechEngine engine)
    {
        if (engine != SpeechEngine::whisper)
            return std::make_unique<AppleSpeechTranscriber>(u"en-US"_s, PocketSphinxRecognizer::defaultModelFolder(),
                                                            finalResultCeiling);
        const WhisperModelFile file{modelFileName, QCryptographicHash::Sha256,
                                    QCryptographicHash::hash(*s_model, QCryptographicHash::Sha256).toHex()};
        auto downloader = std::make_shared<WhisperModelDownloader>(
            m_web.baseUrl(u"stall"_s), QList{m_web.certificate()}, m_models.path(), downloadStallTimeout);
        return std::make_unique<WhisperTranscriber>(file, downloader, [this](QString path) {
            m_loadedModels << path;
            return ObservedWhisperEngine::load(std::move(path), m_transcriptions, m_engineGate.future());
        });
    }

    // A connected session whose shell shows its prompt: text typed before
    // the shell's line editor is up is read as a plain line.
    QQuickItem *openSession()
    {
        QQuickItem *pane = m_window.openSession();
        if (!pane)
            return nullptr;
        QObject *model = SshdSessionWindow::screenModel(pane);
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->property("status") == u"connected"_s; }, shellTimeoutMs))
            << sshd().log().toStdString();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QStringList shown = rows(pane);
                return std::any_of(shown.cbegin(), shown.cend(),
                                   [](const QString &row) { return isPrompt(row); });
            },
            shellTimeoutMs));
        return pane;
    }

    static QStringList rows(QQuickItem *pane) { return SshdSessionWindow::rows(pane); }
    static SSHTerminalView *terminal(QQuickItem *pane) { return SshdSessionWindow::terminal(pane); }

    bool clickWhenShown(const QString &name)
    {
        QQuickItem *item = nullptr;
        if (!QTest::qWaitFor([&] { return (item = m_main.item(name)) && item->isVisible() && item->isEnabled(); })) {
            ADD_FAILURE() << name.toStdString() << " never became clickable";
            return false;
        }
        if (!m_main.renderFrame())
            return false;
        m_main.click(item);
        return true;
    }

    // Opens the sheet from the toolbar, records the recording and stops.
    void sayIntoTheSheet(bool commandMode)
    {
        ASSERT_NO_FATAL_FAILURE(openVoiceSheet());
        if (commandMode)
            ASSERT_TRUE(clickWhenShown(u"voiceMode_command"_s));
        ASSERT_NO_FATAL_FAILURE(recordTheRecording());
        EXPECT_EQ(m_app->voiceInputController()->transcript(), saidText);
    }

    // Record, the recording played into the microphone, Stop.
    void recordTheRecording()
    {
        VoiceInputController *voice = m_app->voiceInputController();
        ASSERT_TRUE(clickWhenShown(u"voiceRecordButton"_s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return voice->isRecording(); }, shellTimeoutMs))
            << voice->errorMessage().toStdString();
        // The button turns at the tap, before the microphone opens; on a
        // loaded machine the opening takes long enough to miss the start of
        // the recording, so the playing waits for the app's capture stream.
        ASSERT_TRUE(QTest::qWaitFor([] { return voiceSoundServer()->captureStreamCount() == 1; }, shellTimeoutMs));
        auto playback = voiceSoundServer()->play(QString::fromLatin1(goForwardRecording));
        ASSERT_TRUE(PulseAudioServer::waitForPlayback(*playback));
        ASSERT_TRUE(clickWhenShown(u"voiceRecordButton"_s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !voice->isRecording(); }, shellTimeoutMs));
    }

    // Picks "Whisper (on-device)" in the settings, the way a person does, with
    // the tiny model stored: its download starts at once.
    void chooseWhisper()
    {
        UserDefaults::standard()->set(VoiceSettings::whisperModelKey, u"tiny"_s);
        ASSERT_TRUE(m_main.clickShown(u"settingsButton"_s));
        QQuickItem *picker = m_main.revealed(u"voiceEnginePicker"_s);
        ASSERT_NE(picker, nullptr);
        ShownMainWindow::childOf(picker, u"pickerBox"_s)->forceActiveFocus();
        QTest::keyClick(m_main.window(), Qt::Key_Down);
        ASSERT_EQ(m_app->voiceInputController()->storedEngine(), u"whisper"_s);
        ASSERT_TRUE(m_main.clickShown(u"settingsDoneButton"_s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_main.items(u"settingsDoneButton"_s).isEmpty(); }));
    }

    // As in the snippet tests, the toolbar item is pressed through its
    // signal; the sheet's controls are clicked.
    void openVoiceSheet()
    {
        QQuickItem *microphone = m_main.item(u"voiceCommandButton"_s);
        ASSERT_TRUE(microphone && microphone->isVisible());
        QMetaObject::invokeMethod(microphone, "clicked");
        ASSERT_NE(m_main.shown(u"voiceRecordButton"_s), nullptr);
    }

    void closeVoiceSheet()
    {
        ASSERT_TRUE(clickWhenShown(u"voiceCancelButton"_s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_main.item(u"voiceRecordButton"_s); }));
    }

    // The title of the page that holds Record.
    QString sheetTitle() const
    {
        for (QQuickItem *item = m_main.item(u"voiceRecordButton"_s); item; item = item->parentItem()) {
            if (item->property("sheetModel").isValid())
                return item->property("title").toString();
        }
        return {};
    }

    // The sheet's model status and Record button, as a person reads them.
    QString shownLoadStatus() const
    {
        QStringList shown;
        for (const QString &name : {u"voiceDownload"_s, u"voicePreparing"_s, u"voiceModelFailure"_s}) {
            if (const QStringList texts = shownTexts(m_main.item(name)); !texts.isEmpty())
                shown << texts.join(u' ');
        }
        if (QQuickItem *bar = m_main.item(u"voiceDownloadBar"_s); bar && bar->isVisible()) {
            const QString value = QString::number(bar->property("value").toDouble());
            shown << (bar->property("indeterminate").toBool() ? u"bar busy"_s : u"bar at "_s + value);
        }
        if (QQuickItem *record = m_main.item(u"voiceRecordButton"_s))
            shown << record->property("title").toString() + (record->isEnabled() ? u""_s : u" (disabled)"_s);
        return shown.join(u" | "_s);
    }

    // Waits until the server holds a transfer and the sheet shows how far it
    // got: the bar, its percentage, and Record waiting. Qt reports a
    // download's progress at most every 100 ms, so the held transfer is fed
    // a few bytes at a time until a report comes.
    bool downloadShownHeld()
    {
        const auto shownHeld = [&] {
            const ModelLoadState state = m_app->voiceInputController()->modelLoadState();
            const double fraction = state.fractionOrZero();
            return m_web.stalledCount() == 1 && state.hasFraction() && fraction < 1
                && shownLoadStatus()
                == u"Downloading Tiny (~75 MB)\u2026 "_s + VoiceDictationSheetModel::percentText(fraction)
                    + u" | bar at "_s + QString::number(fraction) + u" | Preparing model\u2026 (disabled)"_s;
        };
        const bool shown = QTest::qWaitFor(
            [&] {
                if (shownHeld())
                    return true;
                m_web.feedStalled(64);
                return false;
            },
            shellTimeoutMs);
        EXPECT_TRUE(shown) << shownLoadStatus().toStdString();
        return shown && m_main.renderFrame();
    }

    // Waits for the model load to fail; its message.
    QString failedLoad()
    {
        VoiceInputController *voice = m_app->voiceInputController();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return voice->modelLoadState().phase() == ModelLoadState::Phase::Failed; }, shellTimeoutMs));
        const QString message = voice->modelLoadState().failureMessage();
        EXPECT_TRUE(message.startsWith(u"Couldn't download the Whisper model: "_s)) << message.toStdString();
        return message;
    }

    // Every event posted so far has been handled: a task that resumed on
    // one of them has done what it does next.
    static void runPostedEvents()
    {
        bool reached = false;
        QMetaObject::invokeMethod(qApp, [&] { reached = true; }, Qt::QueuedConnection);
        EXPECT_TRUE(QTest::qWaitFor([&] { return reached; }));
    }

    // Everything in the model folder, temporary files included.
    QStringList modelFolderEntries() const
    {
        return QDir(m_models.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // A shell's prompt ends the row: "#" for root, "$" for other accounts.
    static bool isPrompt(const QString &row)
    {
        return row.endsWith(u'#') || row.endsWith(u'$');
    }

    // The text waits on the prompt's row, and after Ctrl-C ends that line
    // (the shell handles input in order) a new prompt follows with nothing
    // in between: typed, not run.
    void expectTypedNotRun(QQuickItem *pane, const QString &text)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QStringList shown = rows(pane);
                return std::any_of(shown.cbegin(), shown.cend(),
                                   [&](const QString &row) {
                                       return row.endsWith(text) && isPrompt(row.chopped(text.size()).trimmed());
                                   });
            },
            shellTimeoutMs))
            << rows(pane).join(u'\n').toStdString();
        terminal(pane)->send("\x03");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QStringList shown = rows(pane);
                const qsizetype typed = shown.indexOf(QRegularExpression(
                    u".*[#$] "_s + QRegularExpression::escape(text) + u".*"_s));
                return typed >= 0 && std::any_of(shown.cbegin() + typed + 1, shown.cend(),
                                                 [](const QString &row) { return isPrompt(row); });
            },
            shellTimeoutMs))
            << rows(pane).join(u'\n').toStdString();
        EXPECT_FALSE(rows(pane).join(u'\n').contains(u"not found"_s)) << rows(pane).join(u'\n').toStdString();
    }

    static inline QByteArray *s_model = nullptr;
    LoopbackHttpsServer m_web;
    QTemporaryDir m_models;
    QPromise<void> m_engineGate;
    // The model files whisper.cpp was asked to load.
    QStringList m_loadedModels;
    ObservedWhisperEngine::Calls m_transcriptions = std::make_shared<QList<size_t>>();
    SshdSessionWindow m_window{
        [this](SpeechEngine engine, WhisperModel) { return makeTranscriber(engine); }};
    OttavelApp *m_app = nullptr;
    ShownMainWindow &m_main = m_window.main();
};

TEST_F(VoiceToShell, DictatedTextWaitsOnTheCommandLine)
{
    QQuickItem *pane = openSession();
    ASSERT_NE(pane, nullptr);
    ASSERT_NO_FATAL_FAILURE(sayIntoTheSheet(false));
    ASSERT_TRUE(clickWhenShown(u"voiceActionButton"_s));
    ASSERT_NO_FATAL_FAILURE(expectTypedNotRun(pane, saidText));
    EXPECT_TRUE(QTest::qWaitFor([] { return voiceSoundServer()->captureStreamCount() == 0; }));
}

TEST_F(VoiceToShell, ASpokenSnippetNameRunsTheSnippet)
{
    ASSERT_TRUE(m_app->snippetStore()->upsert(testSnippet(1, u"go forward"_s, u"echo voice-ran"_s)));
    QQuickItem *pane = openSession();
    ASSERT_NE(pane, nullptr);
    ASSERT_NO_FATAL_FAILURE(sayIntoTheSheet(true));
    QQuickItem *run = m_main.item(u"voiceActionButton"_s);
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->property("text").toString().endsWith(u"Run \u201C\u2068go forward\u2069\u201D"_s));
    ASSERT_TRUE(clickWhenShown(u"voiceActionButton"_s));

    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(pane).contains(u"voice-ran"_s); }, shellTimeoutMs))
        << rows(pane).join(u'\n').toStdString();
    ASSERT_FALSE(m_app->snippetStore()->runHistory().isEmpty());
    EXPECT_EQ(m_app->snippetStore()->runHistory().first().trigger, SnippetRunTrigger::voice);
    EXPECT_TRUE(QTest::qWaitFor([] { return voiceSoundServer()->captureStreamCount() == 0; }));
}

// Closing the sheet at each step of a recording leaves no capture open.
TEST_F(VoiceToShell, ClosingTheSheetClosesTheMicrophone)
{
    QQuickItem *pane = openSession();
    ASSERT_NE(pane, nullptr);
    VoiceInputController *voice = m_app->voiceInputController();
    for (const bool whileRecording : {false, true}) {
        SCOPED_TRACE(whileRecording);
        ASSERT_NO_FATAL_FAILURE(openVoiceSheet());
        ASSERT_TRUE(clickWhenShown(u"voiceRecordButton"_s));
        if (whileRecording)
            ASSERT_TRUE(QTest::qWaitFor([&] { return voice->isRecording(); }, shellTimeoutMs));
        ASSERT_NO_FATAL_FAILURE(closeVoiceSheet());
        EXPECT_FALSE(voice->isRecording());
        EXPECT_TRUE(QTest::qWaitFor([] { return voiceSoundServer()->captureStreamCount() == 0; }));
    }
}

// With "Whisper (on-device)" chosen in the settings, the sheet shows the
// model's download with its bar, "Optimising model for this device…" while
// whisper.cpp loads it, then a recording's transcript, which Insert types.
TEST_F(VoiceToShell, WhisperShowsItsModelLoadThenDictates)
{
    ASSERT_NO_FATAL_FAILURE(chooseWhisper());
    QQuickItem *pane = openSession();
    ASSERT_NE(pane, nullptr);
    ASSERT_NO_FATAL_FAILURE(openVoiceSheet());
    EXPECT_EQ(sheetTitle().toStdString(), "Voice \u00B7 Whisper (on-device)");
    ASSERT_TRUE(downloadShownHeld());

    VoiceInputController *voice = m_app->voiceInputController();
    QStringList seen;
    QObject watcher;
    QObject::connect(voice, &VoiceInputController::modelLoadStateChanged, &watcher,
                     [&] { seen << shownLoadStatus(); });
    m_web.resumeStalled();
    const QString optimising = u"Optimising model for this device\u2026 | Preparing model\u2026 (disabled)"_s;
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownLoadStatus() == optimising; }, shellTimeoutMs))
        << shownLoadStatus().toStdString();
    ASSERT_TRUE(m_main.renderFrame());
    // The bar ran to its end before the load began, from the verified file.
    ASSERT_GE(seen.size(), 2);
    EXPECT_EQ(seen.at(seen.size() - 2).toStdString(),
              "Downloading Tiny (~75 MB)\u2026 100% | bar at 1 | Preparing model\u2026 (disabled)")
        << seen.join(u'\n').toStdString();
    EXPECT_EQ(modelFolderEntries(), QStringList{modelFileName});
    EXPECT_EQ(m_loadedModels, QStringList{QDir(m_models.path()).filePath(modelFileName)});

    m_engineGate.finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownLoadStatus() == u"Record"_s; }, shellTimeoutMs))
        << shownLoadStatus().toStdString();
    EXPECT_EQ(voice->modelLoadState(), ModelLoadState::ready());

    ASSERT_NO_FATAL_FAILURE(recordTheRecording());
    // whisper.cpp heard the whole recording. What the generated model makes
    // of it is nonsense, but it is whisper.cpp's own text, and the sheet
    // offers it for review.
    ASSERT_EQ(m_transcriptions->size(), 1);
    EXPECT_GE(m_transcriptions->first(), goForwardSamplesCaptured());
    const QString transcript = voice->transcript();
    ASSERT_FALSE(transcript.trimmed().isEmpty());
    EXPECT_EQ(m_main.item(u"voiceTranscript"_s)->property("text").toString().toStdString(), transcript.toStdString());
    ASSERT_TRUE(clickWhenShown(u"voiceActionButton"_s));
    ASSERT_NO_FATAL_FAILURE(expectTypedNotRun(pane, TerminalScreenModel::dictatedInput(transcript)));
    EXPECT_TRUE(QTest::qWaitFor([] { return voiceSoundServer()->captureStreamCount() == 0; }));
}

// A download that breaks off shows its failure in the sheet and leaves no
// file behind. Closing the sheet while a Record tap waits on the model, in
// its download or while whisper.cpp loads it, leaves the microphone closed.
TEST_F(VoiceToShell, WhisperLoadCutOffOrClosedOverLeavesNoModelAndNoRecording)
{
    ASSERT_NO_FATAL_FAILURE(chooseWhisper());
    ASSERT_NE(openSession(), nullptr);
    ASSERT_NO_FATAL_FAILURE(openVoiceSheet());
    ASSERT_TRUE(downloadShownHeld());
    m_web.cutStalled();
    // The failure, what needs no download, Retry; Record tries again too.
    const QString failureTail = u" "_s + VoiceDictationSheetModel::modelFailureHint() + u" Retry | Record"_s;
    EXPECT_EQ(shownLoadStatus().toStdString(), (failedLoad() + failureTail).toStdString());
    EXPECT_EQ(modelFolderEntries(), QStringList{});
    EXPECT_EQ(m_loadedModels, QStringList{});

    // Closed while the Record tap downloads the model, which fails again.
    VoiceInputController *voice = m_app->voiceInputController();
    const auto expectNoRecording = [&] {
        runPostedEvents();
        EXPECT_FALSE(voice->isRecording());
        EXPECT_FALSE(qobject_cast<WhisperTranscriber *>(voice->transcriber())->isCapturing());
        EXPECT_EQ(voice->errorMessage().toStdString(), "");
        EXPECT_TRUE(QTest::qWaitFor([] { return voiceSoundServer()->captureStreamCount() == 0; }));
    };
    ASSERT_TRUE(clickWhenShown(u"voiceRecordButton"_s));
    ASSERT_TRUE(downloadShownHeld());
    ASSERT_NO_FATAL_FAILURE(closeVoiceSheet());
    m_web.cutStalled();
    const QString failure = failedLoad();
    expectNoRecording();
    EXPECT_EQ(modelFolderEntries(), QStringList{});
    EXPECT_EQ(m_loadedModels, QStringList{});

    // The next tap's download fails with the sheet open, so the start that
    // follows loads the model itself, its recording begun; closed while
    // whisper.cpp loads it, that recording ends and leaves no error.
    ASSERT_NO_FATAL_FAILURE(openVoiceSheet());
    EXPECT_EQ(shownLoadStatus().toStdString(), (failure + failureTail).toStdString());
    ASSERT_TRUE(clickWhenShown(u"voiceRecordButton"_s));
    ASSERT_TRUE(downloadShownHeld());
    m_web.cutStalled();
    ASSERT_TRUE(QTest::qWaitFor([&] { return voice->isRecording(); }, shellTimeoutMs));
    ASSERT_TRUE(downloadShownHeld());
    m_web.resumeStalled();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return voice->modelLoadState() == ModelLoadState::preparing(); }, shellTimeoutMs));
    ASSERT_NO_FATAL_FAILURE(closeVoiceSheet());
    m_engineGate.finish();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return voice->modelLoadState() == ModelLoadState::ready(); }, shellTimeoutMs));
    expectNoRecording();

    // Four transfers; only the whole one was installed, and only it loaded.
    EXPECT_EQ(m_web.requestCount(u"/stall/"_s + modelFileName), 4);
    EXPECT_EQ(modelFolderEntries(), QStringList{modelFileName});
    EXPECT_EQ(m_loadedModels, QStringList{QDir(m_models.path()).filePath(modelFileName)});
}

// A sound server that takes connections and never answers (a wedged one)
// freezes nothing. In a child process whose app has it for its server, so
// that nothing of the test program's own sound server is in the way.
class VoiceToAWedgedServer : public VoiceToShell
{
protected:
    static constexpr const char *childMarker = "OTTAVEL_WEDGED_SOUND_SERVER_CHILD";

    void SetUp() override
    {
        if (!CurrentTestInChild::isChild(childMarker))
            return;
        ASSERT_TRUE(m_silent.isListening());
        qputenv("PULSE_SERVER", m_silent.address().toUtf8());
        VoiceToShell::SetUp();
    }

    SilentSoundServer m_silent;
};

// Opening a session asks the sound server nothing. Record asks it, and
// while the app waits for its answer the window goes on (the test, on the
// window's thread, sees the server holding the app's connection) and the
// session types; Record then ends saying that the server did not answer,
// and lets the connection go.
TEST_F(VoiceToAWedgedServer, ASessionOpensAndTypesWhileTheSoundServerHangs)
{
    if (!CurrentTestInChild::isChild(childMarker)) {
        CurrentTestInChild::run(childMarker, QProcessEnvironment::systemEnvironment(), {}, 300s);
        return;
    }
    QQuickItem *pane = openSession();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(m_silent.acceptedCount(), 0);

    VoiceInputController *voice = m_app->voiceInputController();
    ASSERT_NO_FATAL_FAILURE(openVoiceSheet());
    ASSERT_TRUE(clickWhenShown(u"voiceRecordButton"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_silent.openConnectionCount() > 0; }, shellTimeoutMs));
    terminal(pane)->send("echo typed-$((6*7))\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(pane).contains(u"typed-42"_s); }, shellTimeoutMs))
        << rows(pane).join(u'\n').toStdString();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !voice->errorMessage().isEmpty(); }, shellTimeoutMs));
    EXPECT_EQ(voice->errorMessage().toStdString(), "Voice recognition failed: The sound server did not answer.");
    EXPECT_FALSE(voice->isRecording());
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_silent.openConnectionCount() == 0; }));
}

} // namespace
