#pragma once

#include "ssh/PollWakeup.h"

#include <QByteArray>
#include <QList>
#include <QSize>

#include <memory>
#include <mutex>
#include <optional>

class SSHCancellation;

// What the main thread hands a terminal connection's worker: bytes to write,
// the latest terminal size, and the request to stop. The worker sleeps in
// poll() on wakeupFd() and takes everything at once.
class SSHConnectionControl
{
public:
    explicit SSHConnectionControl(std::shared_ptr<SSHCancellation> cancellation);

    // Main thread. Bytes are dropped while no shell input is open.
    void send(const QByteArray &bytes);
    // Main thread. Ignored unless both numbers are positive.
    void resize(int cols, int rows);
    // Main thread. While connecting, libssh calls block, so stopping cancels
    // them outright (their sockets are shut down); once the shell runs, the
    // worker is woken and closes the session in order.
    void requestStop();

    // Worker: from here on stops are handled by the worker; false when a
    // stop came first.
    bool enterInteractivePhase();
    void setShellInputOpen(bool open);
    // Worker, before the connect finishes: whether the shell runs on a PTY.
    // Any thread once it finished.
    void setHasTerminal(bool hasTerminal);
    bool hasTerminal() const;
    // Worker, before the connect finishes: whether the shell is a new one,
    // not a tmux session that ran already. Any thread once it finished.
    void setStartedNewShell(bool startedNewShell);
    bool startedNewShell() const;
    // Worker: the size the PTY should have (the connect size or the latest
    // resize).
    std::optional<QSize> size() const;
    void setSize(QSize size);

    struct Pending
    {
        QList<QByteArray> writes;
        // The size changed since the last take, first when this many of the
        // writes had come: a window change is due there, so that what was
        // typed after a resize reaches the program after its new size.
        std::optional<qsizetype> resizedAfterWrites;
        bool stopRequested = false;
    };
    // Worker: everything that arrived since the last call.
    Pending take();
    int wakeupFd() const { return m_wakeup.fd(); }

private:
    std::shared_ptr<SSHCancellation> m_cancellation;
    PollWakeup m_wakeup;
    mutable std::mutex m_mutex;
    bool m_interactive = false;
    bool m_shellInputOpen = false;
    bool m_hasTerminal = true;
    bool m_startedNewShell = true;
    std::optional<QSize> m_size;
    Pending m_pending;
};
