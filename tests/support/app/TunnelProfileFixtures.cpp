#include "support/app/TunnelProfileFixtures.h"

#include "common/UuidText.h"

using namespace Qt::StringLiterals;

TunnelProfile loopbackTunnelProfile(const QString &name, const QUuid &hostID, qint64 localPort, qint64 remotePort)
{
    TunnelProfile profile;
    profile.id = UuidText::make();
    profile.name = name;
    profile.hostID = hostID;
    profile.localBindHost = u"127.0.0.1"_s;
    profile.localPort = localPort;
    profile.remoteHost = u"127.0.0.1"_s;
    profile.remotePort = remotePort;
    return profile;
}
