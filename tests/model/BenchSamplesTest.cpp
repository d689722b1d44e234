// The figures every bench prints: a wrong median or a ratio taken from a
// failed reference would pass unnoticed in a bench's output.
#include "support/BenchComparison.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct MedianCase
{
    QList<double> values;
    double median;
    double lowest;
    double highest;
    std::string summary;
};

class BenchSamplesMedian : public testing::TestWithParam<MedianCase>
{
};

TEST_P(BenchSamplesMedian, TakesTheMiddleOfTheSortedValuesAndTheirRange)
{
    BenchSamples samples;
    for (const double value : GetParam().values)
        samples.add(value);
    EXPECT_DOUBLE_EQ(samples.median(), GetParam().median);
    EXPECT_DOUBLE_EQ(samples.lowest(), GetParam().lowest);
    EXPECT_DOUBLE_EQ(samples.highest(), GetParam().highest);
    EXPECT_EQ(samples.summary("ms"), GetParam().summary);
}

INSTANTIATE_TEST_SUITE_P(Cases, BenchSamplesMedian,
                         testing::Values(MedianCase{{}, 0, 0, 0, "none"},
                                         MedianCase{{4}, 4, 4, 4, "4.00 ms (4.00-4.00)"},
                                         MedianCase{{9, 1, 5}, 5, 1, 9, "5.00 ms (1.00-9.00)"},
                                         // Even counts: the mean of the middle two.
                                         MedianCase{{10, 40, 20, 30}, 25, 10, 40, "25.0 ms (10.0-40.0)"},
                                         MedianCase{{250.4, 1234.8}, 742.6, 250.4, 1234.8, "743 ms (250-1235)"}));

// A round without a figure (a wait that ran out) among rounds with one: the
// rounds are named, in the order they ran, and no median of the rest shows.
TEST(BenchSamples, NamesTheRoundsThatGaveNoFigureInsteadOfOne)
{
    BenchSamples samples;
    samples.add(4);
    samples.addFailed();
    samples.add(5);
    samples.add(6);
    samples.addFailed();
    EXPECT_TRUE(samples.failed());
    EXPECT_EQ(samples.summary("ms"), "failed in rounds 2 and 5 of 5: no figure");
    BenchSamples once;
    once.addFailed();
    EXPECT_EQ(once.summary("ms"), "failed in round 1 of 1: no figure");
}

TEST(BenchFigure, ShowsAboutThreeSignificantDigitsWithoutAnExponent)
{
    const std::pair<double, std::string> cases[] = {
        {0, "0"},         {1234.6, "1235"},     {123.4, "123"},        {12.34, "12.3"},
        {0.9534, "0.953"}, {0.004123, "0.00412"}, {-2.5, "-2.50"}, {1e9, "1000000000"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(benchFigure(value), text) << value;
}

TEST(BenchComparison, TakesTheRatioInEachRoundWhereBothSidesRan)
{
    BenchComparison comparison;
    comparison.add(10, 20);
    comparison.add(30, 20);
    comparison.add(50, 25);
    EXPECT_FALSE(comparison.failed());
    EXPECT_DOUBLE_EQ(comparison.ratio().median(), 1.5);
    EXPECT_DOUBLE_EQ(comparison.ratio().lowest(), 0.5);
    EXPECT_DOUBLE_EQ(comparison.ratio().highest(), 2.0);
    testing::internal::CaptureStdout();
    comparison.print("download", "MiB/s");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  download: Ottavel 30.0 MiB/s (10.0-50.0), OpenSSH 20.0 MiB/s (20.0-25.0), ratio Ottavel / OpenSSH "
              "1.50 (0.500-2.00)\n");
}

// A side that did not run in a round (a missing program gives a time of -1,
// a rate of 0, or a time of nothing: infinite MiB/s; a failed call NaN), on
// either side: the rounds it failed in are named, no figure and no ratio
// is printed, and the bench fails.
TEST(BenchComparison, NamesTheRoundsEachSideFailedInAndPrintsNoFigure)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        QList<std::pair<double, double>> rounds;
        std::string printed;
    };
    const Case cases[] = {
        {{{10, 20}, {30, -1}}, "tmux failed in round 2 of 2"},
        {{{0, 20}, {30, 20}, {inf, 20}}, "Ottavel failed in rounds 1 and 3 of 3"},
        {{{nan, 20}, {30, 0}, {nan, 20}, {30, 20}, {nan, nan}},
         "Ottavel failed in rounds 1, 3 and 5 of 5; tmux failed in rounds 2 and 5 of 5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.printed);
        BenchComparison comparison("Ottavel", "tmux");
        for (const auto &[ours, reference] : c.rounds)
            comparison.add(ours, reference);
        EXPECT_TRUE(comparison.failed());
        testing::internal::CaptureStdout();
        EXPECT_NONFATAL_FAILURE(comparison.print("core", "MiB/s"), "core: " + c.printed);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "  core: " + c.printed + ": no figure and no ratio\n");
    }
}

} // namespace
