#pragma once

#include "terminal/TerminalLine.h"
#include "terminal/TerminalScrollback.h"
#include "terminal/TerminalSearchMatch.h"
#include "terminal/TerminalStreamScanner.h"

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct VTerm;
struct VTermState;
class TerminalControlSequenceHandler;
class TerminalRewrap;
class TerminalScreenGrid;

// A position in the text of the terminal: a line number (see
// TerminalScrollback) and a cell column.
struct TerminalTextPosition
{
    qint64 line = 0;
    int column = 0;

    friend auto operator<=>(const TerminalTextPosition &, const TerminalTextPosition &) = default;
};

// The headless terminal: server output goes in, and out come the grid of
// cells, the cursor, the title, the working folder, the scrollback, the
// selection's text and the bytes the terminal sends back. libvterm does the
// VT/xterm emulation; this class adds what libvterm 0.1.4 lacks (scrollback,
// the main screen behind the alternate one, OSC strings split across reads,
// lines that wrap again when the width changes, and through
// TerminalControlSequenceHandler the control sequences it lacks) and the
// viewport that the drawn item shows.
//
// Rows are addressed in the active buffer: on the main screen the scrollback
// lines come first (0 is the oldest) and the screen's rows follow; the
// alternate screen has no scrollback. Everything runs on the owner's thread.
class TerminalEmulator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a terminal view")

    Q_PROPERTY(int columns READ columns NOTIFY sizeChanged)
    Q_PROPERTY(int rows READ rows NOTIFY sizeChanged)
    // Set by OSC 0 or 2.
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    // The shell's OSC 7 report as sent (usually a file:// URL); empty for none.
    Q_PROPERTY(QString currentDirectory READ currentDirectory NOTIFY currentDirectoryChanged)
    Q_PROPERTY(bool alternateScreenActive READ isAlternateScreenActive NOTIFY alternateScreenActiveChanged)
    // Lines kept above the main screen.
    Q_PROPERTY(int scrollbackLimit READ scrollbackLimit WRITE setScrollbackLimit NOTIFY scrollbackLimitChanged)
    // While set, the next typed character is sent with Control; typing it
    // clears the flag.
    Q_PROPERTY(bool controlModifier READ controlModifier WRITE setControlModifier NOTIFY controlModifierChanged)
    // First row shown, from 0 (oldest scrollback line) to maximumViewportTop.
    Q_PROPERTY(int viewportTop READ viewportTop NOTIFY viewportChanged)
    Q_PROPERTY(int maximumViewportTop READ maximumViewportTop NOTIFY viewportChanged)
    // 0 at the top of the scrollback, 1 at the live bottom.
    Q_PROPERTY(double scrollPosition READ scrollPosition NOTIFY viewportChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)

