/*
 * Exercises the snippet sheets on real stores kept in a temporary folder. It covers the picker
 * model's rows, empty states, footers and moves, the editor model's rules and saving, the variable
 * prompt model, and the QML picker, editor and confirmation sheets driven by mouse and keyboard.
 * The fixture builds one SnippetStore and the host store of a HostStoreDevice over the same data
 * folder, then gives both to the picker model, which is bound to host "web". show hands the same
 * two stores to each QML view it loads. A QAbstractItemModelTester in fatal mode watches the
 * picker model through every test.
 */
#include "common/UuidText.h"
#include "snippets/SnippetEditorModel.h"
#include "snippets/SnippetPickerModel.h"
#include "snippets/SnippetStore.h"
#include "snippets/SnippetVariablePromptModel.h"
#include "support/CollectedWarnings.h"
#include "support/HostFixtures.h"
#include "support/HostStoreDevice.h"
#include "support/ScopedUserDefaults.h"
#include "support/app/ShownMainWindow.h"
#include "support/terminal/SnippetFixtures.h"

#include <QAbstractItemModelTester>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The stores the sheets work with, in a folder of their own.
class SnippetSheetsTest : public ::testing::Test
{
protected:
    // Both stores take their paths from folder, which works because folder is declared, and so
    // constructed, before device and snippets; the two hosts are saved before the picker receives
    // the stores.
    SnippetSheetsTest()
        : device(folder.filePath(u"data"_s), folder.filePath(u"cloud"_s))
        , snippets(folder.filePath(u"data"_s))
    {
        device.store.upsert(web);
        device.store.upsert(db);
        picker.setStore(&snippets);
        picker.setHostStore(&device.store);
        picker.setHost(web);
    }

    // Reads one role from every row, in row order, as text.
    QStringList rowTexts(int role) const
    {
        QStringList texts;
        for (int row = 0; row < picker.rowCount(); ++row)
            texts.append(picker.data(picker.index(row), role).toString());
        return texts;
    }

    // The record's id carries n in its first field and its time lies n seconds ahead, so a larger
    // n is a later run; its name is "old name n" and its trigger is voice.
    SnippetRunRecord run(uint n, const QUuid &snippetID, const QUuid &hostID) const
    {
        return SnippetRunRecord{QUuid(n, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0), snippetID, u"old name %1"_s.arg(n), hostID,
                                u"web"_s, QDateTime::currentDateTimeUtc().addSecs(n), SnippetRunTrigger::voice};
    }

    // Shows the picker in `view` and moves the keyboard by Tab from its
    // search to the first snippet's row; that row, or null (with a test
    // failure) when it did not come there.
    QQuickItem *firstRowByTab(QQuickView &view, QSize size)
    {
        show(view, u"SnippetPickerSheet.qml"_s, {{u"host"_s, QVariant::fromValue(web)}}, size);
        // An ASSERT inside show returns only from show, so the caller checks for a fatal failure
        // before going on.
        if (HasFatalFailure())
            return nullptr;
        QQuickItem *search = ShownMainWindow::childOf(view.rootObject(), u"snippetSearchField"_s);
        // The search field takes focus by itself once shown, so the test waits for that instead of
        // setting it.
        EXPECT_TRUE(search && QTest::qWaitFor([&] { return search->hasActiveFocus(); }));
        QTest::keyClick(&view, Qt::Key_Tab);
        QQuickItem *row = view.activeFocusItem();
        EXPECT_TRUE(row && row->objectName() == u"snippetRow"_s);
        return row && row->objectName() == u"snippetRow"_s ? row : nullptr;
    }

    // Shows one of the snippets' screens (`qml`) in `view`, on the stores,
    // with `properties` besides.
    void show(QQuickView &view, const QString &qml, QVariantMap properties, QSize size)
    {
        // properties is taken by value, so the stores are added to this copy only.
        properties.insert(u"snippetStore"_s, QVariant::fromValue(&snippets));
        properties.insert(u"hostStore"_s, QVariant::fromValue(&device.store));
        // Lets the QML modules kept under qrc:/ be imported.
        view.engine()->addImportPath(u"qrc:/"_s);
        view.resize(size);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        // Initial properties must be set before setSource, because setSource creates the root
        // object with them.
        view.setInitialProperties(properties);
        view.setSource(QUrl(u"qrc:/Ottavel/snippets/"_s + qml));
        // Each QML error is reported, but the test goes on to the root-object check, so all errors
        // are listed at once.
        for (const QQmlError &error : view.errors())
            ADD_FAILURE() << error.toString().toStdString();
        ASSERT_TRUE(view.rootObject());
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    ScopedUserDefaults defaults;
    QTemporaryDir folder;
    HostStoreDevice device;
    SnippetStore snippets;
    SnippetPickerModel picker;
    // Declared after picker, so it is built after the model and destroyed before it.
    QAbstractItemModelTester tester{&picker, QAbstractItemModelTester::FailureReportingMode::Fatal};
    const Host web = testHost(1, u"web"_s);
    const Host db = testHost(2, u"db"_s);
};

} // namespace

