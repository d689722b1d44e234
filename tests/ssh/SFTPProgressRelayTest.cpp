/*
 * Checks that when a worker thread holds the last copy of an SFTPProgressRelay, the handler's
 * captures are destroyed on the context object's thread, not on the worker's. A probe captured by
 * the handler records which thread destroys it. The test waits for one report to be handled, drops
 * the main thread's relay, then lets the worker drop its copy.
 */
#include "ssh/SFTPProgressRelay.h"

#include "ssh/SSHCancellation.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace {

// Records the thread that destroys it, as a handler's captures are.
struct DestroyedOn
{
    std::shared_ptr<std::atomic<QThread *>> thread = std::make_shared<std::atomic<QThread *>>(nullptr);
    ~DestroyedOn()
    {
        thread->store(QThread::currentThread());
    }
};

TEST(SFTPProgressRelay, TheHandlerIsDestroyedOnItsContextsThreadWhenTheWorkerLetsGoLast)
{
    QObject context;
    auto probe = std::make_shared<DestroyedOn>();
    const auto destroyedOn = probe->thread;
    std::atomic<int> handled = 0;
    auto relay = std::make_unique<SFTPProgressRelay>(
        &context, std::make_shared<SSHCancellation>(),
        [probe = std::move(probe), &handled](double, quint64) { ++handled; });

    std::promise<void> mainLetGo;
    std::thread worker([workerRelay = *relay, letGo = mainLetGo.get_future()]() mutable {
        workerRelay.report(1.0, 1);
        letGo.wait();
        // The worker's copy is the last: the state goes with it.
        workerRelay = SFTPProgressRelay();
    });
    // qWaitFor processes events while it waits, so work queued to this thread can run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled.load() == 1; }));
    relay.reset();
    mainLetGo.set_value();
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return destroyedOn->load() != nullptr; }));
    EXPECT_EQ(destroyedOn->load(), QThread::currentThread());
}

} // namespace
