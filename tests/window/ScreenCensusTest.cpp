/*
 * Opens every screen, menu, sheet, alert and file picker of the app in one real window, once for
 * each of six views that combine a size, a theme and plain or hostile names. SetUp stores hosts, a
 * key, snippets, a tunnel profile, files and a tmux session, then shows the window and switches
 * the theme. The single test runs tours one after another. Each tour starts by closing every
 * popup, reaches a screen by pressing what a person would press or by calling the QML model
 * directly, and asks CensusTour to look at it. TearDown fails with everything the tour collected.
 */
#include "CensusTour.h"
#include "window/support/RealWindow.h"
#include "window/support/WindowLayers.h"

#include "app/TerminalWorkspaceModel.h"
#include "secrets/KeychainSecrets.h"
#include "theme/OttavTheme.h"
#include "stores/SSHKeyStore.h"
#include "platform/UserDefaults.h"
#include "snippets/SnippetStore.h"
#include "support/GeneratedKey.h"
#include "support/AccountFolder.h"
#include "support/HostFixtures.h"
#include "support/LoopbackClient.h"
#include "support/ReservedLoopbackPort.h"
#include "support/app/ScopedOttavelApp.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/ShownMainWindow.h"
#include "support/app/TunnelProfileFixtures.h"
#include "support/terminal/SnippetFixtures.h"
#include "support/SshdHosts.h"
#include "support/SshdTestSuite.h"
#include "support/TestFiles.h"
#include "terminal/SSHTerminalView.h"
#include "tunnels/TunnelStore.h"
#include "voice/VoiceInputController.h"
#include "voice/WhisperModelDownloader.h"
#include "voice/WhisperModelManifest.h"
#include "voice/WhisperTranscriber.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Limit for anything that waits on an SSH connection or a transfer.
constexpr int connectTimeoutMs = 30000;
// Limit for a screen or popup to appear once it has been asked for.
constexpr int screenTimeoutMs = 10000;
// The app's own bounds on a tmux listing (its connection, then the command,
// 30 s each), and time to show what it ended with.
constexpr int tmuxListingTimeoutMs = 2 * connectTimeoutMs + screenTimeoutMs;

// One size and theme the census looks at every screen in. The theme is
// chosen while the app runs, starting from the other one.
struct CensusView
{
    // Shown in failure messages and used as the test's name suffix.
    const char *name;
    // Size of the real window, in pixels.
    QSize size;
    const char *theme;
    // Stored before the window shows. Every view's startTheme differs from its theme, so each run
    // makes a live theme switch.
    const char *startTheme;
    // Every stored name begins with markup and bidirectional formatting
    // characters, as a synced record may, and every file name with control
    // characters too, as a server's listing may: no screen may read them as
    // markup or let them restyle or reverse it.
    bool outsideNames = false;
};

// Google Test calls this to print a parameter, so a failure names the view instead of dumping its
// bytes.
void PrintTo(const CensusView &view, std::ostream *out)
{
    *out << view.name;
}

// Markup that Qt 6.4 crashed on (an image) and that restyles (bold; left
// open, as a file name holds no "/"), then a right-to-left override. The
// stores refuse a record with a line break or a control character in a name.
const QString storedPrefix = LayoutCensus::outsideNameMarkup.toString() + u"\u202E"_s;
// A server's file names may hold them: ESC, BEL, Ctrl-U, a tab and a line
// break.
const QString filePrefix = storedPrefix + u"\u001b\u0007\u0015\t\n"_s;

QString idText(uint hostNumber)
{
    // The test host's id in upper case and without braces: the form passed to the host list's QML
    // methods.
    return testHostId(hostNumber).toString(QUuid::WithoutBraces).toUpper();
}

