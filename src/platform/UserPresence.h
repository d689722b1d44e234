#pragma once

#include <QString>

#include <chrono>
#include <functional>

// Asks the person at the device to confirm that they are present before a
// protected secret is handed out. Desktop Linux has no generic biometric
// service, so the app installs a provider of its own (InAppUserPresence shows
// an in-app confirmation); tests install a scripted one. With no provider
// installed every request is denied: protected secrets stay closed.
class UserPresence
{
public:
    enum class Answer {
        Confirmed,
        // The person said no, or no one can be asked.
        Denied,
        // The prompt was dismissed, withdrawn or never answered in time.
        Cancelled,
        // The request came from the thread that must show the prompt, which
        // would then wait for itself.
        NotInteractive,
    };

    // How long a blocked reader waits for the person before giving up.
    static constexpr std::chrono::minutes answerTimeLimit{5};

    virtual ~UserPresence();

    // Starts asking with `reason` and returns at once; `reply` is called
    // exactly once, on any thread, with the person's answer. The calling
    // thread then blocks until that reply, so a provider whose prompt lives on
    // the calling thread must answer NotInteractive.
    virtual void requestConfirmation(const QString &reason, std::function<void(Answer)> reply) = 0;

    // Asks the shared provider and blocks the calling thread until it
    // answered or answerTimeLimit passed (Cancelled). Denied when no provider
    // is installed.
    static Answer confirm(const QString &reason);

    // The installed provider, or nullptr. The caller keeps ownership and
    // uninstalls (nullptr) before destroying it.
    static UserPresence *shared();
    static void setShared(UserPresence *presence);
};
