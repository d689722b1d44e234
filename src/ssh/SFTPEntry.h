#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <optional>

// One entry of a remote file system as the SFTP server described it. Its
// identity is `pathBytes`; equality and hashing cover every field.
struct SFTPEntry
{
    // The entry's own name, without any folder part, for display (bytes
    // that are not valid UTF-8 show as U+FFFD).
    QString name;
    // The full remote path, for display.
    QString path;
    // The full remote path exactly as the server knows it: what requests
    // about this entry send back (see SFTPPath).
    QByteArray pathBytes;
    bool isDirectory = false;
    bool isSymlink = false;
    // In bytes, as the server reported it; absent when it sent none.
    std::optional<quint64> size;
    // The POSIX mode including the file-type bits; absent when not sent.
    std::optional<quint32> permissions;
    std::optional<QDateTime> modificationDate;

    bool operator==(const SFTPEntry &) const = default;

    // For an entry of a listing: whether `pathBytes` is its path, so that
    // requests reach it and no other. No file's name is empty or holds a
    // "/" or a NUL: with one, the path names another file or folder (a
    // request ends a path at its NUL), or the folder itself.
    bool isReachableByPath() const;

    struct Kind
    {
        bool isDirectory = false;
        bool isSymlink = false;
    };
    // Folder or link from the mode's type bits; when those are absent or
    // zero, from the first letter of the listing's long line ("d" or "l",
    // case-sensitive, after spaces and tabs). A stat has no long line.
    static Kind kindOf(std::optional<quint32> permissions, const QString &longName = {});
};

size_t qHash(const SFTPEntry &entry, size_t seed = 0);
