#include "common/UuidText.h"
#include "support/CapsuleTone.h"
#include "support/LoopbackClient.h"
#include "support/LoopbackTcpServer.h"
#include "support/ReservedLoopbackPort.h"
#include "support/app/ScopedOttavelApp.h"
#include "support/ScopedSecretStore.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/ShownMainWindow.h"
#include "support/app/TunnelProfileFixtures.h"
#include "support/SshdFixture.h"
#include "support/SshdHosts.h"
#include "support/SshdSessions.h"
#include "support/SshdTestSuite.h"
#include "platform/StoreFile.h"
#include "tunnels/LocalTunnelModel.h"
#include "tunnels/TunnelProfile.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int waitMs = 30000;

// The tunnels sheet in the app's own window against a real sshd: opened
// from a host row's menu, an ad hoc forward started, trusted, used and
// stopped, then saved as a profile and started from its row.
class TunnelSheetWindow : public SshdTestSuite
{
protected:
    void SetUp() override
    {
        SshdTestSuite::SetUp();
        if (IsSkipped())
            return;
        m_host = accountKeyHost(1, u"Tunnel host"_s, sshd());
        m_app->hostStore()->upsert(m_host);
        // Tall enough to show the whole sheet without scrolling.
        ASSERT_TRUE(m_main.load({1024, 2000}));
    }

    QString text(const QString &name) const
    {
        QQuickItem *item = m_main.item(name);
        return item ? item->property("text").toString() : QString();
    }
    bool waitForText(const QString &name, const QString &wanted)
    {
        const bool shown = QTest::qWaitFor([&] { return text(name) == wanted; }, waitMs);
        if (!shown)
            ADD_FAILURE() << name.toStdString() << " shows \"" << text(name).toStdString() << "\", not \""
                          << wanted.toStdString() << "\"";
        return shown;
    }
    // Replaces a field's text by keyboard, as typed.
    void type(const QString &field, const QString &value)
    {
        QQuickItem *item = m_main.item(field);
        ASSERT_NE(item, nullptr) << field.toStdString();
        m_main.click(item);
        QTest::keySequence(m_main.window(), QKeySequence::SelectAll);
        for (const QChar character : value)
            QTest::keyClick(m_main.window(), character.toLatin1());
        EXPECT_EQ(item->property("text").toString(), value);
    }
    bool isShown(const QString &name) const
    {
        QQuickItem *item = m_main.item(name);
        return item && item->isVisible();
    }
    void openTunnelsFromTheRowMenu()
    {
        QQuickItem *row = m_main.item(u"hostEntry"_s);
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(m_main.renderFrame());
        QTest::mouseClick(m_main.window(), Qt::RightButton, {},
                          row->mapToScene({row->width() / 2, row->height() / 2}).toPoint());
        ASSERT_TRUE(QTest::qWaitFor([&] { return isShown(u"tunnelsMenuItem"_s); }));
        EXPECT_EQ(text(u"tunnelsMenuItem"_s), u"Tunnels\u2026"_s);
        m_main.click(m_main.item(u"tunnelsMenuItem"_s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return isShown(u"connectionRow"_s); }));
    }

    // The screen of the named type that holds the named item.
    QQuickItem *screenHolding(const QString &name, const char *type) const
    {
        for (QQuickItem *up = m_main.item(name); up; up = up->parentItem()) {
            if (QByteArray(up->metaObject()->className()).startsWith(type))
                return up;
        }
        return nullptr;
    }
    bool hasKeyboardInside(QQuickItem *screen) const
    {
        for (QQuickItem *up = m_main.window()->activeFocusItem(); up; up = up->parentItem()) {
            if (up == screen)
                return true;
        }
        return false;
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_main.window(), key, modifiers);
    }

    static inline LoopbackTcpServer echo{&LoopbackTcpServer::echo};

    ScopedUserDefaults m_defaults;
    ScopedOttavelApp m_app;
    ScopedSecretStore m_secrets;
    ShownMainWindow m_main;
    Host m_host;
};

} // namespace

