/*
 * Works out, from the fields the server sent, whether an entry is a folder or a link, whether its
 * name can stand for its path, and its hash. Equal entries hash alike because the hash covers
 * every field that operator== compares.
 */
#include "ssh/SFTPEntry.h"

#include "common/OptionalHash.h"

namespace {

constexpr quint32 typeMask = 0xF000;
constexpr quint32 directoryType = 0x4000;
constexpr quint32 symlinkType = 0xA000;

// Strips only spaces and tabs from both ends, giving a view onto the same text.
QStringView trimmedOfSpacesAndTabs(const QString &text)
{
    QStringView view(text);
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!view.isEmpty() && isBlank(view.front()))
        view = view.sliced(1);
    while (!view.isEmpty() && isBlank(view.back()))
        view.chop(1);
    return view;
}

} // namespace

bool SFTPEntry::isReachableByPath() const
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(QChar(u'\0'));
}

SFTPEntry::Kind SFTPEntry::kindOf(std::optional<quint32> permissions, const QString &longName)
{
    // When the mode has type bits, they decide alone. For example, 0x41ED masks to 0x4000, a
    // folder. A missing or zero mode falls back to the long line.
    const quint32 type = permissions.value_or(0) & typeMask;
    if (type != 0)
        return {type == directoryType, type == symlinkType};
    const QStringView line = trimmedOfSpacesAndTabs(longName);
    return {line.startsWith(u'd'), line.startsWith(u'l')};
}

size_t qHash(const SFTPEntry &entry, size_t seed)
{
    seed = qHashMulti(seed, entry.name, entry.path, entry.pathBytes, entry.isDirectory, entry.isSymlink);
    seed = qHashOptional(entry.size, seed);
    seed = qHashOptional(entry.permissions, seed);
    return qHashOptional(entry.modificationDate, seed);
}
