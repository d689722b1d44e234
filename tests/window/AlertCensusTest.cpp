/*
 * Checks that each alert or question of the app that offers a choice opens with keyboard focus on
 * its default answer or its text field, both the first time and after being put away once. Each
 * AskedAlert gives how to make the app ask, the object name of the item that should hold the
 * keyboard, and optional steps to run after Escape and after the final answer. askTwice drives
 * these with real key presses through RealWindow. Alerts are asked in order within four groups:
 * the host list, the keys, the file browser and the terminal. Each ask starts from where the
 * previous one left the app, so the order of the arrays matters.
 */
#include "PopupCensus.h"

#include "window/support/LayoutCensus.h"
#include "window/support/RealWindow.h"
#include "window/support/WindowLayers.h"

#include "app/TerminalWorkspaceModel.h"
#include "sftp/SFTPBrowserModel.h"
#include "stores/SSHKeyStore.h"
#include "terminal/TerminalScreenModel.h"
#include "support/HostFixtures.h"
#include "support/ReservedLoopbackPort.h"
#include "tmux/TmuxSessionsModel.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// One alert or question of the app, and how a person comes to it.
struct AskedAlert
{
    // The name is passed to SCOPED_TRACE, so every failure says which alert it came from.
    const char *name;
    // Makes the app ask it, from where the one before left the app.
    std::function<void()> ask;
    // What has the keyboard as it opens: its safe answer, or its field.
    QString keyboard;
    // What Escape's answer leads to, put away so that it can be asked again.
    std::function<void()> afterEscape = {};
    // Puts away what the answer by Return leads to.
    std::function<void()> finish = {};
};

class AlertCensus : public PopupCensus
{
protected:
    // Asks the alert twice: the first time Tab moves the keyboard away from
    // its default and Escape puts the alert away; the second time the
    // keyboard is on the default again, where Return (or typing) lands.
    void askTwice(const AskedAlert &alert)
    {
        SCOPED_TRACE(alert.name);
        alert.ask();
        ASSERT_FALSE(HasFatalFailure());
        // Looked up by object name; a missing item fails this ask at once.
        QPointer<QQuickItem> keyboard = m_main.shown(alert.keyboard);
        ASSERT_TRUE(keyboard);
        ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard && keyboard->hasActiveFocus(); }, screenTimeoutMs))
            << "as it first opens, the keyboard is on " << LayoutCensus::describe(focused()).toStdString();
        // The popup is found now, while the item still has focus, and is later used to tell when
        // the alert has gone.
        QPointer<QQuickItem> shown = popupHolding(keyboard);
        ASSERT_TRUE(RealWindow::key(u"Tab"_s));
        // If Tab cannot move focus off the default item, the focus-scope case the second ask
        // checks never arises, so this is a hard failure.
        ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard && !keyboard->hasActiveFocus(); })) << "Tab went nowhere";
        ASSERT_TRUE(RealWindow::key(u"Escape"_s));
        // shown is a QPointer, so a popup that was destroyed counts as put away just as a hidden
        // one does.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown || !shown->isVisible(); }, screenTimeoutMs))
            << "Escape did not put it away";
        if (alert.afterEscape)
            alert.afterEscape();
        ASSERT_FALSE(HasFatalFailure());

        alert.ask();
        ASSERT_FALSE(HasFatalFailure());
        keyboard = m_main.shown(alert.keyboard);
        ASSERT_TRUE(keyboard);
        EXPECT_TRUE(QTest::qWaitFor([&] { return keyboard && keyboard->hasActiveFocus(); }, screenTimeoutMs))
            << "asked again, the keyboard is on " << LayoutCensus::describe(focused()).toStdString();
        shown = popupHolding(keyboard);
        // An item with a cursorPosition property is treated as a text field: typing "x" must land
        // in it, and Escape then closes the popup. Any other item is a button that Return must
        // press exactly once.
        if (keyboard->property("cursorPosition").isValid()) {
            ASSERT_TRUE(RealWindow::type(u"x"_s));
            EXPECT_TRUE(QTest::qWaitFor([&] { return keyboard->property("text").toString().endsWith(u'x'); }))
                << "what was typed went elsewhere: the field holds " << keyboard->property("text").toString().toStdString()
                << ", the keyboard is on " << LayoutCensus::describe(focused()).toStdString();
            ASSERT_TRUE(RealWindow::key(u"Escape"_s));
        } else {
            // The string-based SIGNAL lets any item with a clicked() signal be watched without
            // knowing its class.
            QSignalSpy pressed(keyboard, SIGNAL(clicked()));
            ASSERT_TRUE(RealWindow::key(u"Return"_s));
            EXPECT_TRUE(QTest::qWaitFor([&] { return pressed.size() == 1; }))
                << "Return did not press it; the keyboard is on " << LayoutCensus::describe(focused()).toStdString()
                << " in " << WindowLayers::openPopupNames(m_main.window()).toStdString();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown || !shown->isVisible(); }, screenTimeoutMs))
            << "the answer did not put it away";
        if (alert.finish)
            alert.finish();
        ASSERT_FALSE(HasFatalFailure());
    }

    // Returns the open popup that contains item, or null. A null result makes the later visibility
    // waits pass at once, since !shown holds.
    QQuickItem *popupHolding(QQuickItem *item) const
    {
        for (QQuickItem *popup : WindowLayers::openPopupItems(m_main.window())) {
            if (popup->isAncestorOf(item))
                return popup;
        }
        return nullptr;
    }

    void closeDisconnectedAlert()
    {
        // The OK button is clicked only after it has stopped moving, so the click lands on it.
        QQuickItem *ok = m_main.shown(u"closeAlertOK"_s);
        ASSERT_TRUE(ok && RealWindow::waitUntilStill(m_main, ok) && xclick(ok));
        ASSERT_TRUE(QTest::qWaitFor([&] { return openPopups() == 0; }, screenTimeoutMs));
    }

    // Typed into the field in place of what it held.
    void fill(const QString &field, const QString &text)
    {
        QQuickItem *input = m_main.revealed(field);
        ASSERT_TRUE(input);
        // Focus comes first, so that ctrl+a selects the field's current text and the typing
        // replaces it rather than appending.
        input->forceActiveFocus();
        ASSERT_TRUE(RealWindow::key(u"ctrl+a"_s) && RealWindow::type(text));
        ASSERT_TRUE(QTest::qWaitFor([&] { return input->property("text") == text; })) << field.toStdString();
    }
};

} // namespace

