/*
 * Rejects folder paths that are longer than a listing takes, and gives the bound in whole KiB,
 * rounded down.
 */
#include "ssh/SFTPFolderPathTooLong.h"

#include "ssh/SFTPListing.h"

#include <string>

SFTPFolderPathTooLong::SFTPFolderPathTooLong()
    : std::runtime_error("This folder's path is longer than " + std::to_string(SFTPListing::maximumFolderLength / 1024)
                         + " KiB, more than the file browser lists.")
{
}

void SFTPFolderPathTooLong::check(const QByteArray &path)
{
    // A path of exactly the bound's length passes.
    if (path.size() > SFTPListing::maximumFolderLength)
        throw SFTPFolderPathTooLong();
}
