#include "terminal/TerminalScrollback.h"

#include "terminal/TerminalCompactRow.h"

#include <algorithm>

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
    const Row &row = m_rows[size_t(index)];
    const Block &block = m_blocks[size_t(row.block - m_firstBlock)];
    return TerminalCompactRow::decode(QByteArrayView(block.bytes.get() + row.offset, row.length));
}

int TerminalScrollback::push(const TerminalLine &line)
{
    Block &block = blockWithRoomFor(TerminalCompactRow::maximumSize(line));
    const qsizetype length = TerminalCompactRow::encode(line, block.bytes.get() + block.used);
    m_rows.push_back({newestBlockNumber(), quint32(block.used), quint32(length)});
    block.used += length;
    return evictBeyondLimit();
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

TerminalScrollback::Block &TerminalScrollback::blockWithRoomFor(qsizetype length)
{
    if (!m_blocks.empty() && m_blocks.back().capacity - m_blocks.back().used >= length)
        return m_blocks.back();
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
    if (!m_spare || m_spare->capacity < block.capacity)
        m_spare = std::move(block);
}

int TerminalScrollback::evictBeyondLimit()
{
    int dropped = 0;
    while (m_rows.size() > size_t(m_limit)) {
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
