#pragma once

#include <QByteArray>

// The hidden names that SFTP writes give what they make beside a file: a
// dot, the file's name, a tag and random hex digits, so that no one else
// picks them and a listing hides them.
namespace SFTPTemporaryName {

// The tag of a temporary that new contents go to before they take the
// file's name.
inline constexpr char newContents[] = "ottavel-new";
// The tag of an old file set aside while a new one takes its name.
inline constexpr char setAside[] = "ottavel-old";

// A fresh hidden name beside `path`, in the same folder.
QByteArray beside(const QByteArray &path, const char *tag);
// Whether the path is one that beside() gives with the tag next to a file
// in an absolute folder: it begins with "/", holds no control byte (NUL,
// which would end the path the server is sent, included), no "." or ".."
// component, and its last component has beside()'s form, whatever the
// file's name. Paths read back from a store are acted on only then.
bool isOfKind(const QByteArray &path, const char *tag);

} // namespace SFTPTemporaryName
