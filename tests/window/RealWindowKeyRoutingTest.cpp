#include "RealMainWindow.h"
#include "window/support/RealWindow.h"
#include "window/support/WindowLayers.h"

#include "app/TerminalWorkspaceModel.h"
#include "terminal/SSHTerminalView.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Where the keys of the X server's keyboard go in a workspace of terminals:
// never into a terminal while a menu or sheet is open, to the other tabs and
// panes by the keys desktop terminals use for that, and every other key to
// the shell; and a focus change never resizes a terminal.
class RealWindowKeyRouting : public RealMainWindow
{
protected:
    QSize windowSize() const override { return {1280, 800}; }

    // Opens a session with a plain prompt, "$ ".
    SSHTerminalView *openShell(uint hostNumber, const QString &name)
    {
        QObject *screenModel = nullptr;
        SSHTerminalView *terminal = openConnectedSession(hostNumber, name, screenModel);
        if (!terminal)
            return nullptr;
        terminal->send("PS1='$ '\r");
        if (!QTest::qWaitFor([&] { return promptLine(terminal) == u"$"_s; }, screenTimeoutMs)) {
            ADD_FAILURE() << "no prompt: " << screenText(terminal).toStdString();
            return nullptr;
        }
        return terminal;
    }

    static QString promptLine(SSHTerminalView *terminal)
    {
        return terminal->emulator()->screenLine(terminal->emulator()->cursorPosition().y()).text().trimmed();
    }

    SSHTerminalView *keyboardTerminal() const
    {
        return qobject_cast<SSHTerminalView *>(m_main.window()->activeFocusItem());
    }

    bool keyboardIsWith(SSHTerminalView *terminal) const
    {
        return QTest::qWaitFor([&] { return keyboardTerminal() == terminal; }, screenTimeoutMs);
    }

    // Types a command at the prompt on the X server's keyboard and waits
    // for its output: true when the shell ran exactly that command, so that
    // no stray key reached it before.
    static bool runsTypedCommandAlone(SSHTerminalView *terminal, const QString &word)
    {
        if (!QTest::qWaitFor([&] { return promptLine(terminal) == u"$"_s; }, screenTimeoutMs)) {
            ADD_FAILURE() << "no empty prompt: " << screenText(terminal).toStdString();
            return false;
        }
        if (!RealWindow::type(u"echo "_s + word) || !RealWindow::key(u"Return"_s))
            return false;
        const QString ran = u"$ echo "_s + word + u'\n' + word + u'\n';
        const bool done = QTest::qWaitFor([&] { return screenText(terminal).contains(u'\n' + word + u'\n'); },
                                          screenTimeoutMs);
        EXPECT_TRUE(done && screenText(terminal).contains(ran)) << screenText(terminal).toStdString();
        return done && screenText(terminal).contains(ran);
    }

    // Waits until the shell's terminal on the server has the size the
    // emulator shows, so that the last resize of a layout change has
    // reached the shell; asks again while it has not. A SIGWINCH that came
    // with that resize has been handled once the answer shows.
    bool serverHasTheSize(SSHTerminalView *terminal)
    {
        QString told;
        for (int ask = 0; ask < 50; ++ask) {
            const QString number = QString::number(++m_sizeQuestions);
            terminal->send(u"echo SIZE%1=$(stty size | tr ' ' x); echo ASKED%1\r"_s.arg(number).toUtf8());
            if (!QTest::qWaitFor([&] { return terminal->bufferText().contains(u"\nASKED"_s + number + u'\n'); },
                                 screenTimeoutMs))
                break;
            const QRegularExpressionMatch answer
                = QRegularExpression(u"\nSIZE"_s + number + u"=(\\d+)x(\\d+)\n"_s).match(terminal->bufferText());
            told = answer.captured(1) + u'x' + answer.captured(2);
            if (told == u"%1x%2"_s.arg(terminal->emulator()->rows()).arg(terminal->emulator()->columns()))
                return true;
        }
        ADD_FAILURE() << "the shell's terminal is " << told.toStdString() << ", the emulator "
                      << terminal->emulator()->rows() << 'x' << terminal->emulator()->columns();
        return false;
    }
    // Has the shell say "WINCH" for each SIGWINCH from now on. The command
    // may come before the shell's prompt, and then shows twice (echoed as
    // typed ahead, and again by the line editor): its output line tells
    // that it ran.
    static bool trapsResizes(SSHTerminalView *terminal)
    {
        terminal->send("trap 'echo WINCH' WINCH; echo TRAPSET\r");
        if (QTest::qWaitFor([&] { return terminal->bufferText().contains(u"\nTRAPSET\n"_s); }, screenTimeoutMs))
            return true;
        ADD_FAILURE() << "the trap was not set: " << terminal->bufferText().toStdString();
        return false;
    }
    static qsizetype resizesSeen(SSHTerminalView *terminal) { return terminal->bufferText().count(u"WINCH\n"_s); }