TEST_F(SnippetSheetsTest, PickerEmptyStatesAndHistoryRows)
{
    EXPECT_EQ(picker.emptyStateTitle(), u"No Snippets"_s);
    // Snippet 9 does not exist yet, so its run gives a history row that is unavailable; that
    // history row alone still leaves the picker in its empty state.
    snippets.recordRun(run(1, testSnippetId(9), web.id));
    EXPECT_EQ(rowTexts(SnippetPickerModel::SectionIdRole), QStringList{u"history"_s});
    EXPECT_FALSE(picker.data(picker.index(0), SnippetPickerModel::IsAvailableRole).toBool());
    EXPECT_EQ(picker.data(picker.index(0), SnippetPickerModel::SymbolRole).toString(), u"mic.fill"_s);
    EXPECT_TRUE(picker.data(picker.index(0), SnippetPickerModel::CaptionRole).toString().endsWith(u"Snippet unavailable"_s));
    EXPECT_TRUE(picker.hasEmptyState());
    EXPECT_EQ(picker.emptyStateTitle(), u"No Snippets"_s);

    // A snippet only for db leaves web with no snippets of its own, so the title names the host
    // and no edit button is offered.
    snippets.upsert(testSnippet(1, u"db only"_s, u"ls"_s, {.hostIDs = {db.id}}));
    EXPECT_EQ(picker.emptyStateTitle(), u"No Snippets for This Host"_s);
    EXPECT_EQ(picker.emptyStateDescription(),
              u"Create a global snippet or edit a host-specific snippet to include \u2068web\u2069."_s);
    EXPECT_FALSE(picker.showsEditButton());

    // The record's snippet comes back, with its new name, and is available.
    snippets.upsert(testSnippet(9, u"current"_s, u"uptime"_s));
    EXPECT_TRUE(picker.data(picker.index(0), SnippetPickerModel::IsAvailableRole).toBool());
    // The name role keeps the name written in the run record, while the snippet role carries the
    // snippet as it is now.
    EXPECT_EQ(picker.data(picker.index(0), SnippetPickerModel::NameRole).toString(), u"old name 1"_s);
    EXPECT_EQ(picker.data(picker.index(0), SnippetPickerModel::SnippetRole).value<Snippet>().name, u"current"_s);

    // A search that matches no snippet still leaves the history row and changes the title.
    picker.setQuery(u"nothing like it"_s);
    EXPECT_EQ(picker.emptyStateTitle(), u"No Matching Snippets"_s);
    EXPECT_EQ(rowTexts(SnippetPickerModel::KindRole), QStringList{u"history"_s});

    // Runs 2 to 8 alternate hosts, odd n on web and even n on db, so web ends up with runs 1, 3, 5
    // and 7: four of the eight.
    for (uint n = 2; n <= 8; ++n)
        snippets.recordRun(run(n, testSnippetId(9), n % 2 ? web.id : db.id));
    picker.setQuery(QString());
    EXPECT_EQ(rowTexts(SnippetPickerModel::KindRole).count(u"history"_s), 4);
}

