#pragma once

#include <QString>
#include <QStringList>

// A saved command of the snippet library. The terminal only ever reads its
// command text, and only line by line through commandLines().
struct Snippet
{
    // May hold several lines.
    QString commandText;

    // The command split into the lines to type: split at every line feed that
    // is not part of a CR LF pair (the pair is one character and stays inside
    // its line), each piece trimmed of spaces, tabs and other space separators
    // at both ends, blank pieces dropped, order kept.
    QStringList commandLines() const;
};
