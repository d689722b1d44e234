/*
 * Works out where an uploaded attachment goes on the server and what text names it in the shell.
 * parseWorkingDirectoryReport extracts a path from the report, rejects it if it holds a control
 * character, then normalises it and checks its length. remoteAttachmentPath joins that folder with
 * a name from remoteAttachmentName, and insertionText quotes the finished paths.
 */
#include "terminal/RemoteAttachmentPaths.h"

#include "common/StringExtensions.h"
#include "ssh/ShellQuoting.h"
#include "media/TimestampedFileName.h"

#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> reportedPath(const QString &text)
{
    // A plain absolute path such as "/home/a" parses as a URL with no scheme, so it falls through
    // to the slash check below.
    const QUrl url(text);
    if (url.isValid() && url.scheme() == u"file"_s) {
        // Full decoding turns an escape such as "%0A" into the real character, so the
        // control-character check sees it.
        QString path = url.path(QUrl::FullyDecoded);
        return path.isEmpty() ? std::nullopt : std::optional(path);
    }
    if (text.startsWith(u'/'))
        return text;
    return std::nullopt;
}

std::optional<QString> normalized(const QString &path)
{
    QStringList kept;
    // For "/a/./b/../../../c": "." is dropped, the first two ".." remove b and a, the third finds
    // nothing to remove, and "c" is kept, giving "/c".
    for (const QString &component : path.split(u'/', Qt::SkipEmptyParts)) {
        if (component == u".."_s) {
            if (!kept.isEmpty())
                kept.removeLast();
        } else if (component != u"."_s) {
            kept.append(component);
        }
    }
    // When nothing is kept (a report of "/.."), the folder is the root "/".
    QString folder = u'/' + kept.join(u'/');
    // The length is counted in encoded bytes, so a multi-byte character counts more than once.
    if (folder.toUtf8().size() > RemoteAttachmentPaths::maximumFolderLength)
        return std::nullopt;
    return folder;
}

} // namespace

std::optional<QString> RemoteAttachmentPaths::parseWorkingDirectoryReport(const std::optional<QString> &report)
{
    if (!report)
        return std::nullopt;
    const QString trimmed = report->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const std::optional<QString> path = reportedPath(trimmed);
    // The check runs before normalising, so a control character in a component that a later ".."
    // removes still rejects the whole report.
    if (!path || std::any_of(path->cbegin(), path->cend(), isControlCharacter))
        return std::nullopt;
    return normalized(*path);
}

QString RemoteAttachmentPaths::remoteAttachmentName(const QString &fileName, const QDateTime &when)
{
    QString name = fileName;
    // "a/b\n" becomes "a_b\n", then trimming drops the newline, so whitespace at the ends is
    // removed rather than turned into "_".
    name.replace(u'/', u'_');
    name = name.trimmed();
    std::replace_if(name.begin(), name.end(), isControlCharacter, u'_');
    if (name.isEmpty() || name == u"."_s || name == u".."_s)
        return timestampedFileName(u"attachment"_s, u"bin"_s, when);
    return name;
}

QString RemoteAttachmentPaths::remoteAttachmentPath(const QString &folder, const QString &name)
{
    // Without this case, a root folder "/" would give "//name".
    if (folder.isEmpty() || folder == u"/"_s)
        return u'/' + name;
    return folder + u'/' + name;
}

QString RemoteAttachmentPaths::insertionText(const QStringList &paths)
{
    QStringList words;
    words.reserve(paths.size());
    // Each path is quoted on its own, so a space inside a name stays within one word.
    for (const QString &path : paths)
        words.append(ShellQuoting::anyShellWord(path));
    return words.join(u' ');
}
