#include "ssh/SFTPReplacement.h"

#include "ssh/SFTPError.h"
#include "ssh/SFTPPath.h"
#include "ssh/SFTPSession.h"

#include <QRandomGenerator>

#include <memory>

#include <libssh/sftp.h>

namespace {

using AttributesPointer = std::unique_ptr<sftp_attributes_struct, void (*)(sftp_attributes)>;

AttributesPointer attributesOf(SFTPSession &session, const QByteArray &path)
{
    session.beginRequest();
    return AttributesPointer(sftp_stat(session.handle(), path.constData()), &sftp_attributes_free);
}

// A hidden name beside `path` that no one else picks: the name, a tag and
// random hex digits.
QByteArray hiddenSibling(const QByteArray &path, const char *tag)
{
    const QByteArray folder = SFTPPath::folder(path);
    const QByteArray name = SFTPPath::lastComponent(path);
    const QByteArray random = QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    return SFTPPath::child(folder, '.' + name + '.' + tag + '-' + random);
}

void rename(SFTPSession &session, const QByteArray &from, const QByteArray &to)
{
    session.beginRequest();
    if (sftp_rename(session.handle(), from.constData(), to.constData()) != SSH_OK)
        session.fail();
}

} // namespace

SFTPReplacement::SFTPReplacement(QByteArray targetPath, mode_t permissions, uid_t owner, gid_t group)
    : m_targetPath(std::move(targetPath))
    , m_temporaryPath(hiddenSibling(m_targetPath, "ottavel-new"))
    , m_permissions(permissions)
    , m_owner(owner)
    , m_group(group)
{
}

std::optional<SFTPReplacement> SFTPReplacement::plan(SFTPSession &session, const QByteArray &path)
{
    const AttributesPointer attributes = attributesOf(session, path);
    if (!attributes) {
        if (sftp_get_error(session.handle()) == SFTPError::noSuchFile)
            return std::nullopt;
        session.fail();
    }
    // Only a link has a real path apart from its own.
    const QByteArray target = session.isSymlink(path) ? session.realPath(path) : path;
    const mode_t permissions = (attributes->flags & SSH_FILEXFER_ATTR_PERMISSIONS)
        ? mode_t(attributes->permissions & 07777)
        : mode_t(0644);
    const bool hasOwner = attributes->flags & SSH_FILEXFER_ATTR_UIDGID;
    return SFTPReplacement(target, permissions, hasOwner ? attributes->uid : uid_t(-1),
                           hasOwner ? attributes->gid : gid_t(-1));
}

void SFTPReplacement::keepOwnerAndGroup(SFTPSession &session) const
{
    if (m_owner == uid_t(-1))
        return;
    const char *temporary = m_temporaryPath.constData();
    session.beginRequest();
    if (sftp_chown(session.handle(), temporary, m_owner, m_group) == SSH_OK)
        return;
    // Only root may give a file away: anyone else keeps it as theirs, but
    // keeps the group where they belong to it, so that the others who share
    // the file can still write to it. Version 3 sets owner and group
    // together, so the temporary's own owner goes with the group.
    const AttributesPointer own = attributesOf(session, m_temporaryPath);
    if (!own || !(own->flags & SSH_FILEXFER_ATTR_UIDGID) || own->gid == m_group)
        return;
    session.beginRequest();
    sftp_chown(session.handle(), temporary, own->uid, m_group);
}

void SFTPReplacement::commit(SFTPSession &session) const
{
    keepOwnerAndGroup(session);
    session.beginRequest();
    if (sftp_chmod(session.handle(), m_temporaryPath.constData(), m_permissions) != SSH_OK)
        session.fail();

    if (session.posixRename(m_temporaryPath, m_targetPath))
        return;
    const QByteArray aside = hiddenSibling(m_targetPath, "ottavel-old");
    rename(session, m_targetPath, aside);
    try {
        rename(session, m_temporaryPath, m_targetPath);
    } catch (...) {
        // Best effort: the old file goes back under its name.
        session.beginRequest();
        sftp_rename(session.handle(), aside.constData(), m_targetPath.constData());
        throw;
    }
    session.beginRequest();
    sftp_unlink(session.handle(), aside.constData());
}
