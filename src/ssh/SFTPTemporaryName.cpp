#include "ssh/SFTPTemporaryName.h"

#include "ssh/SFTPPath.h"

#include <QList>
#include <QRandomGenerator>

#include <algorithm>

namespace {

bool isControlByte(char c)
{
    return (c >= 0 && c < 0x20) || c == 0x7f;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Absolute, and resolved by the server into the folder it names.
bool isPlainAbsolutePath(const QByteArray &path)
{
    if (!path.startsWith('/') || std::ranges::any_of(path, isControlByte))
        return false;
    const QList<QByteArray> components = path.split('/');
    return std::ranges::none_of(components, [](const QByteArray &component) {
        return component == "." || component == "..";
    });
}

} // namespace

namespace SFTPTemporaryName {

QByteArray beside(const QByteArray &path, const char *tag)
{
    const QByteArray folder = SFTPPath::folder(path);
    const QByteArray name = SFTPPath::lastComponent(path);
    const QByteArray random = QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    return SFTPPath::child(folder, '.' + name + '.' + tag + '-' + random);
}

bool isOfKind(const QByteArray &path, const char *tag)
{
    const QByteArray name = SFTPPath::lastComponent(path);
    const QByteArray marker = '.' + QByteArray(tag) + '-';
    const qsizetype at = name.lastIndexOf(marker);
    // A dot, at least one character of the file's name, the marker, and
    // 1 to 16 hex digits to the end.
    if (path.endsWith('/') || !isPlainAbsolutePath(path) || !name.startsWith('.') || at < 2)
        return false;
    const QByteArray random = name.mid(at + marker.size());
    return !random.isEmpty() && random.size() <= 16 && std::ranges::all_of(random, isHexDigit);
}

} // namespace SFTPTemporaryName