TEST_F(SnippetSheetsTest, PickerSectionsFootersDetailLinesAndMoves)
{
    // Snippets 1, 2 and 5 share folder ops, 3 is global and protected, and 4 is limited to host
    // 77, which is not in the host store; 5's command holds a right-to-left override and an escape
    // sequence.
    snippets.upsert(testSnippet(1, u"a"_s, u"one\n\n two"_s, {.folder = u"ops"_s}));
    snippets.upsert(testSnippet(2, u"b"_s, u"ls"_s, {.hostIDs = {web.id, db.id}, .runOnConnect = true,
                                                       .folder = u"ops"_s, .tags = {u"prod"_s, u"deploy"_s}}));
    snippets.upsert(testSnippet(3, u"c"_s, u"ls"_s, {.requiresConfirmation = true}));
    snippets.upsert(testSnippet(4, u"d"_s, u"ls"_s, {.hostIDs = {testHostId(77)}}));
    snippets.upsert(testSnippet(5, u"e"_s, u"echo 2 \u202Eexe.txt\u001b[31m"_s, {.folder = u"ops"_s}));
    // "d", limited only to a host no longer saved, comes last, to be edited.
    EXPECT_EQ(rowTexts(SnippetPickerModel::NameRole), (QStringList{u"a"_s, u"b"_s, u"e"_s, u"c"_s, u"d"_s}));
    // The ops snippets a, b and e come first in store order, then c.
    EXPECT_EQ(rowTexts(SnippetPickerModel::KindRole).last(), u"hostless"_s);
    // Detail parts are joined by a middle dot, b's hosts are listed by name, and tags are written
    // with #.
    EXPECT_EQ(rowTexts(SnippetPickerModel::DetailLineRole),
              (QStringList{u"Global \u00B7 Folder: ops"_s,
                           u"Hosts: web, db \u00B7 Runs on connect \u00B7 Folder: ops \u00B7 #prod #deploy"_s,
                           u"Global \u00B7 Folder: ops"_s, u"Global \u00B7 Requires confirmation"_s,
                           u"Host-specific"_s}));
    // Blank lines are dropped, a line's leading spaces are trimmed and lines are joined by " ; ",
    // so "one\n\n two" becomes "one ; two".
    EXPECT_EQ(picker.data(picker.index(0), SnippetPickerModel::PreviewRole).toString(), u"one ; two"_s);
    // A command's override and escapes are written out, not obeyed.
    EXPECT_EQ(picker.data(picker.index(2), SnippetPickerModel::PreviewRole).toString(),
              u"echo 2 \\u202Eexe.txt^[[31m"_s);
    // Only rows 3 (c) and 4 (d) carry footers; c's footer names the current host and d's explains
    // the deleted hosts.
    const QStringList footers = rowTexts(SnippetPickerModel::SectionFooterRole);
    EXPECT_EQ(footers.mid(0, 3), (QStringList{QString(), QString(), QString()}));
    EXPECT_TRUE(footers[3].startsWith(u"Showing global snippets plus snippets for \u2068web\u2069."_s));
    EXPECT_TRUE(footers[4].startsWith(u"The hosts these snippets were limited to have been deleted"_s));
    // scopeLabel gives the same label for a snippet whose only host is not saved.
    EXPECT_EQ(picker.scopeLabel(testSnippet(4, u"d"_s, u"ls"_s, {.hostIDs = {testHostId(77)}})), u"Host-specific"_s);
    EXPECT_TRUE(picker.showsEditButton());

    // Moving "e" up trades places with "b" only.
    picker.moveRow(2, true);
    EXPECT_EQ(rowTexts(SnippetPickerModel::NameRole), (QStringList{u"a"_s, u"e"_s, u"b"_s, u"c"_s, u"d"_s}));
    // In the store the two trade positions 1 and 4, so a, b, c, d, e becomes a, e, c, d, b and the
    // snippets between them keep their places.
    EXPECT_EQ(snippetNames(snippets.snippets()), (QStringList{u"a"_s, u"e"_s, u"c"_s, u"d"_s, u"b"_s}));

    // While searching nothing moves and the footer explains the search.
    picker.setQuery(u"ops"_s);
    EXPECT_FALSE(picker.showsEditButton());
    picker.moveRow(0, false);
    EXPECT_EQ(rowTexts(SnippetPickerModel::NameRole), (QStringList{u"a"_s, u"e"_s, u"b"_s}));
    EXPECT_TRUE(rowTexts(SnippetPickerModel::SectionFooterRole).last().startsWith(u"Search matches"_s));
    // A query of only spaces counts as no query.
    picker.setQuery(u"   "_s);
    EXPECT_TRUE(picker.showsEditButton());

    // The picker deletes by the id's text without braces.
    picker.deleteSnippet(testSnippetId(3).toString(QUuid::WithoutBraces));
    EXPECT_EQ(rowTexts(SnippetPickerModel::NameRole), (QStringList{u"a"_s, u"e"_s, u"b"_s, u"d"_s}));

    // On a host none of the others is for, "d" is still there to edit.
    picker.setHost(testHost(5, u"other"_s));
    EXPECT_EQ(rowTexts(SnippetPickerModel::NameRole), (QStringList{u"a"_s, u"e"_s, u"d"_s}));
    snippets.deleteSnippet(testSnippetId(1));
    snippets.deleteSnippet(testSnippetId(5));
    // A single hostless row is enough to leave the empty state.
    EXPECT_FALSE(picker.hasEmptyState());
    EXPECT_EQ(rowTexts(SnippetPickerModel::NameRole), QStringList{u"d"_s});
}

