#pragma once

#include "ssh/SSHHostKeyFirstContactHandler.h"
#include "ssh/SSHHostKeyPromptRequest.h"

#include <QList>
#include <QMutex>

// Stands in for the screens that answer host-key questions: records every
// question (from any thread) and answers each at once with a set decision.
class HostKeyQuestions
{
public:
    explicit HostKeyQuestions(HostKeyTrustDecision answer = HostKeyTrustDecision::Trust);

    // The handler to give a connection; it refers to this object.
    SSHHostKeyFirstContactHandler handler();
    QList<SSHHostKeyPromptRequest> asked() const;

private:
    mutable QMutex m_mutex;
    HostKeyTrustDecision m_answer;
    QList<SSHHostKeyPromptRequest> m_asked;
};