    QString openPopupNames() const { return WindowLayers::openPopupNames(m_main.window()); }
    bool popupsAre(const QString &names) const
    {
        return QTest::qWaitFor([&] { return openPopupNames() == names; }, screenTimeoutMs);
    }

    int m_sizeQuestions = 0;
};

// The arrows and Return act in an open menu, Escape closes it, and the
// shell under it hears none of them; the keyboard is the terminal's again
// once the menu has gone.
TEST_F(RealWindowKeyRouting, KeysPressedWhileAMenuIsOpenStayOutOfTheTerminal)
{
    ASSERT_TRUE(openShell(1, u"alpha"_s));
    SSHTerminalView *terminal = openShell(2, u"beta"_s);
    ASSERT_TRUE(terminal);
    terminal->send("echo MARK1\r");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenText(terminal).count(u"MARK1"_s) == 2; }, screenTimeoutMs));
    ASSERT_TRUE(xclick(terminal));
    ASSERT_TRUE(keyboardIsWith(terminal));

    // Up and Return in the split menu choose its last entry: the split.
    ASSERT_TRUE(xclick(m_main.item(u"splitMenu"_s)));
    ASSERT_TRUE(popupsAre(u"splitMenuPopup"_s)) << openPopupNames().toStdString();
    ASSERT_TRUE(RealWindow::key(u"Up"_s) && RealWindow::key(u"Return"_s));
    EXPECT_TRUE(popupsAre(QString())) << openPopupNames().toStdString();
    EXPECT_TRUE(m_main.workspace()->isSplitActive()) << "Return chose no entry of the menu";
    ASSERT_TRUE(keyboardIsWith(terminal));

    // Down and Escape in the paperclip menu, opened by a click and by its
    // keys, and in the palette.
    ASSERT_TRUE(xclick(m_main.shown(u"clipboardMenuButton"_s)));
    ASSERT_TRUE(popupsAre(u"clipboardMenu"_s)) << openPopupNames().toStdString();
    ASSERT_TRUE(RealWindow::key(u"Down"_s) && RealWindow::key(u"Escape"_s));
    EXPECT_TRUE(popupsAre(QString())) << openPopupNames().toStdString();
    ASSERT_TRUE(keyboardIsWith(terminal));
    ASSERT_TRUE(RealWindow::key(u"ctrl+shift+a"_s));
    ASSERT_TRUE(popupsAre(u"clipboardMenu"_s)) << openPopupNames().toStdString();
    ASSERT_TRUE(RealWindow::key(u"Down"_s) && RealWindow::key(u"Escape"_s));
    EXPECT_TRUE(popupsAre(QString())) << openPopupNames().toStdString();
    ASSERT_TRUE(keyboardIsWith(terminal));
    ASSERT_TRUE(RealWindow::key(u"ctrl+shift+p"_s));
    ASSERT_TRUE(popupsAre(u"commandPaletteSheet"_s)) << openPopupNames().toStdString();
    ASSERT_TRUE(RealWindow::key(u"Down"_s) && RealWindow::key(u"Escape"_s));
    EXPECT_TRUE(popupsAre(QString())) << openPopupNames().toStdString();

    ASSERT_TRUE(keyboardIsWith(terminal));
    EXPECT_TRUE(runsTypedCommandAlone(terminal, u"AFTERMENUS"_s));
    EXPECT_EQ(screenText(terminal).count(u"MARK1"_s), 2) << "a key in a menu ran the last command again";
}

