#pragma once

#include "platform/SecretStore.h"

#include <QString>

// The Secret Service answers a lookup whose item sits in a locked collection
// exactly like a lookup of no item (qtkeychain then reports "not found"). So
// before a miss is believed, the service is asked whether an item of that
// service and account exists but is locked.
namespace SecretServiceLocks {

// NotFound when no such item exists, locked or not; AccessDenied when one
// exists but is locked; Failed when the Secret Service could not be asked.
// Where qtkeychain uses no Secret Service (other systems, or no such service
// on the bus) a miss is a miss: NotFound.
SecretStore::Status confirmMissing(const QString &service, const QString &account);

} // namespace SecretServiceLocks
