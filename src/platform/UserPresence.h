#pragma once

#include <QString>

#include <chrono>
#include <functional>

// Asks the person at the device to confirm that they are present before a
// protected secret is handed out. Desktop Linux has no generic biometric
// service: the app installs PolkitUserPresence, which asks through the
// desktop's polkit authentication agent and falls back to InAppUserPresence
// (an in-app confirmation) where there is none; tests install a scripted
// provider. With no provider installed every request is denied: protected
// secrets stay closed.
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

    // What a confirmation proves, for the person choosing a protection.
    enum class Protection {
        // Nothing can confirm: protected secrets cannot be read.
        None,
        // A confirmation inside the app: it stops an accidental use, not
        // someone at the unlocked desktop.
        InAppConfirmation,
        // The person's own password (or fingerprint) in the desktop's
        // authentication dialog.
        DesktopAuthentication,
    };

    // How long a blocked reader waits for the person before giving up.
    static constexpr std::chrono::minutes answerTimeLimit{5};

    virtual ~UserPresence();

    // Starts asking with `reason` and returns at once; `reply` is called
    // exactly once, on any thread, with the person's answer. The calling
    // thread then blocks until that reply, so a provider whose prompt lives on
    // the calling thread must answer NotInteractive.
    virtual void requestConfirmation(const QString &reason, std::function<void(Answer)> reply) = 0;
    // What this provider's confirmations are, as far as it knows now.
    virtual Protection protection() const;

    // Asks the shared provider and blocks the calling thread until it
    // answered or answerTimeLimit passed (Cancelled). Denied when no provider
    // is installed.
    static Answer confirm(const QString &reason);

    // The installed provider, or nullptr. The caller keeps ownership and
    // uninstalls (nullptr) before destroying it.
    static UserPresence *shared();
    // The shared provider's protection; None when none is installed.
    static Protection sharedProtection();
    static void setShared(UserPresence *presence);
};
