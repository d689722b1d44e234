/*
 * Tests the QML host list and editor screens end to end: a fixture loads an inline
 * ApplicationWindow holding HostListView, wired to the test's host and key stores, shows it, and
 * collects every warning so each test can end by requiring none. Tests find items by walking the
 * visual tree for a text or an object name, and grab frames to check that the text was really
 * painted. They drive the list model from C++ or with mouse and keys, then wait with
 * QTest::qWaitFor for editors and rows that appear asynchronously. The cases cover the rows shown,
 * the empty panel, editor sheets, jump-host notes, a fresh editor for each target, searching
 * during stalled incubation, the display-mode segments and keyboard focus across row rebuilds.
 */
#include "common/UuidText.h"
#include "hosts/HostEditorModel.h"
#include "hosts/HostListModel.h"
#include "support/CollectedWarnings.h"
#include "support/HostFixtures.h"
#include "support/app/HostEditorFixtures.h"
#include "support/HostScreensEnvironment.h"
#include "support/StalledIncubation.h"
#include "support/app/ShownMainWindow.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// The screens in a window of their own, built with the test's stores, with
// every warning of the run collected.
class HostScreensTest : public ::testing::Test
{
protected:
    HostScreensTest()
    {
        // Adds the resource root to the import paths so the module imported by the inline QML can
        // be found there.
        m_engine.addImportPath(u"qrc:/"_s);
    }

    // Returns nullptr after adding a failure when the window cannot be built, so callers must
    // assert on the result before using it.
    QQuickWindow *showHostList()
    {
        QQmlComponent component(&m_engine);
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls.Basic
            import Ottavel
            ApplicationWindow {
                id: window
                required property HostStore hostStore
                required property SSHKeyStore keyStore
                property alias hostListView: list
                width: 640
                height: 760
                visible: true
                HostListView {
                    id: list
                    anchors.fill: parent
                    hostStore: window.hostStore
                    keyStore: window.keyStore
                }
            })",
                          QUrl());
        // Creating from a component with errors crashes this Qt.
        if (!component.isReady()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        // The required properties are given at creation, before the window completes; replacing
        // m_window deletes any window shown earlier.
        m_window.reset(component.createWithInitialProperties(
            {{u"hostStore"_s, QVariant::fromValue(&m_env.hosts())}, {u"keyStore"_s, QVariant::fromValue(&m_env.keys())}}));
        auto *window = qobject_cast<QQuickWindow *>(m_window.get());
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value; the caller sees the nullptr instead.
        EXPECT_NE(window, nullptr) << component.errorString().toStdString();
        if (window)
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }

    HostListModel *listModel() const
    {
        // Needs a window shown by showHostList: it reaches the model through the window's
        // hostListView alias, then the view's listModel property.
        auto *view = m_window->property("hostListView").value<QObject *>();
        return view->property("listModel").value<HostListModel *>();
    }

    // Declared first, so it is collecting before the environment, engine and window are built.
    CollectedWarnings m_warnings;
    HostScreensEnvironment m_env;
    QQmlEngine m_engine;
    // Declared after the engine, so the window is destroyed before the engine that created it.
    std::unique_ptr<QObject> m_window;
};

// The visible items in the visual tree under `root` showing exactly `text`.
QList<QQuickItem *> itemsShowing(QQuickItem *root, const QString &text)
{
    QList<QQuickItem *> found;
    // An invisible item hides its whole subtree, so the search stops there.
    if (!root->isVisible())
        return found;
    // Items without a text property read as an empty string, so callers never search for empty
    // text.
    if (root->property("text").toString() == text)
        found << root;
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        found << itemsShowing(child, text);
    return found;
}

// The first item below root, in the visual tree, with that object name.
QQuickItem *itemNamed(QQuickItem *root, const QString &name)
{
    // Depth-first and pre-order; unlike itemsShowing, it also finds invisible items.
    if (root->objectName() == name)
        return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = itemNamed(child, name))
            return found;
    }
    return nullptr;
}

