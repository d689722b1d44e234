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

// The longest file name most local file systems take, in bytes.
constexpr qsizetype maximumBytes = 255;

// The name cut to at most `bytes` bytes of UTF-8, on a character's
// boundary, keeping its extension (up to 32 bytes of one).
QString shortened(const QString &name, qsizetype bytes = maximumBytes);

} // namespace SFTPLocalFileName
