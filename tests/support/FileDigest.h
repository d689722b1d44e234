#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

// A file's size and SHA-256. A transfer bench compares each side's copy
// with its source before the round counts: a transfer that ended early, or
// wrote the wrong bytes, would otherwise count as fast.
struct FileDigest
{
    // -1 when the file could not be read.
    qint64 size = -1;
    QByteArray sha256;

    // Read a piece at a time, so that a large file never sits in memory.
    static FileDigest of(const QString &path);

    bool operator==(const FileDigest &) const = default;
};

// Why the file at `path` is not a copy of what `source` describes (its
// size, then its content), or nothing when it is.
std::optional<std::string> copyMismatch(const QString &path, const FileDigest &source);

// `figure`, the time of the transfer that made the copy at `path`, when
// the copy matches `source`; NaN, and a failure naming `who` and the round
// (counted from 0), when it does not. A figure already NaN (a transfer that
// failed) stays so, with no second failure.
double checkedCopyFigure(double figure, const QString &path, const FileDigest &source, const std::string &who,
                         int round);
