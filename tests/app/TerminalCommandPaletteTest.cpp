/*
 * Checks TerminalCommandPaletteModel and the QML palette built on it. Static cases cover matching
 * a query against the fixed action table, the table's texts and sections, and snippet subtitles.
 * The PaletteRows fixture binds a model to a temporary SnippetStore and a host whose name holds
 * markup, then checks the sections and rows listed, hidden actions, and that a selection asks to
 * close before handing the choice to a JavaScript handler on a later turn. The window test loads
 * the palette in a sheet and chooses rows by key, mouse and touch, checking the sheet is closed
 * before each choice arrives.
 */
#include "app/TerminalCommandPaletteModel.h"
#include "snippets/SnippetStore.h"
#include "support/HostFixtures.h"
#include "support/app/ScopedOttavelApp.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/ShownMainWindow.h"
#include "support/terminal/SnippetFixtures.h"

#include <QAbstractItemModelTester>
#include <QJSEngine>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QStringList actionIds(const QList<TerminalCommandPaletteAction> &actions)
{
    QStringList ids;
    // Takes each action by value; only its id is read.
    for (const TerminalCommandPaletteAction action : actions)
        ids.append(action.id());
    return ids;
}

QStringList allActionIds()
{
    return actionIds(TerminalCommandPaletteAction::allCases());
}

// The model's rows as "section:rowId", in list order.
QStringList rowsOf(const TerminalCommandPaletteModel &model)
{
    // Each row as "section:rowId", so order and section membership are compared in one list.
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        rows.append(model.data(index, TerminalCommandPaletteModel::SectionIdRole).toString() + u':'
                    + model.data(index, TerminalCommandPaletteModel::RowIdRole).toString());
    }
    return rows;
}

// Collapses runs of rows with the same section into one entry, giving the section order; a section
// split by another would appear twice.
QStringList sectionsOf(const TerminalCommandPaletteModel &model)
{
    QStringList sections;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString section = model.data(model.index(row), TerminalCommandPaletteModel::SectionIdRole).toString();
        if (sections.isEmpty() || sections.last() != section)
            sections.append(section);
    }
    return sections;
}

struct QueryCase
{
    QString query;
    QStringList actions;
};

} // namespace

// The search runs over title, subtitle and keywords as one lowercased text:
// the query must occur as one run, spaces included.
TEST(TerminalCommandPalette, FiltersActionsByOneContiguousLowercasedRun)
{
    // Case matters not ("Split"), surrounding whitespace is trimmed ("  Paste \n"), a
    // whitespace-only query lists everything, and word order matters ("mode copy" finds nothing
    // while "copy mode" finds tmuxCopyMode).
    const QList<QueryCase> cases{
        {u""_s, allActionIds()},
        {u" \n\t "_s, allActionIds()},
        {u"ctrl b"_s, {u"tmuxPrefix"_s}},
        {u"Split"_s, {u"tmuxSplitVertical"_s, u"tmuxSplitHorizontal"_s, u"otherPane"_s}},
        {u"tab"_s, {u"showHosts"_s, u"nextTab"_s, u"previousTab"_s}},
        {u"  Paste \n"_s, {u"pasteText"_s}},
        {u"copy mode"_s, {u"tmuxCopyMode"_s}},
        {u"mode copy"_s, {}},
        {u"scroll"_s,
         {u"searchTerminal"_s, u"copyScrollback"_s, u"exportScrollback"_s, u"openSettings"_s, u"tmuxCopyMode"_s}},
        {u"clipboard"_s, {u"uploadClipboard"_s, u"copySelection"_s, u"copyScrollback"_s, u"pasteText"_s}},
        {u"attach"_s, {u"uploadFile"_s, u"uploadClipboard"_s, u"uploadPhoto"_s}},
        {u"prefix + \""_s, {u"tmuxSplitHorizontal"_s}},
        {u"zzz"_s, {}},
    };
    for (const QueryCase &c : cases)
        EXPECT_EQ(actionIds(TerminalCommandPaletteModel::filteredActions(c.query)), c.actions) << c.query.toStdString();
}

