#pragma once

#include <QByteArray>
#include <QList>

#include <deque>
#include <functional>
#include <memory>

class SFTPSession;
class SFTPWorker;

// Removes what earlier sessions left on the server (SFTPLeftovers) over the
// live session, with up to requestsInFlight REMOVE requests in flight on its
// transfer channel, one reply per step, so that the worker serves the
// person's requests in between. It never connects: with no live session, or
// once its session is gone, it ends, and what it did not get to stays for a
// later removal. A file is forgotten once the server answered for it
// (removed, or refused: gone already, or not ours to remove), all of them in
// one write of the store file when the removal ends, however it ends.
class SFTPLeftoverRemoval
{
public:
    // REMOVE requests are a path long: this many take a single round trip
    // where one at a time took one each.
    static constexpr qsizetype requestsInFlight = 64;

    SFTPLeftoverRemoval() = default;
    // On the worker thread: takes in the replies still due while the server
    // answers, then forgets what was answered and leaves the rest.
    ~SFTPLeftoverRemoval();
    SFTPLeftoverRemoval(const SFTPLeftoverRemoval &) = delete;
    SFTPLeftoverRemoval &operator=(const SFTPLeftoverRemoval &) = delete;

    // True once every file was answered for, or there was nothing to do.
    bool step(SFTPWorker &worker, const std::function<void()> &checkCancelled);
    // The files answered for so far: gone from the server.
    QList<QByteArray> answered() const { return m_paths.first(m_answered); }

private:
    // Sends requests up to the limit, then takes the oldest reply.
    void answerNext();

    SFTPWorker *m_worker = nullptr;
    std::shared_ptr<SFTPSession> m_session;
    // Oldest first: the first m_answered were answered for, the requests of
    // those up to m_sent are in flight (their ids in m_inFlight, in order).
    QList<QByteArray> m_paths;
    qsizetype m_answered = 0;
    qsizetype m_sent = 0;
    std::deque<quint32> m_inFlight;
};
