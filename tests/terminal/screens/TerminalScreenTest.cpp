#include "secrets/KeychainSecrets.h"
#include "terminal/SSHTerminalView.h"
#include "terminal/TerminalScreenModel.h"
#include "terminal/TerminalTestPrinters.h"
#include "support/AccountFolder.h"
#include "support/CapsuleTone.h"
#include "support/CollectedWarnings.h"
#include "support/HangingUpPeer.h"
#include "support/HostFixtures.h"
#include "support/HostStoreDevice.h"
#include "support/OpenedUrls.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/ShownMainWindow.h"
#include "support/SshdTestSuite.h"
#include "support/SshdHosts.h"
#include "support/TestFiles.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int connectTimeoutMs = 30000;
// How long a command typed into a connected shell may take to answer.
constexpr int shellReplyTimeoutMs = 20000;

// TerminalScreen.qml for one session, shown offscreen the way the workspace
// places it.
class ShownScreen
{
public:
    ShownScreen(const Host &host, HostStore &store)
    {
        view.engine()->addImportPath(u"qrc:/"_s);
        view.resize(720, 520);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setInitialProperties({{u"session"_s, QVariant::fromValue(ActiveTerminalSession::opened(host, std::nullopt))},
                                   {u"hostStore"_s, QVariant::fromValue(&store)}});
        view.setSource(QUrl(u"qrc:/Ottavel/terminal/TerminalScreen.qml"_s));
        if (!view.rootObject()) {
            for (const QQmlError &error : view.errors())
                ADD_FAILURE() << error.toString().toStdString();
            return;
        }
        model = view.rootObject()->property("screenModel").value<TerminalScreenModel *>();
        QObject::connect(model, &TerminalScreenModel::statusReported,
                         [this](const QString &status) { statuses.append(status); });
        view.show();
        exposed = QTest::qWaitForWindowExposed(&view);
    }

    QQuickItem *item(const char *objectName) const
    {
        return view.rootObject()->findChild<QQuickItem *>(QString::fromLatin1(objectName));
    }

    QObject *popup(const char *objectName) const
    {
        return view.rootObject()->findChild<QObject *>(QString::fromLatin1(objectName));
    }

    bool isOpen(const char *objectName) const { return popup(objectName)->property("opened").toBool(); }

    // The top of an overlay card in window coordinates.
    qreal topOf(const char *objectName) const
    {
        QQuickItem *card = item(objectName);
        return card->mapToScene(QPointF(0, 0)).y();
    }

    // The button has the keyboard and shows the focus ring.
    bool hasRingedKeyboard(const char *objectName) const
    {
        QQuickItem *button = item(objectName);
        QQuickItem *ring = ShownMainWindow::childOf(button, u"buttonFocusRing"_s);
        return button->hasActiveFocus() && ring && ring->isVisible();
    }

    bool waitForStatus(const QString &status, int timeoutMs = connectTimeoutMs)
    {
        return QTest::qWaitFor([&] { return model->status() == status; }, timeoutMs);
    }

    SSHTerminalView *terminal() const { return model->controller()->view(); }

    QQuickView view;
    TerminalScreenModel *model = nullptr;
    QStringList statuses;
    bool exposed = false;
};

// Secrets, settings and a host store of the test's own.
struct ScreenEnvironment
{
    ScreenEnvironment()
        : device(folder.filePath(u"data"_s), folder.filePath(u"cloud"_s))
    {
    }

    ScopedSecretStore secrets;
    ScopedUserDefaults defaults;
    QTemporaryDir folder;
    HostStoreDevice device;
};

class TerminalScreenTest : public ::testing::Test
{
protected:
    // A host with a saved password on a server that accepts and then says
    // nothing, which keeps its session connecting.
    static Host quietHost(quint16 port)
    {
        Host host = testHost(1, u"Quiet"_s, u"127.0.0.1"_s, u"root"_s, port);
        KeychainSecrets::save(u"secret"_s, KeychainSecrets::account(host.id, KeychainSecretKind::password), false, false);
        return host;
    }

    ScreenEnvironment environment;
    HostStore &store = environment.device.store;
};

} // namespace

TEST_F(TerminalScreenTest, OverlaysStackInOrderOverAVisibleTerminal)
{
    // A server that accepts and then says nothing keeps the session
    // connecting.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const Host host = quietHost(silent.serverPort());
    ShownScreen screen(host, store);
    ASSERT_TRUE(screen.exposed);
    ASSERT_TRUE(screen.waitForStatus(u"connecting"_s, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.terminal() != nullptr; }));

    screen.model->openSearch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.item("searchBar")->isVisible() && screen.item("searchField")->hasActiveFocus(); }));
    ASSERT_TRUE(screen.item("connectingBanner")->isVisible()) << screen.model->status().toStdString();
    // The search bar takes the toolbar's place, over no row of the terminal,
    // and the toolbar keeps its height.
    const qreal terminalTop = screen.topOf("terminalContainer");
    EXPECT_LE(screen.topOf("searchBar") + screen.item("searchBar")->height(), terminalTop);
    EXPECT_FALSE(screen.item("commandPaletteButton")->isVisible());
    // The first card sits 8 below the terminal's top edge, once the
    // slide-in has settled.
    const auto settlesAtTheTop = [&](const char *card) {
        return QTest::qWaitFor([&] { return qAbs(screen.topOf(card) - terminalTop - 8) < 1; });
    };
    EXPECT_TRUE(settlesAtTheTop("connectingBanner")) << screen.topOf("connectingBanner") - terminalTop;

    screen.model->reconnectManually();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.item("connectingSlot")->isVisible(); }));
    ASSERT_TRUE(screen.item("reconnectBanner")->isVisible());
    EXPECT_TRUE(settlesAtTheTop("reconnectBanner")) << screen.topOf("reconnectBanner") - terminalTop;
    EXPECT_EQ(screen.topOf("terminalContainer"), terminalTop);
    screen.model->closeSearch();
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.item("commandPaletteButton")->isVisible(); }));
    EXPECT_EQ(screen.topOf("terminalContainer"), terminalTop) << "the toolbar changed its height";

    // The terminal is drawn under the overlays: red cells written on its
    // last row show in the grabbed frame.
    const int lastRow = screen.terminal()->emulator()->rows();
    screen.terminal()->emulator()->feed("\x1b[" + QByteArray::number(lastRow) + ";5H\x1b[41m    \x1b[0m");
    const QSizeF cell = screen.terminal()->cellSize();
    const QPointF inCell = screen.terminal()->mapToScene(QPointF(6 * cell.width(), (lastRow - 0.5) * cell.height()));
    const QColor red = OttavThemePalette::systemDark().ansiColors.at(1).color();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const QImage frame = screen.view.grabWindow();
        return frame.pixelColor((inCell * frame.devicePixelRatio()).toPoint()) == red;
    }));
}