TEST(TerminalCommandPalette, ActionTableKeepsItsTextsAndSections)
{
    // 25 actions; with the hint row this gives the 26 rows the empty-store model shows.
    ASSERT_EQ(TerminalCommandPaletteAction::allCases().size(), 25);
    const TerminalCommandPaletteAction split = TerminalCommandPaletteAction::tmuxSplitHorizontal;
    EXPECT_EQ(split.subtitle(), u"Send prefix + \"."_s);
    EXPECT_EQ(split.symbol(), u"rectangle.split.1x2"_s);
    EXPECT_EQ(TerminalCommandPaletteAction(TerminalCommandPaletteAction::openSettings).section().title(), u"App"_s);
    // fromRawValue maps the same id strings that id() returns back to the action.
    EXPECT_EQ(TerminalCommandPaletteAction::fromRawValue(u"pasteText"_s), TerminalCommandPaletteAction::pasteText);
    EXPECT_EQ(TerminalCommandPaletteAction::fromRawValue(u"browseFiles"_s), TerminalCommandPaletteAction::browseFiles);
    const TerminalCommandPaletteAction voice = TerminalCommandPaletteAction::voiceCommand;
    EXPECT_EQ(voice.title(), u"Voice Command"_s);
    EXPECT_EQ(voice.section().title(), TerminalCommandPaletteAction(TerminalCommandPaletteAction::openSnippetLibrary).section().title());
    // An action can be found by words absent from its title, since the keywords are part of the
    // searched text.
    EXPECT_EQ(actionIds(TerminalCommandPaletteModel::filteredActions(u"run snippet"_s)), QStringList{u"voiceCommand"_s});
    // Lowercased title, subtitle and keywords joined by single spaces: "search terminal", then the
    // subtitle with its full stop, then "find scrollback cmd f".
    EXPECT_EQ(TerminalCommandPaletteAction(TerminalCommandPaletteAction::searchTerminal).searchText(),
              u"search terminal find text in scrollback and the current screen. find scrollback cmd f"_s);
}

TEST(TerminalCommandPalette, SnippetSubtitleJoinsBadgesAndTrimmedLines)
{
    // Each snippet is scoped to host 1 so that only the two traits flags vary between calls.
    const auto subtitle = [](const QString &command, bool confirm, bool onConnect) {
        SnippetTraits traits;
        traits.requiresConfirmation = confirm;
        traits.runOnConnect = onConnect;
        traits.hostIDs = {testHostId(1)};
        return TerminalCommandPaletteModel::snippetSubtitle(testSnippet(1, u"s"_s, command, traits));
    };
    // Blank lines are dropped and each line trimmed, lines are joined with " ; ", and badges come
    // first, joined to the rest by a middle dot.
    EXPECT_EQ(subtitle(u"cd /srv\n\n   ls -la  "_s, true, false), u"Requires confirmation \u00B7 cd /srv ; ls -la"_s);
    EXPECT_EQ(subtitle(u""_s, true, true), u"Requires confirmation \u00B7 Runs on connect"_s);
    // No badges and no command give an empty subtitle, not a separator.
    EXPECT_EQ(subtitle(u""_s, false, false), u""_s);
    EXPECT_EQ(subtitle(u"\tuptime\t"_s, false, true), u"Runs on connect \u00B7 uptime"_s);
}

