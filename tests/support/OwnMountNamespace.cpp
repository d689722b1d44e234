#include "support/OwnMountNamespace.h"

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>

QString enterOwnMountNamespace()
{
    // Private, so that a mount does not travel back to the namespace the
    // copy came from.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("no mount namespace of our own: ") + QString::fromLocal8Bit(std::strerror(errno));
    return {};
}
