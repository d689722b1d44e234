#include "support/BenchComparison.h"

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
    m_reference.add(reference);
    if (reference > 0)
        m_ratio.add(ours / reference);
}

void BenchComparison::print(const std::string &what, const std::string &unit) const
{
    std::cout << "  " << what << ": " << m_oursName << ' ' << m_ours.summary(unit) << ", " << m_referenceName << ' '
              << m_reference.summary(unit) << ", ratio " << m_oursName << " / " << m_referenceName << ' '
              << m_ratio.summary() << '\n';
}

void printBenchTitle(const std::string &title, int rounds)
{
    std::cout << title << "; median (lowest-highest) of " << rounds << " rounds\n";
}
