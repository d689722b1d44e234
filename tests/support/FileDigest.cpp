/*
 * Hashes a file with SHA-256 through a QFile read in pieces. It then compares a copy's digest with
 * its source's to decide whether a transfer's time figure stands.
 */
#include "support/FileDigest.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

FileDigest FileDigest::of(const QString &path)
{
    QFile file(path);
    // An unopenable or unreadable file yields the default digest of size -1, which copyMismatch
    // reports as unreadable.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return {file.size(), hash.result()};
}

double checkedCopyFigure(double figure, const QString &path, const FileDigest &source, const std::string &who,
                         int round)
{
    if (std::isnan(figure))
        return figure;
    const std::optional<std::string> mismatch = copyMismatch(path, source);
    if (!mismatch)
        return figure;
    // round is counted from 0, so the message shows round 0 as round 1.
    ADD_FAILURE() << who << " in round " << round + 1 << ": " << *mismatch;
    return std::numeric_limits<double>::quiet_NaN();
}

std::optional<std::string> copyMismatch(const QString &path, const FileDigest &source)
{
    const FileDigest copy = FileDigest::of(path);
    if (copy.size < 0)
        return "the copy " + path.toStdString() + " could not be read";
    // Size is compared first, so that a short copy, say 900 of 1000 bytes, is reported by its
    // length rather than as differing bytes.
    if (copy.size != source.size)
        return "the copy has " + std::to_string(copy.size) + " bytes of " + std::to_string(source.size);
    if (copy.sha256 != source.sha256)
        return "the copy's bytes differ from the source's (SHA-256)";
    return std::nullopt;
}
