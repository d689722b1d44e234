#pragma once

#include "records/Host.h"
#include "ssh/SSHClientConnector.h"
#include "ssh/SSHHostKeyFirstContactHandler.h"
#include "tmux/TmuxCommandOrigin.h"
#include "tmux/TmuxLocation.h"

#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <libssh/libssh.h>

class SSHCancellation;

// The thread of a tmux manager: it runs the posted jobs one at a time, in
// order, and owns the manager's SSH clients, which it connects when a job
// first needs them, keeps open between jobs, and drops when the connection is
// lost. Serial on purpose: two jobs that both start without a connection
// share the one connect.
//
// Some servers open one session per connection (tinysshd runs one command
// and hangs up) or one at a time (sshd's MaxSessions 1, whose last session
// may still be closing when the next is asked for). A kept connection that
// opens no session for the next command, refusing it or hanging up, ran
// nothing of it: the command runs on a new connection. Once a server has
// refused one, every command gets a connection of its own.
//
// The calls below post() are for jobs, on this thread.
class TmuxWorker
{
public:
    struct Setup
    {
        Host host;
        std::optional<Host> jumpHost;
        SSHHostKeyFirstContactHandler onFirstContactHostKey;
        // How long each command may run.
        std::chrono::seconds commandTimeLimit;
    };
    using Job = std::function<void(TmuxWorker &worker)>;

    TmuxWorker(Setup setup, std::shared_ptr<SSHCancellation> cancellation);
    // Cancels (a blocked connect or command returns at once), drops the jobs
    // not yet run, closes the clients on this thread and joins it.
    ~TmuxWorker();
    TmuxWorker(const TmuxWorker &) = delete;
    TmuxWorker &operator=(const TmuxWorker &) = delete;

    // Any thread.
    void post(Job job);

    // Runs the command once on the connection (connected first when there is
    // none, or when the idle one was found dead) and returns its standard
    // output as UTF-8 text, invalid bytes replaced. Throws SSHCommandError
    // for a failure status; TmuxManagerError when the command passes the
    // time limit (the connection is dropped: nothing tells a stuck tmux
    // from a link that died meanwhile) or prints more than is read; the
    // mapped SSHConnectionError otherwise, a lost connection dropped first;
    // TmuxWaitsForPerson for a background command that needed a connection
    // whose credentials ask the person first. A command is never sent twice.
    QString execute(const QString &command, TmuxCommandOrigin origin);
    // Closes the host's client, then the jump client, and forgets where
    // tmux was found; never fails.
    void disconnect();

    // Where tmux was found; none before a finding, after disconnect() and
    // after a command met a lost connection. A connection found closed
    // before a command, or closed because the server runs one command per
    // connection, keeps it (a command whose tmux is gone finds it again).
    const std::optional<TmuxLocation> &tmuxLocation() const { return m_tmuxLocation; }
    void setTmuxLocation(std::optional<TmuxLocation> location) { m_tmuxLocation = std::move(location); }

private:
    void run();
    std::optional<Job> nextJob();
    void ensureConnected(TmuxCommandOrigin origin);
    // A session channel for the next command, on a new connection when the
    // kept one opens none.
    ssh_channel openChannel(TmuxCommandOrigin origin);
    // Closes both clients; where tmux is stays known.
    void closeConnection();

    Setup m_setup;
    std::shared_ptr<SSHCancellation> m_cancellation;

    // Worker thread only.
    SSHClientConnector::Clients m_clients;
    // Sessions opened on the current connection.
    int m_sessionsOpened = 0;
    // The server refused a second session on a connection.
    bool m_oneSessionPerConnection = false;
    std::optional<TmuxLocation> m_tmuxLocation;

    std::mutex m_mutex;
    std::deque<Job> m_jobs;

    std::thread m_thread;
};
