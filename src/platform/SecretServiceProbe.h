#pragma once

#include <QDBusConnection>

// Finds out, before anything is stored, whether the Secret Service that the
// system keyring goes through can keep secrets, and what stands in the way
// when it cannot: no session bus at all (a shell outside a desktop login), no
// Secret Service on the bus, or a keyring daemon without a default keyring,
// whose first save asks the person to choose a password for a new one.
//
// Each call asks the bus afresh with bounded waits (the service may be
// started on demand); it blocks, so callers keep it off the main thread
// except right after a failed save, which has already waited on the bus.
namespace SecretServiceProbe {

enum class Finding {
    // A default keyring exists (locked or not: a locked one asks to unlock).
    Ready,
    NoSessionBus,
    NoSecretService,
    // The first save will ask for a password for a new keyring.
    NoDefaultKeyring,
    // The bus or the service gave an answer that says nothing either way.
    Unknown,
};

Finding check(const QDBusConnection &bus);
// The session bus that the system keyring uses.
Finding check();

} // namespace SecretServiceProbe
