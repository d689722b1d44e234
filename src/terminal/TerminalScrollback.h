#pragma once

#include "terminal/TerminalLine.h"

#include <QtGlobal>

#include <deque>
#include <optional>

// The lines that scrolled off the top of the main screen, oldest first, up to
// a limit; the oldest line goes when a new one would pass it.
//
// Every line keeps one line number for its whole life, counted since the
// terminal started: evictedCount() + its index here, and evictedCount() +
// size() + row for a row of the screen below. Selections, links and search
// highlights hold line numbers, so they stay on their text while it scrolls.
class TerminalScrollback
{
public:
    explicit TerminalScrollback(int limit);

    int limit() const { return m_limit; }
    // Drops the oldest lines beyond the new limit.
    void setLimit(int limit);

    int size() const { return int(m_lines.size()); }
    // 0 is the oldest line.
    const TerminalLine &line(int index) const { return m_lines[size_t(index)]; }
    qint64 evictedCount() const { return m_evicted; }

    // Appends the newest line; answers how many old lines were dropped.
    int push(TerminalLine line);
    // Takes the newest line back (the screen grew taller).
    std::optional<TerminalLine> popNewest();

private:
    int evictBeyondLimit();

    std::deque<TerminalLine> m_lines;
    int m_limit;
    qint64 m_evicted = 0;
};