TEST_F(SnippetSheetsTest, EditorRulesAndSave)
{
    SnippetEditorModel editor;
    editor.setStore(&snippets);
    editor.setHostStore(&device.store);
    // The default host is the one preselected when the snippet is later limited to hosts.
    editor.setDefaultHostID(db.id);
    editor.load();
    EXPECT_EQ(editor.title(), u"New Snippet"_s);
    // A new snippet with no name or command cannot be saved, and whitespace alone counts as
    // nothing.
    EXPECT_FALSE(editor.canSave());
    EXPECT_EQ(editor.runOnConnectHint(), u"Limit this snippet to one or more hosts before enabling automatic runs."_s);
    editor.setName(u"   "_s);
    editor.setCommandText(u" \n "_s);
    EXPECT_FALSE(editor.canSave());
    // Surrounding spaces and line breaks are trimmed on save, as the stored name and command show.
    editor.setName(u"  Deploy  "_s);
    editor.setCommandText(u"\n./deploy.sh\n"_s);
    EXPECT_TRUE(editor.canSave());

    editor.setLimitsToHosts(true);
    EXPECT_EQ(editor.selectedHostIDs(), QSet<QUuid>{db.id});
    editor.setHostSelected(UuidText::toString(web.id), true);
    // Ids unknown to the host store can still be selected.
    editor.setHostSelected(UuidText::toString(testHostId(9)), true);
    editor.setHostSelected(UuidText::toString(testHostId(8)), true);
    // Host order (db before web), then unknown ids by their text.
    EXPECT_EQ(editor.hostIDsToSave(), (QList<QUuid>{db.id, web.id, testHostId(8), testHostId(9)}));

    // Each cause switches run-on-connect off; removing it leaves it off.
    const auto causes = std::vector<std::pair<std::function<void()>, std::function<void()>>>{
        {[&] { editor.setLimitsToHosts(false); }, [&] { editor.setLimitsToHosts(true); }},
        {[&] { editor.setRequiresConfirmation(true); }, [&] { editor.setRequiresConfirmation(false); }},
        {[&] { editor.setCommandText(u"cd {{dir}}"_s); }, [&] { editor.setCommandText(u"./deploy.sh"_s); }},
    };
    // For each pair the test switches run-on-connect on, applies the cause and checks that it is
    // off and cannot be enabled, then undoes the cause and checks that it stays off; a command
    // with the placeholder {{dir}} is one such cause.
    for (const auto &[cause, undo] : causes) {
        editor.setRunOnConnect(true);
        ASSERT_TRUE(editor.runOnConnect());
        cause();
        EXPECT_FALSE(editor.runOnConnect());
        EXPECT_FALSE(editor.canRunOnConnect());
        undo();
        EXPECT_FALSE(editor.runOnConnect());
    }
    // With no host selected while the snippet is limited, run-on-connect goes off, the warning
    // shows and saving is blocked.
    editor.setRunOnConnect(true);
    for (const Host &host : {db, web})
        editor.setHostSelected(UuidText::toString(host.id), false);
    editor.setHostSelected(UuidText::toString(testHostId(8)), false);
    editor.setHostSelected(UuidText::toString(testHostId(9)), false);
    EXPECT_FALSE(editor.runOnConnect());
    EXPECT_TRUE(editor.showsSelectHostWarning());
    EXPECT_FALSE(editor.canSave());
    // Reselecting web alone makes it the only host stored at the end.
    editor.setHostSelected(UuidText::toString(web.id), true);
    editor.setRunOnConnect(true);

    // setTagsText keeps the text as typed, and appendTag with a tag already present in any case
    // leaves it untouched. A new tag rewrites the list without empty entries or case duplicates,
    // keeping each tag's first spelling.
    editor.setTagsText(u"prod, Prod, , deploy , PROD"_s);
    editor.appendTag(u"Deploy"_s);
    EXPECT_EQ(editor.tagsText(), u"prod, Prod, , deploy , PROD"_s);
    editor.appendTag(u"logs"_s);
    EXPECT_EQ(editor.tagsText(), u"prod, deploy, logs"_s);
    // A folder of only spaces is saved as no folder.
    editor.setFolder(u"   "_s);

    QSignalSpy saved(&editor, &SnippetEditorModel::saved);
    editor.save();
    // The saved signal fires once on success.
    ASSERT_EQ(saved.count(), 1);
    ASSERT_EQ(snippets.snippets().size(), 1);
    const Snippet stored = snippets.snippets().first();
    EXPECT_EQ(stored.name, u"Deploy"_s);
    EXPECT_EQ(stored.commandText, u"./deploy.sh"_s);
    EXPECT_FALSE(stored.folder);
    EXPECT_EQ(stored.tags, (QStringList{u"prod"_s, u"deploy"_s, u"logs"_s}));
    EXPECT_EQ(stored.hostIDs, QList<QUuid>{web.id});
    EXPECT_TRUE(stored.runOnConnect);

    // An edited snippet stored with run-on-connect but protected opens with
    // it off; a failed write keeps the editor open with the reason.
    Snippet protectedOne = stored;
    protectedOne.requiresConfirmation = true;
    SnippetEditorModel edit;
    edit.setStore(&snippets);
    edit.setHostStore(&device.store);
    edit.setExistingSnippet(protectedOne);
    edit.load();
    EXPECT_EQ(edit.title(), u"Edit Snippet"_s);
    EXPECT_FALSE(edit.runOnConnect());
    // A plain file standing where the store's folder was fails the write,
    // also for root.
    const QString data = folder.filePath(u"data"_s);
    // The data folder is moved aside and an empty file takes its name, so the store cannot write
    // there.
    ASSERT_TRUE(QDir().rename(data, data + u".kept"_s));
    QFile blocker(data);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSignalSpy editSaved(&edit, &SnippetEditorModel::saved);
    edit.save();
    // The failed save emits no saved signal and sets an error message.
    EXPECT_EQ(editSaved.count(), 0);
    EXPECT_FALSE(edit.errorMessage().isEmpty());
    EXPECT_EQ(snippets.snippets().size(), 1);
    EXPECT_TRUE(snippets.snippets().first().requiresConfirmation);
    EXPECT_FALSE(snippets.snippets().first().runOnConnect);
    // Putting the folder back lets the same editor save.
    ASSERT_TRUE(QFile::remove(data));
    ASSERT_TRUE(QDir().rename(data + u".kept"_s, data));
    edit.save();
    EXPECT_EQ(editSaved.count(), 1);
}