// The reconnect banner's buttons are stops of Tab and Shift+Tab from the
// terminal, which gets no key while one has the keyboard; a disabled one is
// passed over, and Return presses the one with the ring.
TEST_F(TerminalScreenTest, TabLeadsFromTheTerminalToTheReconnectBannersButtons)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const Host host = quietHost(silent.serverPort());
    ShownScreen screen(host, store);
    bool closeRequested = false;
    QObject::connect(screen.model, &TerminalScreenModel::closeRequested, [&] { closeRequested = true; });
    ASSERT_TRUE(screen.waitForStatus(u"connecting"_s, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.terminal() != nullptr; }));
    screen.model->reconnectManually();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.item("reconnectBanner")->isVisible(); }));
    ASSERT_FALSE(screen.item("reconnectNowButton")->isEnabled()) << "the attempt runs";

    screen.terminal()->forceActiveFocus();
    QTest::keyClick(&screen.view, Qt::Key_Tab);
    EXPECT_TRUE(screen.hasRingedKeyboard("reconnectCloseButton"));
    QTest::keyClick(&screen.view, Qt::Key_X);
    QTest::keyClick(&screen.view, Qt::Key_Tab);
    EXPECT_TRUE(screen.terminal()->hasActiveFocus()) << "Tab from the last button goes round to the terminal";
    QTest::keyClick(&screen.view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(screen.hasRingedKeyboard("reconnectCloseButton"));
    QTest::keyClick(&screen.view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(screen.terminal()->hasActiveFocus());
    EXPECT_FALSE(screen.terminal()->bufferText().contains(u'x')) << "a key on the button reached the terminal";
    QTest::keyClick(&screen.view, Qt::Key_Tab);
    ASSERT_TRUE(screen.hasRingedKeyboard("reconnectCloseButton"));
    QTest::keyClick(&screen.view, Qt::Key_Return);
    EXPECT_TRUE(closeRequested);
}

// Escape on a search bar's button closes the bar and gives the terminal the
// keyboard at once, without passing it through the field of the bar that
// is closing (which fed its focus back into the closing search).
TEST_F(TerminalScreenTest, EscapeOnASearchButtonGivesTheTerminalTheKeyboard)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const Host host = quietHost(silent.serverPort());
    ShownScreen screen(host, store);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.terminal() != nullptr; }));
    screen.model->openSearch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.item("searchField")->hasActiveFocus(); }));
    for (const char key : {'e', 'c', 'h', 'o'})
        QTest::keyClick(&screen.view, key);
    ASSERT_TRUE(screen.item("previousMatchButton")->isEnabled());
    QTest::keyClick(&screen.view, Qt::Key_Tab);
    ASSERT_TRUE(screen.hasRingedKeyboard("previousMatchButton"));

    const CollectedWarnings warnings;
    QTest::keyClick(&screen.view, Qt::Key_Escape);
    EXPECT_FALSE(screen.model->showsSearchBar());
    EXPECT_TRUE(screen.terminal()->hasActiveFocus());
    EXPECT_FALSE(screen.model->isTerminalSearchFieldFocused());
    EXPECT_EQ(warnings.fromQml(), QStringList());
}

// The settings sheet closes after a theme was picked from its list: the
// picker goes before the entries of its list, which then read nothing.
TEST_F(TerminalScreenTest, ClosingTheSettingsAfterAPickLogsNothing)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const Host host = quietHost(silent.serverPort());
    ShownScreen screen(host, store);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.terminal() != nullptr; }));
    const CollectedWarnings warnings;
    screen.model->setProperty("showingSettings", true);
    QQuickItem *picker = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (picker = screen.item("themePicker")) != nullptr; }));
    QObject *box = picker->findChild<QObject *>(u"pickerBox"_s);
    ASSERT_NE(box, nullptr);
    QObject *list = box->property("popup").value<QObject *>();
    QMetaObject::invokeMethod(list, "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->property("opened").toBool(); }));
    QMetaObject::invokeMethod(box, "incrementCurrentIndex");
    QMetaObject::invokeMethod(list, "close");

    screen.model->setProperty("showingSettings", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.isOpen("settingsSheet") && !screen.item("themePicker"); }));
    EXPECT_EQ(warnings.fromQml(), QStringList());
}

