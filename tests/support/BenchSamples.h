#pragma once

#include <QList>

#include <iosfwd>

// Several samples of one figure of a benchmark, printed as their median and
// range: one sample says little on a machine that other work shares.
class BenchSamples
{
public:
    void add(double value) { m_values.append(value); }
    bool isEmpty() const { return m_values.isEmpty(); }
    double median() const;
    double minimum() const;
    double maximum() const;

private:
    QList<double> m_values;
};

// OTTAVEL_BENCH_SAMPLES (5 when unset).
int benchSampleCount();
// "median m (min a .. max b)".
std::ostream &operator<<(std::ostream &out, const BenchSamples &samples);
