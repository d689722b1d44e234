#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

// One downloadable model file: its name under the download location and
// the digest it must have, with the digest's algorithm.
struct WhisperModelFile
{
    QString fileName;
    QCryptographicHash::Algorithm algorithm = QCryptographicHash::Sha256;
    // Lower-case hexadecimal.
    QByteArray digest;

    bool operator==(const WhisperModelFile &) const = default;
};
