/*
 * Presses every control of a session pane through the window's input, with the mouse and with a
 * finger, against shells on a test sshd. Each round starts `cat` in the pane's shell with control
 * characters echoed as caret text, then walks a table of controls: an optional prepare step, a
 * press on the control found by name, and a check that waits for the press's effect. One session
 * is tried alone, then both halves of a split, then (mouse only) a drag selection, and last the
 * header's close button. The model pointer, round counter and set of terminals running `cat` carry
 * over between rounds.
 */
#include "app/TerminalWorkspaceModel.h"
#include "secrets/KeychainSecrets.h"
#include "terminal/SSHTerminalView.h"
#include "support/app/ScopedOttavelApp.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/ShownMainWindow.h"
#include "support/SshdHosts.h"
#include "support/SshdTestSuite.h"

#include <QQuickItem>
#include <QSet>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// How long a shell gets to connect or answer; qWaitFor otherwise waits its default five seconds.
constexpr int shellTimeoutMs = 30000;

// Every control of a session pane pressed through the window's own input
// delivery, with the mouse and with a finger, in a single pane and in both
// halves of a split, against real shells.
enum class Pointer { Mouse, Touch };

class PaneControls : public SshdTestSuite, public ::testing::WithParamInterface<Pointer>
{
protected:

    void SetUp() override
    {
        SshdTestSuite::SetUp();
        // When the base skips the test, no window is loaded and model stays null.
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_main.load());
        model = m_main.workspace();
    }

    // The server's host key fingerprint is saved under the host's account before the session
    // opens, so the connection finds the key already known. Not connecting is only an EXPECT
    // failure, so the id is returned either way.
    QString openConnected(uint idNumber, const QString &name)
    {
        const Host host = accountKeyHost(idNumber, name, sshd());
        KeychainSecrets::save(sshd().hostKeyFingerprint(),
                              KeychainSecrets::account(host.id, KeychainSecretKind::hostKeyFingerprint), false, false);
        const QString id = model->openSession(host);
        QQuickItem *pane = paneOf(id);
        EXPECT_TRUE(QTest::qWaitFor([&] { return screenModel(pane)->property("status") == u"connected"_s; }, shellTimeoutMs));
        return id;
    }

    // Null when no shown session pane carries that id.
    QQuickItem *paneOf(const QString &sessionID) const
    {
        for (QQuickItem *pane : m_main.items(u"sessionPane"_s)) {
            if (pane->property("sessionID") == sessionID)
                return pane;
        }
        return nullptr;
    }
    static QObject *screenModel(QQuickItem *pane)
    {
        return ShownMainWindow::childOf(pane, u"terminalScreen"_s)->property("screenModel").value<QObject *>();
    }
    static QString buffer(SSHTerminalView *terminal)
    {
        // Only the normal buffer is read, so text on the alternate screen is never matched.
        return QString::fromUtf8(terminal->emulator()->exportText(TerminalEmulator::Buffer::Normal));
    }

    // An ASSERT failure here returns only from this helper; the caller goes on to its own check.
    void press(QQuickItem *target, Pointer pointer)
    {
        ASSERT_NE(target, nullptr);
        if (pointer == Pointer::Mouse)
            m_main.click(target);
        else
            m_main.tap(target);
    }

    // One row per control: how to make it reachable, its name, and what its
    // press must have done.
    struct Control
    {
        // Both the trace label and the objectName the control is looked up by.
        const char *name;
        // May be empty; runs before the lookup and the press.
        std::function<void(QQuickItem *pane)> prepare;
        // Waits for the press's effect and reports whether it came.
        std::function<bool(QQuickItem *pane)> pressed;
    };

    // Presses every control of `pane`, whose shell runs `cat` with control
    // characters echoed visibly.
    void pressEveryControl(QQuickItem *pane, Pointer pointer)
    {
        const QString sessionID = pane->property("sessionID").toString();
        QObject *screen = screenModel(pane);
        SSHTerminalView *terminal = ShownMainWindow::terminalIn(pane);
        ASSERT_NE(terminal, nullptr);
        // Return and Ctrl+D end a `cat` of an earlier round without flushing
        // the line typed after them (as Ctrl+C would).
        if (m_cats.contains(terminal))
            terminal->send("\r\x04");
        // Recorded after the send, so the first round in a terminal sends no Return and Ctrl+D.
        m_cats.insert(terminal);
        ++m_round;
        // The marker is computed by the shell: in round 2 the typed line echoes
        // "round-$((2+1000))", and only the shell's output holds "round-1002", so the wait below
        // cannot match the echoed command. The sixty lines of seq leave scrollback for
        // liveButton's scroll of ten lines.
        terminal->send("stty echoctl; seq 60; echo round-$((" + QByteArray::number(m_round) + "+1000)); cat\r");
        const QString ready = u"round-"_s + QString::number(m_round + 1000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return buffer(terminal).contains(ready); }, shellTimeoutMs))
            << buffer(terminal).right(400).toStdString();
        // The count is taken when the checker is made, so echoes of the same text from earlier
        // rounds or presses do not satisfy it.
        const auto echoed = [&](const QString &text) {
            const qsizetype before = buffer(terminal).count(text);
            return [=, this](QQuickItem *) {
                return QTest::qWaitFor([&] { return buffer(terminal).count(text) > before; });
            };
        };
        // Shared by every key row: its prepare sets the expectation just before the press, and its
        // check calls it, so prepare must run first.
        std::function<bool(QQuickItem *)> expectation;
        const auto key = [&](const char *name, const QString &echo) {
            return Control{name, [&, echo](QQuickItem *) { expectation = echoed(echo); },
                           [&](QQuickItem *) { return expectation(nullptr); }};
        };
        // Found when the export entry is pressed and used by liveButton's prepare to close the
        // exporter.
        QObject *exporter = nullptr;

        // Order matters: the search bar opens before it is closed, the clipboard menu before its
        // export entry, and the exporter before liveButton's prepare rejects it.
        const QList<Control> controls{
            {"terminalView", [&](QQuickItem *) { terminal->setFocus(false); },
             [&](QQuickItem *) {
                 // Focus is taken from the terminal first, so only the press can give it back and
                 // select this session.
                 return QTest::qWaitFor([&] { return terminal->hasActiveFocus() && model->selectedSessionID() == sessionID; });
             }},
            key("accessoryKey_escape", u"^["_s),
            key("accessoryKey_arrowLeft", u"^[[D"_s),
            key("accessoryKey_arrowUp", u"^[[A"_s),
            {"searchTerminalButton", {},
             [&](QQuickItem *) {
                 return QTest::qWaitFor([&] {
                     return screen->property("showsSearchBar").toBool() && paneItem(pane, "searchBar")->isVisible();
                 });
             }},
            {"closeSearchButton", {}, [&](QQuickItem *) { return QTest::qWaitFor([&] { return !screen->property("showsSearchBar").toBool(); }); }},
            {"clipboardMenuButton", {},
             [&](QQuickItem *) { return QTest::qWaitFor([&] { return m_main.item(u"exportScrollbackItem"_s) && m_main.item(u"exportScrollbackItem"_s)->isVisible(); }); }},
            {"exportScrollbackItem", {},
             [&](QQuickItem *) {
                 exporter = ShownMainWindow::childOf(pane, u"terminalScreen"_s)->findChild<QObject *>(u"scrollbackExporter"_s);
                 return QTest::qWaitFor([&] { return screen->property("showingScrollbackExporter").toBool(); });
             }},
            {"liveButton",
             [&](QQuickItem *) {
                 // The exporter is dismissed and the view scrolled back ten lines, then the live
                 // button is awaited at full scale before it is pressed.
                 if (exporter)
                     QMetaObject::invokeMethod(exporter, "reject");
                 terminal->emulator()->scrollBy(-10);
                 EXPECT_TRUE(QTest::qWaitFor([&] { return paneItem(pane, "liveButton")->scale() == 1; }));
             },
             [&](QQuickItem *) { return QTest::qWaitFor([&] { return !screen->property("isScrolledBack").toBool(); }); }},
        };
        for (const Control &control : controls) {
            SCOPED_TRACE(control.name);
            if (control.prepare)
                control.prepare(pane);
            // Controls not under the pane, such as the clipboard menu's entry, fall back to a
            // lookup in the whole window.
            QQuickItem *target = paneItem(pane, control.name);
            if (!target)
                target = m_main.item(QString::fromLatin1(control.name));
            press(target, pointer);
            EXPECT_TRUE(control.pressed(pane)) << control.name << " did nothing; the keyboard is with "
                                               << focusDescription().toStdString();
        }
        // Left closed by liveButton's prepare; a round that ends with it open fails here.
        EXPECT_EQ(screen->property("showingScrollbackExporter"), false);
    }

    QString focusDescription() const
    {
        QQuickItem *focused = m_main.window()->activeFocusItem();
        return focused ? QString::fromLatin1(focused->metaObject()->className()) + u' ' + focused->objectName() : u"nothing"_s;
    }

    static QQuickItem *paneItem(QQuickItem *pane, const char *name)
    {
        return ShownMainWindow::childOf(pane, QString::fromLatin1(name));
    }

    ScopedUserDefaults m_defaults;
    ScopedOttavelApp m_app;
    ScopedSecretStore m_secrets;
    ShownMainWindow m_main;
    TerminalWorkspaceModel *model = nullptr;
    // Gives each round its own marker across panes.
    int m_round = 0;
    // Terminals already running `cat`, which need it ended before the next round.
    QSet<SSHTerminalView *> m_cats;
};

