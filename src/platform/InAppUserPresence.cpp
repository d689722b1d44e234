/*
 * Requests from other threads reach the object's thread through a queued call that appends them to
 * m_requests, whose front is the question shown; answer and dismiss take the front off and send
 * its reply. Signals fire only when isAsking or the shown reason really changes.
 */
#include "platform/InAppUserPresence.h"

#include <QThread>

#include <utility>

// Calls the reader's reply exactly once; a request dropped unanswered (its
// queued delivery discarded, or the queue destroyed) replies Cancelled, so no
// reader waits out the time limit for an object that is gone.
class InAppUserPresence::Reply
{
public:
    explicit Reply(std::function<void(Answer)> reply)
        : m_reply(std::move(reply))
    {
    }
    ~Reply() { send(Answer::Cancelled); }
    Reply(const Reply &) = delete;
    Reply &operator=(const Reply &) = delete;

    void send(Answer answer)
    {
        // exchange empties m_reply before calling it, so a second send, or the destructor after a
        // send, does nothing.
        if (auto reply = std::exchange(m_reply, nullptr))
            reply(answer);
    }

private:
    std::function<void(Answer)> m_reply;
};

InAppUserPresence::InAppUserPresence(QObject *parent)
    : QObject(parent)
{
}

InAppUserPresence::~InAppUserPresence() = default;

void InAppUserPresence::requestConfirmation(const QString &reason, std::function<void(Answer)> reply)
{
    auto once = std::make_shared<Reply>(std::move(reply));
    if (QThread::currentThread() == thread()) {
        once->send(Answer::NotInteractive);
        return;
    }
    QMetaObject::invokeMethod(this, [this, request = Request{reason, std::move(once)}]() mutable {
        enqueue(std::move(request));
    }, Qt::QueuedConnection);
}

bool InAppUserPresence::isAsking() const
{
    return !m_requests.isEmpty();
}

QString InAppUserPresence::reason() const
{
    return m_requests.isEmpty() ? QString() : m_requests.constFirst().reason;
}

void InAppUserPresence::answer(bool confirmed)
{
    finishCurrent(confirmed ? Answer::Confirmed : Answer::Denied);
}

void InAppUserPresence::dismiss()
{
    finishCurrent(Answer::Cancelled);
}

void InAppUserPresence::enqueue(Request request)
{
    m_requests.append(std::move(request));
    // Only the first request changes isAsking and the shown reason; later ones wait silently
    // behind it.
    if (m_requests.size() == 1) {
        Q_EMIT isAskingChanged();
        Q_EMIT reasonChanged();
    }
}

void InAppUserPresence::finishCurrent(Answer answer)
{
    // With no question open, an answer or dismissal is ignored.
    if (m_requests.isEmpty())
        return;
    const QString previousReason = reason();
    // The request is off the list before its reply runs, so a reply that reads reason() already
    // sees the next question.
    const Request finished = m_requests.takeFirst();
    finished.reply->send(answer);
    if (m_requests.isEmpty())
        Q_EMIT isAskingChanged();
    // Compared by text: two queued requests that both give "unlock" emit no reasonChanged between
    // them.
    if (reason() != previousReason)
        Q_EMIT reasonChanged();
}