// Opens every screen, sheet, alert, menu and dialog of the app in a real
// X11 window, and fails with what the census found on them: texts and
// controls outside their window or popup, over one another or cut off,
// fields too narrow to type in, and whatever QML logged on the way.
// Screens that talk to a server use the suite's sshd.
class ScreenCensus : public SshdTestSuite, public ::testing::WithParamInterface<CensusView>
{
protected:
    void SetUp() override
    {
        // The suite may skip itself when its sshd cannot run, and then nothing below applies.
        SshdTestSuite::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_remoteFolder.isValid() && m_localFolder.isValid());
        // Stored before the app reads its settings, so the window first draws in the other theme.
        m_defaults->set(OttavTheme::settingsKey(), QString::fromLatin1(GetParam().startTheme));
        // Data goes into the stores before the window shows, so the first screens already list it.
        saveData();
        ASSERT_TRUE(RealWindow::show(m_main, GetParam().size));
        // Changed after showing, so the running app has to restyle everything it already drew.
        m_defaults->set(OttavTheme::settingsKey(), QString::fromLatin1(GetParam().theme));
    }

    void TearDown() override
    {
        // A skipped test never started a server or a tour, so there is nothing to clean up or
        // report.
        if (IsSkipped())
            return;
        // Ends the detached "census" session from saveData, so no tmux server outlives the test.
        // The result is ignored.
        std::ignore = sshd().tmux({u"kill-server"_s});
        // Faults from every look across all tours come out at once, labelled with the view.
        const QStringList faults = m_tour.faults();
        EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults at " << GetParam().name << ":\n"
                                      << faults.join(u'\n').toStdString();
    }

    // Hosts with tags, a group and tmux; one whose key is not trusted yet;
    // one nobody listens for; a key, snippets and a tunnel profile; files
    // to browse.
    void saveData()
    {
        // Host 1 carries a favorite, tags, a group, tmux attachment and a last connection an hour
        // ago, so its row shows every decoration.
        Host web = accountKeyHost(1, named(u"web"_s), sshd());
        web.favorite = true;
        web.tags = {named(u"prod"_s), u"eu"_s, u"blue"_s};
        web.group = named(u"Servers"_s);
        web.attachTmux = true;
        web.lastConnectedAt = QDateTime::currentDateTimeUtc().addSecs(-3600);
        Host build = accountKeyHost(2, named(u"build-runner"_s), sshd());
        // Chinese, Japanese and Korean, which need a font of their own.
        build.tags = {u"ci"_s, u"東京"_s, u"서울"_s};
        // Host 3 gets no trusted fingerprint, so tourSessionAlerts meets the unknown host key
        // prompt on it.
        Host fresh = accountKeyHost(3, named(u"new-server"_s), sshd());
        // Host 4 points at the reserved port that nobody listens on, and it has a saved password,
        // so the file browser's Can't Connect screen comes from it.
        Host offline = testHost(4, named(u"offline"_s), u"127.0.0.1"_s, u"root"_s, m_closedPort.port());
        KeychainSecrets::save(u"census"_s, KeychainSecrets::account(offline.id, KeychainSecretKind::password), false,
                              false);
        // Only hosts 1 and 2 are trusted, and they are the ones the census connects to.
        for (const Host &trusted : {web, build})
            KeychainSecrets::save(sshd().hostKeyFingerprint(),
                                  KeychainSecrets::account(trusted.id, KeychainSecretKind::hostKeyFingerprint), false,
                                  false);
        for (const Host &host : {web, build, fresh, offline}) {
            // upsert returns a refusal message when the store turns a host down, and nothing when
            // it stores it.
            const std::optional<QString> refusal = m_app->hostStore()->upsert(host);
            ASSERT_FALSE(refusal) << refusal->toStdString();
        }

        // generatedKey returns either the new identity or an error. Only the identity counts as
        // success, and later tours need this key to exist.
        ASSERT_TRUE(std::holds_alternative<SSHKeyIdentity>(
            generatedKey(*m_app->sshKeyStore(), named(u"laptop"_s), named(u"me@laptop"_s))));
        SnippetStore *snippets = m_app->snippetStore();
        // Snippet 1 fills the folder and tag parts of the list.
        ASSERT_TRUE(snippets->upsert(testSnippet(1, named(u"disk usage"_s), u"df -h"_s,
                                                 {.folder = named(u"Ops"_s), .tags = {named(u"disk"_s)}})));
        // The {{lines}} and {{file}} placeholders make running snippet 2 ask for values to fill
        // in.
        ASSERT_TRUE(snippets->upsert(testSnippet(2, named(u"tail log"_s), u"tail -n {{lines}} {{file}}"_s)));
        // Snippet 3 asks for confirmation before it runs, which tourSnippets looks at.
        ASSERT_TRUE(
            snippets->upsert(testSnippet(3, named(u"reboot"_s), u"sudo reboot"_s, {.requiresConfirmation = true})));
        ASSERT_TRUE(m_app->tunnelStore()->upsert(loopbackTunnelProfile(named(u"web admin"_s), web.id, 18081, 80)));

        // Two files and a folder in the server-side folder give the browser rows, including a file
        // and a folder to act on.
        for (const QString &name : {fileNamed(u"notes.txt"_s), fileNamed(u"report.csv"_s)})
            ASSERT_TRUE(writeLocalFile(m_remoteFolder.filePath(name), "census\n"));
        ASSERT_TRUE(makeLocalFolder(m_remoteFolder.filePath(fileNamed(u"logs"_s))));
        // A local file with the same name as a remote one but with other content: importing it
        // later raises the name conflict prompt.
        QFile local(m_localFolder.filePath(fileNamed(u"notes.txt"_s)));
        ASSERT_TRUE(local.open(QIODevice::WriteOnly));
        local.write("a newer copy\n");

        // A detached tmux session, so the tmux listing has a row to rename and delete.
        ASSERT_TRUE(sshd().tmux({u"new-session"_s, u"-d"_s, u"-s"_s, u"census"_s}));
    }

    // A stored name as this view has it.
    static QString named(const QString &name)
    {
        return GetParam().outsideNames ? storedPrefix + name : name;
    }

    // A file name on the server (or its local copy) as this view has it.
    static QString fileNamed(const QString &name)
    {
        return GetParam().outsideNames ? filePrefix + name : name;
    }

    // Found by object name anywhere in the window.
    QQuickItem *hostListPage() const { return m_main.item(u"hostListView"_s); }
    // The QML list model behind the host list page, on which host actions are invoked by name.
    QObject *hostList() const { return hostListPage()->property("listModel").value<QObject *>(); }

    void callHostList(const char *method, uint hostNumber)
    {
        // The method's success is not checked: a missing method only shows up when the awaited
        // popup never appears.
        QMetaObject::invokeMethod(hostList(), method, Q_ARG(QString, idText(hostNumber)));
    }

    // Visible, and not faded out with a hidden pane.
    static bool isShown(QQuickItem *item)
    {
        // Walks up through every ancestor. Any invisible one, or one faded below 0.01 opacity,
        // hides the item, for example a pane at 0.005 opacity during a transition.
        for (QQuickItem *parent = item; parent; parent = parent->parentItem()) {
            if (!parent->isVisible() || parent->opacity() < 0.01)
                return false;
        }
        return true;
    }

    // The last item of that name below `root` that a person can see, once
    // one shows; null (with a test failure) when none does.
    QQuickItem *shownIn(QQuickItem *root, const QString &name)
    {
        // Polls until a match shows. The last shown match wins because the loop keeps overwriting
        // found.
        QQuickItem *found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (QQuickItem *item : ShownMainWindow::itemsNamed(root, name)) {
                    if (isShown(item))
                        found = item;
                }
                return found != nullptr;
            },
            screenTimeoutMs))
            << name.toStdString() << " never showed";
        return found;
    }

    // Presses a control the person sees, on top of everything else.
    bool press(const QString &name)
    {
        // With a popup open, only its controls are searched, so a control hidden under it is never
        // pressed.
        QQuickItem *top = m_tour.topPopup();
        QQuickItem *target = shownIn(top ? top : m_main.window()->contentItem(), name);
        if (!target)
            return false;
        // Laid out first: a control that has just appeared has no place yet.
        m_tour.settle();
        // Scrolling can move the control, so the layout settles again before its centre is read.
        ShownMainWindow::scrollIntoView(target);
        m_tour.settle();
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        // The centre is checked against the window's own rectangle, in scene coordinates.
        if (!QRectF(QPointF(), m_main.window()->size()).contains(centre)) {
            ADD_FAILURE() << name.toStdString() << " lies outside the window, where no click reaches it";
            return false;
        }
        // Clicks at the control's centre.
        m_main.click(target);
        return true;
    }

    // Typed on the keyboard into whatever has the focus.
    void typeText(const QString &text)
    {
        // Each character becomes one key click of its Latin-1 value. The texts typed here are
        // plain ASCII.
        for (const QChar c : text)
            QTest::keyClick(m_main.window(), c.toLatin1());
    }

    // Escape to the file dialog, whether it is drawn in the window or is a
    // window of its own.
    void dismissDialog()
    {
        // A picker drawn as a separate window holds the focus; without a focus window, Escape goes
        // to the main window.
        QWindow *dialog = QGuiApplication::focusWindow();
        QTest::keyClick(dialog ? dialog : m_main.window(), Qt::Key_Escape);
    }

    bool waitForPopupCount(int count)
    {
        // Polls until exactly that many popups are open, waiting at most screenTimeoutMs.
        return QTest::qWaitFor([&] { return popupCount() == count; }, screenTimeoutMs);
    }

    // WindowLayers counts the open popups in the main window.
    int popupCount() const { return WindowLayers::openPopups(m_main.window()); }

    // Closes popups down to `count` open ones.
    void closeDownTo(int count)
    {
        // Also stops when CensusTour cannot close the top popup, so a popup that refuses to close
        // cannot make this loop spin forever.
        while (popupCount() > count && m_tour.closeTopPopup()) {
        }
    }

    QQuickItem *sessionPane(const QString &sessionID)
    {
        // Panes are matched by their sessionID property. The result is null until the pane for the
        // session exists.
        for (QQuickItem *pane : m_main.items(u"sessionPane"_s)) {
            if (pane->property("sessionID").toString() == sessionID)
                return pane;
        }
        return nullptr;
    }

    QObject *screenModelOf(QQuickItem *pane)
    {
        // Assumes the pane already holds its terminalScreen child.
        return ShownMainWindow::childOf(pane, u"terminalScreen"_s)->property("screenModel").value<QObject *>();
    }

    // Opens a session on the host and waits until it is connected.
    QObject *connectedSession(uint hostNumber)
    {
        // Opens a session for each stored host with that test id, and the new session becomes the
        // selected one.
        for (const Host &host : m_app->hostStore()->hosts()) {
            if (host.id == testHostId(hostNumber))
                m_main.workspace()->openSession(host);
        }
        const QString sessionID = m_main.workspace()->selectedSessionID();
        QQuickItem *pane = nullptr;
        // The pane may appear after the call returns, so its lookup is polled.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (pane = sessionPane(sessionID)) != nullptr; }, screenTimeoutMs));
        if (!pane)
            return nullptr;
        QObject *model = screenModelOf(pane);
        // A connection that times out is recorded as a failure, but the model is still returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->property("status") == u"connected"_s; }, connectTimeoutMs));
        return model;
    }

    // The first item below `root` made from the QML type of that name.
    static QQuickItem *itemOfType(QQuickItem *root, const char *type)
    {
        // Depth first, in the order of childItems. Qt names the class of a type defined in QML
        // after the type followed by "_QML" and a number, for example HostEditor_QML_42, hence the
        // prefix match.
        for (QQuickItem *child : root->childItems()) {
            if (QString::fromLatin1(child->metaObject()->className()).startsWith(QLatin1StringView(type) + u"_QML"_s))
                return child;
            if (QQuickItem *found = itemOfType(child, type))
                return found;
        }
        return nullptr;
    }

    static int rowNamed(QObject *listModel, const QString &name)
    {
        // The role's number is looked up by its name "name". The result is -1 when no row carries
        // that name.
        auto *model = qobject_cast<QAbstractItemModel *>(listModel);
        const int role = model->roleNames().key("name");
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data(role).toString() == name)
                return row;
        }
        return -1;
    }

    void tourHostList();
    void tourHostEditor();
    void tourAppSheets();
    void tourTmux();
    void tourTunnels();
    // The tunnel sheet's ad hoc form, to 127.0.0.1 on the server's side.
    void fillTunnelForm(int localPort, int remotePort);
    void tourConfigImport();
    void tourTerminal(QObject *screen);
    void tourSnippets(QObject *screen);
    void tourFiles(QObject *screen);
    void tourSessionAlerts();
    void tourWorkspace();
    void tourVoiceFailure(QObject *screen);

    // Declared first, so the port is reserved before the app that may dial it exists. The offline
    // host, the refused tunnel end and the Whisper downloads all use it.
    ReservedLoopbackPort m_closedPort;
    ScopedUserDefaults m_defaults;
    // Whisper gets a downloader pointed at the closed port, so loading its model fails. Every
    // other engine gets the app's usual transcriber.
    ScopedOttavelApp m_app{[this](SpeechEngine engine, WhisperModel model) -> std::unique_ptr<SpeechTranscriber> {
        if (engine != SpeechEngine::whisper)
            return VoiceInputController::makeSpeechTranscriber(engine, model);
        // No model server answers here: every download fails at once.
        return std::make_unique<WhisperTranscriber>(
            WhisperModelManifest::fileFor(model),
            std::make_shared<WhisperModelDownloader>(QUrl(u"https://127.0.0.1:%1/"_s.arg(m_closedPort.port()))),
            WhisperTranscriber::whisperCppLoader(1));
    }};
    ScopedSecretStore m_secrets;
    ShownMainWindow m_main;
    // Built after m_main, since members are initialised in declaration order. It takes the view's
    // name to label its faults.
    CensusTour m_tour{m_main, QString::fromLatin1(GetParam().name)};
    // The folder the session's shell moves into and the browser lists.
    AccountFolder m_remoteFolder;
    // Holds the local copy of notes.txt that collides with the remote one.
    QTemporaryDir m_localFolder;
};

