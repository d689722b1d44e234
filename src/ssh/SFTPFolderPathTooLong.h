#pragma once

#include <QByteArray>

#include <stdexcept>

// A folder whose path, as asked for or as the server resolved it, is longer
// than a listing takes (SFTPListing::maximumFolderLength). Nothing of it was
// listed.
class SFTPFolderPathTooLong : public std::runtime_error
{
public:
    SFTPFolderPathTooLong();

    // Throws when the path is longer than a listing takes.
    static void check(const QByteArray &path);
};
