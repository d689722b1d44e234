#pragma once

#include "records/Host.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// What the host editor says under its jump-host picker about chains, which
// are never connected (a connection goes through one jump host only): why a
// chosen jump host cannot serve, which hosts the picker leaves out, and what
// a jump host of its own would do to the hosts that go through the edited
// one. Empty when none of that applies.
namespace JumpHostNote {

// `editedHostID` is absent for a new host; `chosen` is the picked jump host.
QString forChoice(const QList<Host> &savedHosts, const std::optional<QUuid> &editedHostID,
                  const std::optional<QUuid> &chosen);

} // namespace JumpHostNote