TEST_P(PaneControls, EveryControlAnswers)
{
    const QString alpha = openConnected(1, u"alpha"_s);
    {
        SCOPED_TRACE("single pane");
        pressEveryControl(paneOf(alpha), GetParam());
    }

    // Both halves of a split; the first press on each half also focuses it.
    const QString beta = openConnected(2, u"beta"_s);
    model->splitWithSession(alpha);
    // Alpha and beta are the two halves checked below.
    ASSERT_TRUE(model->isSplitActive());
    for (const QString &half : {alpha, beta}) {
        SCOPED_TRACE(half == alpha ? "split, alpha" : "split, beta");
        pressEveryControl(paneOf(half), GetParam());
    }
    // None of the presses may have ended the split.
    EXPECT_TRUE(model->isSplitActive());

    // A mouse drag across the terminal selects what it crossed (a finger's
    // drag scrolls instead).
    if (GetParam() == Pointer::Mouse) {
        SSHTerminalView *terminal = ShownMainWindow::terminalIn(paneOf(beta));
        const QSizeF cell = terminal->cellSize();
        const QPoint from = terminal->mapToScene(QPointF(cell.width() / 2, cell.height() / 2)).toPoint();
        // From the middle of the first cell to eight cells across and halfway into the third row:
        // with 10x20 cells, terminal point (5,10) to (80,50).
        const QPoint to = terminal->mapToScene(QPointF(cell.width() * 8, cell.height() * 2.5)).toPoint();
        // A frame is drawn first so the scene points match where the terminal is laid out.
        ASSERT_TRUE(m_main.renderFrame());
        QTest::mousePress(m_main.window(), Qt::LeftButton, {}, from);
        // The middle move makes the press a drag rather than a jump to the end point.
        QTest::mouseMove(m_main.window(), (from + to) / 2);
        QTest::mouseMove(m_main.window(), to);
        QTest::mouseRelease(m_main.window(), Qt::LeftButton, {}, to);
        EXPECT_FALSE(terminal->emulator()->selectedText().isEmpty());
    }

    // The header's close button ends the session.
    const int before = model->rowCount();
    press(paneItem(paneOf(beta), "closeSessionButton"), GetParam());
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount() == before - 1; }));
}

// Names the two instances Mouse and Touch instead of by index.
INSTANTIATE_TEST_SUITE_P(Pointers, PaneControls, ::testing::Values(Pointer::Mouse, Pointer::Touch),
                         [](const ::testing::TestParamInfo<Pointer> &info) {
                             return info.param == Pointer::Mouse ? "Mouse" : "Touch";
                         });

} // namespace