// Two screens side by side as a split workspace shows them: the keyboard
// reaches the palette of the selected one only, and a clicked row acts.
TEST_F(TerminalScreenTest, CtrlShiftPOpensThePaletteOfTheSelectedScreenOnly)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const Host host = quietHost(silent.serverPort());
    const QVariant session = QVariant::fromValue(ActiveTerminalSession::opened(host, std::nullopt));
    QQmlApplicationEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    engine.setInitialProperties({{u"leftSession"_s, session},
                                 {u"rightSession"_s, session},
                                 {u"store"_s, QVariant::fromValue(&store)}});
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import Ottavel
        ApplicationWindow {
            width: 1100; height: 760; visible: true
            property activeTerminalSession leftSession
            property activeTerminalSession rightSession
            property HostStore store
            Row {
                anchors.fill: parent
                TerminalScreen {
                    objectName: "unselectedScreen"
                    width: parent.width / 2; height: parent.height
                    session: leftSession; hostStore: store; isWorkspaceActive: false
                }
                TerminalScreen {
                    objectName: "selectedScreen"
                    width: parent.width / 2; height: parent.height
                    session: rightSession; hostStore: store; isWorkspaceActive: true
                }
            }
        })"_ba);
    QQuickWindow *window = ShownMainWindow::activeRootWindow(engine);
    ASSERT_NE(window, nullptr);
    QQuickItem *selected = ShownMainWindow::childOf(window->contentItem(), u"selectedScreen"_s);
    QQuickItem *unselected = ShownMainWindow::childOf(window->contentItem(), u"unselectedScreen"_s);
    ASSERT_TRUE(selected && unselected);
    const auto model = [&](QQuickItem *screen) {
        return screen->property("screenModel").value<TerminalScreenModel *>();
    };
    const auto sheet = [&](QQuickItem *screen, const QString &name) {
        QObject *found = screen->findChild<QObject *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found ? found : screen;
    };

    QTest::keyClick(window, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet(selected, u"commandPaletteSheet"_s)->property("opened").toBool(); }));
    EXPECT_FALSE(sheet(unselected, u"commandPaletteSheet"_s)->property("visible").toBool());
    EXPECT_FALSE(model(unselected)->showingCommandPalette());

    // Narrowed first, so the row is in view.
    for (const char letter : "settings"_ba)
        QTest::keyClick(window, letter);
    QQuickItem *row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        row = ShownMainWindow::childOf(window->contentItem(), u"paletteRow_openSettings"_s);
        return row && row->isVisible() && row->width() > 0;
    }));
    QTest::mouseClick(window, Qt::LeftButton, {}, row->mapToScene({row->width() / 2, row->height() / 2}).toPoint());
    EXPECT_TRUE(QTest::qWaitFor([&] { return model(selected)->showingSettings(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet(selected, u"settingsSheet"_s)->property("opened").toBool(); }));
    EXPECT_FALSE(model(selected)->showingCommandPalette());
    EXPECT_FALSE(sheet(selected, u"commandPaletteSheet"_s)->property("visible").toBool());
    EXPECT_FALSE(model(unselected)->showingSettings());

    // A choice that comes back after its screen is gone is dropped.
    model(selected)->setShowingSettings(false);
    model(selected)->setShowingCommandPalette(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet(selected, u"commandPaletteSheet"_s)->property("opened").toBool(); }));
    for (const char letter : "detach"_ba)
        QTest::keyClick(window, letter);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        row = ShownMainWindow::childOf(window->contentItem(), u"paletteRow_tmuxDetach"_s);
        return row && row->isVisible() && row->width() > 0;
    }));
    QMetaObject::invokeMethod(row, "clicked");
    delete selected;
    QTest::qWait(50);
    EXPECT_FALSE(model(unselected)->showingCommandPalette());
}

class TerminalScreenSshdTest : public SshdTestSuite
{
protected:
    // As if the server's key had been trusted before.
    static void pinServerKey(const Host &host)
    {
        KeychainSecrets::save(sshd().hostKeyFingerprint(),
                              KeychainSecrets::account(host.id, KeychainSecretKind::hostKeyFingerprint), false, false);
    }

    ScreenEnvironment environment;
    HostStore &store = environment.device.store;
};

TEST_F(TerminalScreenSshdTest, TrustingTheKeyPinsItAndConnects)
{
    const Host host = accountKeyHost(2, u"Fresh"_s, sshd());
    ShownScreen screen(host, store);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.isOpen("hostKeyAlert"); }, connectTimeoutMs));
    EXPECT_TRUE(screen.model->hostKeyAlertMessage().contains(sshd().hostKeyFingerprint()));

    // The question stays while another session is selected: the connection
    // waits on it.
    screen.view.rootObject()->setProperty("isWorkspaceActive", false);
    EXPECT_TRUE(screen.popup("hostKeyAlert")->property("wanted").toBool());
    EXPECT_TRUE(screen.isOpen("hostKeyAlert"));
    QMetaObject::invokeMethod(screen.item("trustHostKeyButton"), "clicked");
    ASSERT_TRUE(screen.waitForStatus(u"connected"_s));
    EXPECT_EQ(pinnedFingerprint(host.id), sshd().hostKeyFingerprint());
    EXPECT_FALSE(screen.isOpen("hostKeyAlert"));
    EXPECT_FALSE(screen.model->showsConnectingOverlay());
}

TEST_F(TerminalScreenSshdTest, ReturnRejectsTheKeyAndTheSessionEndsInTheCloseAlert)
{
    const Host host = accountKeyHost(3, u"Stranger"_s, sshd());
    ShownScreen screen(host, store);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.isOpen("hostKeyAlert"); }, connectTimeoutMs));
    // Return answers the focused button, which is Cancel, never the trust.
    QTest::keyClick(&screen.view, Qt::Key_Return);
    ASSERT_TRUE(screen.waitForStatus(u"disconnected"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.isOpen("closeAlert"); }));
    EXPECT_EQ(screen.model->closeAlertMessage(),
              u"\u2068Stranger\u2069: "_s + SSHConnectionError(SSHConnectionError::Kind::HostKeyRejected).errorDescription());
    EXPECT_EQ(pinnedFingerprint(host.id), std::nullopt);
    EXPECT_FALSE(screen.model->showsReconnectBanner());
}

