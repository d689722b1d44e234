/*
 * Builds the English sentences shown when stores cannot be saved or when a file or cloud value had
 * to be set aside. The inputs are StoreWriteFailure and StoreSetAside records. unsaved names all
 * the failed files but takes its reason from the first failure. unsavedByReason first splits
 * failures into groups that share one reason, so that reason fits every file in its paragraph.
 * setAside picks among the texts for repeated ids, cloud values and local files. toldFailure asks
 * the StoreKeeper for the recorded failure and marks it told. Every sentence goes through
 * QCoreApplication::translate under the "StoreProblemText" context.
 */
#include "stores/StoreProblemText.h"

#include "common/VisibleText.h"
#include "platform/ByteCountText.h"
#include "platform/StoreKeeper.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

using namespace Qt::StringLiterals;

namespace StoreProblemText {

namespace {

// Free functions have no QObject::tr. This gives every string in the namespace one translation
// context.
QString tr(const char *text)
{
    return QCoreApplication::translate("StoreProblemText", text);
}

QString fileName(const QString &path)
{
    // Only the file's name, quoted; the folder is named separately by folderOf.
    return VisibleText::quoted(QFileInfo(path).fileName());
}

QString folderOf(const QString &path)
{
    return VisibleText::quoted(QFileInfo(path).absolutePath());
}

QString systemError(int errorNumber)
{
    // The C library's text for the error number, decoded from the local 8-bit encoding.
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

// Why the system did not write the file, and when it will be written.
QString systemReason(const QString &path, int errorNumber)
{
    const QString folder = folderOf(path);
    const QString whenWritable = tr("Your changes are kept while Ottavel runs and saved when the folder can be "
                                    "written.");
    // Any error number not listed below falls to default, which shows the system's own text in
    // parentheses.
    switch (errorNumber) {
    case EROFS:
        return tr("the folder %1 is read-only.").arg(folder) + u' ' + whenWritable;
    case EACCES:
    case EPERM:
        return tr("Ottavel may not write in the folder %1.").arg(folder) + u' ' + whenWritable;
    case ENOTDIR:
        return tr("the folder %1 can\u2019t be made, as a file stands in its place or above it.").arg(folder) + u' '
               + whenWritable;
    // A full disk and a used-up quota end differently: the changes are saved when there is room,
    // not when the folder becomes writable.
    case ENOSPC:
        return tr("the disk that holds the folder %1 is full. Your changes are kept while Ottavel runs and saved "
                  "when there is room.")
            .arg(folder);
    case EDQUOT:
        return tr("your disk quota for the folder %1 is used up. Your changes are kept while Ottavel runs and saved "
                  "when there is room.")
            .arg(folder);
    default:
        return tr("writing in the folder %1 failed (%2). Your changes are kept while Ottavel runs and saved when "
                  "the file can be written.")
            .arg(folder, systemError(errorNumber));
    }
}

// What each file holds, in words, with the files that hold it, in the order
// they failed: files that hold the same share the words.
QList<std::pair<QString, QStringList>> filesByContents(const QList<StoreWriteFailure> &failures)
{
    QList<std::pair<QString, QStringList>> grouped;
    for (const StoreWriteFailure &failure : failures) {
        // A linear search on each pair's contents text. For example, a.json (hosts), b.json
        // (snippets) and c.json (hosts) group as hosts with a.json and c.json, then snippets with
        // b.json.
        const auto found = std::ranges::find(grouped, failure.contents, &std::pair<QString, QStringList>::first);
        if (found != grouped.end())
            found->second << fileName(failure.path);
        else
            grouped.append({failure.contents, {fileName(failure.path)}});
    }
    return grouped;
}

// Each file once, after what it holds, as `form` joins the two ("%1 to
// %2": "your hosts to “hosts.json” and your snippets to “snippets.json”").
QString namedFiles(const QList<StoreWriteFailure> &failures, const char *form)
{
    // Joined as the sentence around them is written.
    const QLocale english(QLocale::English);
    QStringList parts;
    for (const auto &[contents, files] : filesByContents(failures))
        parts << tr(form).arg(contents, english.createSeparatedList(files));
    return english.createSeparatedList(parts);
}

QString flawText(const StoreSetAside &setAside)
{
    using Flaw = StoreSetAside::Flaw;
    // Every enumerator returns. The empty result after the switch is reached only by a value
    // outside the enum.
    switch (setAside.flaw) {
    case Flaw::link:
        return tr("it is a symbolic link, which Ottavel doesn\u2019t follow");
    case Flaw::pipe:
        return tr("it is a named pipe, not a file");
    case Flaw::folder:
        return tr("it is a folder, not a file");
    case Flaw::otherKind:
        return tr("it is not a regular file");
    case Flaw::tooLarge:
        return tr("it is larger than %1").arg(boundText(setAside.bound));
    case Flaw::unreadable:
        return tr("reading it failed: %1").arg(systemError(setAside.errorNumber));
    case Flaw::damaged:
        return tr("its contents are damaged or not in the form Ottavel writes");
    case Flaw::refused:
    // These two flaws carry their own text in detail, which is shown as it is.
    case Flaw::repeatedIDs:
        return setAside.detail;
    }
    return {};
}

// Records of a cloud value left out while the others, if any, were taken.
QString leftOutText(const StoreSetAside &setAside, const QString &key)
{
    // The count uses English digit grouping, so 1200 reads "1,200".
    const QString count = QLocale(QLocale::English).toString(setAside.leftOutRecords);
    // Four wordings come from two facts: whether one record or several were left out, and whether
    // anything was taken at all.
    if (setAside.leftOutRecords == 1 && setAside.tookNone)
        return tr("Ottavel left out the only record of the cloud folder\u2019s %1 (%2), so it took nothing from "
                  "it. The record stays there as it was.")
            .arg(key, flawText(setAside));
    if (setAside.leftOutRecords == 1)
        return tr("Ottavel left out a record of the cloud folder\u2019s %1 (%2) and took the others. The record "
                  "stays there as it was.")
            .arg(key, flawText(setAside));
    if (setAside.tookNone)
        return tr("Ottavel left out all %1 records of the cloud folder\u2019s %2 (%3), so it took nothing from "
                  "it. The records stay there as they were.")
            .arg(count, key, flawText(setAside));
    return tr("Ottavel left out %1 records of the cloud folder\u2019s %2 (%3) and took the others. The records "
              "stay there as they were.")
        .arg(count, key, flawText(setAside));
}

// This device's hosts that a record left out keeps out of the cloud value.
QString keptLocalText(const QStringList &names)
{
    // With no names nothing is appended. Otherwise the text starts with a space, because it
    // follows leftOutText's sentence.
    if (names.isEmpty())
        return {};
    QStringList quoted;
    for (const QString &name : names)
        quoted << VisibleText::quoted(name);
    // clauses shows at most five names and counts the rest.
    const QString listed = clauses(quoted, u", ");
    if (names.size() == 1)
        return tr(" Your host %1 stays on this device and isn\u2019t written there: a record left out holds its id "
                  "with a later or unreadable date, and Ottavel doesn\u2019t write a second record of one id. It "
                  "goes there once that record is mended or removed, or once you change the host after that date.")
            .arg(listed);
    return tr(" Your hosts %1 stay on this device and aren\u2019t written there: records left out hold their ids "
              "with later or unreadable dates, and Ottavel doesn\u2019t write a second record of one id. Each goes "
              "there once its record is mended or removed, or once you change the host after that date.")
        .arg(listed);
}

// What became of a cloud value's records that were not taken: left in it,
// or the whole value copied aside before a push replaced it.
QString cloudValueText(const StoreSetAside &setAside)
{
    const QString key = VisibleText::quoted(setAside.path);
    // The cases are checked in order. If a copy was kept, the text says where. If no copy was kept
    // and no records were left out, the value was not written over. Otherwise the text tells of
    // the records left out.
    if (!setAside.keptAs.isEmpty())
        return tr("The cloud folder\u2019s %1 couldn\u2019t be read (%2). Before Ottavel wrote your data there, it "
                  "kept what it held as %3 in %4.")
            .arg(key, flawText(setAside), fileName(setAside.keptAs), folderOf(setAside.keptAs));
    if (setAside.leftOutRecords == 0)
        return tr("The cloud folder\u2019s %1 couldn\u2019t be read (%2), and no copy of it could be kept in "
                  "Ottavel\u2019s data folder, so Ottavel doesn\u2019t write over it.")
            .arg(key, flawText(setAside));
    return leftOutText(setAside, key) + keptLocalText(setAside.keptLocal);
}

} // namespace

QString clauses(const QStringList &clauses, QStringView separator)
{
    constexpr qsizetype shown = 5;
    // Duplicates are removed before counting. For example, with ", " as separator, seven distinct
    // clauses give the first five joined, then ", and 2 more", while seven clauses holding two
    // duplicates show all five that remain.
    QStringList distinct = clauses;
    distinct.removeDuplicates();
    if (distinct.size() <= shown)
        return distinct.join(separator);
    return tr("%1%2and %3 more")
        .arg(distinct.first(shown).join(separator), separator,
             QLocale(QLocale::English).toString(distinct.size() - shown));
}

QString unsaved(const StoreWriteFailure &failure)
{
    return unsaved(QList<StoreWriteFailure>{failure});
}

QString unsaved(const QList<StoreWriteFailure> &failures)
{
    // Callers pass a non-empty list. The first failure's cause, bound, path and error number give
    // the reason for the whole sentence.
    const StoreWriteFailure &failure = failures.constFirst();
    const QString opening = tr("Couldn\u2019t save %1: ").arg(namedFiles(failures, "%1 to %2"));
    switch (failure.cause) {
    case StoreWriteFailure::Cause::tooLarge:
        return opening
               + tr("they would take more than %1, more than Ottavel reads back. Your changes are kept while "
                    "Ottavel runs; remove some to save them.")
                     .arg(boundText(failure.bound));
    case StoreWriteFailure::Cause::unreadableFileInTheWay:
        return opening
               + tr("the file there couldn\u2019t be read at start nor moved aside, so Ottavel doesn\u2019t write over "
                    "it. Your changes are kept while Ottavel runs and saved once it is moved away from %1.")
                     .arg(folderOf(failure.path));
    case StoreWriteFailure::Cause::system:
        // A system failure leaves the switch and takes its reason from the error number.
        break;
    }
    return opening + systemReason(failure.path, failure.errorNumber);
}

QStringList unsavedByReason(const QList<StoreWriteFailure> &failures)
{
    QList<QList<StoreWriteFailure>> groups;
    for (const StoreWriteFailure &failure : failures) {
        // The same reason means the same cause, error number, bound and folder. Each group becomes
        // one paragraph, in the order its first failure arrived.
        const auto sameReason = [&](const QList<StoreWriteFailure> &group) {
            const StoreWriteFailure &other = group.constFirst();
            return other.cause == failure.cause && other.errorNumber == failure.errorNumber
                   && other.bound == failure.bound
                   && QFileInfo(other.path).absolutePath() == QFileInfo(failure.path).absolutePath();
        };
        if (const auto group = std::ranges::find_if(groups, sameReason); group != groups.end())
            group->append(failure);
        else
            groups.append({failure});
    }
    QStringList paragraphs;
    for (const QList<StoreWriteFailure> &group : std::as_const(groups))
        paragraphs << unsaved(group);
    return paragraphs;
}

QString setAside(const StoreSetAside &setAside)
{
    const bool fromCloud = setAside.origin == StoreSetAside::Origin::cloudValue;
    // Repeated ids are checked before the origin and use the detail text as is. A cloud value is
    // named by its quoted key, a file only by its name.
    if (setAside.flaw == StoreSetAside::Flaw::repeatedIDs)
        return (fromCloud ? tr("In the cloud folder\u2019s %1, %2.") : tr("In %1, %2."))
            .arg(fromCloud ? VisibleText::quoted(setAside.path) : fileName(setAside.path), setAside.detail);
    if (fromCloud)
        return cloudValueText(setAside);
    const QString opening = tr("%1 in %2 couldn\u2019t be read (%3).")
                                .arg(fileName(setAside.path), folderOf(setAside.path), flawText(setAside));
    // The moment changes only the tense of the closing clause.
    const bool atStart = setAside.moment == StoreSetAside::Moment::atStart;
    if (setAside.keptAs.isEmpty())
        return opening + u' '
               + (atStart ? tr("It couldn\u2019t be moved aside either, so Ottavel doesn\u2019t write over it; "
                               "Ottavel started without it.")
                          : tr("It couldn\u2019t be moved aside either, so Ottavel doesn\u2019t write over it; "
                               "Ottavel goes on without it."));
    const QString kept = VisibleText::quoted(QFileInfo(setAside.keptAs).fileName());
    return opening + u' '
           + (atStart ? tr("It was kept as %1; Ottavel started without it.")
                      : tr("It was kept as %1; Ottavel goes on without it."))
                 .arg(kept);
}

QString toldFailure(StoreKeeper &keeper, const QString &path)
{
    // With no recorded failure, a short text without a reason is returned and nothing is marked
    // told.
    const std::optional<StoreWriteFailure> failure = keeper.unsavedFailure(path);
    if (!failure)
        return tr("Couldn\u2019t save %1.").arg(fileName(path));
    // The failure is marked told only when its full reason is returned.
    keeper.markTold(path);
    return unsaved(*failure);
}

QString unsavedAtQuit(const QList<StoreWriteFailure> &failures)
{
    // Each kind of contents is followed by its files in parentheses.
    return tr("These changes couldn\u2019t be saved yet: %1. If you quit now, they are lost.")
        .arg(namedFiles(failures, "%1 (%2)"));
}

QString boundText(qint64 bytes)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    // Exact multiples of a mebibyte are shown as whole MiB, so 8388608 reads "8 MiB". Other values
    // go to byteCountText, with negatives raised to 0.
    if (bytes > 0 && bytes % mebibyte == 0)
        return tr("%1 MiB").arg(bytes / mebibyte);
    return byteCountText(quint64(std::max<qint64>(bytes, 0)));
}

} // namespace StoreProblemText
