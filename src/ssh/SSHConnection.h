#pragma once

#include "records/Host.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/SSHHostKeyFirstContactHandler.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

class SSHCancellation;
class SSHConnectionControl;
class SSHOutputQueue;

// One interactive shell on a pseudo-terminal for one terminal view. An
// actor: its libssh sessions live on a worker thread of its own; the public
// calls return at once, and the callbacks arrive on the thread that created
// the connection (the main thread).
//
// A connection is connected once. The view creates a new one for every
// attempt and drops reports of attempts it has replaced.
class SSHConnection
{
public:
    // Each batch of the shell's output, in order.
    using OutputHandler = std::function<void(const QByteArray &batch)>;
    // Once, after a successful connect, when the shell session ends: no error
    // when the shell ended after use (SSHShellEnding) or the connection was
    // disconnected; ShellEnded for a shell whose end is worth showing;
    // DisconnectedByServer when the server ended the session saying why;
    // else the mapped error of a lost connection. Output still pending is
    // delivered before it.
    using CloseHandler = std::function<void(const std::optional<SSHConnectionError> &error)>;

    // `sessionOverride`: a tmux session for this terminal only; when present
    // (even empty) tmux attach applies.
    SSHConnection(Host host, std::optional<Host> jumpHost, std::optional<QString> sessionOverride,
                  OutputHandler onOutput, CloseHandler onClose,
                  SSHHostKeyFirstContactHandler onFirstContactHostKey);
    // Stops at once (blocked calls are cancelled) and joins the worker; no
    // callback comes afterwards.
    ~SSHConnection();
    SSHConnection(const SSHConnection &) = delete;
    SSHConnection &operator=(const SSHConnection &) = delete;

    // Connects through the connector, opens a cols x rows PTY (80 x 24 for
    // sizes too small to use) with a shell, or with the tmux attach as its
    // command when it applies. The future finishes once the shell takes input
    // (for a tmux attach, once it said whether its session is new), or
    // fails with the mapped SSHConnectionError, also when the PTY could not
    // be opened; NotConnected when disconnected meanwhile.
    QFuture<void> connect(int cols, int rows);
    // Writes to the shell; dropped while no shell input is open.
    void send(const QByteArray &bytes);
    // Applies a new size (both numbers must be positive); a resize while
    // connecting is applied once the shell opens.
    void resize(int cols, int rows);
    // Ends the session and closes the host's client, then the jump client.
    // The future finishes when all is closed. Harmless when repeated or
    // before connect.
    QFuture<void> disconnect();

    QString connectionDescription() const;
    // Once connect() finished: false when the server refused a PTY and the
    // shell runs without one (what is typed is then echoed and sent line by
    // line on this side; see SSHLineDiscipline).
    bool hasTerminal() const;
    // Once connect() finished: false when the terminal attached a tmux
    // session that ran already (or whose attach never said), whose program
    // is no shell waiting for commands of the app's.
    bool startedNewShell() const;

private:
    void deliverOutput(const QByteArray &batch);
    void takeOutput();
    void postTakeOutput();
    void reportClose(const std::optional<SSHConnectionError> &error);

    Host m_host;
    std::optional<Host> m_jumpHost;
    std::optional<QString> m_sessionOverride;
    OutputHandler m_onOutput;
    CloseHandler m_onClose;
    SSHHostKeyFirstContactHandler m_onFirstContactHostKey;

    std::shared_ptr<SSHCancellation> m_cancellation;
    std::shared_ptr<SSHConnectionControl> m_control;
    std::shared_ptr<SSHOutputQueue> m_output;
    // Lives on the creating thread; callbacks are queued to it.
    std::unique_ptr<QObject> m_callbackContext;
    QFuture<void> m_finished;
    std::thread m_worker;
};