// Ctrl+Page Up/Down and Ctrl+(Shift+)Tab go round the tabs, the Hosts tab
// included, Ctrl+Shift+H shows it and Ctrl+Shift+O moves between the panes
// of a split, each with the keyboard; Tab, a function key and Alt with a
// digit still reach the shell.
TEST_F(RealWindowKeyRouting, TabKeysReachEveryTabAndPaneAndTheShellKeepsTheRest)
{
    SSHTerminalView *alpha = openShell(1, u"alpha"_s);
    SSHTerminalView *beta = openShell(2, u"beta"_s);
    ASSERT_TRUE(alpha && beta);
    ASSERT_TRUE(xclick(beta));
    ASSERT_TRUE(keyboardIsWith(beta));
    TerminalWorkspaceModel *workspace = m_main.workspace();
    // The control of the host list that had the keyboard last has it
    // again, showing it: the search field (its accent edge), or a host
    // with its ring.
    const auto hostsHaveTheKeyboard = [&] {
        return QTest::qWaitFor([&] {
            QQuickItem *focused = m_main.window()->activeFocusItem();
            if (!workspace->isHostsSelected() || !focused)
                return false;
            QQuickItem *ring = ShownMainWindow::childOf(focused, u"hostFocusRing"_s);
            return focused->objectName() == u"searchField"_s || (ring && ring->isVisible());
        });
    };

    const struct
    {
        QString key;
        SSHTerminalView *goesTo;
    } steps[] = {
        {u"ctrl+Prior"_s, alpha}, {u"ctrl+Prior"_s, nullptr}, {u"ctrl+Prior"_s, beta},  {u"ctrl+Next"_s, nullptr},
        {u"ctrl+Tab"_s, alpha},   {u"ctrl+Tab"_s, beta},      {u"ctrl+shift+Tab"_s, alpha}, {u"ctrl+shift+h"_s, nullptr},
        {u"ctrl+Next"_s, alpha},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.key.toStdString());
        ASSERT_TRUE(RealWindow::key(step.key));
        if (step.goesTo)
            EXPECT_TRUE(keyboardIsWith(step.goesTo));
        else
            EXPECT_TRUE(hostsHaveTheKeyboard());
    }

    workspace->splitWithSession(workspace->data(workspace->index(1), TerminalWorkspaceModel::SessionIDRole).toString());
    ASSERT_TRUE(workspace->isSplitActive());
    ASSERT_TRUE(keyboardIsWith(alpha));
    ASSERT_TRUE(RealWindow::key(u"ctrl+shift+o"_s));
    EXPECT_TRUE(keyboardIsWith(beta));
    ASSERT_TRUE(RealWindow::key(u"ctrl+shift+o"_s));
    EXPECT_TRUE(keyboardIsWith(alpha));
    EXPECT_TRUE(workspace->isSplitActive());

    ASSERT_TRUE(RealWindow::type(u"cat -vT"_s) && RealWindow::key(u"Return"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return promptLine(alpha).isEmpty(); }, screenTimeoutMs));
    for (const QString &key : {u"Tab"_s, u"F6"_s, u"alt+1"_s, u"Return"_s})
        ASSERT_TRUE(RealWindow::key(key));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screenText(alpha).contains(u"^I^[[17~^[1\n"_s); }, screenTimeoutMs))
        << screenText(alpha).toStdString();
    ASSERT_TRUE(RealWindow::key(u"ctrl+d"_s));
    EXPECT_TRUE(runsTypedCommandAlone(alpha, u"ALPHACLEAN"_s));
    ASSERT_TRUE(RealWindow::key(u"ctrl+shift+o"_s));
    ASSERT_TRUE(keyboardIsWith(beta));
    EXPECT_TRUE(runsTypedCommandAlone(beta, u"BETACLEAN"_s)) << "a key for the tabs reached the shell";
}

