/*
 * Drives the app's main window over its own stores to check that editing sheets ask "Discard
 * Changes?" before typed text is lost, and that deleting a host asks before it goes. SetUp saves
 * one host, "web", and load() builds a new ShownMainWindow, so a pass that closed the window can
 * start again with a fresh one. The helpers look at every item sharing an object name and act only
 * on a visible one. clickShown waits for the item to show and for the window to finish making
 * items before it clicks. Each test ends by checking that QML produced no warnings.
 */
#include "common/UuidText.h"
#include "hosts/HostListModel.h"
#include "snippets/SnippetStore.h"
#include "stores/HostStore.h"
#include "support/CollectedWarnings.h"
#include "support/HostFixtures.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/ScopedOttavelApp.h"
#include "support/app/ShownMainWindow.h"
#include "support/terminal/SnippetFixtures.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The app's window over its own stores, with one saved host, "web".
class UnsavedChangesWindowTest : public ::testing::Test
{
protected:
    // Any result other than std::nullopt from upsert fails the setup before any window is loaded.
    void SetUp() override { ASSERT_EQ(app->hostStore()->upsert(web), std::nullopt); }

    bool load()
    {
        // Resetting the unique_ptr destroys the previous window first, so each load starts from a
        // newly made main window.
        main = std::make_unique<ShownMainWindow>();
        return main->load();
    }
    QQuickWindow *window() const { return main->window(); }
    bool isShown(const QString &name) const
    {
        for (QQuickItem *item : main->items(name)) {
            if (item->isVisible())
                return true;
        }
        return false;
    }
    // With shown false this waits until no item of that name is visible, within qWaitFor's default
    // timeout.
    bool waitShown(const QString &name, bool shown = true) const
    {
        return QTest::qWaitFor([&] { return isShown(name) == shown; });
    }
    bool clickShown(const QString &name) const
    {
        // The && order matters: the click happens only once the item shows and item making has
        // stopped, and a timed-out wait returns false without clicking.
        return waitShown(name) && QTest::qWaitFor([&] { return !main->isMakingItems(); }) && main->clickShown(name);
    }
    // Assumes hostListView exists in the loaded window; there is no null check on the item.
    HostListModel *hostList() const
    {
        return main->item(u"hostListView"_s)->property("listModel").value<HostListModel *>();
    }
    void press(Qt::Key key) const { QTest::keyClick(window(), key); }
    // The shown "Discard Changes?" question, found from its Cancel.
    QObject *discardQuestion() const
    {
        // Walks QObject parents, not visual parents, from the first visible Cancel up to the alert
        // object; callers dereference the result, so it must be shown first.
        for (QQuickItem *button : main->items(u"keepEditingButton"_s)) {
            if (!button->isVisible())
                continue;
            for (QObject *up = button; up; up = up->parent()) {
                if (up->objectName() == u"discardChangesAlert"_s)
                    return up;
            }
        }
        return nullptr;
    }
    QString shownText(const QString &name) const
    {
        for (QQuickItem *item : main->items(name)) {
            if (item->isVisible())
                return item->property("text").toString();
        }
        return {};
    }

    // Members are destroyed in reverse order, so the window goes before the app and its stores,
    // and warnings are collected until last.
    CollectedWarnings warnings;
    ScopedUserDefaults defaults;
    ScopedOttavelApp app;
    std::unique_ptr<ShownMainWindow> main;
    const Host web = testHost(1, u"web"_s);
};

} // namespace

