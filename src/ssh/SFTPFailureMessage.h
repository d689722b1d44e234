#pragma once

#include <QString>

#include <exception>

// What a person is told about an SFTP request that failed: why, in the
// words of the failure, led by what failed where those words do not name
// the file or folder it was about (a lost connection, a time-out, the
// server's bare status such as "No such file").
struct SFTPFailureMessage
{
    // Empty for a request that was cancelled. `failed` is a sentence that
    // names what failed: "Couldn't download “notes.txt”.".
    static QString text(const std::exception_ptr &error, const QString &failed);
};