public:
    enum class Buffer { Active, Normal, Alternate };
    Q_ENUM(Buffer)

    enum class CursorShape { Block, Underline, Bar };
    Q_ENUM(CursorShape)

    static constexpr int defaultScrollbackLimit = 5000;
    // libvterm 0.1.4 writes outside its grid when a wide character meets a
    // single column.
    static constexpr int minimumColumns = 2;
    // OSC 52 copies larger than this are ignored.
    static constexpr qsizetype maximumClipboardBytes = 1024 * 1024;
    // An OSC 8 link whose address is longer than this (in bytes) is no
    // link: its text shows as plain text. It also bounds what the
    // remembered links hold.
    static constexpr qsizetype maximumLinkAddressLength = 4096;

    explicit TerminalEmulator(int columns = 80, int rows = 24, QObject *parent = nullptr);
    ~TerminalEmulator() override;

    // Server output, in chunks of any size and split anywhere.
    void feed(QByteArrayView bytes);
    // Readies the terminal for the output of another session (a reconnect):
    // the main screen's text goes into the scrollback, above a clean screen,
    // and the terminal is reset as a new one is (the alternate screen, modes,
    // colours, character sets, a sequence or string the old session left
    // unfinished). The scrollback, the title and the folder stay. A
    // `notice` is written on the clean screen's first line, in reverse
    // video, as the terminal's own text: the new session's output follows
    // below it.
    void startNewSession(const QString &notice = {});
    // At least minimumColumns and 1 row. A new width cuts the main screen's
    // text and its scrollback again, so nothing is cut off: the cursor, the
    // selection, links and a scrolled-back viewport stay on their text.
    void resize(int columns, int rows);
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }

    // Local input. Every keyboard path ends here and leaves through
    // bytesToSend: bytes as if typed (the accessory bar), typed text (which
    // uses up the Control latch), pasted text and hardware keys.
    Q_INVOKABLE void send(const QByteArray &bytes);
    Q_INVOKABLE void sendText(const QString &text);
    // Text that must arrive as text (a paste, an input method's commit):
    // line ends become Return, and every other control character but the
    // tab (C0, DEL and C1) is left out, so none of it acts as a typed key.
    static QString textOnly(const QString &text);
    // Pasted text as textOnly keeps it, bracketed when the program asked
    // for it (mode 2004).
    Q_INVOKABLE void paste(const QString &text);
    // A key press with Qt's key code; false when the key makes no bytes.
    bool sendKey(int key, Qt::KeyboardModifiers modifiers, const QString &text);
    // Focus reports (ESC [ I, ESC [ O), sent only when the program asked.
    void setFocused(bool focused);

    bool controlModifier() const { return m_controlModifier; }
    void setControlModifier(bool armed);

    // The active buffer.
    int lineCount() const;
    TerminalLine line(int row) const;
    // The screen's rows, 0 at the top of the screen.
    TerminalLine screenLine(int screenRow) const;
    // Cursor column (x) and row (y) on the screen.
    QPoint cursorPosition() const;
    bool isCursorVisible() const { return m_cursorVisible; }
    CursorShape cursorShape() const { return m_cursorShape; }
    bool isReverseVideo() const { return m_reverseVideo; }

    QString title() const { return m_title; }
    QString currentDirectory() const { return m_currentDirectory; }
    bool isAlternateScreenActive() const { return m_alternateActive; }

    int scrollbackLimit() const { return m_scrollback.limit(); }
    void setScrollbackLimit(int lines);
    int scrollbackLineCount() const { return m_scrollback.size(); }

    // Where exportText ends lines: after every row, or only where the text
    // does not go on in the next row, so that a line that wrapped comes out
    // whole, as copying a selection gives it.
    enum class LineBreaks { EveryRow, WhereLinesEnd };

    // The text of a buffer, "\n"-ended lines with trailing blanks removed, as
    // UTF-8; blank rows below the last written row or the cursor are left
    // out. The normal buffer includes the scrollback; the alternate one is
    // empty while it is not shown.
    QByteArray exportText(Buffer buffer, LineBreaks breaks = LineBreaks::EveryRow) const;

    // Viewport.
    int viewportTop() const;
    int maximumViewportTop() const;
    bool isViewportAtBottom() const { return viewportTop() >= maximumViewportTop(); }
    double scrollPosition() const;
    Q_INVOKABLE void scrollToRow(int row);
    Q_INVOKABLE void scrollBy(int lines);
    Q_INVOKABLE void scrollToPosition(double position);

    // Selection, in the active buffer's rows and cell columns; the head's cell
    // is included.
    void setSelection(int anchorRow, int anchorColumn, int headRow, int headColumn);
    // Selects the word (a run of non-blank cells) at a cell.
    void selectWord(int row, int column);
    Q_INVOKABLE void clearSelection();
    bool hasSelection() const;
    Q_INVOKABLE QString selectedText() const;
    bool isSelected(int row, int column) const;

    // Search highlight over the active buffer's lines, the rows of a line
    // that wrapped joined (an occurrence may go on into the next row),
    // matching like TerminalSearchMatch::collect. After a clear (or with a
    // new term) the first findNext lands on the first occurrence from the top
    // and the first findPrevious on the last; later calls step from the
    // highlighted one, wrapping around. False when the term occurs nowhere.
    bool findNext(const QString &term);
    bool findPrevious(const QString &term);
    void clearSearchHighlight();
    bool isSearchHighlighted(int row, int column) const;
    // The highlighted occurrence's row, if any.
    std::optional<int> searchHighlightRow() const;

    // The link under a cell: an OSC 8 hyperlink, or else an address written
    // in the text. Only http, https and mailto links are given; anything else
    // is an invalid URL, as is a cell without a link.
    QUrl linkAt(int row, int column) const;

    // Colours reported to programs that ask (OSC 10, 11, 12 with "?").
    void setReportedColors(QRgb foreground, QRgb background, QRgb cursor);

Q_SIGNALS:
    void bytesToSend(const QByteArray &bytes);
    void sizeChanged(int columns, int rows);
    void titleChanged(const QString &title);
    void currentDirectoryChanged(const QString &directory);
    // A valid UTF-8 OSC 52 copy within the size limit.
    void clipboardCopyRequested(const QString &text);
    void bell();
    // The cells, the cursor or a highlight changed; coalesced per feed.
    void contentChanged();
    void alternateScreenActiveChanged(bool active);
    void scrollbackLimitChanged(int lines);
    void controlModifierChanged(bool armed);
    void viewportChanged();
    // The viewport was moved by a scroll call or by local input bringing
    // back the live end (not by arriving output).
    void scrolled(double position);
    void selectionChanged();

