/*
 * The handler appends each question to a list under the mutex and answers with a ready future of
 * the fixed decision; asked() copies that list under the same mutex.
 */
#include "support/HostKeyQuestions.h"

#include <QMutexLocker>

HostKeyQuestions::HostKeyQuestions(HostKeyTrustDecision answer)
    : m_answer(answer)
{
}

SSHHostKeyFirstContactHandler HostKeyQuestions::handler()
{
    return [this](const SSHHostKeyPromptContext &context, const QString &fingerprint) {
        QMutexLocker lock(&m_mutex);
        m_asked.append({context, fingerprint});
        return QtFuture::makeReadyFuture(m_answer);
    };
}

QList<SSHHostKeyPromptRequest> HostKeyQuestions::asked() const
{
    QMutexLocker lock(&m_mutex);
    return m_asked;
}