// The snippet section: matches only, the empty store's hint, nothing for a
// host whose snippets are all elsewhere, and the host's name as stored.
class PaletteRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store is set before the host.
        model.setSnippetStore(&store);
        model.setHost(host);
    }

    // Member order matters: the store is built from dir's path, and the tester must follow the
    // model it watches; Fatal makes any model inconsistency end the run.
    QTemporaryDir dir;
    SnippetStore store{dir.path()};
    // Markup, a %1 and padding in the name check that the footer shows the name exactly as stored.
    Host host = testHost(1, u"  <b>web</b> %1 "_s);
    TerminalCommandPaletteModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(PaletteRows, EmptyStoreShowsTheHintAboveEveryActionSection)
{
    // With an empty store the runSnippet section holds only the hint, above every action section.
    EXPECT_EQ(sectionsOf(model), (QStringList{u"runSnippet"_s, u"terminal"_s, u"clipboard"_s, u"snippets"_s,
                                              u"tmux"_s, u"app"_s}));
    EXPECT_EQ(model.data(model.index(0), TerminalCommandPaletteModel::KindRole), u"hint"_s);
    EXPECT_EQ(model.rowCount(), 26);
    EXPECT_EQ(rowsOf(model).last(), u"app:otherPane"_s);
    // The hint is text, not a choice.
    QSignalSpy dismissed(&model, &TerminalCommandPaletteModel::dismissRequested);
    // Selecting the hint emits no dismissRequested.
    model.select(0);
    EXPECT_EQ(dismissed.count(), 0);

    // With no match the hint goes too, leaving no rows.
    model.setQuery(u"zzz"_s);
    EXPECT_TRUE(model.showsNoResults());
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(PaletteRows, ShowsOnlyMatchingVisibleSnippetsWithTheFooterLast)
{
    // Snippet 1 is global, 2 is for this host, 3 is for host 9 and must not be listed.
    store.upsert(testSnippet(1, u"copy mode"_s, u"tmux copy-mode"_s));
    store.upsert(testSnippet(2, u"deploy"_s, u"make deploy"_s, {.hostIDs = {host.id}}));
    store.upsert(testSnippet(3, u"elsewhere"_s, u"true"_s, {.hostIDs = {testHostId(9)}}));

    EXPECT_EQ(rowsOf(model).mid(0, 2),
              (QStringList{u"runSnippet:"_s + testSnippetId(1).toString(QUuid::WithoutBraces).toUpper(),
                           u"runSnippet:"_s + testSnippetId(2).toString(QUuid::WithoutBraces).toUpper()}));
    // The footer is carried by the last snippet row, index 1, and not by the first.
    const QString footer = model.data(model.index(1), TerminalCommandPaletteModel::SectionFooterRole).toString();
    EXPECT_TRUE(footer.startsWith(u"Showing global snippets plus snippets for \u2068  <b>web</b> %1 \u2069. Snippets with"_s))
        << footer.toStdString();
    EXPECT_TRUE(model.data(model.index(0), TerminalCommandPaletteModel::SectionFooterRole).toString().isEmpty());

    // Terms are matched one by one for snippets, as one run for actions.
    model.setQuery(u"mode copy"_s);
    // Snippet terms are matched one by one, so the "copy mode" snippet matches while no action
    // does.
    EXPECT_EQ(sectionsOf(model), QStringList{u"runSnippet"_s});
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_FALSE(model.showsNoResults());

    // A query that matches actions only: no snippet section, no hint.
    model.setQuery(u"scroll"_s);
    // Only action sections: a query that misses every snippet shows no hint either.
    EXPECT_EQ(sectionsOf(model), (QStringList{u"terminal"_s, u"clipboard"_s, u"tmux"_s, u"app"_s}));

    // Store changes show at once.
    model.setQuery(u"deploy"_s);
    // The row disappears through the store's own change, without another setQuery.
    store.deleteSnippet(testSnippetId(2));
    EXPECT_TRUE(model.showsNoResults());
}

TEST_F(PaletteRows, SnippetsAllScopedElsewhereShowNoSnippetSection)
{
    store.upsert(testSnippet(3, u"elsewhere"_s, u"true"_s, {.hostIDs = {testHostId(9)}}));
    EXPECT_EQ(sectionsOf(model).first(), u"terminal"_s);
    // 25 action rows and no hint: the hint is only for a store with no snippets at all.
    EXPECT_EQ(model.rowCount(), 25);
}

// Actions that cannot act now are left out, whatever the search, and come
// back once they can.
TEST_F(PaletteRows, HiddenActionsAreLeftOutUntilTheyCanAct)
{
    model.setQuery(u"pane"_s);
    ASSERT_TRUE(rowsOf(model).contains(u"app:otherPane"_s));
    // Actions are hidden by id, and the filter stays in force when the query changes.
    model.setHiddenActions({u"otherPane"_s, u"uploadFile"_s});
    EXPECT_FALSE(rowsOf(model).contains(u"app:otherPane"_s));
    model.setQuery(u"attach"_s);
    EXPECT_EQ(rowsOf(model), (QStringList{u"terminal:uploadClipboard"_s, u"terminal:uploadPhoto"_s}));
    model.setHiddenActions({});
    EXPECT_EQ(rowsOf(model),
              (QStringList{u"terminal:uploadFile"_s, u"terminal:uploadClipboard"_s, u"terminal:uploadPhoto"_s}));
}

// Choosing asks to close first; the handler runs once, on a later turn.
TEST_F(PaletteRows, SelectAsksToCloseThenHandsTheChoiceBackOnceLater)
{
    store.upsert(testSnippet(1, u"deploy"_s, u"make deploy"_s));
    QJSEngine engine;
    engine.newQObject(&model);
    // The model is a fixture member, so the engine must not take ownership and delete it.
    QJSEngine::setObjectOwnership(&model, QJSEngine::CppOwnership);
    engine.globalObject().setProperty(u"calls"_s, engine.newArray());
    model.setSelectionHandler(engine.evaluate(
        u"(function (s) { calls.push(s.isSnippet ? 'snippet:' + s.snippet.name : 'action:' + s.action) })"_s));
    QStringList events;
    // Each dismissal records the calls made so far, showing whether the handler ran before the
    // sheet was asked to close.
    QObject::connect(&model, &TerminalCommandPaletteModel::dismissRequested, [&] {
        events.append(u"dismiss, calls so far: "_s + engine.globalObject().property(u"calls"_s).toString());
    });

    model.select(0);
    model.select(model.rowCount() - 1);
    EXPECT_EQ(events, (QStringList{u"dismiss, calls so far: "_s, u"dismiss, calls so far: "_s}));
    // Right after both selections the handler has not run yet.
    EXPECT_EQ(engine.globalObject().property(u"calls"_s).property(u"length"_s).toInt(), 0);
    // Both choices arrive later, in the order they were selected.
    QTRY_COMPARE(engine.globalObject().property(u"calls"_s).toString(), u"snippet:deploy,action:openSettings"_s);
    QTest::qWait(20);
    // After a further 20 ms there are still two calls, so each selection is handed back once.
    EXPECT_EQ(engine.globalObject().property(u"calls"_s).property(u"length"_s).toInt(), 2);
}

// The palette in a sheet of a real window, as a terminal screen will show
// it: every row is there, a tapped row closes the sheet and comes back.
TEST(TerminalCommandPaletteWindow, ShowsEveryRowAndHandsBackATappedAction)
{
    ScopedUserDefaults defaults;
    ScopedOttavelApp app;
    app->snippetStore()->upsert(testSnippet(1, u"deploy"_s, u"make deploy"_s));
    QQmlApplicationEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    // The host is passed in as an initial property so the QML can bind the palette's host to it.
    engine.setInitialProperties({{u"paletteHost"_s, QVariant::fromValue(testHost(1, u"web"_s))}});
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import Ottavel
        ApplicationWindow {
            id: root
            width: 700; height: 900; visible: true
            property host paletteHost
            property var chosen: []
            property bool wasClosedFirst: false
            OttavThemeInstaller {}
            OttavSheet {
                id: sheet
                objectName: "paletteSheet"
                content: Component {
                    TerminalCommandPalette {
                        snippetStore: OttavelApp.snippetStore
                        host: root.paletteHost
                        selectionHandler: selection => {
                            root.wasClosedFirst = !sheet.visible
                            root.chosen = root.chosen.concat([selection.isSnippet ? selection.snippet.name
                                                                                  : selection.action])
                        }
                        onFinished: sheet.close()
                    }
                }
            }
            Component.onCompleted: sheet.present()
        })"_ba);
    QQuickWindow *window = ShownMainWindow::activeRootWindow(engine);
    ASSERT_NE(window, nullptr);
    // Waits for a child with that objectName to be visible with a positive width; on timeout it
    // records a failure and returns whatever was last found, possibly null.
    const auto shown = [&](const QString &name) {
        QQuickItem *found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            found = ShownMainWindow::childOf(window->contentItem(), name);
            return found && found->isVisible() && found->width() > 0;
        })) << name.toStdString();
        return found;
    };
    QQuickItem *list = shown(u"paletteList"_s);
    ASSERT_NE(list, nullptr);
    // One global snippet and 25 actions give 26 rows; with a snippet present there is no hint row.
    EXPECT_EQ(list->property("count").toInt(), 26);
    EXPECT_NE(shown(u"paletteSectionFooter"_s), nullptr);

    QQuickItem *search = shown(u"paletteSearchField"_s);
    ASSERT_NE(search, nullptr);
    // The search field must have focus as the sheet opens, so typed keys go to it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return search->hasActiveFocus(); }));
    for (const char letter : "paste"_ba)
        QTest::keyClick(window, letter);
    // Return in the search field chooses nothing: one row is left, and nothing is handed back.
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(list->property("count").toInt(), 1);
    EXPECT_TRUE(window->property("chosen").toStringList().isEmpty());

    QQuickItem *row = shown(u"paletteRow_pasteText"_s);
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {}, row->mapToScene({row->width() / 2, row->height() / 2}).toPoint());
    QTRY_COMPARE(window->property("chosen").toStringList(), QStringList{u"pasteText"_s});
    // The sheet was already hidden when the handler ran.
    EXPECT_TRUE(window->property("wasClosedFirst").toBool());

    // A finger's tap chooses as a click does.
    QMetaObject::invokeMethod(window->findChild<QObject *>(u"paletteSheet"_s), "present");
    QQuickItem *reconnect = shown(u"paletteRow_reconnect"_s);
    ASSERT_NE(reconnect, nullptr);
    const QPoint at = reconnect->mapToScene({reconnect->width() / 2, reconnect->height() / 2}).toPoint();
    // A touch press and release at the row's centre, not a mouse click.
    QTest::touchEvent(window, ShownMainWindow::touchScreen()).press(0, at, window);
    QTest::touchEvent(window, ShownMainWindow::touchScreen()).release(0, at, window);
    QTRY_COMPARE(window->property("chosen").toStringList(), (QStringList{u"pasteText"_s, u"reconnect"_s}));

    // From the search, Down reaches the rows, and Return chooses the row
    // with the keyboard as Space does.
    QMetaObject::invokeMethod(window->findChild<QObject *>(u"paletteSheet"_s), "present");
    search = shown(u"paletteSearchField"_s);
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->hasActiveFocus(); }));
    for (const char letter : "next tab"_ba)
        QTest::keyClick(window, letter);
    // Down moves focus from the search field to the first matching row.
    QTest::keyClick(window, Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->activeFocusItem()->objectName() == u"paletteRow_nextTab"_s; }));
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_COMPARE(window->property("chosen").toStringList(),
                 (QStringList{u"pasteText"_s, u"reconnect"_s, u"nextTab"_s}));

    // Done closes it and hands back nothing.
    QMetaObject::invokeMethod(window->findChild<QObject *>(u"paletteSheet"_s), "present");
    QQuickItem *done = shown(u"paletteDoneButton"_s);
    ASSERT_NE(done, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {}, done->mapToScene({done->width() / 2, done->height() / 2}).toPoint());
    // Done closes the sheet; the 20 ms wait then checks that no late choice arrives.
    QTRY_VERIFY(!window->findChild<QObject *>(u"paletteSheet"_s)->property("visible").toBool());
    QTest::qWait(20);
    EXPECT_EQ(window->property("chosen").toStringList(),
              (QStringList{u"pasteText"_s, u"reconnect"_s, u"nextTab"_s}));
}
