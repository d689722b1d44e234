#include "app/TerminalWorkspaceModel.h"
#include "common/UuidText.h"
#include "stores/HostStore.h"
#include "snippets/SnippetStore.h"
#include "terminal/SSHTerminalView.h"
#include "support/terminal/SnippetFixtures.h"
#include "support/app/SshdSessionWindow.h"
#include "support/SshdTestSuite.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int shellTimeoutMs = 30000;

// Snippets in the app's own window against a real sshd: one run from the
// toolbar through the value prompt, one run by itself on connect.
class SnippetToShell : public SshdTestSuite
{
protected:
    void SetUp() override
    {
        SshdTestSuite::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_window.load(31, sshd()));
        m_app = m_window.app();
        m_host = m_window.host();
    }

    QQuickItem *openSession() { return m_window.openSession(); }

    // Waits for `output` alone on a row of the pane's grid.
    bool showsRow(QQuickItem *pane, const QString &output)
    {
        const bool shown = QTest::qWaitFor([&] { return SshdSessionWindow::rows(pane).contains(output); }, shellTimeoutMs);
        if (!shown) {
            SSHTerminalView *view = SshdSessionWindow::terminal(pane);
            ADD_FAILURE() << "never shown; the terminal holds:\n"
                          << (view ? view->bufferText().toStdString() : std::string("(no terminal)"));
        }
        return shown;
    }

    bool waitForStatus(QQuickItem *pane, const QString &status)
    {
        QObject *model = SshdSessionWindow::screenModel(pane);
        return QTest::qWaitFor([&] { return model->property("status") == status; }, shellTimeoutMs);
    }

    SshdSessionWindow m_window;
    OttavelApp *m_app = nullptr;
    ShownMainWindow &m_main = m_window.main();
    Host m_host;
};

TEST_F(SnippetToShell, AValueFilledFromTheToolbarRunsInTheShell)
{
    ASSERT_TRUE(m_app->snippetStore()->upsert(testSnippet(1, u"Say"_s, u"echo {{word}}"_s)));
    QQuickItem *pane = openSession();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(waitForStatus(pane, u"connected"_s)) << sshd().log().toStdString();

    // The toolbar item is pressed through its signal: presses on a
    // session pane's toolbar do not reach its buttons in this window yet
    // (the search button's neither); the sheets are clicked.
    QQuickItem *button = m_main.item(u"snippetsButton"_s);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    QMetaObject::invokeMethod(button, "clicked");
    QQuickItem *row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (row = m_main.item(u"snippetRow"_s)) && row->isVisible(); }));
    ASSERT_TRUE(m_main.renderFrame());
    m_main.click(row);
    QQuickItem *field = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (field = m_main.item(u"valueField"_s)) && field->isVisible(); }));
    ASSERT_TRUE(m_main.renderFrame());
    m_main.click(field);
    for (const QChar character : u"hi there"_s)
        QTest::keyClick(m_main.window(), character.toLatin1());
    ASSERT_TRUE(m_main.renderFrame());
    m_main.click(m_main.item(u"runButton"_s));

    EXPECT_TRUE(showsRow(pane, u"hi there"_s));
    ASSERT_FALSE(m_app->snippetStore()->runHistory().isEmpty());
    const SnippetRunRecord record = m_app->snippetStore()->runHistory().first();
    EXPECT_EQ(record.trigger, SnippetRunTrigger::picker);
    EXPECT_EQ(record.snippetID, testSnippetId(1));
    EXPECT_EQ(record.hostID, m_host.id);
}