// Every sheet a person types into asks "Discard Changes?" before what they
// typed goes: when the window closes over it (Cancel, the default, keeps the
// window and the text; Discard lets it close), on its Cancel and on Escape.
// Typing the change away again leaves nothing to ask about.
TEST_F(UnsavedChangesWindowTest, ClosingTheWindowOverAnEditedSheetAsksFirst)
{
    // Captures the menu item's name by value, so each returned opener keeps its own item; Settings
    // and SSH Keys are opened only when Add Key is not already on screen.
    const auto openKeys = [&](const QString &item) {
        return [=, this] {
            if (!isShown(u"addKeyButton"_s))
                ASSERT_TRUE(clickShown(u"settingsButton"_s) && clickShown(u"sshKeysRow"_s));
            ASSERT_TRUE(clickShown(u"addKeyButton"_s) && clickShown(item));
        };
    };
    struct Place
    {
        const char *name;
        std::function<void()> open;
        QString field;
    };
    const Place places[] = {
        {"a saved host's editor", [&] { hostList()->editHost(UuidText::toString(web.id)); }, u"nameField"_s},
        {"a new host's editor", [&] { hostList()->createHost(); }, u"nameField"_s},
        {"a tunnel profile's editor",
         [&] {
             // On the second open in a pass the tunnels sheet is still shown behind the closed
             // editor, so it is opened only when absent.
             if (!isShown(u"newProfileButton"_s))
                 hostList()->showTunnels(UuidText::toString(web.id));
             ASSERT_TRUE(clickShown(u"newProfileButton"_s));
         },
         u"nameField"_s},
        {"the key generator", openKeys(u"generateKeyItem"_s), u"keyNameField"_s},
        {"the key import", openKeys(u"importKeyItem"_s), u"keyNameField"_s},
    };
    for (const Place &place : places) {
        SCOPED_TRACE(place.name);
        // The previous pass ended with the window closed by Discard, so each place needs a window
        // loaded again.
        ASSERT_TRUE(load());
        place.open();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitShown(place.field));
        ASSERT_TRUE(clickShown(place.field));
        const QString before = shownText(place.field);
        // End puts the cursor after the existing text, so X appends one character and the field
        // differs from `before`.
        press(Qt::Key_End);
        press(Qt::Key_X);
        ASSERT_EQ(shownText(place.field), before + u"x"_s);

        // Closing over an edited sheet must raise the question instead of closing; the window
        // staying visible is checked next.
        window()->close();
        ASSERT_TRUE(waitShown(u"keepEditingButton"_s));
        EXPECT_TRUE(window()->isVisible());
        EXPECT_EQ(discardQuestion()->property("message").toString(),
                  u"Ottavel is quitting. Your changes haven't been saved."_s);
        // Cancel takes focus by default, so Return here answers Cancel and keeps both the window
        // and the typed text.
        ASSERT_TRUE(QTest::qWaitFor([&] { return main->shown(u"keepEditingButton"_s)->hasActiveFocus(); }));
        press(Qt::Key_Return);
        ASSERT_TRUE(waitShown(u"keepEditingButton"_s, false));
        EXPECT_TRUE(window()->isVisible());
        EXPECT_EQ(shownText(place.field), before + u"x"_s);

        // Escape, and the sheet's Cancel, ask too.
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitShown(u"keepEditingButton"_s));
        // Asked from the sheet rather than from quitting, the message drops its quitting sentence.
        EXPECT_EQ(discardQuestion()->property("message").toString(), u"Your changes haven't been saved."_s);
        // A second Escape dismisses the question the same way Cancel does, leaving the sheet open.
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitShown(u"keepEditingButton"_s, false));
        ASSERT_TRUE(clickShown(u"cancelButton"_s));
        ASSERT_TRUE(waitShown(u"keepEditingButton"_s));
        ASSERT_TRUE(clickShown(u"keepEditingButton"_s));
        ASSERT_TRUE(waitShown(u"keepEditingButton"_s, false));
        EXPECT_TRUE(isShown(place.field));

        // Unchanged again: the sheet goes at once.
        ASSERT_TRUE(clickShown(place.field));
        // Backspace removes the appended x, so the text equals `before` again and Escape closes
        // the sheet with no question.
        press(Qt::Key_End);
        press(Qt::Key_Backspace);
        ASSERT_EQ(shownText(place.field), before);
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitShown(place.field, false));
        EXPECT_FALSE(isShown(u"keepEditingButton"_s));

        place.open();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(clickShown(place.field));
        press(Qt::Key_X);
        window()->close();
        // Discard lets the pending close go through, so the window hides.
        ASSERT_TRUE(clickShown(u"discardChangesButton"_s));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window()->isVisible(); }));
    }
    EXPECT_TRUE(warnings.fromQml().isEmpty()) << warnings.fromQml().join(u'\n').toStdString();
}