void ScreenCensus::tourHostList()
{
    closeDownTo(0);
    m_tour.look(u"Hosts"_s);

    // The + button opens its menu as a popup, which is looked at and then closed.
    ASSERT_TRUE(press(u"addHostButton"_s));
    m_tour.look(u"Hosts › + menu"_s);
    closeDownTo(0);

    QQuickItem *row = shownIn(hostListPage(), u"hostEntry"_s);
    ASSERT_TRUE(row);
    m_tour.settle();
    // A right click on a host row's centre opens the host's context menu as the one popup.
    QTest::mouseClick(m_main.window(), Qt::RightButton, {}, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    ASSERT_TRUE(waitForPopupCount(1));
    m_tour.look(u"Hosts › host menu"_s);
    closeDownTo(0);

    QQuickItem *search = shownIn(hostListPage(), u"searchField"_s);
    ASSERT_TRUE(search);
    search->forceActiveFocus();
    // No host name contains "qwerty", so the list shows its empty search state.
    typeText(u"qwerty"_s);
    m_tour.look(u"Hosts › search without matches"_s);
    // Select all, then Backspace, clears the search, so later tours see every host again.
    QTest::keyClick(m_main.window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_main.window(), Qt::Key_Backspace);
}

void ScreenCensus::tourHostEditor()
{
    closeDownTo(0);
    // Calls the model directly instead of going through the + menu, which the tour has already
    // looked at.
    QMetaObject::invokeMethod(hostList(), "createHost");
    ASSERT_TRUE(waitForPopupCount(1));
    m_tour.look(u"New host"_s);
    m_tour.lookAtPickers(u"New host"_s);
    QObject *editor = itemOfType(m_tour.topPopup(), "HostEditor")->property("editor").value<QObject *>();
    // Sets the editor's credentials to a private key directly, so the key fields show without
    // clicking through the picker.
    editor->property("credentials").value<QObject *>()->setProperty("authMethod", u"privateKey"_s);
    m_tour.look(u"New host with a private key"_s);
    m_tour.lookAtPickers(u"New host with a private key"_s);
    ASSERT_TRUE(press(u"generateKeyButton"_s));
    // The generate sheet opens above the editor, which stays open as the first popup.
    ASSERT_TRUE(waitForPopupCount(2));
    m_tour.look(u"New host › public key"_s);
    // Closes only the generate sheet, leaving the editor as it was after generating.
    closeDownTo(1);
    m_tour.look(u"New host with a generated key"_s);
    closeDownTo(0);

    // Host 1 is opened for editing.
    callHostList("editHost", 1);
    ASSERT_TRUE(waitForPopupCount(1));
    m_tour.look(u"Edit host"_s);
    m_tour.lookAtPickers(u"Edit host"_s);
    editor = itemOfType(m_tour.topPopup(), "HostEditor")->property("editor").value<QObject *>();
    // A saved key as the source brings up the row that leads to the SSH keys list.
    editor->property("credentials").value<QObject *>()->setProperty("privateKeySource", u"savedKey"_s);
    m_tour.look(u"Edit host with a saved key"_s);
    m_tour.lookAtPickers(u"Edit host with a saved key"_s);
    ASSERT_TRUE(press(u"manageKeysRow"_s));
    m_tour.look(u"Edit host › SSH keys"_s);
    closeDownTo(0);

    // Opened again because closeDownTo(0) closed the editor above.
    callHostList("editHost", 1);
    ASSERT_TRUE(waitForPopupCount(1));
    editor = itemOfType(m_tour.topPopup(), "HostEditor")->property("editor").value<QObject *>();
    // Custom accessory keys are switched on in the editor's terminal profile before its accessory
    // keys row is pressed.
    editor->property("terminalProfile").value<QObject *>()->setProperty("useCustomTerminalAccessoryKeys", true);
    ASSERT_TRUE(press(u"accessoryKeysRow"_s));
    m_tour.look(u"Edit host › accessory keys"_s);
    closeDownTo(0);
}

void ScreenCensus::tourAppSheets()
{
    closeDownTo(0);
    ASSERT_TRUE(press(u"settingsButton"_s));
    m_tour.look(u"Settings"_s);
    m_tour.lookAtPickers(u"Settings"_s);
    ASSERT_TRUE(press(u"accessoryBarKeysRow"_s));
    m_tour.look(u"Settings › accessory bar keys"_s);
    closeDownTo(0);
    // Settings is opened anew because closeDownTo(0) closed it above.
    ASSERT_TRUE(press(u"settingsButton"_s));
    ASSERT_TRUE(press(u"sshKeysRow"_s));
    m_tour.look(u"Settings › SSH keys"_s);
    ASSERT_TRUE(press(u"addKeyButton"_s));
    m_tour.look(u"SSH keys › + menu"_s);
    ASSERT_TRUE(press(u"generateKeyItem"_s));
    ASSERT_TRUE(waitForPopupCount(2));
    m_tour.look(u"SSH keys › generate"_s);
    closeDownTo(1);
    ASSERT_TRUE(press(u"addKeyButton"_s));
    ASSERT_TRUE(press(u"importKeyItem"_s));
    ASSERT_TRUE(waitForPopupCount(2));
    m_tour.look(u"SSH keys › import"_s);
    // The key file picker may be a separate window, so no popup count is awaited, and Escape goes
    // to whichever window has the focus.
    ASSERT_TRUE(press(u"chooseFileButton"_s));
    m_tour.look(u"SSH keys › import › key file picker"_s);
    dismissDialog();
    closeDownTo(1);
    // The key list model belongs to the SSH keys sheet, which is the top popup again after
    // closeDownTo(1).
    QObject *keyList = itemOfType(m_tour.topPopup(), "SSHKeyListView")->property("listModel").value<QObject *>();
    // The first stored identity. saveData stored the "laptop" key, so the list is not empty.
    const QString keyID = m_app->sshKeyStore()->identities().first().idText();
    QMetaObject::invokeMethod(keyList, "showPublicKey", Q_ARG(QString, keyID));
    ASSERT_TRUE(waitForPopupCount(2));
    m_tour.look(u"SSH keys › public key"_s);
    ASSERT_TRUE(press(u"savePublicKeyButton"_s));
    m_tour.look(u"SSH keys › public key › save dialog"_s);
    dismissDialog();
    closeDownTo(1);
    // Only asks for deletion. The prompt is looked at and closed, so the key stays stored.
    QMetaObject::invokeMethod(keyList, "requestDeletion", Q_ARG(QString, keyID));
    ASSERT_TRUE(waitForPopupCount(2));
    m_tour.look(u"SSH keys › delete"_s);
    closeDownTo(0);

    ASSERT_TRUE(press(u"helpButton"_s));
    m_tour.look(u"Help"_s);
    closeDownTo(0);

    ASSERT_TRUE(press(u"tmuxCheatSheetButton"_s));
    m_tour.look(u"tmux cheat sheet"_s);
    closeDownTo(0);
}

void ScreenCensus::tourTmux()
{
    closeDownTo(0);
    // Unfolds host 1's tmux sessions within the host list. The same call at the end folds them
    // back.
    callHostList("toggleSessions", 1);
    QQuickItem *sessions = shownIn(hostListPage(), u"tmuxSessionsView"_s);
    ASSERT_TRUE(sessions);
    // The rows come with the first listing, however long the machine takes
    // over it: the app ends it with rows or an error within its own bounds.
    QObject *listing = sessions->property("model").value<QObject *>();
    // Waits for a finished first listing, not merely for the model to stop loading, since it has
    // not started loading when the view first appears.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return listing->property("didLoadOnce").toBool() && !listing->property("isLoading").toBool(); },
        tmuxListingTimeoutMs));
    // Compared as std::string, so an error's text shows up in the failure.
    ASSERT_EQ(listing->property("errorMessage").toString().toStdString(), "");
    // A shown row means the "census" session made in saveData was listed.
    ASSERT_TRUE(shownIn(sessions, u"sessionName"_s));
    m_tour.look(u"Hosts › tmux sessions"_s);

    ASSERT_TRUE(press(u"tmuxNewSessionButton"_s));
    ASSERT_TRUE(waitForPopupCount(1));
    // A long name shows how the New Session dialog handles overflow. The dialog closes without
    // creating anything.
    typeText(u"a-rather-long-session-name"_s);
    m_tour.look(u"tmux › New Session"_s);
    closeDownTo(0);

    ASSERT_TRUE(press(u"renameSessionButton"_s));
    ASSERT_TRUE(waitForPopupCount(1));
    m_tour.look(u"tmux › Rename Session"_s);
    closeDownTo(0);

    ASSERT_TRUE(press(u"deleteSessionButton"_s));
    ASSERT_TRUE(waitForPopupCount(1));
    m_tour.look(u"tmux › Delete Session"_s);
    closeDownTo(0);
    callHostList("toggleSessions", 1);
}

