/*
 * Wraps an SSHConnection as a TerminalConnection by passing it the host, jump host, session and
 * the three handlers from the callbacks, and provides a factory that makes such connections.
 */
#include "terminal/SSHTerminalConnection.h"

SSHTerminalConnection::SSHTerminalConnection(const Host &host, const std::optional<Host> &jumpHost,
                                             const std::optional<QString> &sessionOverride, Callbacks callbacks)
    : m_connection(host, jumpHost, sessionOverride, std::move(callbacks.onOutput), std::move(callbacks.onClose),
                   std::move(callbacks.onFirstContactHostKey))
{
}

TerminalConnection::Factory SSHTerminalConnection::factory()
{
    // The lambda captures nothing, so each call builds a new, independent connection.
    return [](const Host &host, const std::optional<Host> &jumpHost, const std::optional<QString> &sessionOverride,
              Callbacks callbacks) -> std::unique_ptr<TerminalConnection> {
        return std::make_unique<SSHTerminalConnection>(host, jumpHost, sessionOverride, std::move(callbacks));
    };
}
