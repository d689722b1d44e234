#pragma once

#include <QObject>

#include <functional>
#include <memory>

class SSHCancellation;

// Carries a transfer's progress reports from the worker to the thread of a
// context object, in order, without making the worker wait for each one:
// the transfer keeps its requests moving while the reports run. Before a
// transfer ends it waits for the reports already sent (flush), so that the
// last one has returned before its future finishes. The handler is
// destroyed on the context's thread too. An empty relay does nothing.
class SFTPProgressRelay
{
public:
    // The bytes moved so far go with each fraction.
    using Handler = std::function<void(double fraction, quint64 bytes)>;

    SFTPProgressRelay() = default;
    // The context must outlive every report and flush (the connection's
    // worker, the only caller, is joined before it goes).
    SFTPProgressRelay(QObject *context, std::shared_ptr<SSHCancellation> cancellation, Handler handler);

    explicit operator bool() const { return bool(m_state); }

    // Worker thread.
    void report(double fraction, quint64 bytes) const;
    // Returns once every report sent so far has returned, or the connection
    // is being closed.
    void flush() const;

private:
    struct State;
    static void destroyOnContextThread(State *state);

    std::shared_ptr<State> m_state;
};