void ScreenCensus::tourTunnels()
{
    closeDownTo(0);
    callHostList("showTunnels", 1);
    ASSERT_TRUE(waitForPopupCount(1));
    m_tour.look(u"Tunnels"_s);

    // The first tunnel forwards to the suite's sshd port itself, so its far end answers.
    fillTunnelForm(18080, sshd().port());
    m_tour.look(u"Tunnels › ad hoc form filled"_s);

    ASSERT_TRUE(press(u"startAdHocButton"_s));
    m_tour.look(u"Tunnels › running"_s);

    // One whose far end refuses: it listens on, and its card says so.
    const int refusedLocalPort = ReservedLoopbackPort::freePort();
    fillTunnelForm(refusedLocalPort, m_closedPort.port());
    ASSERT_TRUE(press(u"startAdHocButton"_s));
    // Listening alone shows the tunnel started, even though its far end refuses.
    ASSERT_TRUE(QTest::qWaitFor([&] { return LoopbackClient::isListening(refusedLocalPort); }, connectTimeoutMs));
    // One connection through the tunnel makes it try the refused far end, which shows the error on
    // its card.
    LoopbackClient(refusedLocalPort).readAll();
    ASSERT_TRUE(shownIn(m_tour.topPopup(), u"lastConnectionError"_s));
    m_tour.look(u"Tunnels › a forwarded connection failed"_s);

    ASSERT_TRUE(press(u"saveCurrentButton"_s));
    ASSERT_TRUE(waitForPopupCount(2));
    m_tour.look(u"Tunnels › profile editor"_s);
    closeDownTo(1);
    // Stops both ad hoc tunnels before leaving, so none outlives the tour.
    ASSERT_TRUE(press(u"stopAllButton"_s));
    closeDownTo(0);
}

