/*
 * Starts a program on a new pseudo-terminal with a bare environment and its folder as home. A
 * socket notifier watches the non-blocking terminal and gathers output while the event loop runs.
 * type() writes to that same terminal. The destructor stops the notifier, kills and reaps the
 * child, and closes the terminal.
 */
#include "support/InteractiveShell.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

InteractiveShell::InteractiveShell(const QString &program, const QString &folder, const QByteArray &terminalType)
{
    const QByteArray path = program.toLocal8Bit();
    const QByteArray home = folder.toLocal8Bit();
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 200;
    // m_pid is 0 in the child, the child's pid in the parent, and negative when forkpty fails,
    // which leaves isStarted() false and no notifier.
    m_pid = ::forkpty(&m_terminal, nullptr, nullptr, &size);
    if (m_pid == 0) {
        // Ends with the test program, also one that crashed.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::chdir(home.constData()) != 0)
            ::_exit(127);
        ::clearenv();
        ::setenv("HOME", home.constData(), 1);
        ::setenv("PATH", "/usr/bin:/bin", 1);
        ::setenv("TERM", terminalType.constData(), 1);
        ::setenv("LANG", "C.UTF-8", 1);
        ::execl(path.constData(), path.constData(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    if (m_pid < 0)
        return;
    ::fcntl(m_terminal, F_SETFL, ::fcntl(m_terminal, F_GETFL) | O_NONBLOCK);
    m_notifier = std::make_unique<QSocketNotifier>(m_terminal, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readOutput(); });
}

InteractiveShell::~InteractiveShell()
{
    // The notifier goes first, so it never watches a closed descriptor.
    m_notifier.reset();
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_terminal >= 0)
        ::close(m_terminal);
}

void InteractiveShell::type(const QByteArray &bytes)
{
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t count = ::write(m_terminal, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0)
            return;
        written += count;
    }
}

void InteractiveShell::readOutput()
{
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(m_terminal, buffer, sizeof buffer)) > 0)
        m_output.append(buffer, count);
    // The shell has ended: its side of the terminal is closed for good.
    if (count == 0 || (count < 0 && errno != EAGAIN))
        m_notifier->setEnabled(false);
}