TEST_F(TunnelSheetWindow, AdHocTunnelThenSavedProfileFromTheRowMenu)
{
    ASSERT_NO_FATAL_FAILURE(openTunnelsFromTheRowMenu());
    EXPECT_EQ(m_main.item(u"connectionRow"_s)->property("value").toString(), u"Tunnel host"_s);
    EXPECT_TRUE(isShown(u"noTunnelsLabel"_s));
    EXPECT_TRUE(isShown(u"noProfilesLabel"_s));
    EXPECT_EQ(text(u"newProfileButton"_s), u"+ Create Tunnel Profile"_s);

    const int localPort = ReservedLoopbackPort::freePort();
    type(u"localPortField"_s, u"0"_s);
    EXPECT_EQ(text(u"formMessage"_s), u"Local port must be 1\u201365535."_s);
    EXPECT_FALSE(m_main.item(u"startAdHocButton"_s)->isEnabled());
    type(u"localPortField"_s, QString::number(localPort));
    type(u"remotePortField"_s, QString::number(echo.port()));
    EXPECT_FALSE(isShown(u"formMessage"_s));

    m_main.click(m_main.item(u"startAdHocButton"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return isShown(u"trustHostKeyButton"_s); }, waitMs));
    auto *tunnels = m_main.item(u"hostListView"_s)->property("tunnelModel").value<LocalTunnelModel *>();
    ASSERT_NE(tunnels, nullptr);
    EXPECT_TRUE(tunnels->hostKeyAlertMessage().contains(sshd().hostKeyFingerprint()));
    EXPECT_EQ(capsuleTone(m_main.item(u"rejectHostKeyButton"_s)), CapsuleTone::Primary) << "Return presses Cancel";
    EXPECT_EQ(capsuleTone(m_main.item(u"trustHostKeyButton"_s)), CapsuleTone::Neutral);
    m_main.click(m_main.item(u"trustHostKeyButton"_s));
    ASSERT_TRUE(waitForText(u"tunnelPhase"_s, u"Tunnel active"_s));
    EXPECT_EQ(pinnedFingerprint(m_host.id), sshd().hostKeyFingerprint());
    EXPECT_TRUE(isShown(u"listeningDetails"_s));
    EXPECT_TRUE(isShown(u"stopAllButton"_s));
    EXPECT_FALSE(isShown(u"formMessage"_s)) << "the same ad hoc forward would restart, not conflict";

    const QByteArray data(300000, 'x');
    ASSERT_EQ(LoopbackClient::echoThrough(localPort, data), data);
    QQuickItem *details = m_main.item(u"listeningDetails"_s);
    const auto shownValues = [&] {
        QStringList values;
        for (QQuickItem *child : details->childItems())
            values.append(child->property("value").toString());
        return values;
    };
    const QString bytes = QLocale().formattedDataSize(300000, 1, QLocale::DataSizeSIFormat);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownValues().count(bytes) == 2; }, waitMs)) << shownValues().join(u", "_s).toStdString();
    EXPECT_TRUE(shownValues().contains(u"127.0.0.1:%1"_s.arg(localPort)));

    m_main.click(m_main.item(u"stopTunnelButton"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !isShown(u"tunnelPhase"_s) && isShown(u"noTunnelsLabel"_s); }, waitMs));
    EXPECT_FALSE(LoopbackClient::isListening(localPort));

    m_main.click(m_main.item(u"saveCurrentButton"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return isShown(u"nameField"_s) && text(u"nameField"_s) != QString(); }));
    EXPECT_EQ(text(u"nameField"_s), u"localhost:%1"_s.arg(echo.port()));
    m_main.click(m_main.item(u"saveButton"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return isShown(u"profileName"_s); }));
    EXPECT_EQ(m_app->tunnelStore()->profiles().size(), 1);
    EXPECT_EQ(text(u"newProfileButton"_s), u"+ New Tunnel Profile"_s);

    // The profile's row stays while its tunnel starts, and with it a menu
    // opened on it.
    const QPointer<QQuickItem> profileRow = m_main.item(u"profileEntry"_s);
    ASSERT_TRUE(profileRow);
    m_main.click(m_main.item(u"startProfileButton"_s));
    ASSERT_TRUE(waitForText(u"statusBadge"_s, u"Active"_s));
    EXPECT_TRUE(profileRow && m_main.item(u"profileEntry"_s) == profileRow) << "the profile's row was made anew";
    // The form still holds the endpoints the profile was saved from, which
    // the profile's tunnel now holds.
    EXPECT_EQ(text(u"formMessage"_s).toStdString(),
              u"Local port 127.0.0.1:%1 is already used by localhost:%2 on Tunnel host. "
              u"Stop it or choose a different local port."_s.arg(localPort).arg(echo.port()).toStdString());
    EXPECT_FALSE(m_main.item(u"startAdHocButton"_s)->isEnabled());
    EXPECT_EQ(LoopbackClient::echoThrough(localPort, "profile"), "profile");
    EXPECT_EQ(m_main.item(u"startProfileButton"_s)->property("text").toString(),
              u"Restart localhost:%1"_s.arg(echo.port()));

    // Done closes the sheet; the tunnel keeps running.
    m_main.click(m_main.item(u"doneButton"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !isShown(u"connectionRow"_s); }));
    EXPECT_TRUE(LoopbackClient::isListening(localPort));

    // Deleting the host removes its profile first and stops its tunnel.
    QObject *list = m_main.item(u"hostListView"_s)->property("listModel").value<QObject *>();
    std::optional<qsizetype> profilesOnDiskWhenTheHostLeft;
    QObject::connect(m_app->hostStore(), &HostStore::hostsChanged, list, [&] {
        const auto bytes = StoreFile::read(m_app->tunnelStore()->filePath());
        const auto onDisk = bytes ? TunnelProfile::decodeList(*bytes) : std::nullopt;
        profilesOnDiskWhenTheHostLeft = onDisk ? onDisk->size() : -1;
    });
    QMetaObject::invokeMethod(list, "deleteHost", Q_ARG(QString, UuidText::toString(m_host.id)));
    EXPECT_TRUE(m_app->tunnelStore()->profiles().isEmpty());
    EXPECT_TRUE(m_app->hostStore()->hosts().isEmpty());
    EXPECT_EQ(profilesOnDiskWhenTheHostLeft, 0) << "the profile left tunnels.json first";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !LoopbackClient::isListening(localPort); }, waitMs));
}

