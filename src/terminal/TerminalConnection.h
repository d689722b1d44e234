#pragma once

#include "records/Host.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/SSHHostKeyFirstContactHandler.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// What a terminal view needs of the shell connection behind it: connect once,
// send bytes, follow the grid size, disconnect. The callbacks arrive on the
// main thread, except the host-key question, which comes from the
// connection's own thread (see SSHHostKeyFirstContactHandler).
class TerminalConnection
{
public:
    struct Callbacks
    {
        // Each batch of the shell's output, in order.
        std::function<void(const QByteArray &bytes)> onOutput;
        // Once, when a connected shell ends; no error for a normal end (see
        // SSHConnection::CloseHandler).
        std::function<void(const std::optional<SSHConnectionError> &error)> onClose;
        SSHHostKeyFirstContactHandler onFirstContactHostKey;
    };

    // Makes the connection of one attempt.
    using Factory = std::function<std::unique_ptr<TerminalConnection>(
        const Host &host, const std::optional<Host> &jumpHost, const std::optional<QString> &sessionOverride,
        Callbacks callbacks)>;

    virtual ~TerminalConnection() = default;

    // Finishes once the shell takes input; fails with an SSHConnectionError.
    virtual QFuture<void> connect(int columns, int rows) = 0;
    virtual void send(const QByteArray &bytes) = 0;
    virtual void resize(int columns, int rows) = 0;
    // Finishes when everything is closed; harmless when repeated.
    virtual QFuture<void> disconnect() = 0;
    // Once connected: false when the shell runs without a terminal (the
    // server refused one).
    virtual bool hasTerminal() const { return true; }
    // Once connected: false when the terminal attached a tmux session that
    // ran already, where nothing is to be typed for the person.
    virtual bool startedNewShell() const { return true; }
};
