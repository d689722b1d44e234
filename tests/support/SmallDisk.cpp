/*
 * Moves the calling thread into its own mount namespace, then mounts a size-limited tmpfs on a
 * temporary folder. The first failure is kept as the error. The destructor unmounts only what was
 * mounted.
 */
#include "support/SmallDisk.h"

#include "support/OwnMountNamespace.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>

using namespace Qt::StringLiterals;

SmallDisk::SmallDisk(quint64 bytes)
{
    if (!m_mountPoint.isValid()) {
        m_error = u"no folder to mount on"_s;
        return;
    }
    m_error = enterOwnMountNamespace();
    if (!m_error.isEmpty())
        return;
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(m_mountPoint.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData())
        != 0) {
        m_error = u"tmpfs could not be mounted: "_s + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH unmounts lazily, so files still open on the disk do not make the unmount fail.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH);
}
