#pragma once

#include "records/Host.h"

#include <QList>
#include <QString>

#include <optional>

// A change of the saved hosts worked out ahead (HostStore::planChange), away
// from the main thread when it is large (an import of thousands of hosts):
// the list it was worked out from, the hosts it puts in, and the list they
// make in host order, or why it is refused. A plain value: any thread may
// hold one.
struct HostListChange
{
    QList<Host> base;
    QList<Host> changed;
    // The whole list with the changed hosts in, stamped, in host order;
    // empty when refused.
    QList<Host> hosts;
    // A sentence for the person when the store would not take the change.
    std::optional<QString> refusal;
};
