#include "support/CrashBacktraces.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <tuple>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::array fatalSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// gdb reads the program's debug information before it prints: seconds, or a
// minute or two on a loaded machine. The limit only keeps a debugger that
// hangs from holding the crash.
constexpr std::time_t debuggerLimitSeconds = 300;
// The innermost frames of each thread: all of an overflowed stack would
// bury the other threads in the log.
constexpr auto everyThread = "thread apply all bt 100";

// All that the handler needs is made beforehand, as a signal handler may
// not allocate; the alternate stack lets it run when the main thread's
// stack overflowed.
QByteArray debugger;
std::array<struct sigaction, NSIG> previous{};
std::array<char, 64 * 1024> alternateStack;
std::atomic_flag handling;

void say(const char *text)
{
    std::ignore = ::write(STDERR_FILENO, text, std::strlen(text));
}

// `value` in decimal, written to end at `end`; returns where it starts.
char *decimal(long value, char *end)
{
    *--end = '\0';
    do {
        *--end = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    return end;
}

const char *nameOf(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    default:
        return "SIGABRT";
    }
}

std::time_t monotonicSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec;
}

void awaitDebugger(pid_t child)
{
    const std::time_t started = monotonicSeconds();
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR))
            return;
        if (monotonicSeconds() - started > debuggerLimitSeconds) {
            say("gdb did not finish; the crash goes on without it\n");
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return;
        }
        const timespec pause{0, 100'000'000};
        ::nanosleep(&pause, nullptr);
    }
}

void printBacktraces()
{
    std::array<char, 24> pidText{};
    const char *arguments[] = {debugger.constData(), "--batch", "--nx", "-p",
                               decimal(::getpid(), pidText.data() + pidText.size()),
                               // Nothing is fetched from the network.
                               "-iex", "set debuginfod enabled off", "-ex", everyThread, nullptr};
    // Where only a process's ancestors may attach to it (Yama's ptrace scope 1).
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
    // _Fork, not fork: fork runs the fork handlers, and glibc's own take
    // malloc's locks, which the crash may have left taken. Nor vfork:
    // AddressSanitizer's wrapper of it clears the shadow of the thread's
    // stack from its bottom up to the caller's stack pointer, which on the
    // alternate stack lies elsewhere, and it crashed doing so.
    const pid_t child = ::_Fork();
    if (child == 0) {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        ::execv(arguments[0], const_cast<char *const *>(arguments));
        ::_exit(127);
    }
    if (child > 0)
        awaitDebugger(child);
}

void onFatalSignal(int signal, siginfo_t *info, void *)
{
    // A thread that crashes while another one prints waits: the first one
    // ends the program.
    if (handling.test_and_set()) {
        for (;;)
            ::pause();
    }
    std::array<char, 24> threadText{};
    say("\nCRASH: ");
    say(nameOf(signal));
    say(" in thread (LWP) ");
    say(decimal(::gettid(), threadText.data() + threadText.size()));
    if (debugger.isEmpty()) {
        say("; no gdb here to print the backtraces of the threads\n");
    } else {
        say("; the backtraces of every thread follow, from gdb\n");
        printBacktraces();
    }
    // The program dies as it would have without this handler: a fault
    // happens again when the handler returns, and a signal that was sent
    // is sent again, each time to the handler that was there before.
    ::sigaction(signal, &previous[signal], nullptr);
    if (info->si_code <= 0)
        ::raise(signal);
}

} // namespace

namespace CrashBacktraces {

void install()
{
    debugger = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("gdb")));
    // One that a sanitizer set up already is kept.
    stack_t stack{};
    ::sigaltstack(nullptr, &stack);
    if (stack.ss_flags & SS_DISABLE) {
        stack = {alternateStack.data(), 0, alternateStack.size()};
        ::sigaltstack(&stack, nullptr);
    }
    struct sigaction action = {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : fatalSignals)
        ::sigaction(signal, &action, &previous[signal]);
}

} // namespace CrashBacktraces
