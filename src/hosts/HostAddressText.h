#pragma once

#include "records/Host.h"

#include <QString>

// "user@host:port" as rows and captions show a host's address, the port in
// plain digits.
inline QString hostAddressText(const Host &host)
{
    return host.username + u'@' + host.hostname + u':' + QString::number(host.port);
}
