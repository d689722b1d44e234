#include "ssh/SFTPOperation.h"
#include "ssh/SFTPWorker.h"
#include "ssh/SSHCancellation.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// An operation that runs `body` as each step, until it returns true.
class ScriptedOperation final : public SFTPOperation
{
public:
    explicit ScriptedOperation(std::function<bool(ScriptedOperation &)> body)
        : m_body(std::move(body))
    {
    }

    bool step(SFTPWorker &) override { return m_body(*this); }
    bool isCancelled() const override { return m_cancelled; }
    void cancel() override { m_cancelled = true; }

private:
    std::function<bool(ScriptedOperation &)> m_body;
    std::atomic<bool> m_cancelled = false;
};

} // namespace

// A transfer cancelled just after its step looked, with a disconnect queued
// at once behind the cancel (closing the browser): the transfer's clean-up
// step (its temporary removed) comes before the disconnect drops the
// session, not after it.
TEST(SFTPWorkerTest, ACancelledOperationCleansUpBeforeWhatWasQueuedAfterTheCancel)
{
    std::mutex mutex;
    QStringList steps;
    std::promise<void> ended;
    const auto note = [&](const QString &step) {
        std::lock_guard lock(mutex);
        steps.append(step);
    };
    SFTPWorker worker({}, std::make_shared<SSHCancellation>());
    const auto disconnect = std::make_shared<ScriptedOperation>([&](ScriptedOperation &) {
        note(u"disconnect"_s);
        ended.set_value();
        return true;
    });
    worker.post(std::make_shared<ScriptedOperation>([&, first = true](ScriptedOperation &self) mutable {
        if (!std::exchange(first, false)) {
            note(u"clean-up"_s);
            return true;
        }
        note(u"piece"_s);
        // What the caller does while this step runs past its check.
        self.cancel();
        worker.post(disconnect);
        return false;
    }));
    ASSERT_EQ(ended.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    std::lock_guard lock(mutex);
    EXPECT_EQ(steps.join(u", "_s).toStdString(), "piece, clean-up, disconnect");
}
