#pragma once

#include <QString>
#include <QUrl>

// The private folder that downloads land in before they are exported:
// "OttavelSFTPDownloads" in the per-user cache folder, readable by its
// owner only. Every download gets a file of its own there.
namespace SFTPDownloadsFolder {

// The folder's path.
QString path();
// Creates the folder (0700) when missing. Throws std::runtime_error when
// it is a link, not a folder, not ours or open to others.
void prepare();
// A new file URL for a download of the remote name: a fresh UUID, "-" and
// the name made safe, at most 255 bytes long, keeping the extension.
// Creates nothing.
QUrl temporaryDownloadURL(const QString &remoteName);

} // namespace SFTPDownloadsFolder
