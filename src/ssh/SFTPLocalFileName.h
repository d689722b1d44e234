#pragma once

#include <QString>

// Local file names made from remote names. A remote name is the server's
// text: it may hold "/", be "..", or carry NUL and control characters. The
// names made here always stay a single entry inside the folder they are
// meant for.
namespace SFTPLocalFileName {

// The remote name without bidirectional controls (which can make a name
// show with another extension than it has), and with every "/", "\", NUL
// and control character replaced by "_"; what is then empty, "." or ".."
// becomes underscores of the same length (at least one).
QString sanitized(const QString &remoteName);

// The path of the sanitised name inside folder.
QString pathInFolder(const QString &folder, const QString &remoteName);

} // namespace SFTPLocalFileName
