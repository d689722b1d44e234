#pragma once

#include "records/Host.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/SSHHostKeyFirstContactHandler.h"

#include <QByteArray>
#include <QPromise>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SSHCancellation;
class SSHConnectionControl;

// The worker-thread side of one SSHConnection: it alone touches the
// connection's libssh sessions. It connects, opens the PTY with the shell or
// with the tmux attach as its command, nudges a silent shell, then reads the
// output
// in batches and writes what the control hands it, until the shell ends, the
// session fails or a stop is requested; then it closes the host's client and
// then the jump client.
class SSHConnectionWorker
{
public:
    struct Setup
    {
        Host host;
        std::optional<Host> jumpHost;
        std::optional<QString> sessionOverride;
        SSHHostKeyFirstContactHandler onFirstContactHostKey;
    };

    // Both are called on the worker thread and hop to the main thread
    // themselves; deliverOutput returns once the batch has been handed over.
    struct Reports
    {
        std::function<void(const QByteArray &batch)> deliverOutput;
        std::function<void(const std::optional<SSHConnectionError> &error)> reportClose;
    };

    SSHConnectionWorker(Setup setup, std::shared_ptr<SSHConnectionControl> control,
                        std::shared_ptr<SSHCancellation> cancellation, Reports reports);

    // The connection's whole life. `connected` is finished once the shell is
    // ready (or with the mapped error); the close report follows only a
    // connect that succeeded.
    void run(QPromise<void> &connected);

    // "<name> (<user>@<address>:<port>)", with " via " and the jump host's
    // form, or " via missing jump host".
    static QString connectionDescription(const Host &host, const std::optional<Host> &jumpHost);

    // Whether a terminal on the host attaches tmux: the host asks for it,
    // or the terminal was opened on a tmux session (even an empty name).
    static bool attachesTmux(const Host &host, const std::optional<QString> &sessionOverride);
    // The command the PTY channel runs instead of a shell, through the
    // account's login shell, to attach tmux to the session or make it: it
    // finds tmux as the tmux session commands do (TmuxFindingScript), with
    // the environment of a login shell. Nothing is typed into an
    // interactive shell, so no shell's history keeps it. Without tmux, and
    // for a name holding a control character (which is never passed on), it
    // prints why and an interactive login shell takes over.
    static QByteArray tmuxAttachCommand(const QString &sessionName);
    // The session a terminal attaches: a listed name given as the override,
    // or else the remembered session, exactly as given (sanitising it would
    // make a new session instead); otherwise the sanitised configured name
    // ("main" for an empty override).
    static QString tmuxSessionName(const Host &host, const std::optional<QString> &sessionOverride);

private:
    Setup m_setup;
    std::shared_ptr<SSHConnectionControl> m_control;
    std::shared_ptr<SSHCancellation> m_cancellation;
    Reports m_reports;
    // As the log lines show it, escaped.
    QString m_description;
};
