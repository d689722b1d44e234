/*
 * Reads the password entry of the real uid with the reentrant getpwuid_r into a buffer sized by
 * sysconf, or 16384 bytes when sysconf gives no size.
 */
#include "platform/LoginName.h"

#include <QFile>

#include <pwd.h>
#include <unistd.h>

#include <vector>

QString loginName()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    struct passwd entry {};
    struct passwd *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return QFile::decodeName(found->pw_name);
}