// Whether the frame holds more than one colour where the item lies, that is,
// whether its text was drawn there.
bool isDrawn(const QImage &frame, QQuickItem *item)
{
    // The item's bounds are mapped into scene coordinates and clipped to the frame; an item wholly
    // off the frame counts as not drawn.
    const QRect area = item->mapRectToScene(item->boundingRect()).toAlignedRect().intersected(frame.rect());
    if (area.isEmpty())
        return false;
    // Every pixel is compared with the top-left one; the first that differs proves something was
    // painted.
    const QRgb first = frame.pixel(area.topLeft());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (frame.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

} // namespace

TEST_F(HostScreensTest, HostListShowsTheSavedHosts)
{
    m_env.hosts().upsert(testHost(1, u"Alpha Server"_s, u"alpha.example"_s));
    m_env.hosts().upsert(testHost(2, u"<i>Beta</i> Box"_s, u"beta.example"_s, u"deploy"_s, 2200));
    QQuickWindow *window = showHostList();
    ASSERT_NE(window, nullptr);

    const QImage frame = window->grabWindow();
    ASSERT_FALSE(frame.isNull());
    for (const QString &name : {u"Alpha Server"_s, u"<i>Beta</i> Box"_s, u"deploy@beta.example:2200"_s}) {
        SCOPED_TRACE(name.toStdString());
        const QList<QQuickItem *> items = itemsShowing(window->contentItem(), name);
        // Exactly one visible item shows each text, and it is painted in the grabbed frame.
        ASSERT_EQ(items.size(), 1);
        EXPECT_TRUE(isDrawn(frame, items.first()));
        // Names are data: shown as written, never as markup.
        EXPECT_EQ(items.first()->property("textFormat").toInt(), Qt::PlainText);
    }
    // With hosts saved, the empty panel's title must not be visible.
    EXPECT_TRUE(itemsShowing(window->contentItem(), u"No Hosts"_s).isEmpty());
    EXPECT_TRUE(m_warnings.all().isEmpty()) << m_warnings.all().join(u'\n').toStdString();
}

TEST_F(HostScreensTest, EmptyListShowsItsPanel)
{
    QQuickWindow *window = showHostList();
    ASSERT_NE(window, nullptr);
    const QImage frame = window->grabWindow();
    const QList<QQuickItem *> title = itemsShowing(window->contentItem(), u"No Hosts"_s);
    ASSERT_EQ(title.size(), 1);
    EXPECT_TRUE(isDrawn(frame, title.first()));
    EXPECT_TRUE(m_warnings.all().isEmpty()) << m_warnings.all().join(u'\n').toStdString();
}

TEST_F(HostScreensTest, EditorSheetsOpenForNewAndSavedHosts)
{
    Host saved = testHost(1, u"Alpha Server"_s, u"alpha.example"_s);
    saved.authMethod = AuthMethod::password;
    saved.attachTmux = true;
    saved.tmuxSessionName = u"\u202E<b>tm</b>"_s;
    m_env.hosts().upsert(saved);
    m_env.hosts().upsert(testHost(2, u"Beta Box"_s));
    // The password lives in the test keyring only; the editor must report it without showing it.
    m_env.setSecret(saved.id, KeychainSecretKind::password, u"hunter2"_s);
    QQuickWindow *window = showHostList();
    ASSERT_NE(window, nullptr);

    // New first, then edit, in the same window, so the second sheet must replace the first
    // cleanly.
    for (const bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "edit" : "new");
        if (editing)
            listModel()->editHost(u"00000001-0000-0000-0000-000000000000"_s);
        else
            listModel()->createHost();
        HostEditorModel *editor = nullptr;
        // The editor is created asynchronously and then loads its credentials; both must be done
        // before its fields are read.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            editor = window->findChild<HostEditorModel *>();
            return editor && !editor->credentials()->isLoading();
        }));
        const QString title = editing ? u"Edit Host"_s : u"New Host"_s;
        // Waits until the title is present and painted in a fresh frame, not merely created.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const auto shown = itemsShowing(window->contentItem(), title);
            return !shown.isEmpty() && isDrawn(window->grabWindow(), shown.first());
        }));
        // The method picker shows the form's method, not an empty box.
        QQuickItem *methodPicker = itemNamed(window->contentItem(), u"authMethodPicker"_s);
        ASSERT_NE(methodPicker, nullptr);
        QQuickItem *methodBox = itemNamed(methodPicker, u"pickerBox"_s);
        ASSERT_NE(methodBox, nullptr);
        // A new host starts with Private Key; the saved host shows its stored password method.
        EXPECT_EQ(methodBox->property("displayText").toString(), editing ? u"Password"_s : u"Private Key"_s);
        if (editing) {
            EXPECT_EQ(editor->name(), u"Alpha Server"_s);
            // The stored password is said to be there, never shown.
            EXPECT_FALSE(itemsShowing(window->contentItem(),
                                      u"A password is stored for this host in the system keyring."_s)
                             .isEmpty());
            EXPECT_TRUE(itemsShowing(window->contentItem(), u"hunter2"_s).isEmpty());
            // A synced session name's override is written out (a control
            // character would have kept the host from being read at all).
            QQuickItem *sessionField = itemNamed(window->contentItem(), u"tmuxSessionField"_s);
            ASSERT_NE(sessionField, nullptr);
            EXPECT_EQ(sessionField->property("text").toString(), u"\\u202E<b>tm</b>"_s);
        }
        // Waiting for the editor to go ensures that the next pass's findChild finds only the new
        // editor.
        listModel()->dismissEditor();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->findChild<HostEditorModel *>(); }));
    }
    EXPECT_TRUE(m_warnings.all().isEmpty()) << m_warnings.all().join(u'\n').toStdString();
}