// A changed host key's alert shows each fingerprint whole, on a line of its
// own, at a phone's width and a desktop's: a wrapped message broke them
// after "SHA256:/".
TEST_F(TerminalScreenSshdTest, AChangedKeysFingerprintsStayWholeInItsAlert)
{
    const Host host = accountKeyHost(5, u"Reinstalled"_s, sshd());
    const QString trusted = u"SHA256:/x9+Qm/pJ0aZt+bG2rVYw4m8K1dLsE7uH3nC5oF6iTq"_s;
    KeychainSecrets::save(trusted, KeychainSecrets::account(host.id, KeychainSecretKind::hostKeyFingerprint), false,
                          false);
    ShownScreen screen(host, store);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.isOpen("closeAlert"); }, connectTimeoutMs));
    for (const int width : {390, 1280}) {
        SCOPED_TRACE(width);
        screen.view.resize(width, 844);
        QList<QQuickItem *> shown;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            shown = ShownMainWindow::itemsNamed(screen.view.contentItem(), u"alertMonospacedPart"_s);
            return shown.size() == 2 && shown.first()->width() <= width;
        }));
        const QStringList expected{trusted, sshd().hostKeyFingerprint()};
        for (int index = 0; index < 2; ++index) {
            QQuickItem *line = shown.at(index);
            EXPECT_EQ(line->property("text").toString(), expected.at(index));
            EXPECT_EQ(line->property("lineCount").toInt(), 1);
            EXPECT_LE(line->property("contentWidth").toReal(), line->width() + 0.5) << "cut at the alert's edge";
        }
    }
}

TEST_F(TerminalScreenSshdTest, AWrongPasswordEndsInTheCloseAlert)
{
    Host host = passwordHost(4, u"Locked"_s, sshd(), sshd().account().name(), u"not-the-password"_s);
    pinServerKey(host);
    ShownScreen screen(host, store);
    ASSERT_TRUE(screen.waitForStatus(u"disconnected"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.isOpen("closeAlert"); }));
    EXPECT_EQ(screen.model->closeAlertMessage(),
              u"\u2068Locked\u2069: "_s + SSHConnectionError(SSHConnectionError::Kind::PasswordRefused).errorDescription());

    // OK closes the session.
    bool closeRequested = false;
    QObject::connect(screen.model, &TerminalScreenModel::closeRequested, [&] { closeRequested = true; });
    QMetaObject::invokeMethod(screen.item("closeAlertOK"), "clicked");
    EXPECT_TRUE(closeRequested);
    EXPECT_EQ(screen.statuses.last(), u"closing"_s);
}

// A server that gives the session no terminal: the shell runs, a banner
// below it says how, and its OK takes the banner away.
TEST_F(TerminalScreenSshdTest, AShellWithoutATerminalRunsUnderABanner)
{
    SshdFixture noTty({u"PermitTTY no"_s});
    ASSERT_TRUE(noTty.start()) << noTty.errorString().toStdString();
    const Host host = accountKeyHost(6, u"No TTY"_s, noTty);
    KeychainSecrets::save(noTty.hostKeyFingerprint(),
                          KeychainSecrets::account(host.id, KeychainSecretKind::hostKeyFingerprint), false, false);
    ShownScreen screen(host, store);
    ASSERT_TRUE(screen.waitForStatus(u"connected"_s));
    QQuickItem *banner = screen.item("noTerminalBanner");
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner->isVisible(); }));
    QQuickItem *terminal = screen.item("terminalContainer");
    EXPECT_LE(terminal->mapToScene({0, terminal->height()}).y(), screen.topOf("noTerminalBanner"))
        << "the banner covers no row of the terminal";
    screen.terminal()->send("echo plain-$((40+2))\r");
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.terminal()->bufferText().contains(u"\nplain-42"_s); }, 20000));

    // Its OK is a stop of Tab and Shift+Tab from the terminal, with a ring;
    // what is typed there stays out of the terminal, and Space presses it.
    screen.terminal()->forceActiveFocus();
    QTest::keyClick(&screen.view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(screen.hasRingedKeyboard("noTerminalOkButton"));
    QTest::keyClick(&screen.view, Qt::Key_Tab);
    EXPECT_TRUE(screen.terminal()->hasActiveFocus());
    QTest::keyClick(&screen.view, Qt::Key_Tab);
    ASSERT_TRUE(screen.hasRingedKeyboard("noTerminalOkButton"));
    QTest::keyClick(&screen.view, Qt::Key_Z);
    QTest::keyClick(&screen.view, Qt::Key_Q);
    QTest::keyClick(&screen.view, Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.model->showsNoTerminalBanner() && !banner->isVisible(); }));
    EXPECT_TRUE(screen.terminal()->hasActiveFocus()) << "the keyboard went with the banner";
    EXPECT_FALSE(screen.terminal()->bufferText().contains(u"zq"_s));
}

TEST_F(TerminalScreenSshdTest, AKilledShellReconnectsByItself)
{
    const Host host = accountKeyHost(5, u"Flaky"_s, sshd());
    pinServerKey(host);
    ShownScreen screen(host, store);
    ASSERT_TRUE(screen.waitForStatus(u"connected"_s));
    // The first shell has shown its prompt and answered, so the line that
    // marks the new shell has something above it.
    screen.terminal()->send("echo up-$((40+1))\r");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.terminal()->bufferText().contains(u"\nup-41"_s); }, 20000));
    screen.statuses.clear();

    // The shell's parent is the server's session process: killing it drops
    // the connection without a goodbye.
    screen.terminal()->send("kill -9 $PPID\r");
    ASSERT_TRUE(screen.waitForStatus(u"reconnecting"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.item("reconnectBanner")->isVisible(); }));
    ASSERT_TRUE(screen.waitForStatus(u"connected"_s));
    EXPECT_FALSE(screen.model->showsReconnectBanner());
    EXPECT_FALSE(screen.model->showCloseAlert());

    // The new shell answers, below a line that says it is a new one.
    screen.terminal()->send("echo back-$((40+2))\r");
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.terminal()->bufferText().contains(u"\nback-42"_s); }, 20000));
    const QString text = screen.terminal()->bufferText();
    const qsizetype notice = text.indexOf(u" connection lost; this is a new shell\n"_s);
    EXPECT_GT(notice, text.indexOf(u"kill -9 $PPID"_s)) << text.toStdString();
    EXPECT_LT(notice, text.indexOf(u"\nback-42"_s)) << text.toStdString();
}

