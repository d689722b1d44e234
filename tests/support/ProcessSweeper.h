#pragma once

#include <QByteArray>
#include <QString>

// Ends every process that carries an environment entry ("NAME=value") once
// this object has gone or the test program has ended in any way: it
// crashed, aborted, or was killed at its time-out. What a test program
// starts inherits an entry of the program's own, and a test sshd gives one
// to its sessions (whose tmux server leaves the sshd's tree by design), so
// that nothing they started outlives them. The sweeper is this program
// started again, in a process that leaves the program's tree at once (a
// runner that kills the tree at a time-out leaves it be); it waits until
// its pipe from the program closes, ends the processes that carry the
// entry, and removes the folder they worked in, if any.
class ProcessSweeper
{
public:
    // Starts the sweeper; errorString() says why when it could not.
    explicit ProcessSweeper(const QByteArray &environmentEntry, const QString &folder = QString());
    // Lets the sweeper sweep, and end.
    ~ProcessSweeper();
    ProcessSweeper(const ProcessSweeper &) = delete;
    ProcessSweeper &operator=(const ProcessSweeper &) = delete;

    QString errorString() const { return m_error; }

    // First thing in main(): whether this process was started as a sweeper.
    static bool isAsked();
    // What a sweeper does instead of testing; returns its exit code.
    static int run(int argc, char *argv[]);

private:
    int m_pipe = -1;
    QString m_error;
};