// A host reached through a jump host says so on its row, and the editor of
// a host whose jump host has one of its own says why it cannot be used.
TEST_F(HostScreensTest, AJumpHostShowsOnTheRowAndAChainInTheEditor)
{
    Host bastion = testHost(1, u"jump-pw"_s);
    Host behind = testHost(2, u"tgt-key"_s);
    // Chain goes through Behind, which goes through Bastion: a jump host that has a jump host of
    // its own.
    behind.jumpHostID = bastion.id;
    Host chain = testHost(3, u"chain"_s);
    chain.authMethod = AuthMethod::password;
    chain.jumpHostID = behind.id;
    for (const Host &host : {bastion, behind, chain})
        m_env.hosts().upsert(host);
    QQuickWindow *window = showHostList();
    ASSERT_NE(window, nullptr);
    const QImage frame = window->grabWindow();
    // Only Behind and Chain show a route; each starts with U+21C4 and names its direct jump host.
    for (const QString &route : {u"\u21C4 via \u201c\u2068jump-pw\u2069\u201d"_s,
                                 u"\u21C4 via \u201c\u2068tgt-key\u2069\u201d"_s}) {
        SCOPED_TRACE(route.toStdString());
        const QList<QQuickItem *> shown = itemsShowing(window->contentItem(), route);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(isDrawn(frame, shown.first()));
    }

    // Chain's jump host goes through another host, so its editor shows the note and refuses to
    // save.
    listModel()->editHost(UuidText::toString(chain.id));
    HostEditorModel *editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        editor = window->findChild<HostEditorModel *>();
        return editor && !editor->credentials()->isLoading();
    }));
    QQuickItem *note = itemNamed(window->contentItem(), u"jumpHostNote"_s);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->property("text").toString(), editor->jumpHostNote());
    // The note opens with the name of Chain's jump host, in the same quoted and isolated form as
    // the rows.
    EXPECT_TRUE(editor->jumpHostNote().startsWith(u"\u201c\u2068tgt-key\u2069\u201d goes through a jump host"_s));
    EXPECT_FALSE(editor->canSave());
    listModel()->dismissEditor();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->findChild<HostEditorModel *>(); }));
    EXPECT_TRUE(m_warnings.all().isEmpty()) << m_warnings.all().join(u'\n').toStdString();
}

