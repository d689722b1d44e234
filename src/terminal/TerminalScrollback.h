#pragma once

#include "terminal/TerminalLine.h"

#include <QtGlobal>

#include <deque>
#include <memory>
#include <optional>

class TerminalRewrap;

// The lines that scrolled off the top of the main screen, oldest first, up to
// a limit; the oldest line goes when a new one would pass it.
//
// Every line keeps one line number for its whole life, counted since the
// terminal started: evictedCount() + its index here, and evictedCount() +
// size() + row for a row of the screen below. Selections, links and search
// highlights hold line numbers, so they stay on their text while it scrolls.
//
// Lines are kept compact (TerminalCompactRow) in one ring of large blocks:
// a line is appended to the newest block, and a block goes back into use
// once all its lines were dropped, so a scrolling terminal allocates nothing
// per line.
class TerminalScrollback
{
public:
    explicit TerminalScrollback(int limit);

    int limit() const { return m_limit; }
    // Drops the oldest lines beyond the new limit.
    void setLimit(int limit);

    int size() const { return int(m_rows.size()); }
    // Drops every line, as if each had gone over the limit.
    void clear();
    // 0 is the oldest line.
    TerminalLine line(int index) const;
    qint64 evictedCount() const { return m_evicted; }

    // Appends the newest line; answers how many old lines were dropped.
    int push(const TerminalLine &line);
    // Takes the newest line back (the screen grew taller).
    std::optional<TerminalLine> popNewest();
    // The newest line no longer wraps: the row that went on from it was
    // erased.
    void endNewestLine();
    // Cuts every line again at the rewrap's width, keeping line numbers
    // counted as before (a line that comes out as several takes several).
    // A newest line that wrapped goes on in the screen's first row: it is
    // left open in `rewrap`, which keeps back its rows that may show on the
    // screen; those leave the scrollback.
    void rewrap(TerminalRewrap &rewrap);

private:
    struct Block
    {
        std::unique_ptr<char[]> bytes;
        qsizetype capacity = 0;
        qsizetype used = 0;
    };
    // Where a line's bytes are: block number (counted since the first
    // block), offset and length in it.
    struct Row
    {
        qint64 block;
        quint32 offset;
        quint32 length;
    };

    QByteArrayView bytes(const Row &row) const;
    void pushBytes(QByteArrayView bytes);
    // Files the row just written at the end of the newest block.
    int appendRow(qsizetype length);
    int evictBeyondLimit();
    // Drops the oldest lines until `kept` are left; answers how many went.
    int evictDownTo(int kept);
    Block &blockWithRoomFor(qsizetype length);
    void releaseBlock(Block block);
    qint64 newestBlockNumber() const { return m_firstBlock + qint64(m_blocks.size()) - 1; }

    std::deque<Row> m_rows;
    std::deque<Block> m_blocks;
    qint64 m_firstBlock = 0;
    // The last block given up, kept for the next one needed.
    std::optional<Block> m_spare;
    int m_limit;
    qint64 m_evicted = 0;
};
