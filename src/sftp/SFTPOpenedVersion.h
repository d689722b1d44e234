#pragma once

#include <QByteArray>
#include <QDateTime>

#include <optional>

// What a remote file held when the editor opened it: the reference a save
// compares the server's file with. A change that keeps the size and the
// modification time (a copy with its times kept, a second write within the
// same second) shows only in the bytes, so they are kept as a digest.
struct SFTPOpenedVersion
{
    // What the listing showed when the file was opened.
    std::optional<QDateTime> modificationDate;
    qsizetype size = 0;
    // SHA-256 of the bytes read.
    QByteArray digest;

    static SFTPOpenedVersion of(const QByteArray &bytes, std::optional<QDateTime> modificationDate);
    // Whether the bytes are other than the ones opened.
    bool differsFrom(const QByteArray &bytes) const;
};