TEST_F(SnippetToShell, ARunOnConnectSnippetIsRunByTheShell)
{
    ASSERT_TRUE(m_app->snippetStore()->upsert(
        testSnippet(2, u"Answer"_s, u"echo ROC-$((6*7))"_s, {.hostIDs = {m_host.id}, .runOnConnect = true})));
    QQuickItem *pane = openSession();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(waitForStatus(pane, u"connected"_s)) << sshd().log().toStdString();
    // The shell's arithmetic, not the echo of the typed line.
    EXPECT_TRUE(showsRow(pane, u"ROC-42"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_app->snippetStore()->runHistory().isEmpty(); }));
    EXPECT_EQ(m_app->snippetStore()->runHistory().first().trigger, SnippetRunTrigger::runOnConnect);
}

// A host that attaches tmux gets its snippet in the session its terminal
// makes; a session that runs already keeps what it runs (here `cat`, which
// would write the snippet into its file) without anything typed into it.
TEST_F(SnippetToShell, ARunOnConnectSnippetGoesIntoANewTmuxSessionOnly)
{
    Host host = m_host;
    host.attachTmux = true;
    host.tmuxSessionName = u"roc"_s;
    ASSERT_EQ(m_app->hostStore()->upsert(host), std::nullopt);
    ASSERT_TRUE(m_app->snippetStore()->upsert(
        testSnippet(3, u"Answer"_s, u"echo ROC-$((6*7))"_s, {.hostIDs = {host.id}, .runOnConnect = true})));
    QQuickItem *made = openSession();
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(waitForStatus(made, u"connected"_s)) << sshd().log().toStdString();
    EXPECT_TRUE(showsRow(made, u"ROC-42"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_app->snippetStore()->runHistory().size() == 1; }));

    ASSERT_TRUE(sshd().tmux({u"new-session"_s, u"-d"_s, u"-s"_s, u"busy"_s, u"cat"_s}).has_value());
    QObject *list = m_main.item(u"hostListView"_s)->property("listModel").value<QObject *>();
    QMetaObject::invokeMethod(list, "attachSession", Q_ARG(QString, UuidText::toString(host.id)),
                              Q_ARG(QString, u"busy"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_main.items(u"sessionPane"_s).size() == 2; }));
    QQuickItem *attached = m_main.items(u"sessionPane"_s).last();
    ASSERT_TRUE(waitForStatus(attached, u"connected"_s)) << sshd().log().toStdString();
    QObject *snippets = SshdSessionWindow::screenModel(attached)->property("snippets").value<QObject *>();
    EXPECT_FALSE(snippets->property("showsRunOnConnectBanner").toBool());
    EXPECT_EQ(m_app->snippetStore()->runHistory().size(), 1);
    sshd().tmux({u"kill-server"_s});
}

} // namespace

// The snippet editor, in a session's picker, asks before the window closes
// over what was typed in it: Cancel keeps the window and the text, Discard
// lets it close without saving.
TEST_F(SnippetToShell, ClosingTheWindowOverTheSnippetEditorAsksFirst)
{
    QQuickItem *pane = openSession();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(waitForStatus(pane, u"connected"_s)) << sshd().log().toStdString();
    QMetaObject::invokeMethod(m_main.item(u"snippetsButton"_s), "clicked");
    ASSERT_TRUE(m_main.clickShown(u"newSnippetButton"_s));
    QQuickItem *name = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (name = m_main.item(u"nameField"_s)) && name->hasActiveFocus(); }));
    QTest::keyClick(m_main.window(), Qt::Key_X);

    const auto question = [&] {
        QQuickItem *keep = m_main.item(u"keepEditingButton"_s);
        return keep && keep->isVisible() ? keep : nullptr;
    };
    m_main.window()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return question() && question()->hasActiveFocus(); }));
    QTest::keyClick(m_main.window(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !question(); }));
    EXPECT_TRUE(m_main.window()->isVisible());
    EXPECT_EQ(name->property("text").toString(), u"x"_s);

    m_main.window()->close();
    ASSERT_TRUE(m_main.clickShown(u"discardChangesButton"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_main.window()->isVisible(); }));
    EXPECT_TRUE(m_app->snippetStore()->snippets().isEmpty());
}
