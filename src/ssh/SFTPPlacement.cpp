#include "ssh/SFTPPlacement.h"

#include "ssh/SFTPError.h"
#include "ssh/SFTPNameTaken.h"
#include "ssh/SFTPPath.h"
#include "ssh/SFTPSession.h"
#include "ssh/SFTPTemporaryName.h"

#include <memory>

#include <libssh/sftp.h>

namespace {

using AttributesPointer = std::unique_ptr<sftp_attributes_struct, void (*)(sftp_attributes)>;

// The temporary holds the new contents before it takes the old file's mode.
constexpr mode_t privatePermissions = 0600;
// The server applies its own umask to this, as it does for its own default.
constexpr mode_t newFilePermissions = 0666;

AttributesPointer attributesOf(SFTPSession &session, const QByteArray &path)
{
    const auto waiting = session.beginRequest();
    return AttributesPointer(sftp_stat(session.handle(), path.constData()), &sftp_attributes_free);
}

void rename(SFTPSession &session, const QByteArray &from, const QByteArray &to)
{
    const auto waiting = session.beginRequest();
    if (sftp_rename(session.handle(), from.constData(), to.constData()) != SSH_OK)
        session.fail();
}

} // namespace

SFTPPlacement::SFTPPlacement(QByteArray targetPath, std::optional<Existing> existing, bool exclusive)
    : m_targetPath(std::move(targetPath))
    , m_temporaryPath(SFTPTemporaryName::beside(m_targetPath, SFTPTemporaryName::newContents))
    , m_existing(existing)
    , m_exclusive(exclusive)
{
}

SFTPPlacement SFTPPlacement::plan(SFTPSession &session, const QByteArray &path, bool exclusive)
{
    if (exclusive) {
        if (session.exists(path))
            throw SFTPNameTaken(SFTPPath::lastComponent(path), SFTPError::failure);
        return SFTPPlacement(path, std::nullopt, true);
    }
    const AttributesPointer attributes = attributesOf(session, path);
    if (!attributes) {
        if (sftp_get_error(session.handle()) == SFTPError::noSuchFile)
            return SFTPPlacement(path, std::nullopt, false);
        session.fail();
    }
    // Only a link has a real path apart from its own.
    const QByteArray target = session.isSymlink(path) ? session.realPath(path) : path;
    const mode_t permissions = (attributes->flags & SSH_FILEXFER_ATTR_PERMISSIONS)
        ? mode_t(attributes->permissions & 07777)
        : mode_t(0644);
    const bool hasOwner = attributes->flags & SSH_FILEXFER_ATTR_UIDGID;
    return SFTPPlacement(target,
                         Existing{permissions, hasOwner ? attributes->uid : uid_t(-1),
                                  hasOwner ? attributes->gid : gid_t(-1)},
                         false);
}

mode_t SFTPPlacement::temporaryPermissions() const
{
    return m_existing ? privatePermissions : newFilePermissions;
}

bool SFTPPlacement::setsOldFileAside(const SFTPSession &session) const
{
    return m_existing && !session.offersPosixRename();
}

void SFTPPlacement::commit(SFTPSession &session) const
{
    if (m_existing)
        replace(session);
    else
        placeNew(session);
}

void SFTPPlacement::keepOwnerAndGroup(SFTPSession &session) const
{
    if (m_existing->owner == uid_t(-1))
        return;
    const char *temporary = m_temporaryPath.constData();
    if (const auto waiting = session.beginRequest();
        sftp_chown(session.handle(), temporary, m_existing->owner, m_existing->group) == SSH_OK)
        return;
    // Only root may give a file away: anyone else keeps it as theirs, but
    // keeps the group where they belong to it, so that the others who share
    // the file can still write to it. Version 3 sets owner and group
    // together, so the temporary's own owner goes with the group.
    const AttributesPointer own = attributesOf(session, m_temporaryPath);
    if (!own || !(own->flags & SSH_FILEXFER_ATTR_UIDGID) || own->gid == m_existing->group)
        return;
    const auto waiting = session.beginRequest();
    sftp_chown(session.handle(), temporary, own->uid, m_existing->group);
}

void SFTPPlacement::replace(SFTPSession &session) const
{
    keepOwnerAndGroup(session);
    if (const auto waiting = session.beginRequest();
        sftp_chmod(session.handle(), m_temporaryPath.constData(), m_existing->permissions) != SSH_OK)
        session.fail();

    if (session.posixRename(m_temporaryPath, m_targetPath))
        return;
    const QByteArray aside = SFTPTemporaryName::beside(m_targetPath, SFTPTemporaryName::setAside);
    rename(session, m_targetPath, aside);
    try {
        rename(session, m_temporaryPath, m_targetPath);
    } catch (...) {
        // Best effort: the old file goes back under its name.
        const auto waiting = session.beginRequest();
        sftp_rename(session.handle(), aside.constData(), m_targetPath.constData());
        throw;
    }
    const auto waiting = session.beginRequest();
    sftp_unlink(session.handle(), aside.constData());
}

void SFTPPlacement::placeNew(SFTPSession &session) const
{
    if (!m_exclusive && session.posixRename(m_temporaryPath, m_targetPath))
        return;
    try {
        rename(session, m_temporaryPath, m_targetPath);
    } catch (const SFTPError &refusal) {
        session.refusedToMake(m_targetPath, refusal);
    }
}
