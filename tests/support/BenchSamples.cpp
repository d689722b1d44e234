#include "support/BenchSamples.h"

#include <QtGlobal>

#include <algorithm>
#include <ostream>

double BenchSamples::median() const
{
    if (m_values.isEmpty())
        return 0;
    QList<double> sorted = m_values;
    std::ranges::sort(sorted);
    const qsizetype middle = sorted.size() / 2;
    return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

double BenchSamples::minimum() const
{
    return m_values.isEmpty() ? 0 : *std::ranges::min_element(m_values);
}

double BenchSamples::maximum() const
{
    return m_values.isEmpty() ? 0 : *std::ranges::max_element(m_values);
}

int benchSampleCount()
{
    const int count = qEnvironmentVariableIntValue("OTTAVEL_BENCH_SAMPLES");
    return count > 0 ? count : 5;
}

std::ostream &operator<<(std::ostream &out, const BenchSamples &samples)
{
    return out << "median " << samples.median() << " (min " << samples.minimum() << " .. max " << samples.maximum()
               << ")";
}
