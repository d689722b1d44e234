#pragma once

#include <QList>

#include <string>

// Several measurements of one figure, one per round of a bench. A bench
// prints their median and range, never a single sample: on a shared machine
// one slow turn can make or hide a difference on its own.
class BenchSamples
{
public:
    void add(double value) { m_values.append(value); }
    // A round that gave no figure (a wait that ran out, a step that failed).
    // The summary then names the rounds without one instead of a figure: a
    // median of the other rounds would be one of fewer rounds, and a
    // round's time up to its failure would flatter.
    void addFailed() { m_failedIn.append(int(m_values.size() + m_failedIn.size()) + 1); }
    bool failed() const { return !m_failedIn.isEmpty(); }

    bool isEmpty() const { return m_values.isEmpty(); }
    qsizetype count() const { return m_values.size(); }
    // Of an even count, the mean of the middle two; 0 when empty.
    double median() const;
    double lowest() const;
    double highest() const;

    // "12.3 ms (10.1-14.2)": the median with its unit, then the range; "none"
    // when nothing was measured; "failed in rounds 2 and 5 of 20: no figure"
    // when a round gave none.
    std::string summary(const std::string &unit = {}) const;

private:
    QList<double> sorted() const;

    QList<double> m_values;
    // Counted from 1, as the rounds are printed.
    QList<int> m_failedIn;
};

// "round 3 of 5", "rounds 2 and 5 of 20", "rounds 1, 3 and 5 of 5".
std::string roundsOf(const QList<int> &rounds, int of);

// The rounds a bench measures: OTTAVEL_BENCH_ROUNDS, else `whenUnset`.
int benchRounds(int whenUnset = 5);

// A figure with about three significant digits and no exponent: "1234",
// "12.3", "0.953", "0.00412".
std::string benchFigure(double value);