// Clicking the other pane and back, opening a menu, and another window
// taking the keyboard leave both terminals of a split at their size: the
// shells see no SIGWINCH, and the key bars stay.
TEST_F(RealWindowKeyRouting, FocusChangesLeaveTheTerminalsSizeAlone)
{
    SSHTerminalView *alpha = openShell(1, u"alpha"_s);
    SSHTerminalView *beta = openShell(2, u"beta"_s);
    ASSERT_TRUE(alpha && beta);
    TerminalWorkspaceModel *workspace = m_main.workspace();
    workspace->splitWithSession(workspace->data(workspace->index(0), TerminalWorkspaceModel::SessionIDRole).toString());
    ASSERT_TRUE(workspace->isSplitActive());
    const auto sizes = [&] {
        return QList<QSize>{{alpha->emulator()->columns(), alpha->emulator()->rows()},
                            {beta->emulator()->columns(), beta->emulator()->rows()}};
    };
    // Settled once both halves have their size and their shells know it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return alpha->width() < 700 && beta->width() < 700; }));
    for (SSHTerminalView *terminal : {alpha, beta})
        ASSERT_TRUE(serverHasTheSize(terminal) && trapsResizes(terminal));
    const QList<QSize> before = sizes();

    ASSERT_TRUE(xclick(alpha) && keyboardIsWith(alpha));
    ASSERT_TRUE(xclick(beta) && keyboardIsWith(beta));
    EXPECT_EQ(sizes(), before) << "clicking the other pane resized a terminal";
    ASSERT_TRUE(xclick(m_main.shown(u"clipboardMenuButton"_s)));
    ASSERT_TRUE(popupsAre(u"clipboardMenu"_s)) << openPopupNames().toStdString();
    EXPECT_EQ(sizes(), before) << "a menu resized a terminal";
    ASSERT_TRUE(RealWindow::key(u"Escape"_s) && popupsAre(QString()));

    QQuickWindow other;
    other.resize(200, 200);
    other.show();
    other.requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_main.window()->isActive(); }, screenTimeoutMs));
    EXPECT_FALSE(beta->hasActiveFocus());
    EXPECT_EQ(sizes(), before) << "another window resized a terminal";
    other.hide();
    m_main.window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_main.window()->isActive(); }, screenTimeoutMs));
    ASSERT_TRUE(keyboardIsWith(beta));

    EXPECT_EQ(sizes(), before);
    for (SSHTerminalView *terminal : {alpha, beta}) {
        QQuickItem *bar = ShownMainWindow::childOf(terminal->parentItem(), u"terminalAccessoryBar"_s);
        EXPECT_TRUE(bar && bar->isVisible()) << "a key bar went with the focus";
        terminal->send("echo ROUNDTRIP\r");
        EXPECT_TRUE(QTest::qWaitFor([&] { return screenText(terminal).count(u"ROUNDTRIP"_s) == 2; }, screenTimeoutMs));
        EXPECT_FALSE(screenText(terminal).contains(u"WINCH\n"_s)) << screenText(terminal).toStdString();
    }
}

// A split resizes each of its terminals once, and the Hosts tab shown in
// front of it and left again resizes neither: the shells see one SIGWINCH.
TEST_F(RealWindowKeyRouting, ASplitResizesEachTerminalOnceAndTheHostsTabNever)
{
    SSHTerminalView *alpha = openShell(1, u"alpha"_s);
    SSHTerminalView *beta = openShell(2, u"beta"_s);
    ASSERT_TRUE(alpha && beta);
    for (SSHTerminalView *terminal : {alpha, beta})
        ASSERT_TRUE(serverHasTheSize(terminal) && trapsResizes(terminal));

    TerminalWorkspaceModel *workspace = m_main.workspace();
    workspace->splitWithSession(workspace->data(workspace->index(0), TerminalWorkspaceModel::SessionIDRole).toString());
    ASSERT_TRUE(workspace->isSplitActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return alpha->width() < 700 && beta->width() < 700; }));
    for (SSHTerminalView *terminal : {alpha, beta}) {
        ASSERT_TRUE(serverHasTheSize(terminal));
        EXPECT_EQ(resizesSeen(terminal), 1) << terminal->bufferText().toStdString();
    }

    ASSERT_TRUE(RealWindow::key(u"ctrl+shift+h"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_main.item(u"hostsPane"_s)->opacity() == 1; }));
    ASSERT_TRUE(RealWindow::key(u"ctrl+Tab"_s));
    ASSERT_TRUE(keyboardIsWith(alpha));
    ASSERT_TRUE(workspace->isSplitActive());
    for (SSHTerminalView *terminal : {alpha, beta}) {
        ASSERT_TRUE(serverHasTheSize(terminal));
        EXPECT_EQ(resizesSeen(terminal), 1) << terminal->bufferText().toStdString();
    }
}

