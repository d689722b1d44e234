#pragma once

class SFTPWorker;

// One queued request of an SFTP connection, run by its worker in steps: a
// transfer moves one piece per step, so that the worker can serve other
// requests between its pieces; every other request takes one step.
class SFTPOperation
{
public:
    virtual ~SFTPOperation() = default;

    // Runs the next step on the worker thread; true once the operation has
    // finished and reported its outcome.
    virtual bool step(SFTPWorker &worker) = 0;
    // Any thread. Whether its caller gave up on it; it then ends cancelled
    // at its next step or check.
    virtual bool isCancelled() const = 0;
    // Any thread: gives up on it as its caller would.
    virtual void cancel() = 0;
};
