/*
 * Stores one figure's per-round values along with the rounds that gave none, and formats them.
 * summary() names the failed rounds in place of any figure and otherwise shows the median and
 * range. roundsOf phrases round lists, and benchFigure prints about three significant digits.
 */
#include "support/BenchSamples.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdio>

double BenchSamples::median() const
{
    const QList<double> values = sorted();
    if (values.isEmpty())
        return 0;
    const qsizetype middle = values.size() / 2;
    // Sorted {1,3,4,9}: middle is 2, giving (3+4)/2 = 3.5; sorted {1,3,4} gives 3.
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double BenchSamples::lowest() const
{
    return m_values.isEmpty() ? 0 : *std::ranges::min_element(m_values);
}

double BenchSamples::highest() const
{
    return m_values.isEmpty() ? 0 : *std::ranges::max_element(m_values);
}

std::string BenchSamples::summary(const std::string &unit) const
{
    // Each round adds either a value or a failure, so their sum is the number of rounds.
    if (failed())
        return "failed in " + roundsOf(m_failedIn, int(m_values.size() + m_failedIn.size())) + ": no figure";
    if (isEmpty())
        return "none";
    const std::string withUnit = benchFigure(median()) + (unit.empty() ? "" : " " + unit);
    return withUnit + " (" + benchFigure(lowest()) + '-' + benchFigure(highest()) + ')';
}

QList<double> BenchSamples::sorted() const
{
    QList<double> values = m_values;
    std::ranges::sort(values);
    return values;
}

std::string roundsOf(const QList<int> &rounds, int of)
{
    std::string listed;
    for (qsizetype i = 0; i < rounds.size(); ++i) {
        // For {1,3,5} this builds "1", then ", 3", then " and 5".
        if (i > 0)
            listed += i + 1 == rounds.size() ? " and " : ", ";
        listed += std::to_string(rounds[i]);
    }
    return (rounds.size() > 1 ? "rounds " : "round ") + listed + " of " + std::to_string(of);
}

int benchRounds(int whenUnset)
{
    const int rounds = qEnvironmentVariableIntValue("OTTAVEL_BENCH_ROUNDS");
    // Unset, non-numeric, zero or negative values all fall back.
    return rounds > 0 ? rounds : whenUnset;
}

std::string benchFigure(double value)
{
    // Zero prints as "0"; NaN and infinities go through to_string.
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? "0" : std::to_string(value);
    // Digits after the point so that three significant ones show.
    const int magnitude = int(std::floor(std::log10(std::abs(value))));
    // 12.3 has magnitude 1, giving 1 decimal ("12.3"). 0.00412 has magnitude -3, giving 5 decimals
    // ("0.00412"). 1234 has magnitude 3, and 2-3 is clamped to 0 ("1234").
    const int decimals = std::clamp(2 - magnitude, 0, 6);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}
