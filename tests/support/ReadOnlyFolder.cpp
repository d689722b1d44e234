/*
 * Binds the folder on itself in this thread's own mount namespace and remounts that bind
 * read-only; makeWritable(), also run by the destructor, detaches the bind once.
 */
#include "support/ReadOnlyFolder.h"

#include "support/OwnMountNamespace.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>

using namespace Qt::StringLiterals;

namespace {

QString systemError(const QString &what)
{
    return what + u": "_s + QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(QString path)
    : m_path(std::move(path))
{
    const QByteArray native = QFile::encodeName(m_path);
    m_error = enterOwnMountNamespace();
    if (!m_error.isEmpty())
        return;
    if (::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) != 0) {
        m_error = systemError(u"the folder could not be bound on itself"_s);
        return;
    }
    // Set before the remount, so that a failed remount still gets unmounted.
    m_mounted = true;
    // Linux ignores read-only on the first bind, so it is set by remounting the bind.
    if (::mount(nullptr, native.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        m_error = systemError(u"the folder could not be made read-only"_s);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    makeWritable();
}

void ReadOnlyFolder::makeWritable()
{
    if (std::exchange(m_mounted, false))
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}