TEST_F(SnippetSheetsTest, PromptNeedsEveryValueWithoutLineBreaksOrControls)
{
    SnippetVariablePromptModel prompt;
    // dir appears twice and opt once; each name is listed once, in order of first use.
    prompt.setSnippet(testSnippet(1, u"Go"_s, u"cd {{dir}} && ls {{dir}} {{opt}}"_s));
    prompt.seedMissingValues();
    EXPECT_EQ(prompt.placeholderNames(), (QStringList{u"dir"_s, u"opt"_s}));
    // Unset values are replaced by nothing.
    EXPECT_EQ(prompt.previewText(), u"cd  && ls  "_s);
    EXPECT_FALSE(prompt.canRun());
    // Without confirmation the button reads Run.
    EXPECT_EQ(prompt.runTitle(), u"Run"_s);
    struct Case
    {
        QString value;
        bool canRun;
        bool showsNote;
    };
    // A value of only spaces blocks running without a note, and spaces around text are accepted. A
    // newline, carriage return, escape, U+2028 line separator or U+0085 next-line blocks running
    // and shows a note, while "{{opt}}" is accepted as plain text.
    const Case cases[] = {
        {u"   "_s, false, false},
        {u" my dir "_s, true, false},
        {u"a\nb"_s, false, true},
        {u"a\rb"_s, false, true},
        {u"a\u001b[A"_s, false, true},
        {u"a\u2028b"_s, false, true},
        {u"a\u0085b"_s, false, true},
        {u"{{opt}}"_s, true, false},
    };
    // opt is set first so that only dir decides each case.
    prompt.setValue(u"opt"_s, u"-l"_s);
    for (const Case &c : cases) {
        prompt.setValue(u"dir"_s, c.value);
        EXPECT_EQ(prompt.canRun(), c.canRun) << c.value.toStdString();
        EXPECT_EQ(!prompt.valueNote(u"dir"_s).isEmpty(), c.showsNote) << c.value.toStdString();
    }
    // The last value, "{{opt}}", is inserted literally and not expanded a second time, while opt
    // itself gives "-l".
    EXPECT_EQ(prompt.previewText(), u"cd {{opt}} && ls {{opt}} -l"_s);
    prompt.setSnippet(testSnippet(2, u"Protected"_s, u"rm {{x}}"_s, {.requiresConfirmation = true}));
    // A snippet that requires confirmation renames the button Continue.
    EXPECT_EQ(prompt.runTitle(), u"Continue"_s);
}

