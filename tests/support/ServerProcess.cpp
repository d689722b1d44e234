#include "support/ServerProcess.h"

#include "support/LoopbackTcpServer.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

#include <unistd.h>

#include <tuple>

namespace {

bool acceptsConnections(int port)
{
    const int fd = LoopbackTcpServer::connectTo(port);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

} // namespace

bool ServerProcess::waitUntilListening(QProcess &process, int port, int timeoutMs)
{
    // QProcess says Starting until its event loop has seen the program
    // start; on a busy machine the server may listen before then, and was
    // taken for one that failed and killed.
    const QDeadlineTimer deadline(timeoutMs);
    if (!process.waitForStarted(int(deadline.remainingTime())))
        return false;
    // Which of the two ended the wait is read just below.
    std::ignore = QTest::qWaitFor(
        [&] { return acceptsConnections(port) || process.state() == QProcess::NotRunning; },
        int(deadline.remainingTime()));
    return process.state() == QProcess::Running && acceptsConnections(port);
}
