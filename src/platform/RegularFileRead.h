#pragma once

#include <QByteArray>
#include <QString>

// The whole contents of a file that the person picked, read without ever
// blocking: the name is opened non-blocking (a FIFO answers at once), the
// opened descriptor is checked to be a regular file, and at most `maxBytes`
// are taken. A link to a regular file is followed.
struct RegularFileRead
{
    enum class Outcome {
        Read,
        // A folder, FIFO, socket or device.
        NotRegular,
        // More than the limit, also when the file grew while it was read.
        TooLarge,
        // Opening or reading failed; `systemMessage` says why.
        Failed,
    };

    Outcome outcome = Outcome::Failed;
    QByteArray data;
    // The system's description of a failed open or read.
    QString systemMessage;

    static RegularFileRead read(const QString &path, qint64 maxBytes);
};
