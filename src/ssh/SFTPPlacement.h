#pragma once

#include <QByteArray>

#include <optional>

#include <sys/types.h>

class SFTPSession;

// Puts a written file in place so that no partial file ever stands under
// its name: the contents go to a hidden temporary beside it (created
// exclusively, see SFTPTemporaryName), which takes the name only once
// complete. A failure or a cancel before that leaves what stood there as it
// was, and nothing under the name of a new file.
//
// Replacing an existing file, the temporary is readable by the owner only
// until it takes the old file's mode, and its owner and group where the
// server allows (the group alone when only root could keep the owner). A
// link is followed: the temporary goes beside the file it points to, and
// that file is replaced, so the link stays a link. The move is one
// posix-rename where the server offers it (version 3's RENAME refuses an
// existing target); elsewhere the old file is set aside under a second
// hidden name, the temporary takes its name, and the old one is removed (or
// put back when the temporary could not take its place).
//
// A new file's temporary is made with the server's default mode (its umask
// applies) and takes the name with version 3's RENAME, which refuses to
// replace anything that came to stand there meanwhile; a write that may
// replace uses posix-rename where offered.
class SFTPPlacement
{
public:
    // How the path is written. With `exclusive` anything standing there is
    // refused with SFTPNameTaken before anything is made; without it an
    // existing file is replaced. Throws what the session's requests throw.
    static SFTPPlacement plan(SFTPSession &session, const QByteArray &path, bool exclusive);

    // The file that is written (a link's target).
    const QByteArray &targetPath() const { return m_targetPath; }
    const QByteArray &temporaryPath() const { return m_temporaryPath; }
    mode_t temporaryPermissions() const;
    bool replacesAFile() const { return m_existing.has_value(); }
    // Whether commit() sets the old file aside on the way, so that the
    // temporary must survive a commit cut off halfway (it then holds the
    // only complete copy under a hidden name).
    bool setsOldFileAside(const SFTPSession &session) const;
    // Moves the complete temporary into place, with the old attributes.
    void commit(SFTPSession &session) const;

private:
    struct Existing
    {
        mode_t permissions;
        uid_t owner;
        gid_t group;
    };

    SFTPPlacement(QByteArray targetPath, std::optional<Existing> existing, bool exclusive);
    // Best effort: a file that keeps neither is still the new contents.
    void keepOwnerAndGroup(SFTPSession &session) const;
    void replace(SFTPSession &session) const;
    void placeNew(SFTPSession &session) const;

    QByteArray m_targetPath;
    QByteArray m_temporaryPath;
    // What stood at the target, when a file did.
    std::optional<Existing> m_existing;
    bool m_exclusive;
};
