#pragma once

#include "terminal/TerminalSearchMatch.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TerminalEmulator;

// Reads a terminal's text for the terminal screen: the export behind copy-all
// and scrollback export, and the in-terminal search that finds a term, steps
// between its occurrences, highlights the current one through the emulator's
// own search and scrolls it into the middle of the view.
class TerminalTextSearch
{
public:
    // Between the main screen's text and the alternate screen's in an export.
    static const QString alternateScreenSeparator;

    explicit TerminalTextSearch(TerminalEmulator &emulator);

    // UTF-8, strictly; bytes that are not valid UTF-8 become U+FFFD.
    static QString decodeTerminalText(const QByteArray &bytes);

    // The main screen with its scrollback, a line that wrapped as one line;
    // while the alternate screen is shown and neither is blank, followed by
    // the separator and the alternate screen's text.
    QString bufferText() const;
    // Puts bufferText on the clipboard; false, leaving the clipboard alone,
    // when it holds nothing but white space.
    bool copyBufferToPasteboard() const;

    // Recomputes the occurrences of the trimmed term in the shown buffer's
    // lines, a line that wrapped as one. A new term starts a new search; a
    // blank one ends the search.
    QList<TerminalSearchMatch> updateSearchMatches(const QString &term);
    // Steps to the next (or, backward, previous) occurrence, highlights it and
    // scrolls it to the middle of the view. The first step of a search goes
    // to the last occurrence, the one nearest the live output. False when the
    // term occurs nowhere.
    bool find(const QString &term, bool backward);
    void clearSearch();

    std::optional<QString> cachedSearchTerm() const { return m_cachedSearchTerm; }
    const QList<TerminalSearchMatch> &cachedSearchMatches() const { return m_cachedSearchMatches; }
    std::optional<int> currentSearchMatchIndex() const { return m_currentSearchMatchIndex; }

private:
    QStringList activeBufferLines() const;
    void highlightMatch(const QString &term, int index, int count);
    void resetSearchState();

    TerminalEmulator &m_emulator;
    std::optional<QString> m_cachedSearchTerm;
    QList<TerminalSearchMatch> m_cachedSearchMatches;
    std::optional<int> m_currentSearchMatchIndex;
};
