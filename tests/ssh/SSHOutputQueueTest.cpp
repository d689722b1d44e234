/*
 * Checks SSHOutputQueue, a queue of byte batches bounded by capacity, which one thread pushes into
 * and another takes from. push() returns true only for the first batch after the queue was
 * emptied, when the taker needs waking. A push beyond capacity blocks until take() makes room or
 * the shared SSHCancellation is cancelled.
 */
#include "ssh/SSHCancellation.h"
#include "ssh/SSHOutputQueue.h"

#include <gtest/gtest.h>

#include <future>

namespace {

QByteArray batchOf(qsizetype size, char fill)
{
    return QByteArray(size, fill);
}

} // namespace

TEST(SSHOutputQueue, KeepsOrderAndAsksForOneWakeUpPerEmptyingOfTheQueue)
{
    SSHOutputQueue queue(std::make_shared<SSHCancellation>());
    EXPECT_TRUE(queue.push("a"));
    EXPECT_FALSE(queue.push("b"));
    EXPECT_EQ(queue.take(), QByteArray("a"));
    // Still waiting for the main thread: no second wake-up.
    EXPECT_FALSE(queue.push("c"));
    EXPECT_EQ(queue.take(), QByteArray("b"));
    EXPECT_EQ(queue.take(), QByteArray("c"));
    EXPECT_EQ(queue.take(), std::nullopt);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_TRUE(queue.push("d"));
}

TEST(SSHOutputQueue, AFullQueueHoldsTheWorkerUntilOutputIsTaken)
{
    SSHOutputQueue queue(std::make_shared<SSHCancellation>());
    // Below capacity the worker never waits.
    queue.push(batchOf(SSHOutputQueue::capacity - 1, 'a'));
    queue.push(batchOf(1, 'b'));
    // The queue is now exactly full (capacity - 1 bytes plus 1), so a further push must wait. It
    // runs on its own thread so the test can see it still blocked after 50 ms.
    auto blocked = std::async(std::launch::async, [&] { return queue.push(batchOf(10, 'c')); });
    EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_EQ(queue.take(), batchOf(SSHOutputQueue::capacity - 1, 'a'));
    // Once a take frees room the blocked push completes, returning false because 'b' is still
    // queued.
    EXPECT_FALSE(blocked.get());
    EXPECT_EQ(queue.take(), batchOf(1, 'b'));
    EXPECT_EQ(queue.take(), batchOf(10, 'c'));
}

TEST(SSHOutputQueue, CancellingReleasesAWaitingWorkerAndDropsItsBatch)
{
    auto cancellation = std::make_shared<SSHCancellation>();
    SSHOutputQueue queue(cancellation);
    queue.push(batchOf(SSHOutputQueue::capacity, 'a'));
    auto blocked = std::async(std::launch::async, [&] { return queue.push(batchOf(10, 'b')); });
    cancellation->cancel();
    // Cancelling wakes the waiting push, which returns false and never enqueues its batch, as the
    // final nullopt shows.
    EXPECT_FALSE(blocked.get());
    EXPECT_EQ(queue.take(), batchOf(SSHOutputQueue::capacity, 'a'));
    EXPECT_EQ(queue.take(), std::nullopt);
}
