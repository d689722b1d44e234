#pragma once

#include "support/BenchSamples.h"

#include <string>

// Runs both sides of one round: ours first in even rounds, the reference
// first in odd ones. Whoever goes second finds caches warm and the
// machine's load changed, and neither side should gain from that.
template <typename Ours, typename Reference>
void inTurns(int round, Ours ours, Reference reference)
{
    if (round % 2 == 0) {
        ours();
        reference();
    } else {
        reference();
        ours();
    }
}

// One figure of ours against a reference, measured in the same rounds. The
// ratio is taken within each round, where the two ran back to back under the
// same load, and a bench reports its median and range next to both figures'.
class BenchComparison
{
public:
    explicit BenchComparison(std::string ours = "Ottavel", std::string reference = "OpenSSH");

    // One round. A side whose figure is not a positive finite one failed in
    // it (a rate of a program that did not run, a time of -1 or of NaN): the
    // round is remembered as failed on that side and gives no ratio.
    void add(double ours, double reference);
    // One round whose figures `ours` and `reference` return, run in the
    // order of inTurns.
    template <typename Ours, typename Reference>
    void addInTurns(int round, Ours ours, Reference reference)
    {
        double oursFigure = 0;
        double referenceFigure = 0;
        inTurns(round, [&] { oursFigure = ours(); }, [&] { referenceFigure = reference(); });
        add(oursFigure, referenceFigure);
    }

    const BenchSamples &ratio() const { return m_ratio; }
    // Whether either side failed in any round.
    bool failed() const { return !m_oursFailedIn.isEmpty() || !m_referenceFailedIn.isEmpty(); }

    // "  what: Ottavel 12.3 MiB/s (10.1-14.2), OpenSSH 13.0 MiB/s (12.2-13.5),
    // ratio Ottavel / OpenSSH 0.95 (0.83-1.05)". When either side failed in
    // any round, the rounds each failed in are printed instead, with no
    // figure and no ratio, and the test fails: a figure of the rounds that
    // ran would be one of fewer rounds, under other loads, and a failed
    // round's own figure (a download that failed at once) would flatter.
    void print(const std::string &what, const std::string &unit) const;

private:
    // "Ottavel failed in rounds 2 and 5 of 20"; empty when it never failed.
    std::string failure(const std::string &name, const QList<int> &rounds) const;

    std::string m_oursName;
    std::string m_referenceName;
    int m_rounds = 0;
    BenchSamples m_ours;
    BenchSamples m_reference;
    BenchSamples m_ratio;
    // Counted from 1, as the rounds are printed.
    QList<int> m_oursFailedIn;
    QList<int> m_referenceFailedIn;
};

// The line above every bench's figures: "<title>; median (lowest-highest)
// of N rounds".
void printBenchTitle(const std::string &title, int rounds);
