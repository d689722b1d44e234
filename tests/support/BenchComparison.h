#pragma once

#include "support/BenchSamples.h"

#include <string>

// One figure of ours against a reference, measured in the same rounds. The
// ratio is taken within each round, where the two ran back to back under the
// same load, and a bench reports its median and range next to both figures'.
class BenchComparison
{
public:
    explicit BenchComparison(std::string ours = "Ottavel", std::string reference = "OpenSSH");

    // One round; a reference of 0 or less (it failed) gives that round no
    // ratio.
    void add(double ours, double reference);

    const BenchSamples &ours() const { return m_ours; }
    const BenchSamples &reference() const { return m_reference; }
    const BenchSamples &ratio() const { return m_ratio; }

    // "  what: Ottavel 12.3 MB/s (10.1-14.2), OpenSSH 13.0 MB/s (12.2-13.5),
    // ratio Ottavel / OpenSSH 0.95 (0.83-1.05)".
    void print(const std::string &what, const std::string &unit) const;

private:
    std::string m_oursName;
    std::string m_referenceName;
    BenchSamples m_ours;
    BenchSamples m_reference;
    BenchSamples m_ratio;
};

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

// The line above every bench's figures: "<title>; median (lowest-highest)
// of N rounds".
void printBenchTitle(const std::string &title, int rounds);
