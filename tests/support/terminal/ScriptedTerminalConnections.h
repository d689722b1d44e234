#pragma once

#include "terminal/TerminalConnection.h"

#include <QList>
#include <QPromise>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Terminal connections whose peer is the test: each attempt's connect waits
// until the test lets it succeed or fail, and the test plays the server's
// output, close and host-key questions. What the terminal sent, the sizes it
// asked for and whether it disconnected stay readable after the terminal has
// dropped the connection.
class ScriptedTerminalConnections
{
public:
    struct Attempt
    {
        Host host;
        std::optional<Host> jumpHost;
        std::optional<QString> sessionOverride;
        TerminalConnection::Callbacks callbacks;
        std::optional<std::pair<int, int>> connectSize;
        QList<QByteArray> writes;
        QList<std::pair<int, int>> resizes;
        bool disconnected = false;
        // What the connection says once connected: false for a shell the
        // server gave no terminal.
        bool hasTerminal = true;
        // False for a tmux session that ran before this attach.
        bool startedNewShell = true;
        QPromise<void> connected;

        void succeed();
        void fail(const SSHConnectionError &error);
        void output(const QByteArray &bytes) { callbacks.onOutput(bytes); }
        void close(const std::optional<SSHConnectionError> &error = std::nullopt) { callbacks.onClose(error); }
        // Asks the way a connection does, from the calling thread.
        QFuture<HostKeyTrustDecision> askHostKey(const QString &fingerprint);
    };

    TerminalConnection::Factory factory();

    int count() const { return int(m_attempts.size()); }
    Attempt &at(int index) { return *m_attempts.at(size_t(index)); }
    Attempt &last() { return *m_attempts.back(); }

private:
    std::vector<std::shared_ptr<Attempt>> m_attempts;
};
