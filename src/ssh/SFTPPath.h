#pragma once

#include <QByteArray>

// Remote paths as SFTP carries them: bytes, in whatever encoding the server's
// file system uses. They are sent back exactly as the server gave them, so
// that a name which is not valid UTF-8 (a Latin-1 name on an older server)
// stays reachable; a name typed by a person is sent as its UTF-8.
namespace SFTPPath {

// The path of `name` inside `folder`: one "/" between them, none added
// after the root.
QByteArray child(const QByteArray &folder, const QByteArray &name);
// The folder part: the path without its last component, "/" when nothing
// is left, "." for a bare name.
QByteArray folder(const QByteArray &path);
// The path's last component ("/" for the root; a trailing "/" is ignored),
// or the whole path when that component is empty.
QByteArray lastComponent(const QByteArray &path);

} // namespace SFTPPath
