/*
 * Maps the emulator's exported bytes to text for the clipboard copy and for in-terminal search.
 * find calls updateSearchMatches to recollect matches, steps the stored index, replays the
 * emulator's own find steps from a cleared highlight to light that match, then scrolls to it. The
 * cached term, matches and index persist between calls, so repeated finds with one term walk its
 * occurrences, while a new or blank term starts over.
 */
#include "terminal/TerminalTextSearch.h"

#include "common/TextFolding.h"
#include "terminal/TerminalEmulator.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

const QString TerminalTextSearch::alternateScreenSeparator = u"\n--- Alternate screen ---\n"_s;

TerminalTextSearch::TerminalTextSearch(TerminalEmulator &emulator)
    : m_emulator(emulator)
{
}

// Stateless, so each call decodes its bytes alone, with no partial sequence carried over from an
// earlier call.
QString TerminalTextSearch::decodeTerminalText(const QByteArray &bytes)
{
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = strict.decode(bytes);
    if (!strict.hasError())
        return text;
    // Qt's lenient decoding puts U+FFFD in place of each invalid sequence.
    return QString::fromUtf8(bytes);
}

QString TerminalTextSearch::bufferText() const
{
    // A line that wrapped is copied whole, as a selection copies it.
    constexpr auto wholeLines = TerminalEmulator::LineBreaks::WhereLinesEnd;
    const QString normal = decodeTerminalText(m_emulator.exportText(TerminalEmulator::Buffer::Normal, wholeLines));
    if (!m_emulator.isAlternateScreenActive())
        return normal;
    const QString alternate = decodeTerminalText(m_emulator.exportText(TerminalEmulator::Buffer::Alternate, wholeLines));
    // A blank main screen is dropped so the export does not open with the separator; when both
    // screens are blank the blank main text comes back, and copyBufferToPasteboard declines it.
    if (TextFolding::trimmed(alternate).isEmpty())
        return normal;
    if (TextFolding::trimmed(normal).isEmpty())
        return alternate;
    return normal + alternateScreenSeparator + alternate;
}

bool TerminalTextSearch::copyBufferToPasteboard() const
{
    const QString text = bufferText();
    if (TextFolding::trimmed(text).isEmpty())
        return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

QStringList TerminalTextSearch::activeBufferLines() const
{
    const QString text = decodeTerminalText(
        m_emulator.exportText(TerminalEmulator::Buffer::Active, TerminalEmulator::LineBreaks::WhereLinesEnd));
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(u'\n');
    // A trailing newline leaves one empty last entry: "a\nb\n" splits to a, b and an empty string,
    // cut to a, b.
    if (lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

QList<TerminalSearchMatch> TerminalTextSearch::updateSearchMatches(const QString &term)
{
    const QString trimmed = TextFolding::trimmed(term);
    if (trimmed.isEmpty()) {
        resetSearchState();
        return {};
    }
    // The same term keeps its position while its matches are recollected from the current buffer.
    if (m_cachedSearchTerm != trimmed)
        m_currentSearchMatchIndex.reset();
    m_cachedSearchTerm = trimmed;
    m_cachedSearchMatches = TerminalSearchMatch::collect(activeBufferLines(), trimmed);
    const int count = int(m_cachedSearchMatches.size());
    // Output may shrink the list: index 7 with 5 matches clamps to 4, and with none it is cleared.
    if (m_currentSearchMatchIndex && *m_currentSearchMatchIndex >= count) {
        if (count > 0)
            m_currentSearchMatchIndex = count - 1;
        else
            m_currentSearchMatchIndex.reset();
    }
    return m_cachedSearchMatches;
}

bool TerminalTextSearch::find(const QString &term, bool backward)
{
    const QString trimmed = TextFolding::trimmed(term);
    const int count = int(updateSearchMatches(trimmed).size());
    if (count == 0) {
        m_emulator.clearSearchHighlight();
        return false;
    }
    // With 5 matches, backward from 0 gives (0 - 1 + 5) % 5 = 4 and forward from 4 gives 0.
    int index = count - 1;
    if (m_currentSearchMatchIndex)
        index = backward ? (*m_currentSearchMatchIndex - 1 + count) % count : (*m_currentSearchMatchIndex + 1) % count;
    m_currentSearchMatchIndex = index;
    highlightMatch(trimmed, index, count);

    // Put the row the match starts on in the middle of the view where the
    // scrollback allows. A line that wrapped spans several rows: the
    // emulator's highlight knows which.
    const int visible = m_emulator.rows();
    // With 24 rows, half is 12: a highlight on row 30 scrolls to row 18, one on row 5 to row 0,
    // and no highlight row to row 0.
    const int half = visible < 2 ? 0 : visible / 2;
    m_emulator.scrollToRow(std::max(m_emulator.searchHighlightRow().value_or(0) - half, 0));
    return true;
}

void TerminalTextSearch::highlightMatch(const QString &term, int index, int count)
{
    m_emulator.clearSearchHighlight();
    if (count <= 0)
        return;
    // After the clear the emulator's first find-next lands on the first
    // occurrence and its first find-previous on the last; take the shorter
    // way to the wanted one.
    if (index > count / 2) {
        for (int i = 0; i < count - index; ++i)
            m_emulator.findPrevious(term);
    } else {
        for (int i = 0; i <= index; ++i)
            m_emulator.findNext(term);
    }
}

// Unlike resetSearchState, this also removes the emulator's highlight.
void TerminalTextSearch::clearSearch()
{
    m_emulator.clearSearchHighlight();
    resetSearchState();
}

void TerminalTextSearch::resetSearchState()
{
    m_cachedSearchTerm.reset();
    m_cachedSearchMatches.clear();
    m_currentSearchMatchIndex.reset();
}