// The tunnel's server goes away while the sheet shows its tunnel. Before
// any client connects, the card reads "Reconnecting…" in orange, why the
// connection ended and then how far the attempts have come, still with
// where it listens, and the profile's badge reads "Reconnecting" in
// orange; once the server is back both read active again, with nothing of
// the outage left.
TEST_F(TunnelSheetWindow, AGoneServerShowsReconnectingOnTheCardAndTheBadge)
{
    SshdFixture gone({u"PermitOpen 127.0.0.1:%1"_s.arg(echo.port())});
    ASSERT_TRUE(gone.start()) << gone.errorString().toStdString();
    const Host goneHost = accountKeyHost(2, u"Gone host"_s, gone);
    m_app->hostStore()->upsert(goneHost);
    const TunnelProfile profile =
        loopbackTunnelProfile(u"echo"_s, goneHost.id, ReservedLoopbackPort::freePort(), echo.port());
    m_app->tunnelStore()->upsert(profile);
    QObject *list = m_main.item(u"hostListView"_s)->property("listModel").value<QObject *>();
    QMetaObject::invokeMethod(list, "showTunnels", Q_ARG(QString, UuidText::toString(goneHost.id)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return isShown(u"connectionRow"_s); }));
    EXPECT_EQ(m_main.item(u"connectionRow"_s)->property("value").toString(), u"Gone host"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return isShown(u"startProfileButton"_s); }));
    m_main.click(m_main.item(u"startProfileButton"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return isShown(u"trustHostKeyButton"_s); }, waitMs));
    m_main.click(m_main.item(u"trustHostKeyButton"_s));
    ASSERT_TRUE(waitForText(u"tunnelPhase"_s, u"Tunnel active"_s));
    const auto tone = [&](const QString &name) { return m_main.item(name)->property("tone").toString(); };
    EXPECT_EQ(tone(u"tunnelPhase"_s), u"green"_s);
    EXPECT_FALSE(isShown(u"tunnelPhaseDetail"_s));

    gone.stop();
    // Whatever still holds a connection to its port ends too: the server
    // has gone, and the tunnel's own connection with it.
    SshdSessions::killAll(gone.port());
    ASSERT_EQ(SshdSessions::connections(gone.port()), 0);
    ASSERT_TRUE(waitForText(u"tunnelPhase"_s, u"Reconnecting\u2026"_s));
    EXPECT_EQ(tone(u"tunnelPhase"_s), u"orange"_s);
    ASSERT_TRUE(waitForText(u"statusBadge"_s, u"Reconnecting"_s));
    EXPECT_EQ(tone(u"statusBadge"_s), u"orange"_s);
    // Why the connection ended, then the attempt that failed since.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList lines = text(u"tunnelPhaseDetail"_s).split(u'\n');
            return lines.size() == 2 && !lines.at(0).startsWith(u"Attempt"_s)
                && lines.at(1).startsWith(u"Attempt 1 of 10 to connect again failed: "_s);
        },
        waitMs))
        << text(u"tunnelPhaseDetail"_s).toStdString();
    EXPECT_TRUE(isShown(u"tunnelPhaseDetail"_s));
    EXPECT_TRUE(isShown(u"listeningDetails"_s)) << "the listener stays open";

    ASSERT_TRUE(gone.startAgain()) << gone.errorString().toStdString();
    ASSERT_TRUE(waitForText(u"tunnelPhase"_s, u"Tunnel active"_s));
    EXPECT_EQ(tone(u"tunnelPhase"_s), u"green"_s);
    EXPECT_TRUE(waitForText(u"statusBadge"_s, u"Active"_s));
    EXPECT_FALSE(isShown(u"tunnelPhaseDetail"_s));
    EXPECT_FALSE(isShown(u"lastConnectionError"_s));
    EXPECT_EQ(LoopbackClient::echoThrough(profile.localPort, "back"), "back");
    m_main.click(m_main.item(u"stopTunnelButton"_s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !LoopbackClient::isListening(profile.localPort); }, waitMs));
}

