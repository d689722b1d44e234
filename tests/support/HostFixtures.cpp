/*
 * Builds test hosts whose ids carry the given number in their first field, leaving every other
 * field at Host's default.
 */
#include "support/HostFixtures.h"

QUuid testHostId(uint n)
{
    return QUuid(n, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

Host testHost(uint idNumber, const QString &name, const QString &hostname, const QString &username, qint64 port)
{
    Host host;
    host.id = testHostId(idNumber);
    host.name = name;
    host.hostname = hostname;
    host.username = username;
    host.port = port;
    return host;
}
