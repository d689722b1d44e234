#pragma once

#include "terminal/TerminalEmulator.h"

#include <QString>
#include <QStringList>

// The terminal's text as the tests compare it.

// The screen's rows, trimmed.
inline QStringList screenRows(const TerminalEmulator &terminal)
{
    QStringList rows;
    for (int row = 0; row < terminal.rows(); ++row)
        rows << terminal.screenLine(row).text();
    return rows;
}

// Lines of text without the blanks at their ends, which only some
// terminals keep, and without the empty lines at the end.
inline QStringList joinedLines(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        while (line.endsWith(u' '))
            line.chop(1);
    }
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

// Everything the terminal holds, scrollback and screen, selected and
// copied (copying joins the rows of a line that wrapped), as tmux's
// capture-pane -J gives a pane's text.
inline QStringList joinedLines(TerminalEmulator &terminal)
{
    terminal.setSelection(0, 0, terminal.lineCount() - 1, terminal.columns() - 1);
    const QString text = terminal.selectedText();
    terminal.clearSelection();
    return joinedLines(text);
}
