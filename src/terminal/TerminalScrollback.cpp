#include "terminal/TerminalScrollback.h"

#include <algorithm>

TerminalScrollback::TerminalScrollback(int limit)
    : m_limit(std::max(limit, 0))
{
}

void TerminalScrollback::setLimit(int limit)
{
    m_limit = std::max(limit, 0);
    evictBeyondLimit();
}

int TerminalScrollback::push(TerminalLine line)
{
    m_lines.push_back(std::move(line));
    return evictBeyondLimit();
}

std::optional<TerminalLine> TerminalScrollback::popNewest()
{
    if (m_lines.empty())
        return std::nullopt;
    TerminalLine line = std::move(m_lines.back());
    m_lines.pop_back();
    return line;
}

int TerminalScrollback::evictBeyondLimit()
{
    int dropped = 0;
    while (m_lines.size() > size_t(m_limit)) {
        m_lines.pop_front();
        ++dropped;
    }
    m_evicted += dropped;
    return dropped;
}
