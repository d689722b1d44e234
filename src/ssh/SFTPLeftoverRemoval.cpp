/*
 * Removes leftovers in steps over the worker's live session. The first step binds the session and
 * takes the worker's leftovers, and each later step tops requests up to requestsInFlight and takes
 * one reply. The destructor drains the replies still due, then hands back what was answered and
 * what was not.
 */
#include "ssh/SFTPLeftoverRemoval.h"

#include "ssh/SFTPSession.h"
#include "ssh/SFTPSideChannel.h"
#include "ssh/SFTPWorker.h"

SFTPLeftoverRemoval::~SFTPLeftoverRemoval()
{
    if (!m_worker)
        return;
    try {
        for (; !m_inFlight.empty(); m_inFlight.pop_front(), ++m_answered)
            m_session->transferChannel().discardReply(m_inFlight.front());
    } catch (...) {
        // The session is gone: what it did not answer for stays remembered.
    }
    m_worker->forgetLeftovers(answered());
    // Every path from m_answered on, sent or not, is left for a later removal.
    m_worker->leaveLeftovers(m_paths.sliced(m_answered));
}

bool SFTPLeftoverRemoval::step(SFTPWorker &worker, const std::function<void()> &checkCancelled)
{
    if (!m_worker) {
        m_session = worker.liveSession();
        // With no session m_worker stays null, so the destructor does nothing.
        if (!m_session)
            return true;
        m_worker = &worker;
        m_paths = worker.takeLeftovers();
    }
    if (m_answered < m_paths.size()) {
        worker.underLostConnectionRule(m_session, [this] { answerNext(); });
        checkCancelled();
    }
    return m_answered == m_paths.size();
}

void SFTPLeftoverRemoval::answerNext()
{
    SFTPSideChannel &channel = m_session->transferChannel();
    for (; m_sent < m_paths.size() && m_sent - m_answered < requestsInFlight; ++m_sent)
        m_inFlight.push_back(channel.sendRemove(m_paths.at(m_sent)));
    // A refusal is an answer too: the reply's status does not matter.
    channel.discardReply(m_inFlight.front());
    m_inFlight.pop_front();
    ++m_answered;
}
