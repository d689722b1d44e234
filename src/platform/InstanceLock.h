#pragma once

#include <QString>

// The lock that lets one running app at a time use a data folder: two apps
// writing the same stores would each replace the other's files with their
// own whole copy. It is an exclusive flock on "instance.lock" in the
// folder, which the system drops when the holder ends however it ends, so
// a lock left by a killed app is simply taken over; the file itself stays.
//
// Only a regular file of this user with no other name is locked. Anything
// else at the name (a planted link, a pipe, a folder, a hard link to some
// other file, another user's file) is not opened or followed: it is moved
// aside as "instance.lock.unreadable-<time>" and a file of our own made in
// its place. Nothing is ever written into the file.
class InstanceLock
{
public:
    enum class State {
        // This process holds the folder.
        held,
        // Another running app holds it.
        heldElsewhere,
        // No lock could be made (a read-only folder, say); `errorNumber`
        // says why.
        unavailable,
    };

    // Makes the folder (0700) when missing and tries the lock, never
    // waiting for it.
    explicit InstanceLock(const QString &folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    State state() const { return m_state; }
    int errorNumber() const { return m_errorNumber; }
    QString path() const { return m_path; }

    static QString fileName();

private:
    void lock(const QString &folder);
    // An open descriptor of a regular file of this user with one name at
    // m_path, made when missing; -1 with errno set otherwise.
    int openOwnFile();

    QString m_path;
    int m_fd = -1;
    State m_state = State::unavailable;
    int m_errorNumber = 0;
};