// A shell that ends at once with a failure (a closed account's forced
// command) keeps its pane: what it printed stays in view above a banner
// that says how it ended and offers Reconnect and Close.
TEST_F(TerminalScreenSshdTest, AShellsLastWordsStayAboveTheBanner)
{
    SshdFixture closedAccount({u"ForceCommand echo 'This account is closed for maintenance.'; exit 1"_s});
    ASSERT_TRUE(closedAccount.start()) << closedAccount.errorString().toStdString();
    const Host host = accountKeyHost(30, u"Closed"_s, closedAccount);
    KeychainSecrets::save(closedAccount.hostKeyFingerprint(),
                          KeychainSecrets::account(host.id, KeychainSecretKind::hostKeyFingerprint), false, false);
    ShownScreen screen(host, store);
    bool closeRequested = false;
    QObject::connect(screen.model, &TerminalScreenModel::closeRequested, [&] { closeRequested = true; });
    QQuickItem *banner = screen.item("sessionEndBanner");
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner->isVisible(); }, connectTimeoutMs));
    EXPECT_EQ(screen.item("sessionEndMessage")->property("text").toString(), u"The shell ended with status 1"_s);
    EXPECT_EQ(screen.statuses.last(), u"disconnected"_s);
    EXPECT_FALSE(closeRequested);
    EXPECT_FALSE(screen.isOpen("closeAlert"));
    EXPECT_TRUE(screen.terminal()->bufferText().contains(u"This account is closed for maintenance."_s));
    QQuickItem *terminal = screen.item("terminalContainer");
    EXPECT_LE(terminal->mapToScene({0, terminal->height()}).y(), screen.topOf("sessionEndBanner"))
        << "the banner covers no row of the terminal";

    // Reconnect tries again, and the same end comes back, below a line that
    // marks where the new shell begins.
    screen.statuses.clear();
    QMetaObject::invokeMethod(screen.item("sessionEndReconnectButton"), "clicked");
    EXPECT_FALSE(banner->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner->isVisible(); }, connectTimeoutMs));
    EXPECT_EQ(screen.statuses, (QStringList{u"reconnecting"_s, u"connected"_s, u"disconnected"_s}));
    const QString text = screen.terminal()->bufferText();
    const QString words = u"This account is closed for maintenance."_s;
    const qsizetype mark = text.indexOf(u" session ended; this is a new shell\n"_s);
    EXPECT_GT(mark, text.indexOf(words)) << text.toStdString();
    EXPECT_LT(mark, text.lastIndexOf(words)) << text.toStdString();

    // From the keyboard: the terminal's Tab leads to Reconnect and its
    // Shift+Tab to Close, and Return presses them; after a reconnect the
    // keyboard is the terminal's again.
    QQuickItem *reconnect = screen.item("sessionEndReconnectButton");
    QQuickItem *close = screen.item("sessionEndCloseButton");
    screen.terminal()->forceActiveFocus();
    QTest::keyClick(&screen.view, Qt::Key_Tab);
    EXPECT_TRUE(reconnect->hasActiveFocus());
    QTest::keyClick(&screen.view, Qt::Key_Tab);
    EXPECT_TRUE(close->hasActiveFocus());
    QTest::keyClick(&screen.view, Qt::Key_Tab);
    EXPECT_TRUE(screen.terminal()->hasActiveFocus()) << "Tab from Close goes round to the terminal";
    QTest::keyClick(&screen.view, Qt::Key_Tab);
    QTest::keyClick(&screen.view, Qt::Key_Tab);
    QTest::keyClick(&screen.view, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(reconnect->hasActiveFocus());
    screen.statuses.clear();
    QTest::keyClick(&screen.view, Qt::Key_Return);
    EXPECT_FALSE(banner->isVisible());
    EXPECT_TRUE(screen.terminal()->hasActiveFocus());
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner->isVisible(); }, connectTimeoutMs));
    EXPECT_EQ(screen.statuses, (QStringList{u"reconnecting"_s, u"connected"_s, u"disconnected"_s}));
    QTest::keyClick(&screen.view, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(close->hasActiveFocus());
    QTest::keyClick(&screen.view, Qt::Key_Return);
    EXPECT_TRUE(closeRequested);
    EXPECT_EQ(screen.statuses.last(), u"closing"_s);
}

// The shell ending by itself, by exit, killed on the server or as the tmux
// it was replaced by detaches, ends the session as the close button does:
// no reconnecting, no alert.
TEST_F(TerminalScreenSshdTest, AShellThatEndsByItselfEndsTheSession)
{
    const struct
    {
        const char *name;
        bool attachesTmux;
        QByteArray typed;
    } endings[] = {
        {"exit", false, "exit\r"},
        {"the shell killed", false, "kill -9 $$\r"},
        {"tmux detached", true, "\x02" "d"},
    };
    uint id = 20;
    for (const auto &ending : endings) {
        SCOPED_TRACE(ending.name);
        Host host = accountKeyHost(++id, u"Ending"_s, sshd());
        host.attachTmux = ending.attachesTmux;
        host.tmuxSessionName = u"ending"_s;
        pinServerKey(host);
        ShownScreen screen(host, store);
        bool closeRequested = false;
        QObject::connect(screen.model, &TerminalScreenModel::closeRequested, [&] { closeRequested = true; });
        ASSERT_TRUE(screen.waitForStatus(u"connected"_s));
        if (ending.attachesTmux) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return sshd().tmux({u"list-clients"_s, u"-F"_s, u"#{session_name}"_s}).value_or(QString()).trimmed()
                        == u"ending"_s;
                },
                shellReplyTimeoutMs));
        }
        screen.terminal()->send(ending.typed);
        EXPECT_TRUE(QTest::qWaitFor([&] { return closeRequested; }, shellReplyTimeoutMs));
        EXPECT_EQ(screen.statuses.last(), u"closing"_s);
        EXPECT_FALSE(screen.statuses.contains(u"reconnecting"_s)) << screen.statuses.join(u' ').toStdString();
        EXPECT_FALSE(screen.model->showsReconnectBanner());
        EXPECT_FALSE(screen.model->showCloseAlert());
        if (ending.attachesTmux)
            sshd().tmux({u"kill-server"_s});
    }
}