TEST_F(HostScreensTest, AnotherEditingTargetGetsAFreshEditor)
{
    m_env.hosts().upsert(testHost(1, u"Alpha Server"_s, u"alpha.example"_s));
    m_env.hosts().upsert(testHost(2, u"Beta Box"_s, u"beta.example"_s));
    QQuickWindow *window = showHostList();
    ASSERT_NE(window, nullptr);
    // Matching the name tells the new editor from the one still being replaced; findChild alone
    // could return the old one.
    const auto loadedEditor = [&](const QString &name) {
        HostEditorModel *editor = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            editor = window->findChild<HostEditorModel *>();
            return editor && editor->name() == name && !editor->credentials()->isLoading();
        }));
        return editor;
    };

    listModel()->editHost(u"00000001-0000-0000-0000-000000000000"_s);
    ASSERT_NE(loadedEditor(u"Alpha Server"_s), nullptr);
    listModel()->editHost(u"00000002-0000-0000-0000-000000000000"_s);
    HostEditorModel *editor = loadedEditor(u"Beta Box"_s);
    ASSERT_NE(editor, nullptr);
    editor->setUsername(u"deploy"_s);
    ASSERT_TRUE(savedAndWritten(*editor));

    const QList<Host> hosts = m_env.hosts().hosts();
    ASSERT_EQ(hosts.size(), 2);
    EXPECT_EQ(hosts.at(0).name, u"Alpha Server"_s);
    // Alpha keeps its default username, so the save reached only the editor opened second.
    EXPECT_EQ(hosts.at(0).username, u"root"_s);
    EXPECT_EQ(hosts.at(1).name, u"Beta Box"_s);
    EXPECT_EQ(hosts.at(1).hostname, u"beta.example"_s);
    EXPECT_EQ(hosts.at(1).username, u"deploy"_s);
    EXPECT_TRUE(m_warnings.all().isEmpty()) << m_warnings.all().join(u'\n').toStdString();
}

// The search takes rows out and puts them back while rows past the list's
// edge are still in the making: the list follows every change row by row,
// and nothing warns (after a reset, the view cancelled a row in the making
// by its number from before the reset: "DelegateModel::cancel: index out
// range 16 5").
TEST_F(HostScreensTest, SearchingWhileRowsAreInTheMakingKeepsTheListWhole)
{
    // Thirty hosts, every third named db-, which is more rows than the window shows at once.
    for (uint number = 1; number <= 30; ++number) {
        const QString name = (number % 3 == 0 ? u"db-"_s : u"web-"_s) + QString::number(number);
        m_env.hosts().upsert(testHost(number, name, name + u".example"_s));
    }
    // Installed before the window is shown, so rows created ahead of the visible area stay
    // half-made.
    StalledIncubation stalled;
    m_engine.setIncubationController(&stalled);
    QQuickWindow *window = showHostList();
    ASSERT_NE(window, nullptr);
    // A precondition: the scenario exists only if at least one row is still in the making.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stalled.incubatingObjectCount() > 0; }))
        << "the list made no row ahead";
    QQuickItem *list = itemNamed(window->contentItem(), u"hostListView"_s);
    ASSERT_NE(list, nullptr);

    // The searches narrow, widen, clear, match nothing and come back, each changing rows while
    // others are still in the making.
    for (const QString &search : {u"db"_s, u"d"_s, u""_s, u"web-1"_s, u"none"_s, u"b-2"_s, u""_s}) {
        SCOPED_TRACE(search.toStdString());
        listModel()->setSearchText(search);
        // The view's count must match the model's row count at once, with no event processing in
        // between.
        EXPECT_EQ(list->property("count").toInt(), listModel()->rowCount());
        const QString first = listModel()->index(0).data(HostListModel::NameRole).toString();
        // A search with no matches leaves no first name, and there is nothing to wait for.
        if (!first.isEmpty())
            EXPECT_TRUE(QTest::qWaitFor([&] { return !itemsShowing(window->contentItem(), first).isEmpty(); }));
    }
    EXPECT_TRUE(m_warnings.all().isEmpty()) << m_warnings.all().join(u'\n').toStdString();
}