void ScreenCensus::fillTunnelForm(int localPort, int remotePort)
{
    for (const auto &[field, text] : {std::pair{u"localPortField"_s, QString::number(localPort)},
                                      std::pair{u"remoteHostField"_s, u"127.0.0.1"_s},
                                      std::pair{u"remotePortField"_s, QString::number(remotePort)}}) {
        QQuickItem *input = shownIn(m_tour.topPopup(), field);
        ASSERT_TRUE(input);
        input->forceActiveFocus();
        // Select all first, so the typed text replaces what the field held.
        QTest::keyClick(m_main.window(), Qt::Key_A, Qt::ControlModifier);
        typeText(text);
    }
}

void ScreenCensus::tourConfigImport()
{
    closeDownTo(0);
    QTemporaryDir folder;
    QFile config(folder.filePath(u"config"_s));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // Three Host blocks — a plain host, a wildcard pattern and one with an identity file and agent
    // forwarding — give the preview different kinds of rows.
    config.write("Host db\n  HostName db.internal.example.com\n  User postgres\n  Port 2222\n"
                 "Host web-*\n  User deploy\n"
                 "Host bastion\n  HostName 203.0.113.9\n  IdentityFile ~/.ssh/bastion_ed25519\n  ForwardAgent yes\n");
    config.close();

    ASSERT_TRUE(press(u"addHostButton"_s));
    ASSERT_TRUE(press(u"importSSHConfigItem"_s));
    m_tour.look(u"Import SSH Config › file picker"_s);
    // The picker is only looked at. The file is then loaded straight through the import loader.
    dismissDialog();
    closeDownTo(0);

    QObject *loader = nullptr;
    // The loader is found by class among all of the page's descendants, and the last match is
    // kept.
    for (QObject *child : hostListPage()->findChildren<QObject *>()) {
        if (child->inherits("SSHConfigImportLoader"))
            loader = child;
    }
    ASSERT_TRUE(loader);
    // The temporary folder and its config must still exist here. The folder is removed when the
    // function returns.
    QMetaObject::invokeMethod(loader, "load", Q_ARG(QUrl, QUrl::fromLocalFile(config.fileName())));
    ASSERT_TRUE(waitForPopupCount(1));
    m_tour.look(u"Import SSH Config › preview"_s);
    m_tour.lookAtPickers(u"Import SSH Config › preview"_s);
    closeDownTo(0);
}

