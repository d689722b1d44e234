#include "ssh/TunnelEventRelay.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Set in the child process that this test starts.
constexpr char endingChild[] = "OTTAVEL_TEST_RELAY_ENDING_CHILD";

// Leaves a stop's finishing call in the event queue, watched as the tunnel
// model watches it, and returns without running the queue: the application
// then ends with the call still queued, as when the app quits right after
// stopping a tunnel.
void leaveAStopQueued()
{
    auto *context = new QObject;
    auto *relay = new TunnelEventRelay(context, [](const LocalPortForwardEvent &) {});
    QPromise<void> stopped;
    stopped.start();
    auto *watcher = new QFutureWatcher<void>;
    watcher->setFuture(stopped.future());
    relay->finishAfterEvents(std::move(stopped));
}

} // namespace

// The application ends although a tunnel's last call was still queued: it
// once hung for good as the queue was torn down.
TEST(TunnelEventRelay, AnApplicationEndsWithAStopStillQueued)
{
    if (qEnvironmentVariableIsSet(endingChild))
        return leaveAStopQueued();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(endingChild), u"1"_s);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=TunnelEventRelay.AnApplicationEndsWithAStopStillQueued"_s});
    ASSERT_TRUE(child.waitForStarted());
    const bool ended = child.waitForFinished(60000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the application did not end";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
}
