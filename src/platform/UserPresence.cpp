/*
 * Keeps the installed presence provider in one process-wide atomic pointer and turns its
 * asynchronous requestConfirmation into the blocking confirm. The reply callback stores the answer
 * in a shared PendingAnswer and releases its semaphore, while the asking thread waits on that
 * semaphore for up to answerTimeLimit.
 */
#include "platform/UserPresence.h"

#include <QSemaphore>

#include <atomic>
#include <memory>

namespace {

// Atomic, so any thread may install or read the provider without a lock.
std::atomic<UserPresence *> installedPresence{nullptr};

// The reply may arrive after the asker gave up waiting; it then lands here
// and is dropped with the last reference.
struct PendingAnswer {
    QSemaphore answered;
    std::atomic<UserPresence::Answer> answer{UserPresence::Answer::Cancelled};
};

} // namespace

UserPresence::~UserPresence() = default;

UserPresence::Protection UserPresence::protection() const
{
    return Protection::InAppConfirmation;
}

UserPresence::Protection UserPresence::sharedProtection()
{
    const UserPresence *presence = shared();
    return presence ? presence->protection() : Protection::None;
}

UserPresence::Answer UserPresence::confirm(const QString &reason)
{
    UserPresence *presence = shared();
    if (!presence)
        return Answer::Denied;
    // Shared with the callback, so a reply that comes after the wait timed out still writes into
    // live memory.
    auto pending = std::make_shared<PendingAnswer>();
    presence->requestConfirmation(reason, [pending](Answer answer) {
        pending->answer.store(answer);
        pending->answered.release();
    });
    // Five minutes become 300000 ms, which fits the int that tryAcquire takes.
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(answerTimeLimit);
    if (!pending->answered.tryAcquire(1, int(limit.count())))
        return Answer::Cancelled;
    // The answer was stored before the release, so the acquire makes it visible here.
    return pending->answer.load();
}

UserPresence *UserPresence::shared()
{
    return installedPresence.load();
}

void UserPresence::setShared(UserPresence *presence)
{
    installedPresence.store(presence);
}
