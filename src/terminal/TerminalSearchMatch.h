#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One occurrence of a search term in a terminal buffer's text. Columns and
// lengths count user-perceived characters (grapheme clusters).
struct TerminalSearchMatch
{
    // The line's index in the buffer's text, 0 at the first scrollback line.
    // The terminal searches whole lines, the rows of a line that wrapped
    // joined, so a line may span several rows.
    int row = 0;
    int column = 0;
    int length = 0;

    // Every occurrence of `term` in `lines`, ignoring case and diacritics (no
    // locale), in line order and left to right. Occurrences do not overlap:
    // the search goes on at the end of each one. An empty term finds nothing.
    static QList<TerminalSearchMatch> collect(const QStringList &lines, const QString &term);

    friend bool operator==(const TerminalSearchMatch &, const TerminalSearchMatch &) = default;
};