void ScreenCensus::tourTerminal(QObject *screen)
{
    closeDownTo(0);
    m_tour.look(u"Terminal"_s);
    // Focusing the terminal brings up the accessory key bar, whose Escape key is awaited next.
    QMetaObject::invokeMethod(screen->property("controller").value<QObject *>(), "focus");
    ASSERT_TRUE(shownIn(m_main.window()->contentItem(), u"accessoryKey_escape"_s));
    m_tour.look(u"Terminal with the key bar"_s);

    ASSERT_TRUE(press(u"clipboardMenuButton"_s));
    ASSERT_TRUE(waitForPopupCount(1));
    m_tour.look(u"Terminal › clipboard and attachments"_s);
    closeDownTo(0);

    QMetaObject::invokeMethod(screen, "openSearch");
    QQuickItem *searchField = shownIn(m_main.window()->contentItem(), u"searchField"_s);
    ASSERT_TRUE(searchField);
    // Typing goes to the focus holder, so the search must take it first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return searchField->hasActiveFocus(); }));
    typeText(u"census"_s);
    m_tour.look(u"Terminal › search"_s);
    QMetaObject::invokeMethod(screen, "closeSearch");

    // Setting each flag opens one popup, which is looked at and closed before the next.
    for (const char *flag : {"showingCommandPalette", "showingSettings", "showingVoice"}) {
        screen->setProperty(flag, true);
        ASSERT_TRUE(waitForPopupCount(1)) << flag;
        m_tour.look(u"Terminal › "_s + QString::fromLatin1(flag));
        closeDownTo(0);
    }

    // The pickers of files to upload and of the scrollback's file.
    for (const char *flag : {"showingAttachmentImporter", "showingAttachmentPhotoPicker"}) {
        // Pickers may be separate windows, so no popup count is awaited. The flag is reset so that
        // setting it again would count as a change.
        screen->setProperty(flag, true);
        m_tour.look(u"Terminal › "_s + QString::fromLatin1(flag));
        dismissDialog();
        closeDownTo(0);
        screen->setProperty(flag, false);
    }
    QMetaObject::invokeMethod(screen, "exportScrollback");
    m_tour.look(u"Terminal › export scrollback"_s);
    dismissDialog();
    closeDownTo(0);
}

void ScreenCensus::tourSnippets(QObject *screen)
{
    closeDownTo(0);
    QObject *snippets = screen->property("snippets").value<QObject *>();
    snippets->setProperty("showingSnippets", true);
    ASSERT_TRUE(waitForPopupCount(1));
    m_tour.look(u"Snippets"_s);
    ASSERT_TRUE(press(u"newSnippetButton"_s));
    ASSERT_TRUE(waitForPopupCount(2));
    m_tour.look(u"Snippets › new snippet"_s);
    closeDownTo(1);
    ASSERT_TRUE(press(u"editSnippetsButton"_s));
    m_tour.look(u"Snippets › editing"_s);
    closeDownTo(0);

    // Runs snippet 2, which needs values, and snippet 3, which needs confirmation, as the picker
    // would.
    for (uint number : {2u, 3u}) {
        for (const Snippet &snippet : m_app->snippetStore()->snippets()) {
            if (snippet.id == testSnippetId(number))
                QMetaObject::invokeMethod(snippets, "runFromPicker", Q_ARG(Snippet, snippet));
        }
        ASSERT_TRUE(waitForPopupCount(1));
        m_tour.look(number == 2 ? u"Snippets › values to fill in"_s : u"Snippets › confirmation"_s);
        closeDownTo(0);
    }
}

