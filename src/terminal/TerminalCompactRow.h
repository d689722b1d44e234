#pragma once

#include "terminal/TerminalLine.h"

#include <QByteArrayView>


// The scrollback's form of a row: a few bytes per cell instead of a
// TerminalCell's sixteen. The row's cell count, then its attribute runs
// (length, attributes, foreground, background; most rows have one or two),
// then one variable-length number per cell: the code point, or a mark for
// the second half of a wide character, preceded by marks for a wide
// character and for combining marks. Text in ASCII takes one byte a cell.
// The cell count is written times four, plus one for a wrapped row and two
// for a row whose last cell a wide character skipped.
//
// decode(encode(line)) gives the line back exactly.
struct TerminalCompactRow
{
    // The most bytes encode() writes for the line.
    static qsizetype maximumSize(const TerminalLine &line);
    // Writes the row's bytes to `out`, which has room for maximumSize();
    // answers how many it wrote.
    static qsizetype encode(const TerminalLine &line, char *out);
    static TerminalLine decode(QByteArrayView bytes);
    // Read from the row's first bytes, without decoding its cells.
    static int cellCount(QByteArrayView bytes);
    static bool isWrapped(QByteArrayView bytes);
    // Unmarks a wrapped row in place (and its skipped cell); its length
    // does not change.
    static void clearWrapped(char *row);
};