// Deleting a host asks first on every way to it, Cancel the default: Escape
// and Cancel keep it. Delete takes it, and its id leaves every snippet's host
// limit; a snippet limited to it alone stays limited (to no saved host).
TEST_F(UnsavedChangesWindowTest, DeletingAHostAsksFirstOnEveryWay)
{
    const Host db = testHost(2, u"db"_s);
    ASSERT_EQ(app->hostStore()->upsert(db), std::nullopt);
    // Snippet 1 is limited to both hosts and snippet 2 to web alone, the two cases checked after
    // the delete.
    ASSERT_TRUE(app->snippetStore()->upsert(testSnippet(1, u"both"_s, u"ls"_s, {.hostIDs = {web.id, db.id}})));
    ASSERT_TRUE(app->snippetStore()->upsert(testSnippet(2, u"web only"_s, u"ls"_s, {.hostIDs = {web.id}})));
    ASSERT_TRUE(load());
    const auto rowOf = [&](const QString &name) -> QQuickItem * {
        // A frame is rendered first so rows are laid out before a visible row named "web" is
        // picked.
        main->renderFrame();
        for (QQuickItem *row : main->items(u"hostEntry"_s)) {
            if (row->property("name").toString() == name && row->isVisible())
                return row;
        }
        return nullptr;
    };
    const auto fromMenu = [&] {
        QQuickItem *row = rowOf(u"web"_s);
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(window(), Qt::RightButton, {}, row->mapToScene({row->width() / 2, 10}).toPoint());
        ASSERT_TRUE(clickShown(u"deleteHostMenuItem"_s));
    };
    const auto fromKeys = [&] {
        QQuickItem *row = rowOf(u"web"_s);
        ASSERT_NE(row, nullptr);
        // The row must hold active focus for the Delete key to reach it.
        row->forceActiveFocus(Qt::TabFocusReason);
        press(Qt::Key_Delete);
    };
    const auto fromSwipe = [&] {
        QQuickItem *row = rowOf(u"web"_s);
        ASSERT_NE(row, nullptr);
        QQuickItem *action = ShownMainWindow::childOf(row, u"swipeDelete"_s);
        ASSERT_NE(action, nullptr);
        // Invokes the swipe action's triggered signal directly instead of performing a swipe
        // gesture.
        QMetaObject::invokeMethod(action, "triggered");
    };
    // Each way is asked twice: once dismissed by Escape, once by the Keep button; both must leave
    // both hosts saved.
    for (const auto &ask : {std::function<void()>(fromMenu), std::function<void()>(fromKeys),
                            std::function<void()>(fromSwipe)}) {
        ask();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitShown(u"keepHostButton"_s));
        ASSERT_TRUE(QTest::qWaitFor([&] { return main->shown(u"keepHostButton"_s)->hasActiveFocus(); }));
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitShown(u"keepHostButton"_s, false));
        ask();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(clickShown(u"keepHostButton"_s));
        ASSERT_TRUE(waitShown(u"keepHostButton"_s, false));
        EXPECT_EQ(app->hostStore()->hosts().size(), 2);
    }

    fromMenu();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitShown(u"confirmDeleteHostButton"_s));
    QObject *alert = main->shown(u"confirmDeleteHostButton"_s);
    // Climbs QObject parents from the confirm button to the alert that holds its title and
    // message.
    while (alert && alert->objectName() != u"deleteHostAlert"_s)
        alert = alert->parent();
    ASSERT_NE(alert, nullptr);
    // The name is wrapped in curly quotes plus the Unicode first-strong-isolate and
    // pop-directional-isolate marks.
    EXPECT_EQ(alert->property("title").toString(), u"Delete \u201C\u2068web\u2069\u201D?"_s);
    EXPECT_EQ(alert->property("message").toString(),
              u"Its stored password or key, its trusted host key and its tunnel profiles are deleted with it. "
              u"This can't be undone."_s);
    ASSERT_TRUE(clickShown(u"confirmDeleteHostButton"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->hostStore()->hosts().size() == 1; }));
    EXPECT_EQ(app->hostStore()->hosts().first().id, db.id);
    const QList<Snippet> snippets = app->snippetStore()->snippets();
    ASSERT_EQ(snippets.size(), 2);
    // Worked case: {web, db} loses web and becomes {db}; {web} alone would become empty, so it
    // stays {web}.
    EXPECT_EQ(snippets[0].hostIDs, QList<QUuid>{db.id});
    EXPECT_EQ(snippets[1].hostIDs, QList<QUuid>{web.id});
    EXPECT_TRUE(warnings.fromQml().isEmpty()) << warnings.fromQml().join(u'\n').toStdString();
}
