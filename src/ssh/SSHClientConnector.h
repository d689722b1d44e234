#pragma once

#include "ssh/SSHClient.h"
#include "ssh/SSHHostKeyFirstContactHandler.h"
#include "ssh/SSHJumpClient.h"

#include <memory>
#include <optional>

class SSHCancellation;
struct Host;

// Turns a saved host into an authenticated SSH client, directly or through
// the host's one jump host, with a trust-on-first-use check on every hop.
// Keeps no state.
namespace SSHClientConnector {

// The clients belong to the caller. The host's client goes before the jump
// client it runs through (members are destroyed in reverse order).
struct Clients
{
    // Present when a jump host was used.
    std::unique_ptr<SSHJumpClient> jumpClient;
    std::unique_ptr<SSHClient> client;
};

// Blocks; call it on the worker thread that will own the host's client (the
// jump client runs a thread of its own). A jump host's key is asked about
// before the target's. `jumpHost` is the saved host named by the host's
// jumpHostID, looked up by the caller (Host::savedJumpHost). Every path that
// connects through a jump host comes here, so this is where a chain is
// refused: a jump host with a jump host of its own fails before anything is
// read or dialled. Throws SSHConnectionError only: JumpHostIsItself,
// JumpHostMissing, JumpHostChained, the credentials' errors, the mapped
// connection error, or those wrapped as JumpHostConnectionFailed /
// ProxyTargetConnectionFailed.
Clients connect(const Host &host, const std::optional<Host> &jumpHost,
                const SSHHostKeyFirstContactHandler &onFirstContactHostKey,
                const std::shared_ptr<SSHCancellation> &cancellation);

// Whether connect() asks the person to confirm it is them before it reads
// the credentials of the host or of its jump host.
bool asksForPresence(const Host &host, const std::optional<Host> &jumpHost);

} // namespace SSHClientConnector
