#pragma once

#include <QStringList>

// While it lives, keeps every error text that libssh sets on this thread.
//
// libssh 0.10 keeps one error text per session, and a later failure in the
// same call overwrites it: a key exchange that found no algorithm in common
// ("kex error : no match for method …") and then flushed its own packet to
// the socket it had just closed ends with "Socket error: Success". The first
// error is the one that says what happened. libssh hands every error it sets
// to its log callback, whose level, callback and data are kept per thread,
// so a log of this thread's errors sees them all, and no other thread's.
//
// What libssh reports at its warning level is kept (every error it sets, and
// a few warnings), in memory, for reading the cause of a failure; nothing is
// printed.
class SSHErrorLog
{
public:
    SSHErrorLog();
    ~SSHErrorLog();
    SSHErrorLog(const SSHErrorLog &) = delete;
    SSHErrorLog &operator=(const SSHErrorLog &) = delete;

    // The texts in the order libssh reported them, without its function
    // names.
    const QStringList &errors() const { return m_errors; }

private:
    static void record(int priority, const char *function, const char *text, void *userdata);

    QStringList m_errors;
    int m_previousLevel = 0;
    void *m_previousUserdata = nullptr;
    void (*m_previousCallback)(int, const char *, const char *, void *) = nullptr;
};
