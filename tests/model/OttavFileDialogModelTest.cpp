/*
 * Tests a file dialog model and the path resolution it relies on, against a temporary folder
 * rebuilt for each test. The fixture creates the files, cleans paths for comparison, and drives
 * the dialog the way a person would: setFileMode, then start on a folder, then typing, tapping or
 * choosing rows, then submit. Each test watches the accepted signal through a QSignalSpy and reads
 * the outcome from selectedFiles, folder, fileName, message or replaceQuestion. The last test
 * calls PickerFolder::resolved directly with plain strings and no folder on disk.
 */
#include "design/OttavFileDialogModel.h"
#include "platform/PickerFolder.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Mode = OttavFileDialogModel::FileMode;

// A folder with a file, a subfolder holding a file, and a dot folder:
//   notes.txt, key (no suffix), docs/inner.txt, .ssh/id_ed25519
class FileDialogFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If the temporary folder could not be created, every later path would be meaningless, so
        // the test stops here.
        ASSERT_TRUE(m_dir.isValid());
        write(u"notes.txt"_s);
        write(u"key"_s);
        write(u"docs/inner.txt"_s);
        write(u".ssh/id_ed25519"_s);
    }

    void write(const QString &relative)
    {
        const QString path = m_dir.filePath(relative);
        // Parent folders are made first so that nested names such as "docs/inner.txt" and
        // ".ssh/id_ed25519" can be written.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    QString path(const QString &relative = {}) const
    {
        // cleanPath drops trailing and doubled separators, so these strings compare equal to what
        // folder() reports; an empty argument gives the temporary folder itself.
        return relative.isEmpty() ? QDir::cleanPath(m_dir.path()) : QDir::cleanPath(m_dir.filePath(relative));
    }

    // Opens the dialog on the folder and types `name` into the field, then
    // presses Return (Open or Save).
    QList<QUrl> submitTyped(Mode mode, const QString &name)
    {
        m_dialog.setFileMode(mode);
        m_dialog.start(QUrl::fromLocalFile(path()), {});
        // The spy is created after start, so only an accepted signal emitted by the submit below
        // counts.
        QSignalSpy accepted(&m_dialog, &OttavFileDialogModel::accepted);
        m_dialog.setFileName(name);
        m_dialog.submit();
        // selectedFiles is read only when accepted fired, so a row that accepts nothing never sees
        // a selection left over from an earlier row.
        return accepted.isEmpty() ? QList<QUrl>() : m_dialog.selectedFiles();
    }

    QStringList listedNames()
    {
        QStringList names;
        // Reading NameRole row by row gives the names in the order the list shows them.
        OttavFolderListModel *entries = m_dialog.entries();
        for (int row = 0; row < entries->rowCount(); ++row)
            names.append(entries->data(entries->index(row), OttavFolderListModel::NameRole).toString());
        return names;
    }

    QTemporaryDir m_dir;
    OttavFileDialogModel m_dialog;
};

} // namespace

