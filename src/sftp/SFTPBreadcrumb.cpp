/*
 * Skips the empty pieces of a split on '/' in both functions, so the crumb at index n of titles is
 * the one path builds for position n.
 */
#include "sftp/SFTPBreadcrumb.h"

#include "common/VisibleText.h"

using namespace Qt::StringLiterals;

namespace SFTPBreadcrumb {

QStringList titles(const QByteArray &currentPath)
{
    QStringList titles{u"/"_s};
    for (const QByteArray &piece : currentPath.split('/')) {
        if (!piece.isEmpty())
            titles.append(VisibleText::visible(QString::fromUtf8(piece)));
    }
    return titles;
}

std::optional<QByteArray> path(const QByteArray &currentPath, qsizetype position)
{
    if (position == 0)
        return QByteArray("/");
    QByteArray accumulated;
    qsizetype crumb = 0;
    for (const QByteArray &piece : currentPath.split('/')) {
        if (piece.isEmpty())
            continue;
        // Example: "/var/log" at position 2 builds "/var", then "/var/log", and returns it.
        // Position 3 runs past the end and gives nullopt.
        accumulated += '/' + piece;
        if (++crumb == position)
            return accumulated;
    }
    return std::nullopt;
}

} // namespace SFTPBreadcrumb