// A server's goodbye after a line was typed, coming behind a close of the
// shell's channel, keeps the session with what it showed, under a banner
// that quotes the server: it never closes as the close button would.
TEST_F(TerminalScreenSshdTest, AServersGoodbyeKeepsTheSessionAndQuotesIt)
{
    const QByteArray reason = "idle session closed by test server";
    HangingUpPeer peer(
        {HangingUpPeer::Moment::LineTyped, reason, "prompt$ ", {}, {}, std::chrono::milliseconds(300)});
    const Host host = testHost(40, u"Goodbye"_s, u"127.0.0.1"_s, u"someone"_s, peer.port());
    KeychainSecrets::save(u"pass word"_s, KeychainSecrets::account(host.id, KeychainSecretKind::password), false,
                          false);
    ShownScreen screen(host, store);
    bool closeRequested = false;
    QObject::connect(screen.model, &TerminalScreenModel::closeRequested, [&] { closeRequested = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.isOpen("hostKeyAlert"); }, connectTimeoutMs));
    QMetaObject::invokeMethod(screen.item("trustHostKeyButton"), "clicked");
    ASSERT_TRUE(screen.waitForStatus(u"connected"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.terminal()->bufferText().contains(u"prompt$"_s); }, 20000));
    screen.terminal()->send("ls\r");

    QQuickItem *banner = screen.item("sessionEndBanner");
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner->isVisible() || closeRequested; }, 20000));
    EXPECT_FALSE(closeRequested);
    EXPECT_EQ(screen.item("sessionEndMessage")->property("text").toString(),
              u"The server ended the connection: \u201C\u2068idle session closed by test server\u2069\u201D"_s);
    EXPECT_EQ(screen.statuses.last(), u"disconnected"_s);
    EXPECT_FALSE(screen.model->showsReconnectBanner());
    EXPECT_TRUE(screen.terminal()->bufferText().contains(u"prompt$"_s));
}

TEST_F(TerminalScreenSshdTest, OnlyTheTerminalBeingTypedInSetsTheClipboard)
{
    const Host host = accountKeyHost(6, u"Clipper"_s, sshd());
    pinServerKey(host);
    ShownScreen screen(host, store);
    ASSERT_TRUE(screen.waitForStatus(u"connected"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.terminal()->hasActiveFocus(); }));
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(u"mine"_s);
    // Each run prints its marker after the copy request, so seeing the
    // marker means the request was handled.
    const auto copyFromServer = [&](const QString &marker) {
        const QString base64 = QString::fromLatin1(marker.toUtf8().toBase64());
        screen.terminal()->send(u"printf '\\033]52;c;%1\\a'; echo done-%2\r"_s.arg(base64, marker).toUtf8());
        return QTest::qWaitFor([&] { return screen.terminal()->bufferText().contains(u"\ndone-"_s + marker); }, 20000);
    };

    // Shown and focused, but nothing typed yet.
    ASSERT_TRUE(copyFromServer(u"untyped"_s));
    EXPECT_EQ(clipboard->text(), u"mine"_s);

    QTest::keyClick(&screen.view, Qt::Key_Space);
    QTest::keyClick(&screen.view, Qt::Key_Backspace);
    ASSERT_TRUE(copyFromServer(u"typed"_s));
    EXPECT_EQ(clipboard->text(), u"typed"_s);
    EXPECT_TRUE(screen.model->notice().contains(u"Clipper"_s)) << screen.model->notice().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.item("notice")->isVisible(); }));

    // A hidden terminal (another tab) does not get to set it.
    screen.terminal()->setVisible(false);
    ASSERT_TRUE(copyFromServer(u"hidden"_s));
    EXPECT_EQ(clipboard->text(), u"typed"_s);
}

TEST_F(TerminalScreenSshdTest, FollowsTheShellsWorkingDirectoryReports)
{
    const Host host = accountKeyHost(7, u"Reporter"_s, sshd());
    pinServerKey(host);
    const AccountFolder remote;
    ASSERT_TRUE(makeLocalFolder(remote.filePath(u"src x"_s)));
    ShownScreen screen(host, store);
    ASSERT_TRUE(screen.waitForStatus(u"connected"_s));
    // Each command ends in a marker, so seeing the marker means its report
    // was handled. The quotes keep the echoed command line from matching.
    const auto run = [&](const QString &command, const QString &marker) {
        screen.terminal()->send((command + u"; echo done\"\"-"_s + marker + u'\r').toUtf8());
        return QTest::qWaitFor([&] { return screen.terminal()->bufferText().contains(u"\ndone-"_s + marker); },
                               shellReplyTimeoutMs);
    };
    const auto report = [&](const QString &location, const QString &marker) {
        return run(u"printf '\\033]7;%1\\a'"_s.arg(location), marker);
    };

    // The shell reports its own folder as most shells do: a file URL with
    // the host name and the percent-encoded path.
    ASSERT_TRUE(run(u"cd '%1/src x' && printf '\\033]7;file://%s%s\\a' \"$(hostname)\" \"$(pwd | sed 's/ /%20/g')\""_s.arg(
                        remote.path()),
                    u"shell"_s));
    EXPECT_EQ(screen.model->currentRemoteDirectory(), remote.filePath(u"src x"_s));

    ASSERT_TRUE(report(u"src"_s, u"relative"_s));
    EXPECT_EQ(screen.model->currentRemoteDirectory(), std::nullopt) << "a relative path clears the folder";
    ASSERT_TRUE(report(u"file:///srv/data"_s, u"plain"_s));
    EXPECT_EQ(screen.model->currentRemoteDirectory(), u"/srv/data"_s);
    // "%%" is printf's own escape: the report holds %15, a Ctrl-U once decoded.
    ASSERT_TRUE(report(u"file:///tmp/x%%15y"_s, u"control"_s));
    EXPECT_EQ(screen.model->currentRemoteDirectory(), std::nullopt) << "a decoded Ctrl-U is never kept";
}

