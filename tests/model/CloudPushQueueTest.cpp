/*
 * Checks that CloudPushQueue applies pushes in queue order, lets an immediate runNow push
 * supersede queued ones, and still applies a push queued after it.
 */
#include "stores/CloudPushQueue.h"

#include <QList>
#include <QMutex>

#include <gtest/gtest.h>

TEST(CloudPushQueue, PushesApplyInOrderAndAnImmediatePushSupersedesQueuedOnes)
{
    QMutex mutex;
    QList<int> applied;
    const auto push = [&](int snapshot) {
        return [&, snapshot] {
            QMutexLocker lock(&mutex);
            applied << snapshot;
        };
    };
    {
        CloudPushQueue queue;
        for (int snapshot = 1; snapshot <= 200; ++snapshot)
            queue.enqueue(push(snapshot));
        queue.runNow(push(1000));
        // Queued after the immediate push: newer, so it still applies.
        queue.enqueue(push(1001));
    }
    // Any of snapshots 1 to 200 may be skipped, so only the order, the absence of repeats and the
    // last two entries are fixed.
    ASSERT_GE(applied.size(), 2);
    EXPECT_TRUE(std::is_sorted(applied.cbegin(), applied.cend()));
    EXPECT_EQ(std::adjacent_find(applied.cbegin(), applied.cend()), applied.cend());
    EXPECT_EQ(applied.at(applied.size() - 2), 1000);
    EXPECT_EQ(applied.last(), 1001);
}
