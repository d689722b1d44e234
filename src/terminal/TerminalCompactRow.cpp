/*
 * Packs a terminal line into bytes and back. encode() uses Writer to write the cell count, then
 * runs of cells that share attributes and colours, then one token sequence per cell, all as
 * variable-length numbers; decode() reads them in the same order through Reader. maximumSize()
 * bounds the output so the caller can size the buffer before encode() writes into it unchecked.
 * Combining marks leave the line's side table and are rebuilt in cell order when decoding.
 */
#include "terminal/TerminalCompactRow.h"

#include <algorithm>

namespace {

// Cell tokens; a plain cell is its code point plus firstCharacterToken.
constexpr std::uint32_t continuationToken = 0;
constexpr std::uint32_t wideToken = 1;
constexpr std::uint32_t combiningToken = 2;
// Tokens from 3 on carry a code point: 'A' (65) is written as 68, one byte, and every code point
// up to 124 fits in one byte.
constexpr std::uint32_t firstCharacterToken = 3;

// Numbers are written seven bits a byte, low bits first; the high bit says
// that more follow. A code point takes at most three bytes.
constexpr qsizetype maximumNumberSize = 5;
constexpr qsizetype maximumColorSize = 4;
constexpr qsizetype maximumRunSize = maximumNumberSize + 1 + 2 * maximumColorSize;
// A run of its own, a wide mark and the code point.
constexpr qsizetype maximumCellSize = maximumRunSize + 1 + maximumNumberSize;

// Writes into memory the caller sized with maximumSize().
class Writer
{
public:
    explicit Writer(char *out)
        : m_at(out)
    {
    }

    void byte(std::uint8_t value) { *m_at++ = char(value); }

    // Example: 300 is written as 0xAC (44 with the more-bit) then 0x02, since 300 = 44 + 2 × 128.
    // A 32-bit value takes at most five bytes, which is maximumNumberSize.
    void number(std::uint32_t value)
    {
        while (value >= 0x80) {
            byte(std::uint8_t((value & 0x7F) | 0x80));
            value >>= 7;
        }
        byte(std::uint8_t(value));
    }

    void color(TerminalColor color)
    {
        byte(std::uint8_t(color.kind));
        // Indexed colours add one byte and Rgb ones three; any other kind is the kind byte alone.
        if (color.kind == TerminalColor::Kind::Indexed) {
            byte(color.index);
        } else if (color.kind == TerminalColor::Kind::Rgb) {
            byte(color.index);
            byte(color.green);
            byte(color.blue);
        }
    }

    char *at() const { return m_at; }

private:
    char *m_at;
};

const std::u32string *marksOf(const TerminalLine &line, const TerminalCell &cell)
{
    // combiningIndex counts from 1, with 0 for no marks; an index past the table is read as no
    // marks too.
    if (cell.combiningIndex == 0 || cell.combiningIndex > line.combining.size())
        return nullptr;
    return &line.combining[cell.combiningIndex - 1];
}

bool sameLook(const TerminalCell &a, const TerminalCell &b)
{
    // Character and width are left out: a run covers every neighbouring cell that looks the same,
    // whatever it shows.
    return a.attributes == b.attributes && a.foreground == b.foreground && a.background == b.background;
}

// Reads only rows that encode() wrote; past the end it reads zeros, so a
// fault elsewhere cannot make it read outside the row.
class Reader
{
public:
    explicit Reader(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }

    std::uint8_t byte() { return m_at < m_bytes.size() ? std::uint8_t(m_bytes[m_at++]) : 0; }

    std::uint32_t number()
    {
        std::uint32_t value = 0;
        // Shifts 0 to 28 allow five bytes; a byte without the more-bit ends the number, and so
        // does the zero read past the end.
        for (int shift = 0; shift < 32; shift += 7) {
            const std::uint8_t next = byte();
            value |= std::uint32_t(next & 0x7F) << shift;
            if (!(next & 0x80))
                break;
        }
        return value;
    }

