/*
 * Tests how SFTPFileListModel takes a new listing and how it finds a row by path. Helpers build
 * SFTPListing objects from short text specs and read the rows back as name keys, with "/" marking
 * a folder. The main test holds a persistent index for every row and watches reset and dataChanged
 * signals. It then checks that a later listing of the same folder moves rows without recreating
 * them, and that only another folder causes a reset.
 */
#include "sftp/SFTPFileListModel.h"
#include "sftp/SFTPListingChange.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

namespace {

// "name" is a file of 1 byte, "name/" a folder, "name=N" a file of N bytes.
SFTPListing listingOf(const QByteArray &folder, const QList<QByteArray> &names)
{
    // Each spec is parsed in order: a trailing "/" marks a folder, and "=N" sets the size; "b=200"
    // gives the file "b" with 200 bytes.
    SFTPListing listing(folder);
    for (const QByteArray &spec : names) {
        SFTPEntry attributes;
        QByteArray name = spec;
        attributes.isDirectory = name.endsWith('/');
        if (attributes.isDirectory)
            name.chop(1);
        attributes.size = 1;
        if (const qsizetype equals = name.indexOf('='); equals >= 0) {
            attributes.size = name.mid(equals + 1).toULongLong();
            name.truncate(equals);
        }
        listing.append(name, attributes);
    }
    // The listing is sorted as it would be shown, so its order matches the model's rows and keysOf
    // can be compared with shownKeys.
    listing.sortForDisplay();
    return listing;
}

// A row's name, with "/" for a folder.
QString keyOf(const QModelIndex &index)
{
    return index.data(SFTPFileListModel::NameRole).toString()
        + (index.data(SFTPFileListModel::IsDirectoryRole).toBool() ? u"/"_s : QString());
}

// Reads every row's key, top to bottom, in the model's current order.
QStringList shownKeys(const SFTPFileListModel &model)
{
    QStringList keys;
    for (int row = 0; row < model.rowCount(); ++row)
        keys.append(keyOf(model.index(row)));
    return keys;
}

QStringList keysOf(const SFTPListing &listing)
{
    QStringList keys;
    for (const SFTPEntry &entry : listing)
        keys.append(entry.name + (entry.isDirectory ? u"/"_s : QString()));
    return keys;
}

QList<QByteArray> numbered(const char *prefix, int count)
{
    QList<QByteArray> names;
    // Indices are zero-padded to five digits, so numbered("f", 3) gives f00000, f00001, f00002,
    // which also sort correctly as text.
    for (int i = 0; i < count; ++i)
        names.append(prefix + QByteArray::number(i).rightJustified(5, '0'));
    return names;
}

} // namespace

// A listing of the shown folder changes the rows in place: every row whose
// entry stays (the same name and kind) keeps its index object, moved to
// its new row, and is never taken away and made again; a row whose size or
// date changed is announced as changed. Another folder's listing replaces
// the rows.
TEST(SFTPFileListModelTest, ALaterListingOfTheSameFolderChangesOnlyTheRowsThatChanged)
{
    const QList<QByteArray> tens = numbered("f", 10);
    struct Case
    {
        const char *what;
        SFTPListing before;
        SFTPListing after;
        // The names whose rows are announced as changed.
        QStringList changed;
        bool replaced = false;
    };
    // One more name than fineRows, so the "more changed" case replaces more rows than the model
    // compares name by name; "a" and "z" around them must still keep their indexes.
    const QList<QByteArray> many = numbered("m", SFTPListingChange::fineRows + 1);
    const Case cases[] = {
        {"listed again unchanged", listingOf("/d", tens), listingOf("/d", tens), {}},
        {"a file added before the others", listingOf("/d", tens), listingOf("/d", QList<QByteArray>{"a"} + tens), {}},
        {"a file deleted among them", listingOf("/d", tens),
         listingOf("/d", QList<QByteArray>(tens).mid(0, 4) + tens.mid(5)), {}},
        {"a file renamed past the others", listingOf("/d", tens),
         listingOf("/d", QList<QByteArray>{"f00000", "f00002", "f00003", "z"}), {}},
        {"a saved file's new size", listingOf("/d", {"a", "b", "c"}), listingOf("/d", {"a", "b=200", "c"}),
         {u"b"_s}},
        {"a folder where a file was", listingOf("/d", {"a", "b", "c"}), listingOf("/d", {"a", "b/", "c"}), {}},
        {"names that come twice", listingOf("/d", {"a", "b", "b", "c"}), listingOf("/d", {"a", "b", "c", "c"}), {}},
        {"more changed than is compared name by name", listingOf("/d", QList<QByteArray>{"a"} + many + QList<QByteArray>{"z"}),
         listingOf("/d", QList<QByteArray>{"a"} + numbered("n", SFTPListingChange::fineRows + 1) + QList<QByteArray>{"z"}),
         {}},
        {"emptied", listingOf("/d", tens), listingOf("/d", {}), {}},
        {"another folder", listingOf("/d", tens), listingOf("/e", tens), {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SFTPFileListModel model;
        // Fatal reporting stops the test at the first inconsistency between the model's signals
        // and its rows.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setEntries(c.before);
        // For a name listed twice, emplace keeps only the first row's index.
        std::map<QString, QPersistentModelIndex> held;
        for (int row = 0; row < model.rowCount(); ++row)
            held.emplace(keyOf(model.index(row)), model.index(row));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QStringList announced;
        // The handler records the name of each row in every announced range, so the check can
        // compare names in announcement order.
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex &first, const QModelIndex &last) {
            for (int row = first.row(); row <= last.row(); ++row)
                announced.append(model.data(model.index(row), SFTPFileListModel::NameRole).toString());
        });

        model.setEntries(c.after);
        // A wrong row order stops this case here, since the later index checks assume the rows are
        // right.
        ASSERT_EQ(shownKeys(model), keysOf(c.after));
        // Only a listing of another folder may reset the model; every same-folder case must change
        // rows in place.
        EXPECT_EQ(resets.size(), c.replaced ? 1 : 0);
        EXPECT_EQ(announced, c.changed);
        // After a reset no index is expected to survive, so the identity checks are skipped.
        if (c.replaced)
            continue;
        const QStringList staying = keysOf(c.after);
        for (const auto &[key, index] : held) {
            // A row whose entry is gone may have its index invalidated; only entries that stay are
            // checked.
            if (!staying.contains(key))
                continue;
            // An invalid index here means the row was removed and inserted again rather than
            // moved.
            ASSERT_TRUE(index.isValid()) << key.toStdString() << " was taken away and made again";
            // The index must now point at the row holding the same entry, wherever that row has
            // moved.
            EXPECT_EQ(keyOf(index), key);
        }
    }
}

TEST(SFTPFileListModelTest, RowOfFindsAnEntryOfTheShownFolderByItsPath)
{
    SFTPFileListModel model;
    // After sorting, "a/" sits at row 0 and "c" at row 2, with "b" between them.
    model.setEntries(listingOf("/d", {"b", "a/", "c"}));
    EXPECT_EQ(model.rowOf("/d/a"), 0);
    EXPECT_EQ(model.rowOf("/d/c"), 2);
    EXPECT_EQ(model.rowOf("/d/missing"), -1);
    // A matching name under another folder is not found: the whole path must lie in the shown
    // folder.
    EXPECT_EQ(model.rowOf("/e/c"), -1);
}
