/*
 * Runs a watcher thread from construction until finish() or destruction; it cancels the shared
 * cancellation only if the deadline passes first, and records that as a cut-off.
 */
#include "ssh/SSHDeadlineCutOff.h"

#include "ssh/SSHCancellation.h"

SSHDeadlineCutOff::SSHDeadlineCutOff(std::shared_ptr<SSHCancellation> cancellation,
                                     std::chrono::steady_clock::duration timeout)
    : m_cancellation(std::move(cancellation))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    m_thread = std::thread([this, deadline] {
        const bool finished = m_cancellation->waitUntil([this] { return m_finished.load(); }, deadline);
        // A cancellation already made elsewhere is left alone and is not reported as a cut-off.
        if (!finished && !m_cancellation->isCancelled()) {
            m_cutOff = true;
            m_cancellation->cancel();
        }
    });
}

SSHDeadlineCutOff::~SSHDeadlineCutOff()
{
    finish();
}

bool SSHDeadlineCutOff::finish()
{
    if (m_thread.joinable()) {
        // The flag is set before notify so the waiting predicate sees it when woken; a later
        // finish() skips the join and returns the stored result.
        m_finished = true;
        m_cancellation->notify();
        m_thread.join();
    }
    return m_cutOff;
}