// At phone width a profile whose name is longer than its row has room for
// shows the name cut short, and its Start and Edit buttons stay on the row,
// with room for their rings: the name kept its whole width and pushed them
// off the sheet.
TEST_F(TunnelSheetWindow, ALongProfileNameLeavesItsButtonsOnItsRowAtPhoneWidth)
{
    m_app->tunnelStore()->upsert(loopbackTunnelProfile(
        u"production database replica tunnel for the reporting cluster eu-west"_s, m_host.id, 18082, 80));
    m_main.window()->resize(390, 844);
    ASSERT_NO_FATAL_FAILURE(openTunnelsFromTheRowMenu());
    ASSERT_TRUE(QTest::qWaitFor([&] { return isShown(u"profileName"_s); }));

    QQuickItem *entry = m_main.item(u"profileEntry"_s);
    ASSERT_NE(entry, nullptr);
    const auto rightEdge = [](QQuickItem *item) { return item->mapToScene(QPointF(item->width(), 0)).x(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return rightEdge(entry) <= 390; })) << rightEdge(entry);
    for (const QString &button : {u"startProfileButton"_s, u"editProfileButton"_s}) {
        QQuickItem *item = m_main.item(button);
        ASSERT_NE(item, nullptr) << button.toStdString();
        EXPECT_LE(rightEdge(item), rightEdge(entry)) << button.toStdString();
        // The ring too: the row's face cuts what lies past its edge.
        QQuickItem *ring = item->findChild<QQuickItem *>(u"buttonFocusRing"_s);
        ASSERT_NE(ring, nullptr) << button.toStdString();
        EXPECT_LE(rightEdge(ring), rightEdge(entry)) << button.toStdString();
    }
    EXPECT_TRUE(m_main.item(u"profileName"_s)->property("truncated").toBool());
}

// With room beside them, profile names show whole, short ones included:
// "web" showed as "w…" beside a wide empty row.
TEST_F(TunnelSheetWindow, ProfileNamesShowWholeWhereThereIsRoom)
{
    const QStringList names{u"web"_s, u"sshd-loopback"_s};
    for (int index = 0; index < names.size(); ++index)
        m_app->tunnelStore()->upsert(loopbackTunnelProfile(names.at(index), m_host.id, 18080 + index, 80));
    m_main.window()->resize(1180, 820);
    ASSERT_NO_FATAL_FAILURE(openTunnelsFromTheRowMenu());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_main.items(u"profileName"_s).size() == names.size(); }));
    ASSERT_TRUE(m_main.renderFrame());
    for (QQuickItem *name : m_main.items(u"profileName"_s)) {
        SCOPED_TRACE(name->property("text").toString().toStdString());
        EXPECT_FALSE(name->property("truncated").toBool());
    }
}

