// The tour's steps in the file browser: its ⋯ menu, a row's menu, the
// transfers and the text editor's save over a file changed on the server.

#include "ActionTour.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>

using namespace Qt::StringLiterals;

// Drives the file browser the way a user would and checks each result in the served folder on
// disk, not only on screen. The helpers close popups down to one layer, the browser, before
// opening its ⋯ menu or a row's menu, so each choice starts from the same place. listed reads
// which names the browser's rows show. filesMenus and fileRowMenus run in order and rely on files
// that earlier steps left behind: typed.txt was already uploaded, and old.log is renamed to
// new.log and then deleted. fileRowMenus opens the editor, and editorConflict then works inside
// it.
bool ActionTour::openFilesMenu()
{
    // Anything above the browser is closed first, so the ⋯ button is not covered by an earlier
    // menu or alert.
    m_press.closeDownTo(1);
    return m_press.pressOpening(u"browserActionsButton"_s);
}

bool ActionTour::chooseInFilesMenu(const QString &entry)
{
    // If the menu fails to open, the && stops there and no entry is pressed.
    return openFilesMenu() && m_press.pressEntry(entry);
}

bool ActionTour::chooseInFileRowMenu(const QString &file, const QString &entry)
{
    m_press.closeDownTo(1);
    // The row is found by its "name" property. A file that no row shows makes openMenu fail, so
    // the entry is never pressed.
    return m_press.openMenu(u"fileRow"_s, "name", file) && m_press.pressEntry(entry);
}

bool ActionTour::listed(const QString &file) const
{
    // Only rows under browser() count. With no rows shown the loop finds nothing and returns
    // false.
    for (QQuickItem *row : ShownMainWindow::itemsNamed(browser(), u"fileRow"_s)) {
        if (row->property("name") == file)
            return true;
    }
    return false;
}

void ActionTour::filesMenus()
{
    ASSERT_TRUE(showSession(m_sessionID));
    m_press.closeDownTo(0);
    ASSERT_TRUE(openFileBrowser());
    // The lambda counts the .png files at the top of the served folder each time it runs. With 3
    // before the upload, the wait below ends when it sees 4.
    const auto pictures = [&] { return QDir(m_served.path()).entryList({u"*.png"_s}, QDir::Files).size(); };
    const qsizetype picturesBefore = pictures();
    ASSERT_TRUE(chooseInFilesMenu(u"Upload Photo or Video\u2026"_s) && pickClicked(u"tour.png"_s));
    // This uses connectTimeoutMs because the upload goes over the connection to the server.
    EXPECT_TRUE(m_press.waitFor([&] { return pictures() == picturesBefore + 1; }, u"the picture on the server"_s,
                                connectTimeoutMs));
    m_press.check(u"Files ⋯ › Upload Photo or Video"_s);

    // The terminal uploaded this file before: the browser asks.
    ASSERT_TRUE(chooseInFilesMenu(u"Upload File\u2026"_s) && enterPath(m_home.filePath(u"typed.txt"_s)));
    // The Keep Both button being shown proves the browser asked first instead of overwriting
    // typed.txt.
    ASSERT_TRUE(m_press.shown(u"conflictKeepBothButton"_s));
    m_press.check(u"Files ⋯ › Upload File › name conflict"_s);
    ASSERT_TRUE(answerAlert(u"conflictKeepBothButton"_s));
    // Two files matching typed*.txt mean the old copy stayed and the new one was added beside it.
    EXPECT_TRUE(m_press.waitFor(
        [&] { return QDir(m_served.path()).entryList({u"typed*.txt"_s}, QDir::Files).size() == 2; },
        u"both copies on the server"_s, connectTimeoutMs));

    // Pressed while disabled: the press stays in the menu. It once went
    // through to what lies under the entry, which closed the browser at
    // desktop size and opened a file at phone size.
    for (const QString &entry : {u"Take Photo\u2026"_s, u"Record Video\u2026"_s})
        checkCameraEntry([this] { return openFilesMenu(); }, entry, u"Files ⋯"_s, true);

    ASSERT_TRUE(chooseInFilesMenu(u"New Folder"_s));
    ASSERT_TRUE(m_press.fill(u"newFolderField"_s, u"made-here"_s));
    m_press.check(u"Files ⋯ › New Folder"_s);
    ASSERT_TRUE(answerAlert(u"createFolderButton"_s));
    // The server side and the listing are waited for separately, because the folder can exist on
    // disk before the browser lists it.
    EXPECT_TRUE(m_press.waitFor([&] { return QDir(m_served.filePath(u"made-here"_s)).exists(); },
                                u"the new folder on the server"_s));
    EXPECT_TRUE(m_press.waitFor([&] { return listed(u"made-here"_s); }, u"the new folder listed"_s));

    // The file is written straight into the served folder, so the browser can only learn of it
    // through Refresh.
    ASSERT_TRUE(writeLocalFile(m_served.filePath(u"behind.txt"_s), "made behind the browser's back\n"));
    ASSERT_TRUE(chooseInFilesMenu(u"Refresh"_s));
    EXPECT_TRUE(m_press.waitFor([&] { return listed(u"behind.txt"_s); }, u"the refreshed listing"_s));
    m_press.check(u"Files ⋯ › Refresh"_s);
    // Refresh makes the browser busy for a moment; the next step needs it idle.
    ASSERT_TRUE(m_press.waitFor([&] { return m_press.shown(u"browserActionsButton"_s, browser())->isEnabled(); },
                                u"the browser to be idle"_s));
    // Nothing opened under the entry that was chosen: the browser alone.
    EXPECT_TRUE(m_press.waitForPopups(1));
}

