#pragma once

#include "records/Host.h"
#include "ssh/SSHClientConnector.h"
#include "ssh/SSHHostKeyFirstContactHandler.h"
#include "tmux/TmuxLocation.h"

#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class SSHCancellation;

// The thread of a tmux manager: it runs the posted jobs one at a time, in
// order, and owns the manager's SSH clients, which it connects when a job
// first needs them, keeps open between jobs, and drops when the connection is
// lost. Serial on purpose: two jobs that both start without a connection
// share the one connect.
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
    // mapped SSHConnectionError otherwise, a lost connection dropped first.
    // A command is never sent twice.
    QString execute(const QString &command);
    // Closes the host's client, then the jump client, and forgets where
    // tmux was found; never fails.
    void disconnect();

    // Where tmux was found on the current connection; none before a finding
    // and after the connection was dropped.
    const std::optional<TmuxLocation> &tmuxLocation() const { return m_tmuxLocation; }
    void setTmuxLocation(std::optional<TmuxLocation> location) { m_tmuxLocation = std::move(location); }

private:
    void run();
    std::optional<Job> nextJob();
    void ensureConnected();

    Setup m_setup;
    std::shared_ptr<SSHCancellation> m_cancellation;

    // Worker thread only.
    SSHClientConnector::Clients m_clients;
    std::optional<TmuxLocation> m_tmuxLocation;

    std::mutex m_mutex;
    std::deque<Job> m_jobs;

    std::thread m_thread;
};