TEST_F(SnippetSheetsTest, SheetsLoadAndAnswer)
{
    snippets.upsert(testSnippet(1, u"Uptime"_s, u"uptime"_s));
    // Reboot's only host is not saved, so it shows as the hostless second row.
    snippets.upsert(testSnippet(3, u"Reboot"_s, u"reboot"_s, {.hostIDs = {testHostId(9)}}));
    QQuickView view;
    show(view, u"SnippetPickerSheet.qml"_s, {{u"host"_s, QVariant::fromValue(web)}}, {640, 700});
    ASSERT_FALSE(HasFatalFailure());
    // Old-style SIGNAL strings connect the spies to signals declared in QML.
    QSignalSpy ran(view.rootObject(), SIGNAL(run(Snippet)));
    QSignalSpy done(view.rootObject(), SIGNAL(done()));
    QQuickItem *row = nullptr;
    // Rows appear after the view is exposed, so the test polls for the first one.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        row = ShownMainWindow::childOf(view.rootObject(), u"snippetRow"_s);
        return row && row->isVisible();
    }));
    // A snippet whose hosts are all deleted opens in the editor, which says
    // so, and is not run.
    QQuickItem *hostless = ShownMainWindow::itemsNamed(view.rootObject(), u"snippetRow"_s).value(1);
    ASSERT_TRUE(hostless);
    QTest::mouseClick(&view, Qt::LeftButton, {},
                      hostless->mapToScene(QPointF(hostless->width() / 2, hostless->height() / 2)).toPoint());
    QQuickItem *warning = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        warning = ShownMainWindow::itemsNamed(view.contentItem(), u"deletedHostsWarning"_s).value(0);
        return warning && warning->isVisible();
    }));
    // Opening the editor emits no run.
    EXPECT_EQ(ran.count(), 0);
    QObject *editorSheet = view.rootObject()->findChild<QObject *>(u"snippetEditorSheet"_s);
    ASSERT_TRUE(editorSheet);
    // Escape closes the editor sheet.
    QTest::keyClick(&view, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editorSheet->property("visible").toBool(); }));

    // Clicking Uptime emits run with that snippet and then done, once each.
    QTest::mouseClick(&view, Qt::LeftButton, {}, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    ASSERT_EQ(ran.count(), 1);
    EXPECT_EQ(ran.first().first().value<Snippet>().name, u"Uptime"_s);
    EXPECT_EQ(done.count(), 1);

    // The confirmation sheet: Return answers Cancel; Run is a click.
    QQuickView confirm;
    // The confirmation sheet gets its own view, set up like show but without the stores.
    confirm.engine()->addImportPath(u"qrc:/"_s);
    confirm.resize(480, 480);
    confirm.setInitialProperties({{u"snippet"_s, QVariant::fromValue(testSnippet(2, u"Wipe"_s, u"rm -rf x"_s,
                                                                                 {.requiresConfirmation = true}))}});
    confirm.setSource(QUrl(u"qrc:/Ottavel/snippets/SnippetConfirmationSheet.qml"_s));
    ASSERT_TRUE(confirm.rootObject());
    confirm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&confirm));
    QSignalSpy confirmed(confirm.rootObject(), SIGNAL(run(Snippet)));
    QSignalSpy closed(confirm.rootObject(), SIGNAL(done()));
    QQuickItem *runButton = ShownMainWindow::childOf(confirm.rootObject(), u"runButton"_s);
    ASSERT_TRUE(runButton);
    // Tab reaches Run, and Return still does not press it.
    QTest::keyClick(&confirm, Qt::Key_Tab);
    ASSERT_TRUE(runButton->hasActiveFocus());
    // Return on the focused Run button does not run.
    QTest::keyClick(&confirm, Qt::Key_Return);
    EXPECT_EQ(confirmed.count(), 0);
    QTest::keyClick(&confirm, Qt::Key_Backtab);
    // Back on Cancel, Return closes the sheet without running.
    QTest::keyClick(&confirm, Qt::Key_Return);
    EXPECT_EQ(confirmed.count(), 0);
    EXPECT_EQ(closed.count(), 1);
    // Only a click runs, and the sheet closes again.
    QTest::mouseClick(&confirm, Qt::LeftButton, {},
                      runButton->mapToScene(QPointF(runButton->width() / 2, runButton->height() / 2)).toPoint());
    EXPECT_EQ(confirmed.count(), 1);
    EXPECT_EQ(closed.count(), 2);
}