// A tap on a link on a touch screen shows the whole target; only Open opens
// it, by touch or by mouse. Cancel is the default: Return, Escape and
// Cancel open nothing. A tap beside the link asks nothing.
TEST_F(TerminalScreenTest, ATappedLinkOpensOnlyAfterItsTargetWasShown)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const Host host = quietHost(silent.serverPort());
    ShownScreen screen(host, store);
    ASSERT_TRUE(screen.exposed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.terminal() != nullptr; }));
    OpenedUrls opened;
    // Long enough to need more than one line of the alert.
    const QString target = u"https://example.com/"_s + QString(300, u'p') + u"?q=1"_s;
    screen.terminal()->emulator()->feed("\x1b]8;;" + target.toUtf8() + "\x07link\x1b]8;;\x07 plain");
    const QSizeF cell = screen.terminal()->cellSize();
    const auto cellCentre = [&](int column) {
        return screen.terminal()->mapToScene(QPointF((column + 0.5) * cell.width(), 0.5 * cell.height())).toPoint();
    };
    QPointingDevice *touch = QTest::createTouchDevice();
    const auto tapAt = [&](QPoint point) {
        QTest::touchEvent(&screen.view, touch).press(0, point);
        QTest::touchEvent(&screen.view, touch).release(0, point);
    };
    const auto centreOf = [&](const char *name) {
        QQuickItem *item = screen.item(name);
        return item->mapToScene({item->width() / 2, item->height() / 2}).toPoint();
    };
    const auto tapLink = [&] {
        tapAt(cellCentre(1));
        return QTest::qWaitFor([&] { return screen.isOpen("linkAlert"); });
    };
    const auto closed = [&] {
        return QTest::qWaitFor([&] { return !screen.isOpen("linkAlert") && !screen.model->hasLinkPrompt(); });
    };

    ASSERT_TRUE(tapLink());
    EXPECT_EQ(screen.model->linkPromptTarget(), target);
    EXPECT_EQ(screen.item("linkAlertTargetText")->property("text"), target);
    EXPECT_TRUE(screen.item("cancelLinkButton")->hasActiveFocus());
    EXPECT_EQ(capsuleTone(screen.item("cancelLinkButton")), CapsuleTone::Primary);
    EXPECT_EQ(capsuleTone(screen.item("openLinkButton")), CapsuleTone::Neutral);
    QTest::keyClick(&screen.view, Qt::Key_Return);
    ASSERT_TRUE(closed());

    ASSERT_TRUE(tapLink());
    QTest::keyClick(&screen.view, Qt::Key_Escape);
    ASSERT_TRUE(closed());

    ASSERT_TRUE(tapLink());
    QTest::mouseClick(&screen.view, Qt::LeftButton, {}, centreOf("cancelLinkButton"));
    ASSERT_TRUE(closed());
    EXPECT_TRUE(opened.urls().isEmpty());

    ASSERT_TRUE(tapLink());
    tapAt(centreOf("openLinkButton"));
    ASSERT_TRUE(closed());
    ASSERT_TRUE(tapLink());
    QTest::mouseClick(&screen.view, Qt::LeftButton, {}, centreOf("openLinkButton"));
    ASSERT_TRUE(closed());
    EXPECT_EQ(opened.urls(), QList<QUrl>({QUrl(target), QUrl(target)}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.terminal()->hasActiveFocus(); }))
        << "the terminal did not get the keyboard back";

    // Touches are delivered at once: nothing is left to wait for.
    tapAt(cellCentre(7));
    EXPECT_FALSE(screen.model->hasLinkPrompt());
    EXPECT_FALSE(screen.isOpen("linkAlert"));
}

