#include "support/ServerProcess.h"

#include "support/LoopbackTcpServer.h"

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
    // Which of the two ended the wait is read just below.
    std::ignore = QTest::qWaitFor(
        [&] { return acceptsConnections(port) || process.state() == QProcess::NotRunning; }, timeoutMs);
    return process.state() == QProcess::Running && acceptsConnections(port);
}