// The picker by keyboard: Tab leads from the search field to each snippet
// in turn, with its ring, and so do the arrows from a snippet; Return runs
// the one that has it.
TEST_F(SnippetSheetsTest, PickerSnippetsAreReachedAndRunByKeyboard)
{
    snippets.upsert(testSnippet(1, u"Uptime"_s, u"uptime"_s));
    snippets.upsert(testSnippet(2, u"Disk"_s, u"df -h"_s));
    QQuickView view;
    show(view, u"SnippetPickerSheet.qml"_s, {{u"host"_s, QVariant::fromValue(web)}}, {640, 700});
    ASSERT_FALSE(HasFatalFailure());
    QSignalSpy ran(view.rootObject(), SIGNAL(run(Snippet)));
    QQuickItem *search = ShownMainWindow::childOf(view.rootObject(), u"snippetSearchField"_s);
    ASSERT_TRUE(search && QTest::qWaitFor([&] { return search->hasActiveFocus(); }));
    // Uptime was saved first, so it is the first row; Tab goes on to Disk, and Up and Down move
    // between the two.
    const struct
    {
        Qt::Key key;
        QString ringed;
    } steps[] = {{Qt::Key_Tab, u"Uptime"_s}, {Qt::Key_Tab, u"Disk"_s}, {Qt::Key_Up, u"Uptime"_s},
                 {Qt::Key_Down, u"Disk"_s}};
    for (const auto &step : steps) {
        // SCOPED_TRACE labels any failure with the step's key.
        SCOPED_TRACE(step.key);
        QTest::keyClick(&view, step.key);
        QQuickItem *focused = view.activeFocusItem();
        ASSERT_TRUE(focused);
        EXPECT_EQ(focused->objectName(), u"snippetRow"_s);
        EXPECT_EQ(focused->property("name").toString(), step.ringed);
        // visualFocus is the property that shows the ring.
        EXPECT_TRUE(focused->property("visualFocus").toBool());
    }
    // Return runs the focused row, which is Disk after the last Down.
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_EQ(ran.count(), 1);
    EXPECT_EQ(ran.first().first().value<Snippet>().name, u"Disk"_s);
}

// A ringed snippet's menu opens by the menu key and by Shift+F10, on its
// first entry, and Escape gives the keyboard back to the row; Delete is
// chosen by keys.
TEST_F(SnippetSheetsTest, APickerRowsMenuOpensByKeys)
{
    snippets.upsert(testSnippet(1, u"Uptime"_s, u"uptime"_s));
    QQuickView view;
    QQuickItem *row = firstRowByTab(view, {640, 700});
    ASSERT_NE(row, nullptr);
    QObject *menu = nullptr;
    // Searches the children of the row and then of each parent in turn, since the menu need not be
    // a child of the row itself.
    for (QQuickItem *up = row; up && !menu; up = up->parentItem())
        menu = up->findChild<QObject *>(u"snippetRowMenu"_s);
    ASSERT_NE(menu, nullptr);
    // The menu key and Shift+F10 are each tried in turn.
    for (const auto &[key, modifiers] : {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
        SCOPED_TRACE(key);
        QTest::keyClick(&view, key, modifiers);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }));
        QTest::keyClick(&view, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }));
        // Escape must give focus back to the same row, with its ring.
        EXPECT_EQ(view.activeFocusItem(), row);
        EXPECT_TRUE(row->property("visualFocus").toBool());
    }
    // Delete, the second entry.
    QTest::keyClick(&view, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }));
    // The menu opens on its first entry, so one Down reaches Delete.
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Return);
    // Deletion may land after the key press, so the test waits for the store to be empty.
    EXPECT_TRUE(QTest::qWaitFor([&] { return snippets.snippets().isEmpty(); }));
}

// A snippet row's ring, which runs just inside the row's edge, goes round
// its marks and text, crossing none of them (it crossed the play mark at
// the row's end), at a phone's width as on a desktop.
TEST_F(SnippetSheetsTest, PickerRowRingCrossesNothingInTheRow)
{
    snippets.upsert(testSnippet(1, u"Restart the web server"_s, u"sudo systemctl restart nginx"_s,
                                {.requiresConfirmation = true}));
    // A phone width of 320 and a desktop width of 1280.
    for (const QSize size : {QSize(320, 600), QSize(1280, 700)}) {
        SCOPED_TRACE(size.width());
        QQuickView view;
        QQuickItem *row = firstRowByTab(view, size);
        ASSERT_NE(row, nullptr);
        QQuickItem *ring = ShownMainWindow::childOf(row, u"buttonFocusRing"_s);
        ASSERT_TRUE(ring && ring->isVisible());
        // The ring's stroke width, read from its border.
        const qreal stroke = ring->property("border").value<QObject *>()->property("width").toReal();
        // The ring's rectangle is shrunk by the stroke on every side, leaving the space inside the
        // drawn line.
        const QRectF inside = ring->mapRectToScene(ring->boundingRect()).adjusted(stroke, stroke, -stroke, -stroke);
        auto *content = row->property("contentItem").value<QQuickItem *>();
        ASSERT_TRUE(content);
        // Each visible part of the row's content must lie wholly in that space.
        for (QQuickItem *part : content->childItems()) {
            if (!part->isVisible())
                continue;
            const QRectF at = part->mapRectToScene(part->boundingRect());
            EXPECT_TRUE(inside.contains(at)) << at.left() << '-' << at.right() << ' ' << at.top() << '-' << at.bottom()
                                             << " in " << inside.left() << '-' << inside.right() << ' ' << inside.top()
                                             << '-' << inside.bottom();
        }
    }
}

