/*
 * Installs itself as the shared user-presence provider for its lifetime and puts back whichever
 * provider was shared before. Each request is answered at once with the answer set at that moment,
 * and its reason is logged under the mutex.
 */
#include "support/ScriptedUserPresence.h"

#include <QMutexLocker>

ScriptedUserPresence::ScriptedUserPresence(Answer answer)
    : m_answer(answer)
    , m_previous(UserPresence::shared())
{
    UserPresence::setShared(this);
}

ScriptedUserPresence::~ScriptedUserPresence()
{
    UserPresence::setShared(m_previous);
}

void ScriptedUserPresence::setAnswer(Answer answer)
{
    QMutexLocker lock(&m_mutex);
    m_answer = answer;
}

void ScriptedUserPresence::setProtection(Protection protection)
{
    QMutexLocker lock(&m_mutex);
    m_protection = protection;
}

UserPresence::Protection ScriptedUserPresence::protection() const
{
    QMutexLocker lock(&m_mutex);
    return m_protection;
}

QStringList ScriptedUserPresence::reasons() const
{
    QMutexLocker lock(&m_mutex);
    return m_reasons;
}

void ScriptedUserPresence::requestConfirmation(const QString &reason, std::function<void(Answer)> reply)
{
    Answer answer;
    {
        QMutexLocker lock(&m_mutex);
        m_reasons.append(reason);
        answer = m_answer;
    }
    // The reply runs after the lock is released, so a reply that calls setAnswer or reasons() does
    // not block on the non-recursive mutex.
    reply(answer);
}
