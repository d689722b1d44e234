/*
 * Collects each round's two figures into three BenchSamples (ours, the reference, and their ratio)
 * and records the rounds that each side failed in. print() reports the median and range of all
 * three, or, after any failure, only the failed rounds, and it then fails the running gtest.
 */
#include "support/BenchComparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <utility>

namespace {

bool isFigure(double value)
{
    // Zero, negatives, NaN and infinities are not figures.
    return std::isfinite(value) && value > 0;
}

} // namespace

BenchComparison::BenchComparison(std::string ours, std::string reference)
    : m_oursName(std::move(ours))
    , m_referenceName(std::move(reference))
{
}

void BenchComparison::add(double ours, double reference)
{
    // Incremented first so that rounds count from 1: the third add is round 3.
    ++m_rounds;
    if (!isFigure(ours))
        m_oursFailedIn.append(m_rounds);
    if (!isFigure(reference))
        m_referenceFailedIn.append(m_rounds);
    // A round where either side failed goes into no samples, so all three keep the same count.
    if (!isFigure(ours) || !isFigure(reference))
        return;
    m_ours.add(ours);
    m_reference.add(reference);
    m_ratio.add(ours / reference);
}

std::string BenchComparison::failure(const std::string &name, const QList<int> &rounds) const
{
    return rounds.isEmpty() ? std::string() : name + " failed in " + roundsOf(rounds, m_rounds);
}

void BenchComparison::print(const std::string &what, const std::string &unit) const
{
    std::cout << "  " << what << ": ";
    const std::string oursFailed = failure(m_oursName, m_oursFailedIn);
    const std::string referenceFailed = failure(m_referenceName, m_referenceFailedIn);
    if (!oursFailed.empty() || !referenceFailed.empty()) {
        // For example "Ottavel failed in round 2 of 5; OpenSSH failed in round 4 of 5"; the "; "
        // appears only when both sides failed.
        const std::string failed =
            oursFailed + (!oursFailed.empty() && !referenceFailed.empty() ? "; " : "") + referenceFailed;
        std::cout << failed << ": no figure and no ratio\n";
        ADD_FAILURE() << what << ": " << failed;
        return;
    }
    std::cout << m_oursName << ' ' << m_ours.summary(unit) << ", " << m_referenceName << ' '
              << m_reference.summary(unit) << ", ratio " << m_oursName << " / " << m_referenceName << ' '
              << m_ratio.summary() << '\n';
}

void printBenchTitle(const std::string &title, int rounds)
{
    std::cout << title << "; median (lowest-highest) of " << rounds << " rounds\n";
}
