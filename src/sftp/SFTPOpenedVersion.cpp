/*
 * Records a file's size and SHA-256 digest; differsFrom compares sizes first and hashes only bytes
 * of equal length.
 */
#include "sftp/SFTPOpenedVersion.h"

#include <QCryptographicHash>

SFTPOpenedVersion SFTPOpenedVersion::of(const QByteArray &bytes, std::optional<QDateTime> modificationDate)
{
    return {std::move(modificationDate), bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)};
}

bool SFTPOpenedVersion::differsFrom(const QByteArray &bytes) const
{
    return bytes.size() != size || QCryptographicHash::hash(bytes, QCryptographicHash::Sha256) != digest;
}
