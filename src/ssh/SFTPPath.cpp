/*
 * Joins and splits remote byte paths on "/", ignoring trailing slashes and treating the root
 * apart.
 */
#include "ssh/SFTPPath.h"

QByteArray SFTPPath::child(const QByteArray &folder, const QByteArray &name)
{
    return folder == "/" ? folder + name : folder + '/' + name;
}

QByteArray SFTPPath::lastComponent(const QByteArray &path)
{
    // For example, "/a/b//" gives "b", "///" gives "/", and an empty path comes back as itself.
    QByteArrayView trimmed(path);
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    if (trimmed == "/")
        return "/";
    const QByteArray component = trimmed.sliced(trimmed.lastIndexOf('/') + 1).toByteArray();
    return component.isEmpty() ? path : component;
}

QByteArray SFTPPath::folder(const QByteArray &path)
{
    // For example, "/a/b/" gives "/a", "/a" gives "/", and "a/" gives ".".
    QByteArrayView trimmed(path);
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : trimmed.first(slash).toByteArray();
}
