/*
 * Starts this program again as a sweeper that outlives it. The constructor spawns /proc/self/exe
 * with the entry and the folder in two variables of their own, and with the read end of a pipe as
 * its standard input; isAsked() lets main() see those variables and call run(). run() forks a
 * sweeper into a session of its own. The sweeper waits for end of input, which comes when the
 * destructor closes the write end or the program ends, then ends what carries the entry and
 * removes the folder.
 */
#include "support/ProcessSweeper.h"

#include "support/SshdSessions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern char **environ;

namespace {

constexpr char entryVariable[] = "OTTAVEL_SWEEP_ENTRY";
constexpr char folderVariable[] = "OTTAVEL_SWEEP_FOLDER";

// Until every writer of standard input has closed its end.
void waitForEndOfInput()
{
    char buffer[64];
    for (;;) {
        // Data read is dropped; only end of input (0) or an error other than an interrupted call
        // ends the wait.
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0 || (got < 0 && errno != EINTR))
            return;
    }
}

} // namespace

ProcessSweeper::ProcessSweeper(const QByteArray &environmentEntry, const QString &folder)
{
    int ends[2];
    // The end written stays in this process: no program it starts holds it.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("no pipe for the process sweeper: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    std::vector<QByteArray> variables{QByteArray(entryVariable) + '=' + environmentEntry,
                                      QByteArray(folderVariable) + '=' + QFile::encodeName(folder)};
    std::vector<char *> environment;
    for (QByteArray &variable : variables)
        environment.push_back(variable.data());
    // Without the entry itself, which would have it end itself.
    for (char **inherited = environ; *inherited; ++inherited) {
        // Compares the whole NAME=value string, so only an exact copy of the entry is left out.
        if (environmentEntry != *inherited)
            environment.push_back(*inherited);
    }
    environment.push_back(nullptr);
    char program[] = "/proc/self/exe";
    char *arguments[] = {program, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Duplicating onto standard input clears close-on-exec for that descriptor, so the spawned
    // program keeps the read end while the write end stays behind.
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t starter = 0;
    const int spawned = ::posix_spawn(&starter, program, &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    int status = 0;
    // The process started hands the sweeping to a child of its own and ends.
    if (spawned != 0 || ::waitpid(starter, &status, 0) != starter || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        m_error = QStringLiteral("the process sweeper did not start");
        ::close(ends[1]);
        return;
    }
    m_pipe = ends[1];
}

ProcessSweeper::~ProcessSweeper()
{
    if (m_pipe >= 0)
        ::close(m_pipe);
}

bool ProcessSweeper::isAsked()
{
    return !qEnvironmentVariableIsEmpty(entryVariable);
}

int ProcessSweeper::run(int argc, char *argv[])
{
    const pid_t sweeper = ::fork();
    // The spawned process exits 0 when the fork worked and 1 when it failed, which is what the
    // constructor's waitpid check reads.
    if (sweeper != 0)
        return sweeper > 0 ? 0 : 1;
    // Out of the test program's tree and its session.
    ::setsid();
    waitForEndOfInput();
    QCoreApplication app(argc, argv);
    SshdSessions::endAll({}, qgetenv(entryVariable));
    const QString folder = QFile::decodeName(qgetenv(folderVariable));
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
    return 0;
}