private:
    class GridClient;
    class ScanSink;
    class SequenceClient;
    class ChangeBatch;

    // A stretch of text, end exclusive.
    struct TextRange
    {
        TerminalTextPosition start;
        TerminalTextPosition end;

        bool contains(TerminalTextPosition position) const { return start <= position && position < end; }
    };
    struct LinkSpan
    {
        TextRange range;
        QString uri;
        // A hash of the text the link covered, so a link whose cells were
        // overwritten since is not offered any more. The text itself can be
        // as long as the scrollback.
        size_t textHash;
    };
    // At most this many OSC 8 links are remembered; the oldest go first.
    static constexpr size_t maximumLinkSpans = 4096;

    // Server output for libvterm, with its cursor kept on the grid after it.
    void writeToVterm(QByteArrayView bytes);
    void writeToVtermAsIs(QByteArrayView bytes);
    void keepCursorOnScreen();
    void resetMarginsAndMoveCursor(QPoint cursor);
    QByteArray askVterm(QByteArrayView request);
    void eraseScrollback();
    void handleCommand(QByteArrayView command);
    void handleHyperlink(QByteArrayView parameters);
    void handleClipboard(QByteArrayView parameters);
    void replyColor(int code, QRgb color);
    void pushScrollbackLine(const TerminalLine &line);
    void setAlternateScreen(bool active);
    void followRewrap(const TerminalRewrap &rewrap, qint64 firstLineBefore);
    std::optional<TerminalTextPosition> rewrapped(const TerminalRewrap &rewrap, qint64 firstLineBefore,
                                                  TerminalTextPosition position) const;
    std::optional<TextRange> rewrapped(const TerminalRewrap &rewrap, qint64 firstLineBefore, const TextRange &range) const;
    void setViewportTop(int top);
    // Local input shows the live end again; whoever shows the scroll
    // position hears of it like of any other scroll.
    void followLiveEnd();
    void markChanged() { m_changed = true; }
    // The cells changed (not just a highlight): cached search results are
    // stale.
    void markTextChanged()
    {
        m_changed = true;
        ++m_textGeneration;
    }
    struct MatchCache;
    const MatchCache &matchesOf(const QString &term) const;

    qint64 firstLineNumber() const;
    TerminalTextPosition positionOf(int row, int column) const;
    std::optional<int> rowOfLine(qint64 lineNumber) const;
    // Each row of a buffer, top to bottom, blank rows at the end included.
    void forEachRow(Buffer buffer, const std::function<void(const TerminalLine &)> &visit) const;
    // A buffer's lines as text, blank lines at the end left out, and the
    // row each line starts on.
    struct BufferLines
    {
        QStringList text;
        std::vector<int> firstRows;
    };
    BufferLines bufferLines(Buffer buffer, LineBreaks breaks) const;
    std::vector<TerminalTextPosition> graphemePositions(int firstRow) const;
    void highlightMatch(int firstRow, const TerminalSearchMatch &match);
    bool step(const QString &term, int direction);
    QString rangeText(TerminalTextPosition start, TerminalTextPosition end) const;

    VTerm *m_vterm = nullptr;
    VTermState *m_state = nullptr;
    std::unique_ptr<GridClient> m_gridClient;
    std::unique_ptr<TerminalScreenGrid> m_grid;
    std::unique_ptr<SequenceClient> m_sequenceClient;
    std::unique_ptr<TerminalControlSequenceHandler> m_sequences;
    TerminalStreamScanner m_scanner;
    TerminalScrollback m_scrollback{defaultScrollbackLimit};

    int m_columns;
    int m_rows;
    bool m_cursorVisible = true;
    CursorShape m_cursorShape = CursorShape::Block;
    bool m_reverseVideo = false;
    bool m_alternateActive = false;
    bool m_controlModifier = false;
    bool m_changed = false;
    QString m_title;
    QString m_currentDirectory;

    // Line number of the viewport's first row, or none when it follows the
    // live bottom.
    std::optional<qint64> m_viewportLine;

    std::optional<TextRange> m_selection;
    std::optional<TextRange> m_searchHighlight;
    QString m_searchTerm;
    std::optional<int> m_searchIndex;
    quint64 m_textGeneration = 0;
    // Stepping through many occurrences asks for the same term again and
    // again; the buffer is searched once per change of its text.
    struct MatchCache
    {
        QString term;
        quint64 generation = 0;
        QList<TerminalSearchMatch> matches;
        // The row each line of the text searched starts on.
        std::vector<int> firstRows;
    };
    mutable std::optional<MatchCache> m_matchCache;

    std::deque<LinkSpan> m_links;
    // Where the OSC 8 link being written started, and its address.
    std::optional<std::pair<TerminalTextPosition, QString>> m_openLink;

    QRgb m_reportedForeground = 0xFFFFFFFF;
    QRgb m_reportedBackground = 0xFF000000;
    QRgb m_reportedCursor = 0xFFFFFFFF;

    // Replies and key bytes gathered during one call, sent as one chunk.
    int m_batchDepth = 0;
    QByteArray m_pendingOutput;
};
