#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include <sys/types.h>

class QSocketNotifier;

// A shell on a pseudo-terminal of its own, interactive as in a person's
// terminal: it edits lines and, where it does so, expands history. It runs
// in `folder`, which is its home too, so that no one's start-up files run.
// Its terminal is a dumb one unless `terminalType` names another. What it
// writes is collected while the event loop turns; it is killed when this
// ends.
class InteractiveShell
{
public:
    InteractiveShell(const QString &program, const QString &folder, const QByteArray &terminalType = "dumb");
    ~InteractiveShell();

    InteractiveShell(const InteractiveShell &) = delete;
    InteractiveShell &operator=(const InteractiveShell &) = delete;

    bool isStarted() const { return m_pid > 0; }
    // Bytes as typed on its keyboard.
    void type(const QByteArray &bytes);
    // Everything it has written to its terminal so far.
    QByteArray output() const { return m_output; }

private:
    void readOutput();

    pid_t m_pid = -1;
    int m_terminal = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_output;
};