// Every alert and question of the app that offers a choice (and a field's
// alerts), each asked twice with a Tab and Escape between: the second time,
// as the first, the keyboard is on its safe answer or its field, and Return
// presses that answer. The popup's focus scope kept the button Tab last
// reached, so that Return deleted a file or replaced one the second time.
// The notices with a single OK have nowhere else for the keyboard to be.
TEST_F(AlertCensus, EveryQuestionOpensOnItsSafeAnswerEachTime)
{
    // Opens a session on every stored host whose id matches the given test number.
    const auto openSessionOn = [&](uint hostNumber) {
        for (const Host &host : m_app->hostStore()->hosts()) {
            if (host.id == testHostId(hostNumber))
                m_main.workspace()->openSession(host);
        }
    };
    // A visible sessions view would be hidden by a toggle, so it is reloaded instead. The reload
    // makes the host-key question come up again.
    const auto listSessionsOf = [&](uint hostNumber) {
        if (!m_main.item(u"tmuxSessionsView"_s) || !m_main.item(u"tmuxSessionsView"_s)->isVisible())
            callHostList("toggleSessions", hostNumber);
        else
            sessionsOf(hostNumber)->reload();
    };
    const AskedAlert onTheHostList[] = {
        {"terminal's host key", [&] { openSessionOn(fresh); }, u"rejectHostKeyButton"_s,
         [&] { closeDisconnectedAlert(); }, [&] { closeDisconnectedAlert(); }},
        {"tmux sessions' host key", [&] { listSessionsOf(fresh); }, u"rejectTmuxHostKeyButton"_s,
         [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return !sessionsOf(fresh)->isLoading(); }, connectTimeoutMs)); },
         [&] { callHostList("toggleSessions", fresh); }},
        {"file browser's host key", [&] { callHostList("browseFiles", fresh); }, u"rejectBrowserHostKeyButton"_s,
         [&] { closePopups(); }, [&] { closePopups(); }},
        {"tunnel sheet's host key",
         [&] {
             // The fields are filled only when no popup is open. The second ask finds the tunnel
             // sheet still open, because this row has no after-Escape step, so it only presses
             // Start again.
             if (openPopups() == 0) {
                 callHostList("showTunnels", fresh);
                 fill(u"localPortField"_s, QString::number(ReservedLoopbackPort::freePort()));
                 fill(u"remoteHostField"_s, u"127.0.0.1"_s);
                 fill(u"remotePortField"_s, QString::number(sshd().port()));
             }
             ASSERT_TRUE(press(u"startAdHocButton"_s));
         },
         u"rejectHostKeyButton"_s, {}, [&] { closePopups(); }},
        {"tmux New Session", [&] {
             if (!m_main.item(u"tmuxSessionsView"_s) || !m_main.item(u"tmuxSessionsView"_s)->isVisible())
                 callHostList("toggleSessions", web);
             // New Session is pressed only after the list has loaded at least once.
             ASSERT_TRUE(QTest::qWaitFor([&] { return sessionsOf(web)->didLoadOnce(); }, connectTimeoutMs));
             ASSERT_TRUE(press(u"tmuxNewSessionButton"_s));
         },
         u"newSessionField"_s},
        {"tmux Rename Session", [&] { ASSERT_TRUE(press(u"renameSessionButton"_s)); }, u"renameField"_s},
        {"tmux Delete Session", [&] { ASSERT_TRUE(press(u"deleteSessionButton"_s)); }, u"cancelKillButton"_s, {},
         [&] { callHostList("toggleSessions", web); }},
        {"Quit Without Saving?",
         [&] { m_main.window()->findChild<QObject *>(u"unsavedQuitAlert"_s)->setProperty("asked", true); },
         u"unsavedQuitCancelButton"_s},
    };
    for (const AskedAlert &alert : onTheHostList)
        ASSERT_NO_FATAL_FAILURE(askTwice(alert));

    QObject *keys = keyList();
    ASSERT_TRUE(keys);
    // Requires at least one stored identity; first() on an empty list is not guarded here.
    const QString keyID = m_app->sshKeyStore()->identities().first().idText();
    // On the second ask the save dialog is still open, since Escape closed only the Replace
    // question, so Return in its name field asks again. The first ask saves the public key under a
    // name in m_local, and the Replace question there shows that the name is already taken.
    const auto replaceKeyFile = [&] {
        if (!m_main.items(u"fileDialogNameField"_s).isEmpty() && m_main.item(u"fileDialogNameField"_s)->isVisible()) {
            ASSERT_TRUE(RealWindow::key(u"Return"_s));
            return;
        }
        QMetaObject::invokeMethod(keys, "showPublicKey", Q_ARG(QString, keyID));
        ASSERT_TRUE(press(u"savePublicKeyButton"_s));
        fill(u"fileDialogNameField"_s, m_local.filePath(u"id_laptop.pub"_s));
        ASSERT_TRUE(RealWindow::key(u"Return"_s));
    };
    const AskedAlert inTheKeys[] = {
        {"Delete SSH Key?", [&] { QMetaObject::invokeMethod(keys, "requestDeletion", Q_ARG(QString, keyID)); },
         u"cancelDeleteButton"_s},
        {"Replace File?", replaceKeyFile, u"fileDialogKeepButton"_s},
    };
    for (const AskedAlert &alert : inTheKeys)
        ASSERT_NO_FATAL_FAILURE(askTwice(alert));
    closePopups();

    QQuickItem *browser = browserAtServedFolder();
    ASSERT_TRUE(browser);
    QObject *files = filesModel(browser);
    const auto askAbout = [&](const char *method, const QString &file) {
        // Each call finds the file's row at that moment and invokes the named method on the files
        // object with it.
        return [=, this] { QMetaObject::invokeMethod(files, method, Q_ARG(int, fileRow(files, file))); };
    };
    // The editor is opened and edited only when it is not already showing. Either way, Cancel with
    // unsaved edits brings up Discard Changes?.
    const auto discardEdits = [&] {
        if (m_main.items(u"editorTextArea"_s).isEmpty() || !m_main.item(u"editorTextArea"_s)->isVisible()) {
            // Once the cancelled upload has ended: the editor waits for
            // the transfer under way.
            auto *browsing = files->property("model").value<SFTPBrowserModel *>();
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return files->property("activeTransferState").toString().isEmpty() && !browsing->isBusy(); },
                connectTimeoutMs))
                << files->property("activeTransferState").toString().toStdString();
            askAbout("editText", u"notes.txt"_s)();
            QQuickItem *text = nullptr;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    // value(0) gives null while no editor text area exists, which keeps the wait
                    // polling.
                    text = m_main.items(u"editorTextArea"_s).value(0);
                    return text && text->isVisible() && text->hasActiveFocus();
                },
                connectTimeoutMs))
                << "the editor did not open, or has no keyboard: " << browsing->errorMessage().toStdString();
            ASSERT_TRUE(RealWindow::type(u"edited "_s));
        }
        ASSERT_TRUE(press(u"editorCancelButton"_s));
    };
    const AskedAlert inTheBrowser[] = {
        {"New Folder", [&] { browser->setProperty("showingNewFolder", true); }, u"newFolderField"_s},
        {"Rename", askAbout("beginRename", u"notes.txt"_s), u"renameField"_s},
        {"Delete", askAbout("beginDelete", u"report.csv"_s), u"cancelDeleteButton"_s},
        {"name conflict",
         [&] {
             QMetaObject::invokeMethod(files, "importPickedFiles",
                                       Q_ARG(QList<QUrl>, {QUrl::fromLocalFile(m_local.filePath(u"notes.txt"_s))}));
         },
         u"conflictCancelButton"_s},
        {"Discard Changes?", discardEdits, u"keepEditingButton"_s, {},
         [&] { ASSERT_TRUE(press(u"editorCancelButton"_s) && press(u"discardChangesButton"_s)); }},
    };
    for (const AskedAlert &alert : inTheBrowser)
        ASSERT_NO_FATAL_FAILURE(askTwice(alert));
    closePopups();

    auto *screen = qobject_cast<TerminalScreenModel *>(connectedSession(web));
    ASSERT_TRUE(screen);
    // The link prompt is opened on the web host's connected session. Its keyboard must start on
    // Cancel, not on the button that would open the link.
    ASSERT_NO_FATAL_FAILURE(askTwice({"Open Link?", [&] { screen->presentLinkPrompt(QUrl(u"https://example.com/"_s)); },
                                      u"cancelLinkButton"_s}));
}
