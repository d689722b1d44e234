#include "support/BenchComparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <utility>

BenchComparison::BenchComparison(std::string ours, std::string reference)
    : m_oursName(std::move(ours))
    , m_referenceName(std::move(reference))
{
}

void BenchComparison::add(double ours, double reference)
{
    m_ours.add(ours);
    if (!std::isfinite(reference) || reference <= 0) {
        ++m_referenceFailures;
        return;
    }
    m_reference.add(reference);
    m_ratio.add(ours / reference);
}

void BenchComparison::print(const std::string &what, const std::string &unit) const
{
    std::cout << "  " << what << ": " << m_oursName << ' ' << m_ours.summary(unit) << ", ";
    if (m_referenceFailures > 0) {
        const std::string failed = m_referenceName + " failed in " + std::to_string(m_referenceFailures) + " of "
            + std::to_string(m_ours.count()) + " rounds";
        std::cout << failed << ": no " << m_referenceName << " figure and no ratio\n";
        ADD_FAILURE() << what << ": " << failed;
        return;
    }
    std::cout << m_referenceName << ' ' << m_reference.summary(unit) << ", ratio " << m_oursName << " / "
              << m_referenceName << ' ' << m_ratio.summary() << '\n';
}

void printBenchTitle(const std::string &title, int rounds)
{
    std::cout << title << "; median (lowest-highest) of " << rounds << " rounds\n";
}