void ActionTour::fileRowMenus()
{
    ASSERT_TRUE(showSession(m_sessionID));
    ASSERT_TRUE(openFileBrowser());
    // report.csv is queued for download, and the transfer list it opens must be shown.
    ASSERT_TRUE(chooseInFileRowMenu(u"report.csv"_s, u"Queue Download"_s));
    ASSERT_TRUE(m_press.shown(u"transferList"_s));
    // An empty activeTransferState on the files model is taken to mean no transfer is still
    // running.
    ASSERT_TRUE(m_press.waitFor([&] { return filesModel()->property("activeTransferState").toString().isEmpty(); },
                                u"the download to finish"_s, connectTimeoutMs));
    m_press.check(u"Files › row menu › Queue Download"_s);
    // Done returns to the browser alone, and the queue banner then reopens the same transfer list.
    ASSERT_TRUE(m_press.press(u"transfersDoneButton"_s) && m_press.waitForPopups(1));
    ASSERT_TRUE(m_press.pressOpening(u"queueBannerOpen"_s) && m_press.shown(u"transferList"_s));
    m_press.check(u"Files › Queue"_s);
    const QString exported = m_home.filePath(u"exported.csv"_s);
    // The Export button is found by its text. The exported file must hold exactly the bytes the
    // server served.
    ASSERT_TRUE(m_press.pressOpening([&] { return m_press.shownWith(u"transferRowAction"_s, "text", u"Export"_s); })
                && enterPath(exported));
    EXPECT_TRUE(m_press.waitFor([&] { return fileContents(exported) == "report.csv as served\n"; },
                                u"the download exported"_s));
    m_press.check(u"Files › Transfers › Export"_s);
    ASSERT_TRUE(m_press.press(u"transfersDoneButton"_s) && m_press.waitForPopups(1));

    ASSERT_TRUE(chooseInFileRowMenu(u"old.log"_s, u"Rename"_s));
    ASSERT_TRUE(m_press.fill(u"renameField"_s, u"new.log"_s));
    m_press.check(u"Files › row menu › Rename"_s);
    ASSERT_TRUE(answerAlert(u"renameButton"_s));
    // The new name must hold the old file's contents, which proves it was a rename and not a new
    // empty file.
    EXPECT_TRUE(servedHolds(u"new.log"_s, "old.log as served\n"));

    // This deletes new.log, so it depends on the rename above having reached the server.
    ASSERT_TRUE(chooseInFileRowMenu(u"new.log"_s, u"Delete"_s));
    m_press.check(u"Files › row menu › Delete"_s);
    ASSERT_TRUE(answerAlert(u"confirmDeleteButton"_s));
    EXPECT_TRUE(m_press.waitFor([&] { return !QFile::exists(m_served.filePath(u"new.log"_s)); },
                                u"the file deleted on the server"_s));

    ASSERT_TRUE(chooseInFileRowMenu(u"notes.txt"_s, u"Edit Text"_s));
    editorConflict();
    // Closes every popup, editor included, so the next step starts from the window itself.
    m_press.closeDownTo(0);
}

void ActionTour::editorConflict()
{
    QQuickItem *text = m_press.shown(u"editorTextArea"_s);
    // The press must give the text area active focus before any keys are sent, or the typing would
    // go elsewhere.
    ASSERT_TRUE(m_press.press(text) && m_press.waitFor([&] { return text->hasActiveFocus(); }, u"the editor's focus"_s));
    // Ctrl+Home puts the cursor at the start. The text then reads "edited notes.txt as served\n",
    // which is the expected result below.
    ASSERT_TRUE(m_press.key(u"ctrl+Home"_s) && m_press.type(u"edited "_s));
    // Changing the server copy after the editor loaded it makes the save find a different remote
    // file, which raises the conflict.
    ASSERT_TRUE(writeLocalFile(m_served.filePath(u"notes.txt"_s), "changed on the server meanwhile\n"));
    ASSERT_TRUE(m_press.pressOpening(u"editorSaveButton"_s) && m_press.shown(u"conflictReplaceButton"_s));
    // The alert's title and its three buttons are each looked up by their text.
    ASSERT_TRUE(m_press.entry(u"Remote File Changed"_s));
    for (const QString &button : {u"Replace Remote"_s, u"Save a Copy"_s, u"Cancel"_s})
        EXPECT_TRUE(m_press.entry(button));
    m_press.check(u"Files › Edit Text › Save › Remote File Changed"_s);
    ASSERT_TRUE(answerAlert(u"conflictReplaceButton"_s));
    // After Replace Remote the server holds the editor's text, and the "changed on the server
    // meanwhile" line is gone.
    EXPECT_TRUE(servedHolds(u"notes.txt"_s, "edited notes.txt as served\n"));
    m_press.check(u"Files › Edit Text › Replace Remote"_s);
}
