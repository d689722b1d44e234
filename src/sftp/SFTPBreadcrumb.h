#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

// The crumbs of the browser's path bar for the shown folder (the server's
// bytes): "/" first, then one per non-empty component of the path, each
// opening the folder made of the components up to it. The crumbs of
// "/var/log" open "/", "/var" and "/var/log"; those of "a//b/" open "/",
// "/a" and "/a/b". Only the crumb opened gets its folder's path: the paths
// of every crumb of a folder thousands of folders deep would take the
// square of its path's length.
namespace SFTPBreadcrumb {

// The crumbs' titles, from "/" down, with the server's control and
// bidirectional formatting characters written out.
QStringList titles(const QByteArray &currentPath);
// The folder that the crumb at `position` opens; nothing past the last.
std::optional<QByteArray> path(const QByteArray &currentPath, qsizetype position);

} // namespace SFTPBreadcrumb
