#include "platform/ContextContinuation.h"

#include <QCoreApplication>
#include <QPromise>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

// A future that another thread ends reaches its context on the context's
// own thread, with the future's outcome, once.
TEST(ContextContinuation, RunsOnceOnTheContextsThreadWithTheOutcome)
{
    QObject context;
    QPromise<int> promise;
    promise.start();
    int calls = 0;
    std::optional<int> value;
    bool onContextThread = false;
    continueInContext(promise.future(), &context, [&](const QFuture<int> &future) {
        ++calls;
        value = future.result();
        onContextThread = QThread::currentThread() == context.thread();
    });
    std::thread([&] {
        promise.addResult(7);
        promise.finish();
    }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(onContextThread);
}

// The context goes on its thread while another thread ends the future, as a
// screen closes while the device lists answer: the continuation is never
// called, and nothing touches the context after it has gone (the ending
// thread once posted to a context deleted under it).
TEST(ContextContinuation, AContextThatGoesWhileTheFutureEndsIsNeverCalled)
{
    std::atomic<int> calls = 0;
    for (int round = 0; round < 2000; ++round) {
        auto promise = std::make_shared<QPromise<int>>();
        promise->start();
        auto *context = new QObject;
        continueInContext(promise->future(), context, [&calls](const QFuture<int> &) { ++calls; });
        std::atomic<bool> go = false;
        std::thread ending([&go, promise] {
            while (!go.load()) {
            }
            promise->addResult(1);
            promise->finish();
        });
        go = true;
        delete context;
        ending.join();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(calls.load(), 0);
}