    TerminalColor color()
    {
        TerminalColor color{TerminalColor::Kind(byte()), 0, 0, 0};
        if (color.kind == TerminalColor::Kind::Indexed) {
            color.index = byte();
        } else if (color.kind == TerminalColor::Kind::Rgb) {
            color.index = byte();
            color.green = byte();
            color.blue = byte();
        }
        return color;
    }

    bool atEnd() const { return m_at >= m_bytes.size(); }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

void readRuns(Reader &reader, TerminalLine &line)
{
    for (size_t column = 0; column < line.cells.size() && !reader.atEnd();) {
        // A run length past the row is clipped to the row's cells; cells that no run reaches keep
        // their defaults.
        const size_t end = std::min<size_t>(line.cells.size(), column + reader.number());
        const std::uint8_t attributes = reader.byte();
        const TerminalColor foreground = reader.color();
        const TerminalColor background = reader.color();
        for (; column < end; ++column) {
            TerminalCell &cell = line.cells[column];
            cell.attributes = attributes;
            cell.foreground = foreground;
            cell.background = background;
        }
    }
}

void readCell(Reader &reader, TerminalLine &line, TerminalCell &cell)
{
    std::uint32_t token = reader.number();
    // The tokens come in encode()'s order: combining marks, then the wide mark, then the
    // continuation or the code point.
    if (token == combiningToken) {
        std::u32string marks(reader.number(), U'\0');
        for (char32_t &mark : marks)
            mark = char32_t(reader.number());
        line.combining.push_back(std::move(marks));
        // Each decoded mark list takes the next slot, so the indices come back as 1, 2, 3 in cell
        // order.
        cell.combiningIndex = std::uint16_t(line.combining.size());
        token = reader.number();
    }
    if (token == wideToken) {
        cell.width = 2;
        token = reader.number();
    }
    if (token == continuationToken)
        cell.width = 0;
    else
        cell.character = char32_t(token - firstCharacterToken);
}

} // namespace

qsizetype TerminalCompactRow::maximumSize(const TerminalLine &line)
{
    // Assumes the worst case, where every cell opens its own run and is wide: for 80 cells without
    // marks, 5 + 80 × 20 = 1605 bytes.
    qsizetype size = maximumNumberSize + qsizetype(line.cells.size()) * maximumCellSize;
    if (line.combining.empty())
        return size;
    for (const TerminalCell &cell : line.cells) {
        if (const std::u32string *marks = marksOf(line, cell))
            size += 2 * maximumNumberSize + qsizetype(marks->size()) * maximumNumberSize;
    }
    return size;
}

qsizetype TerminalCompactRow::encode(const TerminalLine &line, char *out)
{
    Writer writer(out);
    const size_t count = line.cells.size();
    writer.number(std::uint32_t(count));
    for (size_t start = 0; start < count;) {
        size_t end = start + 1;
        while (end < count && sameLook(line.cells[end], line.cells[start]))
            ++end;
        writer.number(std::uint32_t(end - start));
        writer.byte(line.cells[start].attributes);
        writer.color(line.cells[start].foreground);
        writer.color(line.cells[start].background);
        start = end;
    }
    for (const TerminalCell &cell : line.cells) {
        if (const std::u32string *marks = marksOf(line, cell)) {
            writer.number(combiningToken);
            writer.number(std::uint32_t(marks->size()));
            for (const char32_t mark : *marks)
                writer.number(std::uint32_t(mark));
        }
        // A continuation cell is written as token 0 alone, after any marks; decoding gives it
        // width 0 back.
        if (cell.isContinuation()) {
            writer.number(continuationToken);
            continue;
        }
        if (cell.width == 2)
            writer.number(wideToken);
        writer.number(std::uint32_t(cell.character) + firstCharacterToken);
    }
    return writer.at() - out;
}

TerminalLine TerminalCompactRow::decode(QByteArrayView bytes)
{
    Reader reader(bytes);
    TerminalLine line;
    line.cells.resize(reader.number());
    readRuns(reader, line);
    for (TerminalCell &cell : line.cells)
        readCell(reader, line, cell);
    return line;
}