void ScreenCensus::tourFiles(QObject *screen)
{
    closeDownTo(0);
    SSHTerminalView *terminal = ShownMainWindow::terminalIn(sessionPane(m_main.workspace()->selectedSessionID()));
    ASSERT_TRUE(terminal);
    // Ctrl-U (0x15) clears whatever is on the prompt line. The shell then moves into the folder
    // and reports its working directory with the OSC 7 escape as a file URL.
    terminal->send("\x15" "cd " + m_remoteFolder.path().toUtf8() + " && printf '\\033]7;file://localhost%s\\007' \"$PWD\"\r");
    // The browser opens in the folder the shell reported last.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The browser is closed and opened again on each poll, since it takes its starting
            // folder from the last report the shell sent. The failure message dumps the terminal's
            // screen.
            screen->setProperty("showingFiles", false);
            QMetaObject::invokeMethod(screen, "browseFiles");
            return screen->property("filesInitialPath") == m_remoteFolder.path();
        },
        screenTimeoutMs)) << [&] { QString t; for (int r = 0; r < terminal->emulator()->rows(); ++r) t += terminal->emulator()->screenLine(r).text() + u'\n'; return t.toStdString(); }();
    ASSERT_TRUE(waitForPopupCount(1));
    QQuickItem *browser = shownIn(m_tour.topPopup(), u"sftpBrowserScreen"_s);
    ASSERT_TRUE(browser);
    QObject *files = browser->property("screenModel").value<QObject *>();
    QObject *listing = files->property("files").value<QObject *>();
    // Waits for the listing to arrive over the connection before looking.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowNamed(listing, fileNamed(u"notes.txt"_s)) >= 0; }, connectTimeoutMs));
    m_tour.look(u"Files"_s);

    ASSERT_TRUE(press(u"browserActionsButton"_s));
    ASSERT_TRUE(waitForPopupCount(2));
    m_tour.look(u"Files › actions"_s);
    ASSERT_TRUE(press(u"uploadFileItem"_s));
    m_tour.look(u"Files › upload picker"_s);
    dismissDialog();
    closeDownTo(1);

    QQuickItem *row = shownIn(browser, u"fileRow"_s);
    ASSERT_TRUE(row);
    m_tour.settle();
    // A right click on a row opens its context menu above the browser.
    QTest::mouseClick(m_main.window(), Qt::RightButton, {}, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    ASSERT_TRUE(waitForPopupCount(2));
    m_tour.look(u"Files › row menu"_s);
    closeDownTo(1);

    // Shows the New Folder dialog through its flag; typing a long name shows its overflow.
    browser->setProperty("showingNewFolder", true);
    ASSERT_TRUE(waitForPopupCount(2));
    typeText(u"a-new-folder-with-a-long-name"_s);
    m_tour.look(u"Files › New Folder"_s);
    closeDownTo(1);

    QMetaObject::invokeMethod(files, "beginRename", Q_ARG(int, rowNamed(listing, fileNamed(u"notes.txt"_s))));
    ASSERT_TRUE(waitForPopupCount(2));
    m_tour.look(u"Files › Rename"_s);
    closeDownTo(1);

    QMetaObject::invokeMethod(files, "beginDelete", Q_ARG(int, rowNamed(listing, fileNamed(u"report.csv"_s))));
    ASSERT_TRUE(waitForPopupCount(2));
    m_tour.look(u"Files › Delete"_s);
    closeDownTo(1);

    QMetaObject::invokeMethod(files, "editText", Q_ARG(int, rowNamed(listing, fileNamed(u"notes.txt"_s))));
    ASSERT_TRUE(waitForPopupCount(2));
    QQuickItem *text = shownIn(m_tour.topPopup(), u"editorTextArea"_s);
    ASSERT_TRUE(text);
    m_tour.look(u"Files › text editor"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->hasActiveFocus(); }));
    typeText(u"edited "_s);
    // Cancelling with an edit typed raises the Discard Changes prompt as a third popup.
    // closeDownTo(1) then closes both the prompt and the editor.
    ASSERT_TRUE(press(u"editorCancelButton"_s));
    ASSERT_TRUE(waitForPopupCount(3));
    m_tour.look(u"Files › text editor › Discard Changes?"_s);
    closeDownTo(1);

    const QUrl localCopy = QUrl::fromLocalFile(m_localFolder.filePath(fileNamed(u"notes.txt"_s)));
    // Importing a file named like notes.txt, which is already in the folder, raises the name
    // conflict prompt.
    QMetaObject::invokeMethod(files, "importPickedFiles", Q_ARG(QList<QUrl>, {localCopy}));
    ASSERT_TRUE(waitForPopupCount(2));
    m_tour.look(u"Files › name conflict"_s);
    closeDownTo(1);

    // A download opens the transfer queue; a finished one can be exported.
    QMetaObject::invokeMethod(files, "queueDownload", Q_ARG(int, rowNamed(listing, fileNamed(u"report.csv"_s))));
    ASSERT_TRUE(waitForPopupCount(2));
    // An empty transfer state means the download has finished, so its row offers the export
    // action.
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->property("activeTransferState").toString().isEmpty(); },
                                connectTimeoutMs));
    m_tour.look(u"Files › Transfers"_s);
    ASSERT_TRUE(press(u"transferRowAction"_s));
    m_tour.look(u"Files › Transfers › export"_s);
    dismissDialog();
    closeDownTo(1);
    // With the queue closed, the browser shows a banner for the finished transfer.
    ASSERT_TRUE(shownIn(browser, u"queueBanner"_s));
    m_tour.look(u"Files › transfer banner"_s);
    closeDownTo(0);

    // A host nobody answers for.
    callHostList("browseFiles", 4);
    ASSERT_TRUE(waitForPopupCount(1));
    ASSERT_TRUE(shownIn(m_tour.topPopup(), u"retryButton"_s));
    m_tour.look(u"Files › Can't Connect"_s);
    closeDownTo(0);
}

