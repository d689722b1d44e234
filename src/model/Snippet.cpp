/*
 * Splits a snippet's command text into the lines to type. It scans for line feeds not preceded by
 * a carriage return, trims inline space from both ends of each piece, and keeps only the pieces
 * left non-empty.
 */
#include "model/Snippet.h"

namespace {

// White space that is not a line break: tabs and the Unicode space separators.
bool isInlineSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedInline(QStringView piece)
{
    qsizetype begin = 0;
    qsizetype end = piece.size();
    while (begin < end && isInlineSpace(piece[begin]))
        ++begin;
    while (end > begin && isInlineSpace(piece[end - 1]))
        --end;
    return piece.sliced(begin, end - begin).toString();
}

} // namespace

QStringList Snippet::commandLines() const
{
    QStringList lines;
    const QStringView text(commandText);
    qsizetype start = 0;
    const auto takePiece = [&](qsizetype end) {
        const QString line = trimmedInline(text.sliced(start, end - start));
        if (!line.isEmpty())
            lines << line;
        // The next piece starts after the line feed, which belongs to neither piece.
        start = end + 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        // For example, "a\r\nb\nc" breaks only at the second line feed, giving "a\r\nb" and "c".
        // The carriage return is not inline space, so it stays in the first piece.
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            takePiece(i);
    }
    // Takes the piece after the last break, or the whole text when there is no break. Empty text
    // gives one empty piece and so no lines.
    takePiece(text.size());
    return lines;
}