// By keyboard alone: the sheet opens from a host's menu with the keyboard
// inside it, Tab goes round its controls only, and Escape closes it; the
// profile editor over it takes the typing, keeps Tab to itself, and Escape
// closes the editor alone.
TEST_F(TunnelSheetWindow, TheSheetAndItsProfileEditorTakeTheKeyboard)
{
    QObject *list = m_main.item(u"hostListView"_s)->property("listModel").value<QObject *>();
    const QString displayMode = list->property("displayMode").toString();
    m_main.click(m_main.item(u"searchField"_s));
    press(Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasKeyboardInside(m_main.item(u"hostEntry"_s)); }));
    press(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return isShown(u"tunnelsMenuItem"_s); }));
    // Tunnels… is the sixth entry; opened by keys, the menu is on its first.
    for (int entry = 1; entry < 6; ++entry)
        press(Qt::Key_Down);
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return isShown(u"connectionRow"_s); }));
    QQuickItem *sheet = screenHolding(u"connectionRow"_s, "TunnelControlSheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasKeyboardInside(sheet); })) << "the keyboard stayed behind";

    QQuickItem *newProfile = m_main.item(u"newProfileButton"_s);
    bool reachedNewProfile = false;
    for (int tab = 0; tab < 30; ++tab) {
        press(Qt::Key_Tab);
        ASSERT_TRUE(hasKeyboardInside(sheet)) << "Tab " << tab + 1 << " left the sheet";
        reachedNewProfile = reachedNewProfile || newProfile->hasActiveFocus();
    }
    EXPECT_TRUE(reachedNewProfile);
    // Tab until the keyboard is on `target`; false when it never comes.
    const auto tabTo = [&](QQuickItem *target) {
        for (int tab = 0; tab < 30 && !target->hasActiveFocus(); ++tab)
            press(Qt::Key_Tab);
        return target->hasActiveFocus();
    };
    // In a field, where it is typed.
    ASSERT_TRUE(tabTo(ShownMainWindow::itemsNamed(sheet, u"remotePortField"_s).value(0)));
    press(Qt::Key_Space);
    EXPECT_EQ(list->property("displayMode").toString(), displayMode) << "Space reached the list behind";

    ASSERT_TRUE(tabTo(newProfile));
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return isShown(u"nameField"_s); }));
    QQuickItem *editor = screenHolding(u"nameField"_s, "TunnelProfileEditor");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_main.item(u"nameField"_s)->hasActiveFocus(); }));
    const QString sheetPort = m_main.items(u"localPortField"_s).first()->property("text").toString();
    const QString name = text(u"nameField"_s);
    press(Qt::Key_Z);
    press(Qt::Key_Z);
    EXPECT_EQ(text(u"nameField"_s), name + u"zz"_s);
    EXPECT_EQ(m_main.items(u"localPortField"_s).first()->property("text").toString(), sheetPort);
    for (int tab = 0; tab < 12; ++tab) {
        press(Qt::Key_Tab);
        ASSERT_TRUE(hasKeyboardInside(editor)) << "Tab " << tab + 1 << " left the editor";
    }

    // The typed name is asked about first; Discard, reached by Tab, lets
    // the editor go.
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return isShown(u"keepEditingButton"_s); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_main.item(u"keepEditingButton"_s)->hasActiveFocus(); }));
    press(Qt::Key_Backtab);
    ASSERT_TRUE(m_main.item(u"discardChangesButton"_s)->hasActiveFocus());
    press(Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !isShown(u"nameField"_s); }));
    EXPECT_TRUE(isShown(u"connectionRow"_s)) << "Escape closed the sheet under the editor";
    EXPECT_TRUE(m_app->tunnelStore()->profiles().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasKeyboardInside(sheet); }));
    press(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !isShown(u"connectionRow"_s); }));
    EXPECT_EQ(list->property("displayMode").toString(), displayMode);
}

// Return in any field of the profile editor saves the profile, as Save
// does, and closes the editor.
TEST_F(TunnelSheetWindow, ReturnInAnyFieldOfTheProfileEditorSaves)
{
    openTunnelsFromTheRowMenu();
    ASSERT_FALSE(HasFatalFailure());
    const QStringList fields{u"nameField"_s, u"localBindHostField"_s, u"localPortField"_s, u"remoteHostField"_s,
                             u"remotePortField"_s};
    for (qsizetype index = 0; index < fields.size(); ++index) {
        SCOPED_TRACE(fields.at(index).toStdString());
        m_main.click(m_main.item(u"newProfileButton"_s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return isShown(u"nameField"_s); }));
        QQuickItem *editor = screenHolding(u"nameField"_s, "TunnelProfileEditor");
        ASSERT_NE(editor, nullptr);
        const auto fill = [&](const QString &name, const QString &value) {
            QQuickItem *field = ShownMainWindow::itemsNamed(editor, name).value(0);
            ASSERT_NE(field, nullptr);
            m_main.click(field);
            QTest::keySequence(m_main.window(), QKeySequence::SelectAll);
            for (const QChar character : value)
                QTest::keyClick(m_main.window(), character.toLatin1());
        };
        fill(u"nameField"_s, u"profile %1"_s.arg(index));
        fill(u"localBindHostField"_s, u"127.0.0.1"_s);
        fill(u"localPortField"_s, QString::number(20000 + index));
        fill(u"remoteHostField"_s, u"localhost"_s);
        fill(u"remotePortField"_s, u"22"_s);
        ASSERT_FALSE(HasFatalFailure());
        m_main.click(ShownMainWindow::itemsNamed(editor, fields.at(index)).value(0));
        ASSERT_TRUE(editor->property("editor").value<QObject *>()->property("canSave").toBool());
        press(Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !isShown(u"nameField"_s); })) << "Return did not save";
        EXPECT_EQ(m_app->tunnelStore()->profiles().size(), index + 1);
    }
}
