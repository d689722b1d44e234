/*
 * Trims a forward's two hosts and checks its four fields, throwing the first LocalPortForwardError
 * that applies. validate() judges the fields exactly as they stand, so callers run normalized()
 * first to drop surrounding white space.
 */
#include "ssh/LocalPortForwardConfiguration.h"

#include "common/TextFolding.h"
#include "ssh/LocalPortForwardError.h"

using namespace Qt::StringLiterals;

namespace {

bool isValidPort(qint64 port)
{
    // Both ends are included: 1 and 65535 pass, while 0, 65536 and any negative value fail.
    return port >= 1 && port <= 65535;
}

} // namespace

LocalPortForwardConfiguration LocalPortForwardConfiguration::normalized() const
{
    LocalPortForwardConfiguration copy = *this;
    copy.localBindHost = TextFolding::trimmed(localBindHost);
    copy.remoteHost = TextFolding::trimmed(remoteHost);
    return copy;
}

void LocalPortForwardConfiguration::validate() const
{
    if (localBindHost.isEmpty())
        throw LocalPortForwardError::invalidHost(u"Local bind host"_s);
    if (remoteHost.isEmpty())
        throw LocalPortForwardError::invalidHost(u"Remote host"_s);
    if (!isValidPort(localPort))
        throw LocalPortForwardError::invalidPort(u"Local port"_s, localPort);
    if (!isValidPort(remotePort))
        throw LocalPortForwardError::invalidPort(u"Remote port"_s, remotePort);
}