// The clipboard menu's Attachments entries, answering a tap; while an upload
// runs they are disabled and the card shows below the banners, with a
// Cancel that ends it; its failure ends in an alert without "Insert Path".
TEST_F(TerminalScreenTest, AttachmentEntriesAndTheUploadCard)
{
    auto silent = std::make_unique<QTcpServer>();
    ASSERT_TRUE(silent->listen(QHostAddress::LocalHost));
    const Host host = quietHost(silent->serverPort());
    ShownScreen screen(host, store);
    ASSERT_TRUE(screen.exposed);
    ASSERT_TRUE(screen.waitForStatus(u"connecting"_s, 5000));
    QObject *menu = screen.popup("clipboardMenu");
    const auto openMenu = [&] {
        QMetaObject::invokeMethod(screen.item("clipboardMenuButton"), "clicked");
        return QTest::qWaitFor([&] { return menu->property("opened").toBool(); });
    };
    const auto tap = [&](const char *name) {
        QQuickItem *item = screen.item(name);
        const QPoint point = item->mapToScene({item->width() / 2, item->height() / 2}).toPoint();
        QPointingDevice *touch = QTest::createTouchDevice();
        QTest::touchEvent(&screen.view, touch).press(0, point);
        QTest::touchEvent(&screen.view, touch).release(0, point);
    };
    const char *uploads[] = {"uploadFileItem", "uploadClipboardItem", "uploadPhotoItem", "takePhotoItem",
                             "recordVideoItem"};
    const bool hasCamera = !QMediaDevices::videoInputs().isEmpty();

    ASSERT_TRUE(openMenu());
    for (const char *name : uploads) {
        const bool needsCamera = QByteArray(name) == "takePhotoItem" || QByteArray(name) == "recordVideoItem";
        EXPECT_EQ(screen.item(name)->isEnabled(), !needsCamera || hasCamera) << name;
    }
    tap("uploadFileItem");
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.model->showingAttachmentImporter(); }));
    screen.model->setShowingAttachmentImporter(false);

    // A camera sheet cancelled closes and uploads nothing.
    screen.model->setShowingAttachmentCameraPhoto(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.isOpen("cameraPhotoSheet"); }));
    QQuickItem *cancel = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        cancel = screen.item("cancelButton");
        return cancel && cancel->isVisible() && cancel->width() > 0;
    }));
    QTest::mouseClick(&screen.view, Qt::LeftButton, {}, cancel->mapToScene({cancel->width() / 2, cancel->height() / 2}).toPoint());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.model->showingAttachmentCameraPhoto(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.isOpen("cameraPhotoSheet"); }));
    EXPECT_FALSE(screen.model->isUploadingAttachment());

    QGuiApplication::clipboard()->setText(u"hello"_s);
    ASSERT_TRUE(openMenu());
    tap("uploadClipboardItem");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.model->isUploadingAttachment(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.item("uploadCardSlot")->opacity() == 1; }));
    EXPECT_EQ(screen.item("uploadTarget")->property("text").toString(), u"server home folder"_s);
    EXPECT_GT(screen.topOf("uploadCard"),
              screen.topOf("connectingBanner") + screen.item("connectingBanner")->height());
    ASSERT_TRUE(openMenu());
    for (const char *name : uploads)
        EXPECT_FALSE(screen.item(name)->isEnabled()) << name;
    EXPECT_TRUE(screen.item("browseFilesItem")->isEnabled());
    QMetaObject::invokeMethod(menu, "close");
    // A menu that ends its closing after the alert opened would hand the
    // keyboard back to what had it before the menu.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }));

    // The card's Cancel ends the upload, still waiting for the server: the
    // card says so until the connection is closed, then goes; nothing was
    // uploaded, so no alert follows.
    tap("uploadCancelButton");
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.model->isCancellingAttachmentUpload(); }));
    EXPECT_EQ(screen.item("uploadTitle")->property("text").toString(), u"Cancelling upload\u2026"_s);
    EXPECT_FALSE(screen.item("uploadCancelButton")->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.item("uploadCardSlot")->isVisible(); }, connectTimeoutMs));
    EXPECT_FALSE(screen.model->isUploadingAttachment());
    EXPECT_FALSE(screen.model->hasAttachmentAlert());
    ASSERT_TRUE(openMenu());
    tap("uploadClipboardItem");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.model->isUploadingAttachment(); }));

    // The server goes without a word: the upload's connection fails.
    silent.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.isOpen("attachmentAlert"); }, connectTimeoutMs));
    EXPECT_EQ(screen.model->attachmentAlertTitle(), u"Upload Failed"_s);
    EXPECT_FALSE(screen.item("insertPathButton")->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.item("uploadCardSlot")->isVisible(); }));
    QTest::keyClick(&screen.view, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.model->hasAttachmentAlert(); }));

    ASSERT_TRUE(openMenu());
    tap("browseFilesItem");
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.model->showingFiles(); }));
    screen.model->setShowingFiles(false);
}

// After the shell reports its folder, Upload Clipboard puts the text there
// byte for byte, and "Insert Path" types the path quoted for the shell: a
// command completed with it prints the path unchanged.
TEST_F(TerminalScreenSshdTest, UploadedClipboardPathIsInsertedIntoTheCommandLine)
{
    const Host host = accountKeyHost(8, u"Paths"_s, sshd());
    pinServerKey(host);
    const AccountFolder remote;
    const QString target = remote.filePath(u"it's here"_s);
    ASSERT_TRUE(makeLocalFolder(target));
    ShownScreen screen(host, store);
    ASSERT_TRUE(screen.waitForStatus(u"connected"_s));
    QByteArray location = QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded).toUtf8();
    screen.terminal()->send("printf '\\033]7;" + location.replace('%', "%%").replace('\'', "%%27") + "\\a'; echo done\"\"-osc\r");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.terminal()->bufferText().contains(u"\ndone-osc"_s); },
                                shellReplyTimeoutMs));
    ASSERT_EQ(screen.model->currentRemoteDirectory(), target);

    const QString text = u"\u00fcber \"quoted\"\n\ttabbed"_s;
    QGuiApplication::clipboard()->setText(text);
    screen.model->uploadClipboard();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.isOpen("attachmentAlert"); }, connectTimeoutMs));
    ASSERT_EQ(screen.model->attachmentAlertTitle(), u"Attachment Uploaded"_s)
        << screen.model->attachmentAlertMessage().toStdString();
    const QStringList paths = screen.model->attachmentAlertPaths();
    ASSERT_EQ(paths.size(), 1);
    EXPECT_TRUE(paths.first().startsWith(target + u"/clipboard_"_s)) << paths.first().toStdString();
    EXPECT_EQ(fileContents(paths.first()), text.toUtf8());

    screen.terminal()->send("printf '<%s>\\n' ");
    QQuickItem *insert = screen.item("insertPathButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return insert->isVisible() && insert->width() > 0; }));
    QTest::mouseClick(&screen.view, Qt::LeftButton, {}, insert->mapToScene({insert->width() / 2, insert->height() / 2}).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.model->hasAttachmentAlert(); }));
    screen.terminal()->send("\r");
    // Long lines wrap on screen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.terminal()->bufferText().remove(u'\n').contains(u'<' + paths.first() + u'>'); },
                                shellReplyTimeoutMs))
        << screen.terminal()->bufferText().toStdString();
}
