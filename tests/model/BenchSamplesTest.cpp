// The figures every bench prints: a wrong median or a ratio taken from a
// failed reference would pass unnoticed in a bench's output.
#include "support/BenchComparison.h"

#include <gtest/gtest.h>

#include <cmath>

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

TEST(BenchComparison, TakesTheRatioInEachRoundAndLeavesOutRoundsWhoseReferenceFailed)
{
    BenchComparison comparison;
    comparison.add(10, 20);
    comparison.add(30, 20);
    comparison.add(50, -1); // the reference failed
    comparison.add(12, 0);
    EXPECT_EQ(comparison.ours().count(), 4);
    EXPECT_EQ(comparison.ratio().count(), 2);
    EXPECT_DOUBLE_EQ(comparison.ratio().median(), 1.0);
    EXPECT_DOUBLE_EQ(comparison.ratio().lowest(), 0.5);
    EXPECT_DOUBLE_EQ(comparison.ratio().highest(), 1.5);
}

} // namespace