TEST_F(HostScreensTest, ADisplayModeStaysChosenWhenClickedAgain)
{
    m_env.hosts().upsert(testHost(1, u"Alpha Server"_s, u"alpha.example"_s));
    QQuickWindow *window = showHostList();
    ASSERT_NE(window, nullptr);
    QQuickItem *organized = itemNamed(window->contentItem(), u"displayMode_organized"_s);
    QQuickItem *recent = itemNamed(window->contentItem(), u"displayMode_recent"_s);
    ASSERT_NE(organized, nullptr);
    ASSERT_NE(recent, nullptr);
    // Clicks the centre of the segment, mapped into window coordinates.
    const auto click = [&](QQuickItem *segment) {
        QTest::mouseClick(window, Qt::LeftButton, {},
                          segment->mapToScene(QPointF(segment->width() / 2, segment->height() / 2)).toPoint());
    };

    // Each click on the chosen one leaves it chosen and the other not.
    for (QQuickItem *segment : {organized, organized, recent, recent, organized}) {
        click(segment);
        const bool isOrganized = segment == organized;
        SCOPED_TRACE(isOrganized ? "organized" : "recent");
        EXPECT_EQ(listModel()->displayMode(), isOrganized ? u"organized"_s : u"recent"_s);
        EXPECT_EQ(organized->property("chosen").toBool(), isOrganized);
        EXPECT_EQ(recent->property("chosen").toBool(), !isOrganized);
    }
    EXPECT_TRUE(m_warnings.all().isEmpty()) << m_warnings.all().join(u'\n').toStdString();
}

// The keyboard stays on the host it was on when the rows are made anew: the
// other display shown by keys, and Recent re-sorted after a connection.
TEST_F(HostScreensTest, TheKeyboardStaysOnItsHostWhenTheRowsAreMadeAnew)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Host alpha = testHost(1, u"Alpha"_s);
    // Alpha was connected ten minutes ago and Beta one minute ago, so Recent lists Beta, Alpha.
    alpha.lastConnectedAt = now.addSecs(-600);
    Host beta = testHost(2, u"Beta"_s);
    beta.lastConnectedAt = now.addSecs(-60);
    m_env.hosts().upsert(alpha);
    m_env.hosts().upsert(beta);
    QQuickWindow *window = showHostList();
    ASSERT_NE(window, nullptr);
    // Waits until exactly one visible row shows its focus ring; if there are several or none, the
    // names joined (or an empty string) appear in the failure message.
    const auto ringedHost = [&] {
        QString ringed;
        // What is ringed when the wait ends is what the caller compares.
        std::ignore = QTest::qWaitFor([&] {
            QStringList shown;
            for (QQuickItem *row : ShownMainWindow::itemsNamed(window->contentItem(), u"hostEntry"_s)) {
                QQuickItem *ring = ShownMainWindow::childOf(row, u"hostFocusRing"_s);
                if (row->isVisible() && ring && ring->isVisible())
                    shown << row->property("name").toString();
            }
            ringed = shown.size() == 1 ? shown.first() : shown.join(u", "_s);
            return shown.size() == 1;
        });
        return ringed.toStdString();
    };
    const auto press = [&](Qt::Key key) { QTest::keyClick(window, key); };
    // In organized order Beta is row 1, so it moves when the display switches to Recent.
    ASSERT_EQ(listModel()->rowOfHost(UuidText::toString(beta.id)), 1);

    // Organized: Alpha, Beta. Recent: Beta, Alpha.
    itemNamed(window->contentItem(), u"searchField"_s)->forceActiveFocus(Qt::TabFocusReason);
    // The first Down moves from the search field to Alpha, the second to Beta.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    ASSERT_EQ(ringedHost(), "Beta");
    // Tab reaches the mode segments, Right moves to Recent, and Return chooses it.
    press(Qt::Key_Tab);
    press(Qt::Key_Right);
    press(Qt::Key_Return);
    ASSERT_EQ(listModel()->displayMode(), u"recent"_s);
    // Back in the list, the ring is still on Beta, though Beta is now row 0.
    press(Qt::Key_Down);
    EXPECT_EQ(ringedHost(), "Beta") << "the other display";

    press(Qt::Key_Down);
    ASSERT_EQ(ringedHost(), "Alpha");
    // Connecting Alpha now moves it to row 0; the wait below lets the re-sort happen before the
    // ring is checked.
    alpha.lastConnectedAt = now;
    m_env.hosts().upsert(alpha);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listModel()->rowOfHost(UuidText::toString(alpha.id)) == 0; }));
    EXPECT_EQ(ringedHost(), "Alpha") << "Recent re-sorted";
    EXPECT_TRUE(m_warnings.all().isEmpty()) << m_warnings.all().join(u'\n').toStdString();
}
