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

TEST(BenchFigure, ShowsAboutThreeSignificantDigitsWithoutAnExponent)
{
    const std::pair<double, std::string> cases[] = {
        {0, "0"},         {1234.6, "1235"},     {123.4, "123"},        {12.34, "12.3"},
        {0.9534, "0.953"}, {0.004123, "0.00412"}, {-2.5, "-2.50"}, {1e9, "1000000000"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(benchFigure(value), text) << value;
}

TEST(BenchComparison, TakesTheRatioInEachRoundOfAReferenceThatRan)
{
    BenchComparison comparison;
    comparison.add(10, 20);
    comparison.add(30, 20);
    comparison.add(50, 25);
    EXPECT_EQ(comparison.referenceFailures(), 0);
    EXPECT_DOUBLE_EQ(comparison.ratio().median(), 1.5);
    EXPECT_DOUBLE_EQ(comparison.ratio().lowest(), 0.5);
    EXPECT_DOUBLE_EQ(comparison.ratio().highest(), 2.0);
    testing::internal::CaptureStdout();
    comparison.print("download", "MB/s");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  download: Ottavel 30.0 MB/s (10.0-50.0), OpenSSH 20.0 MB/s (20.0-25.0), ratio Ottavel / OpenSSH "
              "1.50 (0.500-2.00)\n");
}

// A reference that did not run (a missing program gives a time of -1, a
// rate of 0, or a time of nothing: infinite MB/s) in any round: ours alone,
// the reference named as failed, and the bench fails.
TEST(BenchComparison, PrintsNoFigureAndNoRatioForAReferenceThatFailed)
{
    for (const double failed : {-1.0, 0.0, std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()}) {
        BenchComparison comparison("Ottavel", "tmux");
        comparison.add(10, 20);
        comparison.add(30, failed);
        EXPECT_EQ(comparison.referenceFailures(), 1);
        testing::internal::CaptureStdout();
        EXPECT_NONFATAL_FAILURE(comparison.print("core", "MB/s"), "core: tmux failed in 1 of 2 rounds");
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "  core: Ottavel 20.0 MB/s (10.0-30.0), tmux failed in 1 of 2 rounds: no tmux figure and no "
                  "ratio\n")
            << failed;
    }
}

} // namespace
