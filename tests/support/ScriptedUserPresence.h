#pragma once

#include "platform/UserPresence.h"

#include <QMutex>
#include <QStringList>

// A user-presence provider that answers every request at once with a set
// answer and remembers the reasons it was asked with. Installed as the shared
// provider for its lifetime.
class ScriptedUserPresence : public UserPresence
{
public:
    explicit ScriptedUserPresence(Answer answer = Answer::Confirmed);
    ~ScriptedUserPresence() override;
    ScriptedUserPresence(const ScriptedUserPresence &) = delete;
    ScriptedUserPresence &operator=(const ScriptedUserPresence &) = delete;

    void setAnswer(Answer answer);
    // What protection() reports; InAppConfirmation unless set.
    void setProtection(Protection protection);
    // The reasons of every request so far, oldest first.
    QStringList reasons() const;

    void requestConfirmation(const QString &reason, std::function<void(Answer)> reply) override;
    Protection protection() const override;

private:
    mutable QMutex m_mutex;
    Answer m_answer;
    Protection m_protection = Protection::InAppConfirmation;
    QStringList m_reasons;
    UserPresence *m_previous;
};