// The editor by keyboard: the icon grid is one stop of Tab, on the chosen
// icon, whose ring shows only while the keyboard is there; the arrows
// choose another, without a word from Qt. Tab and Ctrl+Tab leave Commands
// without typing a tab, and Tab with lines selected puts a tab before each.
TEST_F(SnippetSheetsTest, EditorIconsAndCommandsByKeyboard)
{
    // Collects Qt warnings so the test can check that none mention activeFocusOnTab.
    CollectedWarnings warnings;
    QQuickView view;
    show(view, u"SnippetEditor.qml"_s, {}, {640, 900});
    ASSERT_FALSE(HasFatalFailure());
    // The sheet's own editor model, read from its editor property.
    auto *editor = view.rootObject()->property("editor").value<SnippetEditorModel *>();
    ASSERT_TRUE(editor);
    QQuickItem *name = ShownMainWindow::childOf(view.rootObject(), u"nameField"_s);
    // The name field has focus when the sheet opens, so one Tab goes from it to the icon grid.
    ASSERT_TRUE(name && QTest::qWaitFor([&] { return name->hasActiveFocus(); }));

    const QList<QQuickItem *> cells = ShownMainWindow::itemsNamed(view.rootObject(), u"symbolCell"_s);
    ASSERT_GT(cells.size(), 2);
    const QStringList choices = editor->symbolChoices();
    const auto ringOn = [](QQuickItem *cell) {
        QQuickItem *ring = ShownMainWindow::childOf(cell, u"buttonFocusRing"_s);
        return ring && ring->isVisible();
    };
    const qsizetype chosen = choices.indexOf(editor->symbol());
    ASSERT_GE(chosen, 0);
    // The chosen icon needs a neighbour on its right for the Right-arrow step.
    ASSERT_LT(chosen + 1, cells.size());
    EXPECT_FALSE(ringOn(cells.at(chosen))) << "a ring before the keyboard came";
    QTest::keyClick(&view, Qt::Key_Tab);
    ASSERT_TRUE(cells.at(chosen)->hasActiveFocus());
    EXPECT_TRUE(ringOn(cells.at(chosen)));
    // Right both chooses the next icon and moves focus and the ring to it.
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(editor->symbol(), choices.at(chosen + 1));
    EXPECT_TRUE(cells.at(chosen + 1)->hasActiveFocus());
    EXPECT_TRUE(ringOn(cells.at(chosen + 1)));
    EXPECT_FALSE(ringOn(cells.at(chosen)));
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_EQ(editor->symbol(), choices.at(chosen));
    EXPECT_TRUE(warnings.mentioning({u"activeFocusOnTab"_s}).isEmpty()) << warnings.all().join(u'\n').toStdString();
    // A second Tab leaves the grid for the folder field.
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_TRUE(ShownMainWindow::childOf(view.rootObject(), u"folderField"_s)->hasActiveFocus())
        << "Tab went on through the grid";

    QQuickItem *commands = ShownMainWindow::childOf(view.rootObject(), u"commandEditor"_s);
    ASSERT_TRUE(commands);
    // The key codes for A to Z equal the upper-case character codes, so a letter maps straight to
    // its key; a line break is sent as Return.
    const auto type = [&](const QString &text) {
        for (const QChar letter : text)
            QTest::keyClick(&view, letter == u'\n' ? Qt::Key_Return : Qt::Key(letter.toUpper().unicode()));
    };
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } leaving[] = {{Qt::Key_Tab, Qt::NoModifier},
                   {Qt::Key_Tab, Qt::ControlModifier},
                   {Qt::Key_Backtab, Qt::ShiftModifier},
                   {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier}};
    // Each round focuses Commands and selects all, so the typed text replaces the last round's and
    // the command stays "a\nb"; each leaving key must move focus out without inserting a tab.
    for (const auto &leave : leaving) {
        SCOPED_TRACE(int(leave.modifiers));
        commands->forceActiveFocus(Qt::TabFocusReason);
        QMetaObject::invokeMethod(commands, "selectAll");
        type(u"a\nb"_s);
        QTest::keyClick(&view, leave.key, leave.modifiers);
        EXPECT_FALSE(commands->hasActiveFocus());
        EXPECT_EQ(editor->commandText(), u"a\nb"_s);
    }
    commands->forceActiveFocus(Qt::TabFocusReason);
    // Ctrl+A selects both lines, and Tab then indents each one: "a\nb" becomes "\ta\n\tb", five
    // characters, all still selected.
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_TRUE(commands->hasActiveFocus());
    EXPECT_EQ(editor->commandText(), u"\ta\n\tb"_s);
    EXPECT_EQ(commands->property("selectionStart").toInt(), 0);
    EXPECT_EQ(commands->property("selectionEnd").toInt(), 5) << "the indented lines are no longer all selected";
}
