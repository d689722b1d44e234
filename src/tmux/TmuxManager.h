#pragma once

#include "records/Host.h"
#include "ssh/SSHCommandExecution.h"
#include "ssh/SSHHostKeyFirstContactHandler.h"
#include "tmux/TmuxCommandOrigin.h"
#include "tmux/TmuxLocation.h"
#include "tmux/TmuxSession.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class SSHCancellation;
class TmuxWorker;

// Runs tmux on one saved host through SSH command execution: lists the
// host's sessions and creates, renames and kills them. An actor: one SSH
// connection (directly or through the host's jump host, with trust on first
// use) is opened by the first command on a worker thread of its own, kept
// open between commands, and every command is a one-shot execution on it
// (on a server that opens one session per connection, every command gets a
// connection of its own). The first command finds tmux through the account's login
// shell (which may be slow to start: pyenv, nvm, conda); every command then
// runs that tmux by its path, one program started by the shell that sshd
// runs, and a command whose tmux is gone finds it again. Only when the
// login shell's start-up files give tmux another folder (TMUX_TMPDIR), and
// so another server, does every command go through the login shell.
// Commands run one at a time in the order they were made; every call returns
// a future at once.
//
// Failures: the connector's SSHConnectionError; SSHConnectionError when the
// connection is lost (it is rebuilt by the next command, never by re-sending
// the one that met it); SSHCommandError when tmux refuses a command (its own
// words); TmuxManagerError when the server has no tmux, or a command takes
// longer than its time limit (the connection is rebuilt by the next
// command) or prints more than is read; TmuxWaitsForPerson when a listing
// in the background did not run, because connecting would have asked the
// person to confirm it is them. Destroying the manager cancels what is
// under way and closes both connections.
class TmuxManager
{
public:
    static inline const QString notFoundMarker = QStringLiteral("__OTTAVEL_TMUX_NOT_FOUND__");
    static inline const QString fieldSeparator = QStringLiteral("__OTTAVEL_TMUX_FIELD__");
    static inline const QString foundMarker = QStringLiteral("__OTTAVEL_TMUX_FOUND__");

    // Does no input or output. Each command may run for `commandTimeLimit`.
    TmuxManager(Host host, std::optional<Host> jumpHost, SSHHostKeyFirstContactHandler onFirstContactHostKey,
                std::chrono::seconds commandTimeLimit = SSHCommandExecution::timeout);
    ~TmuxManager();
    TmuxManager(const TmuxManager &) = delete;
    TmuxManager &operator=(const TmuxManager &) = delete;

    // The command's standard output (see TmuxWorker::execute).
    QFuture<QString> execute(const QString &command);
    // In the server's order. Nothing running (no server, no socket yet) is
    // an empty list; any other failure is an error.
    QFuture<QList<TmuxSession>> listSessions(TmuxCommandOrigin origin = TmuxCommandOrigin::Person);
    // A detached session with the sanitised name.
    QFuture<void> createSession(const QString &name);
    // The session with exactly this name, as listed.
    QFuture<void> killSession(const QString &name);
    // The session with exactly this name, as listed, to the sanitised name.
    QFuture<void> renameSession(const QString &name, const QString &newName);
    // Closes both connections; never fails. The next command connects.
    QFuture<void> disconnect();

    // The tmux arguments of each command. Names chosen by the person are
    // sanitised; listed names are sent exactly, as "=name" so that tmux
    // takes no prefix or pattern for them.
    static QStringList listArguments();
    static QStringList createArguments(const QString &name);
    static QStringList killArguments(const QString &name);
    static QStringList renameArguments(const QString &name, const QString &newName);
    // The command line that finds tmux: from the command path of the
    // account's shell (a login shell where it is POSIX, /bin/sh under fish
    // and csh, with the environment their start-up files made) or a known
    // place. It prints the found-marker line with the program and whether
    // that shell reaches the same tmux server as a plain command, or the
    // not-found marker line when there is none.
    static QString finderScript();
    // Where the finder's output says tmux is; none when it found none.
    static std::optional<TmuxLocation> parseFinderOutput(const QString &output);
    // The command line that runs the found tmux with `arguments`, read
    // alike by sh, bash, zsh, fish and tcsh.
    static QString tmuxCommand(const QString &program, const QStringList &arguments);
    // The command line that finds tmux as finderScript() does and runs it
    // with `arguments` in that shell, or prints the not-found marker line.
    static QString tmuxScript(const QStringList &arguments);
    // The non-empty lines of `text`, cut at every LF and CR.
    static QStringList outputLines(const QString &text);
    // One line of the formatted listing.
    static std::optional<TmuxSession> parseFormattedLine(const QString &line);
    // One line of tmux's own plain listing ("work: 2 windows (created …)").
    static std::optional<TmuxSession> parseLsLine(const QString &line);
    // The formatted lines; only when none parses, the plain ones.
    static QList<TmuxSession> parseListing(const QString &output);

private:
    template<typename T, typename Body>
    QFuture<T> post(Body body);

    std::shared_ptr<SSHCancellation> m_cancellation;
    std::unique_ptr<TmuxWorker> m_worker;
};
