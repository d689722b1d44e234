#include "ssh/SFTPPath.h"

QByteArray SFTPPath::child(const QByteArray &folder, const QByteArray &name)
{
    return folder == "/" ? folder + name : folder + '/' + name;
}

QByteArray SFTPPath::lastComponent(const QByteArray &path)
{
    QByteArrayView trimmed(path);
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    if (trimmed == "/")
        return "/";
    const QByteArray component = trimmed.sliced(trimmed.lastIndexOf('/') + 1).toByteArray();
    return component.isEmpty() ? path : component;
}
