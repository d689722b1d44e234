/*
 * Stores the lines that scrolled off as compact byte rows packed into large blocks, with a deque
 * of Row records giving each line's block number, offset and length. push encodes a line into the
 * newest block that has room, and appendRow files its Row and then evicts the oldest rows beyond
 * the limit. Once no row points into a block, eviction hands that block to releaseBlock, which
 * keeps the largest one as a spare for reuse. Block numbers only grow from m_firstBlock, so a Row
 * keeps pointing at its block while older blocks are dropped.
 */
#include "terminal/TerminalScrollback.h"

#include "terminal/TerminalCompactRow.h"
#include "terminal/TerminalRewrap.h"

#include <algorithm>
#include <cstring>

namespace {

// Some hundreds of 80-column lines.
constexpr qsizetype blockSize = 64 * 1024;

} // namespace

TerminalScrollback::TerminalScrollback(int limit)
    : m_limit(std::max(limit, 0))
{
}

void TerminalScrollback::setLimit(int limit)
{
    m_limit = std::max(limit, 0);
    evictBeyondLimit();
}

TerminalLine TerminalScrollback::line(int index) const
{
    return TerminalCompactRow::decode(bytes(m_rows[size_t(index)]));
}

QByteArrayView TerminalScrollback::bytes(const Row &row) const
{
    // A row's block number minus the first kept block's number is its index in the deque. For
    // example, with m_firstBlock 7, a row in block 9 reads from m_blocks[2].
    const Block &block = m_blocks[size_t(row.block - m_firstBlock)];
    return QByteArrayView(block.bytes.get() + row.offset, row.length);
}

int TerminalScrollback::push(const TerminalLine &line)
{
    // Room is reserved for the worst case, but encode answers the length it actually wrote. Only
    // that length is filed, so the rest of the reservation stays free for the next line.
    Block &block = blockWithRoomFor(TerminalCompactRow::maximumSize(line));
    return appendRow(TerminalCompactRow::encode(line, block.bytes.get() + block.used));
}

void TerminalScrollback::pushBytes(QByteArrayView bytes)
{
    Block &block = blockWithRoomFor(bytes.size());
    std::memcpy(block.bytes.get() + block.used, bytes.data(), size_t(bytes.size()));
    appendRow(bytes.size());
}

int TerminalScrollback::appendRow(qsizetype length)
{
    Block &block = m_blocks.back();
    // With a limit of 0 the row just filed is evicted at once, and push answers 1.
    m_rows.push_back({newestBlockNumber(), quint32(block.used), quint32(length)});
    block.used += length;
    return evictBeyondLimit();
}

// Most lines fit the new width as they are and are copied without being
// decoded: a long scrollback is cut again in a few milliseconds.
void TerminalScrollback::rewrap(TerminalRewrap &rewrap)
{
    TerminalScrollback result(m_limit);
    // The eviction count is carried over, so every line keeps the line number it had before the
    // rewrap.
    result.m_evicted = m_evicted;
    for (const Row &row : m_rows) {
        const QByteArrayView rowBytes = bytes(row);
        if (rewrap.keepsAsIs(TerminalCompactRow::cellCount(rowBytes), TerminalCompactRow::isWrapped(rowBytes))) {
            result.pushBytes(rowBytes);
            rewrap.addUnchangedRow();
            continue;
        }
        rewrap.addRow(TerminalCompactRow::decode(rowBytes));
        for (const TerminalLine &line : rewrap.takeRows())
            result.push(line);
    }
    *this = std::move(result);
}

std::optional<TerminalLine> TerminalScrollback::popNewest()
{
    if (m_rows.empty())
        return std::nullopt;
    TerminalLine line = this->line(size() - 1);
    // The newest line is the last one in the newest block.
    m_blocks.back().used = m_rows.back().offset;
    m_rows.pop_back();
    if (m_blocks.back().used == 0) {
        releaseBlock(std::move(m_blocks.back()));
        m_blocks.pop_back();
    }
    return line;
}

void TerminalScrollback::endNewestLine()
{
    if (m_rows.empty())
        return;
    const Row &row = m_rows.back();
    TerminalCompactRow::clearWrapped(m_blocks.back().bytes.get() + row.offset);
}

TerminalScrollback::Block &TerminalScrollback::blockWithRoomFor(qsizetype length)
{
    if (!m_blocks.empty() && m_blocks.back().capacity - m_blocks.back().used >= length)
        return m_blocks.back();
    // The spare is used only when it is large enough. A new block is blockSize bytes, or larger
    // for a line that would not fit in one.
    if (m_spare && m_spare->capacity >= length) {
        m_blocks.push_back(std::move(*m_spare));
        m_spare.reset();
    } else {
        const qsizetype capacity = std::max(blockSize, length);
        m_blocks.push_back({std::make_unique<char[]>(size_t(capacity)), capacity, 0});
    }
    return m_blocks.back();
}

void TerminalScrollback::releaseBlock(Block block)
{
    block.used = 0;
    // Only one spare is kept, the largest one given up. A smaller block is freed with its
    // unique_ptr.
    if (!m_spare || m_spare->capacity < block.capacity)
        m_spare = std::move(block);
}

void TerminalScrollback::clear()
{
    evictDownTo(0);
}

int TerminalScrollback::evictBeyondLimit()
{
    return evictDownTo(m_limit);
}

int TerminalScrollback::evictDownTo(int kept)
{
    int dropped = 0;
    while (m_rows.size() > size_t(kept)) {
        m_rows.pop_front();
        ++dropped;
    }
    m_evicted += dropped;
    // Blocks before the oldest kept line hold nothing any more.
    const qint64 firstUsed = m_rows.empty() ? newestBlockNumber() + 1 : m_rows.front().block;
    while (!m_blocks.empty() && m_firstBlock < firstUsed) {
        releaseBlock(std::move(m_blocks.front()));
        m_blocks.pop_front();
        ++m_firstBlock;
    }
    return dropped;
}