void ScreenCensus::tourSessionAlerts()
{
    closeDownTo(0);
    // A server whose key is not trusted yet, then turned away.
    for (const Host &host : m_app->hostStore()->hosts()) {
        // Host 3's key was never trusted, so the connection stops at the unknown host key prompt.
        if (host.id == testHostId(3))
            m_main.workspace()->openSession(host);
    }
    ASSERT_TRUE(waitForPopupCount(1));
    ASSERT_TRUE(shownIn(m_tour.topPopup(), u"trustHostKeyButton"_s));
    m_tour.look(u"Terminal › Unknown Host Key"_s);
    // Rejecting the key turns the session away, which shows the disconnected alert.
    ASSERT_TRUE(press(u"rejectHostKeyButton"_s));
    ASSERT_TRUE(shownIn(m_main.window()->contentItem(), u"closeAlertOK"_s));
    m_tour.look(u"Terminal › Disconnected"_s);
    ASSERT_TRUE(press(u"closeAlertOK"_s));
    ASSERT_TRUE(waitForPopupCount(0));
}

void ScreenCensus::tourWorkspace()
{
    closeDownTo(0);
    // Opens sessions on hosts 1 and 2, which join the one opened on host 2 before the tours.
    for (uint number : {1u, 2u})
        ASSERT_TRUE(connectedSession(number));
    m_tour.look(u"Workspace with three sessions"_s);
    m_main.workspace()->selectHosts();
    m_tour.look(u"Workspace › hosts with sessions open"_s);
    // When splits are not supported, the tour ends after the host list.
    if (!m_main.workspace()->supportsSplitPanes())
        return;
    ASSERT_TRUE(press(u"splitMenu"_s));
    ASSERT_TRUE(waitForPopupCount(1));
    m_tour.look(u"Workspace › split menu"_s);
    closeDownTo(0);
    const QVariantList candidates = m_main.workspace()->splitCandidates();
    ASSERT_FALSE(candidates.isEmpty());
    // Splits with the first session offered as a candidate, then checks that a split is active
    // before looking.
    m_main.workspace()->splitWithSession(candidates.first().toMap().value(u"sessionID"_s).toString());
    ASSERT_TRUE(m_main.workspace()->isSplitActive());
    m_tour.look(u"Workspace › split"_s);
}

void ScreenCensus::tourVoiceFailure(QObject *screen)
{
    closeDownTo(0);
    VoiceInputController *voice = m_app->voiceInputController();
    // Switching to Whisper makes the factory above build a transcriber whose model download fails
    // at the closed port.
    voice->setStoredEngine(u"whisper"_s);
    voice->reloadTranscriber();
    ASSERT_TRUE(QTest::qWaitFor([&] { return voice->modelLoadState().phase() == ModelLoadState::Phase::Failed; },
                                screenTimeoutMs));
    screen->setProperty("showingVoice", true);
    ASSERT_TRUE(waitForPopupCount(1));
    m_tour.look(u"Voice › Whisper download failed"_s);
    // Record and Retry are pressed while the model has failed, and the screen is looked at after
    // each.
    ASSERT_TRUE(press(u"voiceRecordButton"_s));
    m_tour.look(u"Voice › Whisper download failed › Record"_s);
    ASSERT_TRUE(press(u"voiceModelRetryButton"_s));
    m_tour.look(u"Voice › Whisper download failed › Retry"_s);
    closeDownTo(0);
    screen->setProperty("showingSettings", true);
    ASSERT_TRUE(waitForPopupCount(1));
    m_tour.look(u"Settings with Whisper"_s);
    m_tour.lookAtPickers(u"Settings with Whisper"_s);
    closeDownTo(0);
    // Switches the stored engine away from Whisper again, so the failing transcriber does not stay
    // loaded.
    voice->setStoredEngine(u"apple"_s);
    voice->reloadTranscriber();
}

TEST_P(ScreenCensus, EveryScreenFitsItsWindow)
{
    // The tours run in this order, on one app. tourFiles acts on the selected session, the one
    // connectedSession(2) opened, and the workspace tour comes last.
    tourHostList();
    tourHostEditor();
    tourAppSheets();
    tourTmux();
    tourTunnels();
    tourConfigImport();
    tourSessionAlerts();

    // The session whose screen the terminal, snippet, voice and file tours use.
    QObject *screen = connectedSession(2);
    ASSERT_TRUE(screen);
    tourTerminal(screen);
    tourSnippets(screen);
    tourVoiceFailure(screen);
    tourFiles(screen);
    tourWorkspace();
}

// Six views: the phone and desktop sizes each in both themes, starting from the other theme, plus
// one phone and one desktop view with hostile names. The suffix is the view's name, for example
// phone_light.
INSTANTIATE_TEST_SUITE_P(Views, ScreenCensus,
                         ::testing::Values(CensusView{"phone_light", {390, 844}, "solarizedLight", "dracula"},
                                           CensusView{"phone_dark", {390, 844}, "dracula", "solarizedLight"},
                                           CensusView{"desktop_light", {1280, 800}, "solarizedLight", "dracula"},
                                           CensusView{"desktop_dark", {1280, 800}, "dracula", "solarizedLight"},
                                           CensusView{"phone_outside_names", {390, 844}, "dracula", "solarizedLight",
                                                      true},
                                           CensusView{"desktop_outside_names", {1280, 800}, "solarizedLight",
                                                      "dracula", true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
