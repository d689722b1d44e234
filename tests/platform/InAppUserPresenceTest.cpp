#include "platform/InAppUserPresence.h"

#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

using Answer = UserPresence::Answer;

// Asks the installed provider from a thread of its own, as a reader of a
// protected secret does, and keeps the answer.
class Asker
{
public:
    explicit Asker(const QString &reason)
        : m_thread(QThread::create([this, reason] { m_answer = UserPresence::confirm(reason); }))
    {
        m_thread->start();
    }
    ~Asker() { m_thread->wait(); }

    bool isDone() const { return m_thread->isFinished(); }
    Answer answer() const { return m_answer; }

private:
    std::atomic<Answer> m_answer{Answer::Confirmed};
    std::unique_ptr<QThread> m_thread;
};

} // namespace

// Two readers wait at once: each question is shown on its own, and each
// answer reaches the reader that asked it.
TEST(InAppUserPresence, AnswersReachTheirOwnAsker)
{
    InAppUserPresence presence;
    UserPresence::setShared(&presence);
    Asker deny(QStringLiteral("deny me"));
    Asker confirm(QStringLiteral("confirm me"));

    for (int shown = 0; shown < 2; ++shown) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return presence.isAsking(); }));
        presence.answer(presence.reason() == QLatin1String("confirm me"));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return deny.isDone() && confirm.isDone(); }));
    EXPECT_EQ(deny.answer(), Answer::Denied);
    EXPECT_EQ(confirm.answer(), Answer::Confirmed);
    EXPECT_FALSE(presence.isAsking());
    EXPECT_TRUE(presence.reason().isEmpty());
    UserPresence::setShared(nullptr);
}

TEST(InAppUserPresence, RefusesToWaitOnItsOwnThreadAndDeniesWithoutProvider)
{
    EXPECT_EQ(UserPresence::confirm(QStringLiteral("nobody installed")), Answer::Denied);

    InAppUserPresence presence;
    UserPresence::setShared(&presence);
    EXPECT_EQ(UserPresence::confirm(QStringLiteral("main thread")), Answer::NotInteractive);
    EXPECT_FALSE(presence.isAsking());
    UserPresence::setShared(nullptr);
}

TEST(InAppUserPresence, OpenQuestionsAreCancelledWhenItGoes)
{
    auto presence = std::make_unique<InAppUserPresence>();
    UserPresence::setShared(presence.get());
    Asker asker(QStringLiteral("left open"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return presence->isAsking(); }));
    UserPresence::setShared(nullptr);
    presence.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asker.isDone(); }));
    EXPECT_EQ(asker.answer(), Answer::Cancelled);
}
