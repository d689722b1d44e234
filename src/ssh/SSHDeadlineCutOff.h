#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

class SSHCancellation;

// Bounds a blocking libssh call that waits on the server without a time-out
// of its own (libssh's SFTP reads wait again and again after each of its
// own time-outs): a thread of its own cancels the connection's cancellation
// once the deadline passes with the call still under way, which shuts down
// the connection's sockets, so that the call returns at once, failed. The
// connection is then of no more use.
class SSHDeadlineCutOff
{
public:
    // Watches from now until finish().
    SSHDeadlineCutOff(std::shared_ptr<SSHCancellation> cancellation, std::chrono::steady_clock::duration timeout);
    // Finishes.
    ~SSHDeadlineCutOff();
    SSHDeadlineCutOff(const SSHDeadlineCutOff &) = delete;
    SSHDeadlineCutOff &operator=(const SSHDeadlineCutOff &) = delete;

    // Stops watching once the call has returned; whether the deadline cut
    // the connection off.
    bool finish();

private:
    std::shared_ptr<SSHCancellation> m_cancellation;
    std::atomic<bool> m_finished = false;
    std::atomic<bool> m_cutOff = false;
    std::thread m_thread;
};
