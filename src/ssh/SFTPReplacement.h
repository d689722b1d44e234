#pragma once

#include <QByteArray>

#include <optional>

#include <sys/types.h>

class SFTPSession;

// Replaces a remote file without ever truncating it: the new contents go
// to a hidden temporary beside the file (created exclusively, readable by
// the owner only), which then takes the old file's mode, and its owner and
// group where the server allows (the group alone when only root could keep
// the owner), and is moved over it. Until then the old
// file stays whole, and a failure leaves it as it was.
//
// A link is followed: the temporary goes beside the file it points to, and
// that file is replaced, so the link stays a link.
//
// The move is one posix-rename where the server offers it (version 3's
// RENAME refuses an existing target). Elsewhere the old file is set aside
// under a second hidden name, the temporary takes its name, and the old one
// is removed (or put back when the temporary could not take its place).
class SFTPReplacement
{
public:
    // The plan for replacing what stands at `path`, or nothing when nothing
    // does (a new file needs no temporary). Throws what the session's
    // requests throw.
    static std::optional<SFTPReplacement> plan(SFTPSession &session, const QByteArray &path);

    // The file that is replaced (a link's target).
    const QByteArray &targetPath() const { return m_targetPath; }
    const QByteArray &temporaryPath() const { return m_temporaryPath; }
    // Gives the temporary the old attributes and moves it over the target.
    void commit(SFTPSession &session) const;

private:
    SFTPReplacement(QByteArray targetPath, mode_t permissions, uid_t owner, gid_t group);
    // Best effort: a file that keeps neither is still the new contents.
    void keepOwnerAndGroup(SFTPSession &session) const;

    QByteArray m_targetPath;
    QByteArray m_temporaryPath;
    mode_t m_permissions;
    uid_t m_owner;
    gid_t m_group;
};
