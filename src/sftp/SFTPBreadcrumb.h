#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One crumb of the browser's path bar: a folder on the way from "/" to the
// shown one (the server's bytes), and the title its button carries.
struct SFTPBreadcrumb
{
    QByteArray path;
    QString title;

    // "/" first, then one crumb per non-empty component of the path, each
    // with the accumulated path: "/var/log" gives "/", "/var", "/var/log";
    // "a//b/" gives "/", "/a", "/a/b".
    static QList<SFTPBreadcrumb> of(const QByteArray &currentPath);

    bool operator==(const SFTPBreadcrumb &) const = default;
};
