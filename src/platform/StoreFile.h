#pragma once

#include "platform/StoreSetAside.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// Whole-file reads and writes for the stores' data files. A file is always
// replaced whole through a new file in the same folder, so a crash or a full
// disk never leaves half a file behind; a file that a store cannot load is
// moved aside instead of being overwritten by the next save.
//
// A store file is only ever a regular file that the store wrote itself.
// Synced folders can hold planted symbolic links, so nothing is read or
// written through whatever stands at a store file's name: a link (or a pipe,
// a folder, ...) found there counts as an unreadable file and is moved aside,
// and a write renames its new file over the name, which replaces a link
// instead of following it. Files are made readable by the user alone (0600),
// folders too (0700, see DataFolder::create).
//
// The new file is "<name>.ottavel-new-XXXXXX" (mkostemp's six letters and
// digits after a marker that no one gives a file of their own), held under
// an exclusive lock (flock) from before its first byte until it has been
// renamed over the name. A writer killed meanwhile leaves it behind,
// unlocked: the stores remove such files when they load, and only those, so
// that a second instance of the app (or another thread) never loses the one
// it is writing, and a person's "hosts.json.backup" beside the store stays.
namespace StoreFile {

// No store file comes near this: a host list of this size holds about
// 120,000 hosts. A larger file is not read at all: one host whose name alone
// took hundreds of MiB took the app past any memory at every start.
inline constexpr qint64 maximumStoreSize = 32 * 1024 * 1024;

// The whole contents; nothing when the file is missing or cannot be read.
// Something other than a regular file at the name is moved aside unread, and
// so is a file of more than `maxBytes`, which is never read whole. Whatever
// stands at the name and is not read is described in `notRead` when given:
// moved aside, or (when reading it failed) left where it is.
std::optional<QByteArray> read(const QString &path, qint64 maxBytes = maximumStoreSize,
                               std::optional<StoreSetAside> *notRead = nullptr);

// Replaces the file atomically, creating missing folders first. False when
// anything failed, with the system's error number in `errorNumber` when
// given; the old file is then untouched.
bool write(const QString &path, const QByteArray &bytes, int *errorNumber = nullptr);

// Replaces the file atomically in a folder that must exist (a file the
// person chose to save). False when anything failed, with the reason in
// `error` when given; the old file is then untouched.
bool replace(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Renames what stands at the name (a link is moved, not followed) to
// "<name>.unreadable-<UTC time>" (with a counter when that name is taken) so
// that it survives the next save. Returns the new path, or an empty string
// when there was nothing to move or the rename failed.
QString moveAside(const QString &path);

// Writes `bytes` to a new file named as moveAside would name what stands at
// `path` (`path` itself is left alone): a copy of something about to be
// replaced elsewhere. Returns the new path, or an empty string when writing
// failed.
QString keepCopy(const QString &path, const QByteArray &bytes);

// Whether anything, even a dangling link, stands at the name.
bool isTaken(const QString &path);

// Removes the new files that killed writes left in `folder`: regular files
// of this user with one name, "<name>.ottavel-new-XXXXXX" whose <name>
// `isStoreName` accepts, that no writer holds locked. Links, pipes, folders,
// hard links and every other name are left alone; nothing is followed or
// opened for writing.
void removeAbandonedWrites(const QString &folder, const std::function<bool(QStringView name)> &isStoreName);

// removeAbandonedWrites for the one store file at `path`.
void removeAbandonedWrites(const QString &path);

// A file that stands at the name and was not taken, moved aside; `kept`
// describes it, with where it was kept (nothing when moving it failed).
void keepAside(const QString &path, StoreSetAside &kept);

// Why a decoded store cannot be taken as it is (a record that breaks a rule),
// or nothing when it can.
template <typename T>
using Refusal = std::optional<QString> (*)(const T &);

// Reads and decodes a whole file, once the new files that killed writes of
// it left behind are gone. A file that exists but cannot be read or decoded,
// that `refuse` refuses, or that is larger than maximumStoreSize, is moved
// aside, so the next save cannot destroy it; either way the result is
// nothing, the caller starts empty, and `setAside` (when given) says what
// was set aside and why.
template <typename T>
std::optional<T> load(const QString &path, std::optional<T> (*decode)(const QByteArray &),
                      Refusal<T> refuse = nullptr, std::optional<StoreSetAside> *setAside = nullptr)
{
    removeAbandonedWrites(path);
    std::optional<StoreSetAside> notRead;
    const std::optional<QByteArray> bytes = read(path, maximumStoreSize, &notRead);
    std::optional<T> value = bytes ? decode(*bytes) : std::nullopt;
    if (value && refuse) {
        if (std::optional<QString> reason = refuse(*value)) {
            notRead = StoreSetAside{.path = path, .flaw = StoreSetAside::Flaw::refused, .detail = *reason};
            value.reset();
        }
    } else if (bytes && !value) {
        notRead = StoreSetAside{.path = path, .flaw = StoreSetAside::Flaw::damaged};
    }
    if (notRead && notRead->keptAs.isEmpty())
        keepAside(path, *notRead);
    if (setAside)
        *setAside = notRead;
    return value;
}

} // namespace StoreFile