// What Save and Open do with a typed name: it is taken in the listed folder,
// a path or "~/..." goes where it says, and a name that points at a folder
// opens that folder instead.
TEST_F(FileDialogFolder, TypedNamesGoWhereTheyPoint)
{
    // Each row goes through submitTyped, which restarts the dialog on the temporary folder, so the
    // rows do not depend on one another. For example, "./docs/../out.txt" resolves to out.txt in
    // that folder, while "docs" names a folder and enters it instead of saving.
    const struct {
        Mode mode;
        QString typed;
        QString accepted; // empty: nothing accepted
        QString folderAfter; // relative to the temporary folder
    } rows[] = {
        {Mode::SaveFile, u"out.txt"_s, path(u"out.txt"_s), {}},
        {Mode::SaveFile, u"docs/out.txt"_s, path(u"docs/out.txt"_s), {}},
        {Mode::SaveFile, u"./docs/../out.txt"_s, path(u"out.txt"_s), {}},
        {Mode::SaveFile, path(u"docs/abs.txt"_s), path(u"docs/abs.txt"_s), {}},
        {Mode::SaveFile, u"~/ottavel-typed.txt"_s, QDir::homePath() + u"/ottavel-typed.txt"_s, {}},
        {Mode::SaveFile, u"docs"_s, {}, u"docs"_s},
        {Mode::SaveFile, u"docs/"_s, {}, u"docs"_s},
        {Mode::SaveFile, u"missing/out.txt"_s, {}, {}},
        {Mode::SaveFile, u"missing/"_s, {}, {}},
        {Mode::OpenFile, u"notes.txt"_s, path(u"notes.txt"_s), {}},
        {Mode::OpenFile, u"docs/inner.txt"_s, path(u"docs/inner.txt"_s), {}},
        {Mode::OpenFile, u".ssh"_s, {}, u".ssh"_s},
        {Mode::OpenFile, u"absent.txt"_s, {}, {}},
        {Mode::OpenFiles, u"key"_s, path(u"key"_s), {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed.toStdString());
        const QList<QUrl> accepted = submitTyped(row.mode, row.typed);
        if (row.accepted.isEmpty()) {
            EXPECT_TRUE(accepted.isEmpty());
        } else {
            ASSERT_EQ(accepted.size(), 1);
            EXPECT_EQ(accepted.first(), QUrl::fromLocalFile(row.accepted));
        }
        // An empty folderAfter makes path() return the temporary folder, so a row that does not
        // move must leave the dialog where start put it.
        EXPECT_EQ(m_dialog.folder(), path(row.folderAfter));
        // Nothing happened: the person is told why.
        EXPECT_EQ(!m_dialog.message().isEmpty(), row.accepted.isEmpty() && row.folderAfter.isEmpty());
    }
    // Two failing rows are rerun to check the exact wording: the missing folder is reported by its
    // full cleaned path, and the absent file by the name as typed.
    submitTyped(Mode::SaveFile, u"missing/out.txt"_s);
    EXPECT_EQ(m_dialog.message(), u"There is no folder \u201C%1\u201D."_s.arg(path(u"missing"_s)));
    submitTyped(Mode::OpenFile, u"absent.txt"_s);
    EXPECT_EQ(m_dialog.message(), u"\u201Cabsent.txt\u201D doesn\u2019t exist."_s);
}

// The path Qt's own dialog lost: open a folder by tapping it, then press
// Save or Open once.
TEST_F(FileDialogFolder, EnteringAFolderThenSavingOrOpeningWorksAtOnce)
{
    m_dialog.setFileMode(Mode::SaveFile);
    m_dialog.start(QUrl::fromLocalFile(path()), u"report.txt"_s);
    QSignalSpy accepted(&m_dialog, &OttavFileDialogModel::accepted);
    m_dialog.tap(m_dialog.entries()->rowOfName(u"docs"_s));
    EXPECT_EQ(m_dialog.folder(), path(u"docs"_s));
    EXPECT_EQ(m_dialog.fileName(), u"report.txt"_s) << "a name typed for saving stays";
    // The name passed to start survives entering docs, so the save lands in docs rather than in
    // the starting folder.
    m_dialog.submit();
    ASSERT_EQ(accepted.count(), 1);
    EXPECT_EQ(m_dialog.selectedFile(), QUrl::fromLocalFile(path(u"docs/report.txt"_s)));

    m_dialog.setFileMode(Mode::OpenFile);
    m_dialog.start(QUrl::fromLocalFile(path()), {});
    m_dialog.tap(m_dialog.entries()->rowOfName(u"docs"_s));
    // In OpenFile mode, entering a folder leaves no file picked, so nothing can be submitted until
    // a file row is tapped.
    EXPECT_FALSE(m_dialog.canSubmit());
    m_dialog.tap(m_dialog.entries()->rowOfName(u"inner.txt"_s));
    EXPECT_EQ(m_dialog.fileName(), u"inner.txt"_s);
    ASSERT_TRUE(m_dialog.canSubmit());
    m_dialog.submit();
    ASSERT_EQ(accepted.count(), 2);
    EXPECT_EQ(m_dialog.selectedFile(), QUrl::fromLocalFile(path(u"docs/inner.txt"_s)));

    // Return on a row, and the path bar's crumbs and the Up button.
    m_dialog.start(QUrl::fromLocalFile(path(u"docs"_s)), {});
    // choose acts like Return on a row; on a file it accepts at once, which the third accepted
    // count confirms.
    m_dialog.choose(m_dialog.entries()->rowOfName(u"inner.txt"_s));
    ASSERT_EQ(accepted.count(), 3);
    m_dialog.goUp();
    EXPECT_EQ(m_dialog.folder(), path());
    const QVariantList crumbs = m_dialog.crumbs();
    // The temporary folder lies at least one level below the root, so there are at least two
    // crumbs: the root and the current folder.
    ASSERT_GE(crumbs.size(), 2);
    EXPECT_EQ(crumbs.first().toMap().value(u"title"_s), u"/"_s);
    EXPECT_TRUE(crumbs.last().toMap().value(u"isCurrent"_s).toBool());
    // The crumb before the last one stands for the parent of the temporary folder.
    m_dialog.openCrumb(int(crumbs.size()) - 2);
    EXPECT_EQ(m_dialog.folder(), QFileInfo(path()).absolutePath());
    m_dialog.openCrumb(0);
    EXPECT_EQ(m_dialog.folder(), u"/"_s);
    EXPECT_FALSE(m_dialog.canGoUp());
}

TEST_F(FileDialogFolder, SavingOverAFileAsksFirstAndAddsTheDefaultSuffix)
{
    // With the suffix "pub", "id" becomes "id.pub", while "id.txt" already has a suffix and is
    // kept as typed.
    m_dialog.setDefaultSuffix(u"pub"_s);
    EXPECT_EQ(submitTyped(Mode::SaveFile, u"id"_s), QList{QUrl::fromLocalFile(path(u"id.pub"_s))});
    EXPECT_EQ(submitTyped(Mode::SaveFile, u"id.txt"_s), QList{QUrl::fromLocalFile(path(u"id.txt"_s))});

    m_dialog.setDefaultSuffix({});
    // notes.txt already exists, so submit asks a question instead of accepting, and submitTyped
    // returns an empty list.
    EXPECT_TRUE(submitTyped(Mode::SaveFile, u"notes.txt"_s).isEmpty());
    EXPECT_EQ(m_dialog.replaceQuestion(), u"\u201Cnotes.txt\u201D already exists. Do you want to replace it?"_s);
    m_dialog.keepEditing();
    EXPECT_TRUE(m_dialog.replaceQuestion().isEmpty());

    // This spy starts after the first attempt, so the single count below comes from replace alone.
    QSignalSpy accepted(&m_dialog, &OttavFileDialogModel::accepted);
    m_dialog.submit();
    ASSERT_FALSE(m_dialog.replaceQuestion().isEmpty());
    m_dialog.replace();
    ASSERT_EQ(accepted.count(), 1);
    EXPECT_EQ(m_dialog.selectedFile(), QUrl::fromLocalFile(path(u"notes.txt"_s)));
}

TEST_F(FileDialogFolder, ListsFoldersFirstHiddenOnRequestAndFiltersFilesOnly)
{
    // The tester checks that the list model stays consistent while the listing changes below.
    QAbstractItemModelTester tester(m_dialog.entries());
    m_dialog.start(QUrl::fromLocalFile(path()), {});
    // Folders come before files, and the dot folder is left out until hidden entries are shown.
    EXPECT_EQ(listedNames(), (QStringList{u"docs"_s, u"key"_s, u"notes.txt"_s}));

    m_dialog.setShowHidden(true);
    EXPECT_EQ(listedNames(), (QStringList{u".ssh"_s, u"docs"_s, u"key"_s, u"notes.txt"_s}));
    m_dialog.setNameFilters({u"Text (*.txt *.md)"_s, u"All files (*)"_s});
    // The text filter drops "key", which has no suffix, but folders stay listed whatever the
    // filter.
    EXPECT_EQ(listedNames(), (QStringList{u".ssh"_s, u"docs"_s, u"notes.txt"_s}));
    m_dialog.setNameFilterIndex(1);
    EXPECT_EQ(listedNames(), (QStringList{u".ssh"_s, u"docs"_s, u"key"_s, u"notes.txt"_s}));

    const struct {
        QString filter;
        QStringList patterns;
    } filters[] = {
        {u"Text (*.txt *.md)"_s, {u"*.txt"_s, u"*.md"_s}},
        {u"*.pub"_s, {u"*.pub"_s}},
        {u"Photos (*.jpg) (*.png)"_s, {u"*.png"_s}},
        {u"Everything ()"_s, {}},
    };
    // patternsOf takes the patterns inside the last pair of parentheses, so the photos filter
    // gives "*.png". A filter without parentheses is itself the pattern, and empty parentheses
    // give no patterns.
    for (const auto &row : filters)
        EXPECT_EQ(OttavFileDialogModel::patternsOf(row.filter), row.patterns) << row.filter.toStdString();
}

// A start folder that is missing (no ~/Documents, no ~/.ssh) gives the home
// folder, and the dialog lists the folder it names.
TEST_F(FileDialogFolder, AMissingStartFolderOpensHome)
{
    m_dialog.start(QUrl::fromLocalFile(path(u"nowhere"_s)), {});
    EXPECT_EQ(m_dialog.folder(), QDir::homePath());
    EXPECT_EQ(m_dialog.folderUrl(), QUrl::fromLocalFile(QDir::homePath()));
    // The expected count uses QDir flags that leave hidden entries out, which matches the dialog
    // with showHidden off.
    const QStringList home = QDir::home().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_EQ(m_dialog.entries()->rowCount(), home.size());

    m_dialog.start(QUrl(), {});
    EXPECT_EQ(m_dialog.folder(), QDir::homePath());
    m_dialog.start(QUrl::fromLocalFile(path(u"notes.txt"_s)), {});
    EXPECT_EQ(m_dialog.folder(), QDir::homePath()) << "a file is no folder to list";
}

TEST_F(FileDialogFolder, SeveralFilesArePickedAndOpenedTogether)
{
    m_dialog.setFileMode(Mode::OpenFiles);
    m_dialog.start(QUrl::fromLocalFile(path()), {});
    QSignalSpy accepted(&m_dialog, &OttavFileDialogModel::accepted);
    // The row numbers are taken once and reused after the restart below, which lists the same
    // folder in the same order.
    const int key = m_dialog.entries()->rowOfName(u"key"_s);
    const int notes = m_dialog.entries()->rowOfName(u"notes.txt"_s);
    m_dialog.tap(key);
    m_dialog.tap(notes);
    EXPECT_TRUE(m_dialog.fileName().isEmpty()) << "several picks leave the field empty";
    m_dialog.tap(key);
    EXPECT_EQ(m_dialog.fileName(), u"notes.txt"_s) << "a second tap drops a pick";
    // Tapping key a third time picks it again. The expected result lists key before notes.txt even
    // though key was picked last, so the order does not follow the taps.
    m_dialog.tap(key);
    m_dialog.submit();
    ASSERT_EQ(accepted.count(), 1);
    EXPECT_EQ(m_dialog.selectedFiles(),
              (QList{QUrl::fromLocalFile(path(u"key"_s)), QUrl::fromLocalFile(path(u"notes.txt"_s))}));

    // Opening a folder drops the picks.
    m_dialog.start(QUrl::fromLocalFile(path()), {});
    m_dialog.tap(key);
    // Entering docs drops the earlier pick, so nothing is left to submit.
    m_dialog.tap(m_dialog.entries()->rowOfName(u"docs"_s));
    EXPECT_FALSE(m_dialog.canSubmit());
}

TEST(PickerFolder, ResolvesTypedNamesInTheListedFolder)
{
    const struct {
        QString typed;
        QString folder;
        QString expected;
    } rows[] = {
        {u"id.pub"_s, u"/home/a"_s, u"/home/a/id.pub"_s},
        {u"../b/id.pub"_s, u"/home/a"_s, u"/home/b/id.pub"_s},
        {u"/tmp/x.pub"_s, u"/home/a"_s, u"/tmp/x.pub"_s},
        {u"~"_s, u"/home/a"_s, QDir::homePath()},
        {u"~/k"_s, u"/home/a"_s, QDir::homePath() + u"/k"_s},
        // A name that only begins with a tilde is an ordinary name.
        {u"~k"_s, u"/home/a"_s, u"/home/a/~k"_s},
        {u""_s, u"/home/a"_s, u""_s},
    };
    // Relative names are joined to the folder and cleaned, so "../b/id.pub" from "/home/a" gives
    // "/home/b/id.pub". An absolute name ignores the folder, "~" alone or followed by "/" means
    // home, and an empty name resolves to an empty string.
    for (const auto &row : rows)
        EXPECT_EQ(PickerFolder::resolved(row.typed, row.folder), row.expected) << row.typed.toStdString();
}
