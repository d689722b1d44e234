#include "sftp/SFTPProgressThrottle.h"

#include <QList>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

constexpr int waitLimitMs = 30000;

struct PassedReports
{
    QList<std::pair<double, quint64>> reports;

    SFTPProgressThrottle::Apply apply()
    {
        return [this](double fraction, quint64 bytes) { reports.append({fraction, bytes}); };
    }
};

} // namespace

// A fast transfer's thousand reports reach the queue as a few, the newest
// last, and the first at once: a transfer's start shows without a wait.
TEST(SFTPProgressThrottle, PassesTheFirstReportAtOnceAndThenTheNewest)
{
    PassedReports passed;
    SFTPProgressThrottle throttle(passed.apply());
    throttle.report(0.0005, 1);
    ASSERT_EQ(passed.reports.size(), 1);

    constexpr int reports = 1000;
    for (int piece = 2; piece <= reports; ++piece)
        throttle.report(piece / double(reports), quint64(piece));
    ASSERT_TRUE(QTest::qWaitFor([&] { return passed.reports.constLast().second == quint64(reports); }, waitLimitMs));
    // One report an interval: only a pause of seconds inside the loop above
    // would let a tenth of them through.
    EXPECT_LT(passed.reports.size(), reports / 10);
    EXPECT_TRUE(std::ranges::is_sorted(passed.reports));
}

// The transfer's end passes on what waits at once, so the item shows what
// the transfer last reported before it changes state.
TEST(SFTPProgressThrottle, FlushPassesOnTheWaitingReportNow)
{
    PassedReports passed;
    SFTPProgressThrottle throttle(passed.apply());
    throttle.report(0.25, 25);
    throttle.report(0.5, 50);
    throttle.report(0.75, 75);
    throttle.flush();
    ASSERT_FALSE(passed.reports.isEmpty());
    EXPECT_EQ(passed.reports.constLast(), std::make_pair(0.75, quint64(75)));
    const qsizetype afterFlush = passed.reports.size();
    throttle.flush();
    EXPECT_EQ(passed.reports.size(), afterFlush) << "a flush with nothing waiting passed something on";
}
