/*
 * Declares a TerminalConnection whose overrides each hand the call straight to one SSHConnection
 * that it owns. Terminal code can then work through TerminalConnection without depending on SSH.
 */
#pragma once

#include "ssh/SSHConnection.h"
#include "terminal/TerminalConnection.h"

// The terminal's connection over SSH: an SSHConnection with a PTY shell.
class SSHTerminalConnection final : public TerminalConnection
{
public:
    SSHTerminalConnection(const Host &host, const std::optional<Host> &jumpHost,
                          const std::optional<QString> &sessionOverride, Callbacks callbacks);

    // Makes SSHTerminalConnections; what the app's terminals use.
    static Factory factory();

    // The SSHConnection's futures are returned as they are, so the caller awaits the real connect
    // and disconnect.
    QFuture<void> connect(int columns, int rows) override { return m_connection.connect(columns, rows); }
    void send(const QByteArray &bytes) override { m_connection.send(bytes); }
    void resize(int columns, int rows) override { m_connection.resize(columns, rows); }
    QFuture<void> disconnect() override { return m_connection.disconnect(); }
    bool hasTerminal() const override { return m_connection.hasTerminal(); }
    bool startedNewShell() const override { return m_connection.startedNewShell(); }

private:
    // Held by value, so the SSH connection is created and destroyed together with this object.
    SSHConnection m_connection;
};
