#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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

// What a command run in a keyring session of its own wrote (standard output
// and errors) and whether it exited with 0; fails the test when it did not
// end in time. Only inside the test keyring session (see hasOwnSessions).
struct CommandResult
{
    bool succeeded = false;
    QByteArray output;
};
bool hasOwnSessions();
CommandResult runInOwnSession(const QString &program, const QStringList &arguments);

} // namespace LockedKeyringSession
