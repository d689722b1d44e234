#pragma once

#include <QString>

// Tests of what a locked keyring does. Locking the test session's keyring
// would disturb the other tests in it, so such a test starts its own program
// again, filtered to itself, inside a keyring session of its own, which the
// child then locks.
namespace LockedKeyringSession {

// True inside the started child.
bool isChild();
// Locks the keyring that new items go to, as a screen lock or a timeout does.
void lockDefaultKeyring();
// Runs the current test again in a child with a keyring session of its own
// and fails when the child fails. Skips outside the test keyring session.
void runCurrentTestInChild();

} // namespace LockedKeyringSession
