#pragma once

#include "platform/SecretStore.h"

#include <chrono>

// The system's secret store through qtkeychain: the Secret Service on Linux,
// the native keychain elsewhere. Never falls back to storing secrets in the
// clear: with no secret service every call fails with Unavailable.
//
// qtkeychain's jobs are asynchronous and need an event loop, so they all run
// on one keychain thread of the process; callers block on their answer for at
// most the store's time limit, without spinning an event loop of their own
// that could re-enter models. Blocking, they are never made on the main
// thread: the window would stop answering while a keyring does not.
//
// A job that fails because the keyring daemon was replaced (stopped and
// started again on the same bus) is run once more over a new connection to
// the daemon that owns the service now (SecretServiceConnection).
//
// A lookup that finds nothing is checked against the Secret Service's locked
// items (SecretServiceLocks), so that a locked keyring reads as AccessDenied,
// never as a missing item.
//
// Values must be UTF-8 text (every secret of the app is); other bytes are
// refused with Failed.
//
// The Secret Service has no per-item access control. An item that requires
// user presence is therefore marked by a second item (same account, service
// plus ".user-presence") that makes the read path ask the person first.
class QtKeychainSecretStore : public SecretStore
{
public:
    // Long enough for a keyring that asks to be unlocked.
    static constexpr std::chrono::seconds operationTimeLimit{60};

    // How long each job is waited for: operationTimeLimit, or less where
    // waiting for an unlock prompt is not wanted (tests of a keyring that
    // does not answer).
    explicit QtKeychainSecretStore(std::chrono::milliseconds timeLimit = operationTimeLimit);

protected:
    Status writeItem(const QString &service, const QString &account, const QByteArray &data,
                     bool requiresUserPresence) override;
    StoredItem readItem(const QString &service, const QString &account) override;
    Status removeItem(const QString &service, const QString &account) override;

private:
    std::chrono::milliseconds m_timeLimit;
};
