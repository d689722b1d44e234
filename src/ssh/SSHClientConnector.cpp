/*
 * Builds the authenticated SSH clients for a saved host, either by dialling it directly or by
 * first connecting its jump host and then opening the target over a channel forwarded through that
 * jump client. Each hop gets its own trust-on-first-use validator, whose first-contact callback
 * carries a prompt context naming that hop and its role. Every dialling step runs inside mapped(),
 * so any exception leaves as an SSHConnectionError. The jump path then wraps those errors to say
 * which hop failed, and it closes the jump client when the target cannot be reached.
 */
#include "ssh/SSHClientConnector.h"

#include "records/Host.h"
#include "ssh/SSHCancellation.h"
#include "ssh/SSHClient.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/SSHCredentials.h"
#include "ssh/SSHJumpClient.h"
#include "ssh/TOFUHostKeyValidator.h"

namespace {

// Copies the host's identity into the prompt, so the handler can show which machine, and as which
// role, is asking about its key.
SSHHostKeyPromptContext promptContext(const Host &host, SSHHostKeyPromptRole role)
{
    return {host.id, role, host.name, host.hostname, host.port, host.username};
}

TOFUHostKeyValidator validatorFor(const Host &host, SSHHostKeyPromptRole role,
                                  const SSHHostKeyFirstContactHandler &onFirstContactHostKey)
{
    // The lambda holds its own copies of the context and the handler, so the validator does not
    // depend on `host` outliving this call.
    return TOFUHostKeyValidator(host.id, [context = promptContext(host, role), onFirstContactHostKey](
                                             const QString &fingerprint) {
        return onFirstContactHostKey(context, fingerprint);
    });
}

// Runs one step, mapping whatever it throws.
template<typename Step>
auto mapped(Step step)
{
    try {
        return step();
    } catch (...) {
        // Whatever was thrown, including types not derived from std::exception, leaves as one
        // SSHConnectionError, which is the only type the callers catch.
        throw SSHConnectionError::from(std::current_exception());
    }
}

SSHClientConnector::Clients connectDirectly(const Host &host, const SSHHostKeyFirstContactHandler &onFirstContactHostKey,
                                            const std::shared_ptr<SSHCancellation> &cancellation)
{
    const SSHAuthenticationMethod method = SSHCredentials::authenticationMethod(host);
    const auto validator = validatorFor(host, SSHHostKeyPromptRole::TargetHost, onFirstContactHostKey);
    // A direct connection has no jump client, so the first member is null.
    return {nullptr, mapped([&] {
                return SSHClient::dial(Host::connectionHostname(host.hostname), host.port, method, validator,
                                       cancellation);
            })};
}

std::unique_ptr<SSHJumpClient> connectJumpHost(const Host &jumpHost,
                                               const SSHHostKeyFirstContactHandler &onFirstContactHostKey,
                                               const std::shared_ptr<SSHCancellation> &cancellation)
{
    // Because mapped() turns every failure into an SSHConnectionError, this catch sees all of them
    // and tags each with the jump host's name.
    try {
        return mapped([&] {
            return SSHJumpClient::connect(Host::connectionHostname(jumpHost.hostname), jumpHost.port,
                                          SSHCredentials::authenticationMethod(jumpHost),
                                          validatorFor(jumpHost, SSHHostKeyPromptRole::JumpHost, onFirstContactHostKey),
                                          cancellation);
        });
    } catch (const SSHConnectionError &error) {
        throw SSHConnectionError::jumpHostConnectionFailed(jumpHost.name, error);
    }
}

std::unique_ptr<SSHClient> connectThroughJump(SSHJumpClient &jumpClient, const Host &host,
                                              const SSHHostKeyFirstContactHandler &onFirstContactHostKey,
                                              const std::shared_ptr<SSHCancellation> &cancellation)
{
    const SSHAuthenticationMethod method = SSHCredentials::authenticationMethod(host);
    const auto validator = validatorFor(host, SSHHostKeyPromptRole::TargetHost, onFirstContactHostKey);
    const QString address = Host::connectionHostname(host.hostname);
    return mapped([&] {
        // Both opening the forwarded channel to the target's address and port and running SSH over
        // it are inside mapped().
        return SSHClient::open(jumpClient.openForward(address, host.port), address, method, validator, cancellation);
    });
}

} // namespace

SSHClientConnector::Clients SSHClientConnector::connect(const Host &host, const std::optional<Host> &jumpHost,
                                                        const SSHHostKeyFirstContactHandler &onFirstContactHostKey,
                                                        const std::shared_ptr<SSHCancellation> &cancellation)
{
    // Without a jumpHostID the `jumpHost` argument is ignored, even when one is passed.
    if (!host.jumpHostID)
        return connectDirectly(host, onFirstContactHostKey, cancellation);
    if (*host.jumpHostID == host.id)
        throw SSHConnectionError(SSHConnectionError::Kind::JumpHostIsItself);
    // The looked-up host must be the one the ID names; an absent lookup or an ID mismatch is
    // refused before anything is dialled.
    if (!jumpHost || jumpHost->id != *host.jumpHostID)
        throw SSHConnectionError(SSHConnectionError::Kind::JumpHostMissing);
    // Only one jump host is ever connected through: dialling this one
    // directly would skip its own, and could reach another machine at its
    // address.
    if (jumpHost->jumpHostID)
        throw SSHConnectionError::jumpHostChained(host.name, jumpHost->name);

    // This is outside the try below, so a jump host failure stays JumpHostConnectionFailed and is
    // not wrapped again as a proxy target failure.
    auto jumpClient = connectJumpHost(*jumpHost, onFirstContactHostKey, cancellation);
    try {
        auto client = connectThroughJump(*jumpClient, host, onFirstContactHostKey, cancellation);
        return {std::move(jumpClient), std::move(client)};
    } catch (const SSHConnectionError &error) {
        // The jump client is closed before the error is thrown, so its connection does not stay
        // open until the unique_ptr goes.
        jumpClient->close();
        throw SSHConnectionError::proxyTargetConnectionFailed(host.name, jumpHost->name, error);
    }
}

bool SSHClientConnector::asksForPresence(const Host &host, const std::optional<Host> &jumpHost)
{
    // The jump host's flag counts only when the host names a jump host and one was passed. For
    // example, host.requireBiometrics false with jumpHostID set and jumpHost->requireBiometrics
    // true gives true. Unlike connect(), the IDs are not compared here.
    return host.requireBiometrics || (host.jumpHostID && jumpHost && jumpHost->requireBiometrics);
}
