#include "snippets/SnippetStore.h"
#include "terminal/SSHTerminalView.h"
#include "voice/VoiceInputController.h"

#include "support/PulseAudioServer.h"
#include "support/SnippetFixtures.h"
#include "support/SshdSessionWindow.h"
#include "support/SshdTestSuite.h"
#include "voice/VoiceTestEnvironment.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int shellTimeoutMs = 30000;
const QString saidText = u"go forward ten meters"_s;

// The voice sheet in the app's own window against a real sshd, with the
// recording played into the test's sound server: what was said is typed
// for review, or names the snippet that runs. No capture stays open after
// the sheet has closed.
class VoiceToShell : public SshdTestSuite
{
protected:
    void SetUp() override
    {
        SshdTestSuite::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(voiceSoundServer()) << voiceSoundServerFailure();
        ASSERT_TRUE(m_window.load(41, sshd()));
        m_app = m_window.app();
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
                                   [](const QString &row) { return row.endsWith(u'#') || row.endsWith(u'$'); });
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
        // As in the snippet tests, the toolbar item is pressed through its
        // signal; the sheet's controls are clicked.
        QQuickItem *microphone = m_main.item(u"voiceCommandButton"_s);
        ASSERT_TRUE(microphone && microphone->isVisible());
        QMetaObject::invokeMethod(microphone, "clicked");
        if (commandMode)
            ASSERT_TRUE(clickWhenShown(u"voiceMode_command"_s));
        VoiceInputController *voice = m_app->voiceInputController();
        ASSERT_TRUE(clickWhenShown(u"voiceRecordButton"_s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return voice->isRecording(); }, shellTimeoutMs)) << voice->errorMessage().toStdString();
        auto playback = voiceSoundServer()->play(QString::fromLatin1(goForwardRecording));
        ASSERT_TRUE(PulseAudioServer::waitForPlayback(*playback));
        ASSERT_TRUE(clickWhenShown(u"voiceRecordButton"_s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !voice->isRecording(); }, shellTimeoutMs));
        EXPECT_EQ(voice->transcript(), saidText);
    }

    SshdSessionWindow m_window;
    OttavelApp *m_app = nullptr;
    ShownMainWindow &m_main = m_window.main();
};

TEST_F(VoiceToShell, DictatedTextWaitsOnTheCommandLine)
{
    QQuickItem *pane = openSession();
    ASSERT_NE(pane, nullptr);
    sayIntoTheSheet(false);
    ASSERT_TRUE(clickWhenShown(u"voiceActionButton"_s));

    ASSERT_TRUE(QTest::qWaitFor([&] { return rows(pane).join(u'\n').contains(saidText); }, shellTimeoutMs))
        << rows(pane).join(u'\n').toStdString();
    // Typed, not run: the text is on the prompt's row, and after Ctrl-C
    // ends that line (the shell handles input in order) a new prompt follows
    // with nothing in between.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QStringList shown = rows(pane);
        return std::any_of(shown.cbegin(), shown.cend(),
                           [](const QString &row) { return row.endsWith(u"# "_s + saidText); });
    })) << rows(pane).join(u'\n').toStdString();
    terminal(pane)->send("\x03");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList shown = rows(pane);
            const qsizetype typed = shown.indexOf(QRegularExpression(u".*# "_s + saidText + u".*"_s));
            return typed >= 0 && std::any_of(shown.cbegin() + typed + 1, shown.cend(),
                                             [](const QString &row) { return row.endsWith(u'#'); });
        },
        shellTimeoutMs))
        << rows(pane).join(u'\n').toStdString();
    EXPECT_FALSE(rows(pane).join(u'\n').contains(u"not found"_s)) << rows(pane).join(u'\n').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([] { return voiceSoundServer()->captureStreamCount() == 0; }));
}

TEST_F(VoiceToShell, ASpokenSnippetNameRunsTheSnippet)
{
    ASSERT_TRUE(m_app->snippetStore()->upsert(testSnippet(1, u"go forward"_s, u"echo voice-ran"_s)));
    QQuickItem *pane = openSession();
    ASSERT_NE(pane, nullptr);
    sayIntoTheSheet(true);
    QQuickItem *run = m_main.item(u"voiceActionButton"_s);
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->property("text").toString().endsWith(u"Run \u201Cgo forward\u201D"_s));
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
        QMetaObject::invokeMethod(m_main.item(u"voiceCommandButton"_s), "clicked");
        ASSERT_TRUE(clickWhenShown(u"voiceRecordButton"_s));
        if (whileRecording)
            ASSERT_TRUE(QTest::qWaitFor([&] { return voice->isRecording(); }, shellTimeoutMs));
        ASSERT_TRUE(clickWhenShown(u"voiceCancelButton"_s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_main.item(u"voiceRecordButton"_s); }));
        EXPECT_FALSE(voice->isRecording());
        EXPECT_TRUE(QTest::qWaitFor([] { return voiceSoundServer()->captureStreamCount() == 0; }));
    }
}

} // namespace