// The search bar's own controls take Tab and Shift+Tab round among them,
// each button with its ring, and Escape on any of them closes the bar: the
// keyboard is the shell's again, which heard none of those keys.
TEST_F(RealWindowKeyRouting, TheSearchBarKeepsTabAndEscapeToItself)
{
    QObject *screenModel = nullptr;
    SSHTerminalView *terminal = openConnectedSession(1, u"alpha"_s, screenModel);
    ASSERT_TRUE(terminal);
    terminal->send("PS1='$ '\r");
    ASSERT_TRUE(QTest::qWaitFor([&] { return promptLine(terminal) == u"$"_s; }, screenTimeoutMs));
    ASSERT_TRUE(RealWindow::key(u"ctrl+shift+f"_s));
    // The search bar's field, not the host list's.
    QQuickItem *field = ShownMainWindow::childOf(m_main.item(u"searchBar"_s), u"searchField"_s);
    ASSERT_TRUE(field && QTest::qWaitFor([&] { return field->hasActiveFocus(); }, screenTimeoutMs));
    ASSERT_TRUE(RealWindow::type(u"PS1"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenModel->property("hasSearchQuery").toBool(); }));
    const struct
    {
        const char *key;
        const char *lands;
    } steps[] = {{"Tab", "previousMatchButton"}, {"Tab", "nextMatchButton"}, {"Tab", "closeSearchButton"},
                 {"Tab", "searchField"},         {"shift+Tab", "closeSearchButton"}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.lands);
        QQuickItem *before = m_main.window()->activeFocusItem();
        ASSERT_TRUE(RealWindow::key(QString::fromLatin1(step.key)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_main.window()->activeFocusItem() != before; }, screenTimeoutMs));
        QQuickItem *focused = m_main.window()->activeFocusItem();
        ASSERT_EQ(focused->objectName().toStdString(), step.lands);
        if (focused != field)
            EXPECT_TRUE(focused->property("visualFocus").toBool());
    }
    ASSERT_TRUE(RealWindow::key(u"Escape"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screenModel->property("showsSearchBar").toBool(); }, screenTimeoutMs));
    ASSERT_TRUE(keyboardIsWith(terminal));
    EXPECT_TRUE(runsTypedCommandAlone(terminal, u"afterbar"_s));
}

// From the host list, Shift+Tab reaches the session tabs, a ring shows on
// whichever has the keyboard, and Return presses the tab as Space does.
TEST_F(RealWindowKeyRouting, TabsShowTheKeyboardAndTakeReturn)
{
    SSHTerminalView *beta = nullptr;
    ASSERT_TRUE(openShell(1, u"alpha"_s) && (beta = openShell(2, u"beta"_s)));
    ASSERT_TRUE(RealWindow::key(u"ctrl+shift+h"_s));
    QQuickItem *search = m_main.shown(u"searchField"_s);
    ASSERT_TRUE(xclick(search));
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->hasActiveFocus(); }));

    // Back from the search field: the host list's toolbar, then the tabs'
    // controls, the last first.
    // A button draws its own ring; a tab's pill draws the ring of its chip.
    const auto ringShown = [](QQuickItem *control, const QString &ring) {
        QQuickItem *shown = ShownMainWindow::childOf(control, ring);
        if (!shown)
            shown = ShownMainWindow::childOf(control->parentItem()->parentItem(), ring);
        return shown && shown->isVisible();
    };
    QQuickItem *focused = nullptr;
    for (int press = 0; press < 12; ++press) {
        ASSERT_TRUE(RealWindow::key(u"shift+Tab"_s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_main.window()->activeFocusItem() != focused; }));
        focused = m_main.window()->activeFocusItem();
        const QString name = focused->objectName();
        SCOPED_TRACE(name.toStdString());
        if (name == u"chipCloseButton"_s)
            EXPECT_TRUE(ringShown(focused, u"buttonFocusRing"_s));
        else if (name == u"chipSelectButton"_s)
            EXPECT_TRUE(ringShown(focused, u"tabFocusRing"_s));
        if (name == u"chipSelectButton"_s)
            break;
    }
    ASSERT_EQ(focused->objectName().toStdString(), "chipSelectButton");
    ASSERT_TRUE(RealWindow::key(u"Return"_s));
    EXPECT_TRUE(keyboardIsWith(beta)) << "Return did not press the last tab";
}

} // namespace
