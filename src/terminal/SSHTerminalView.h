#pragma once

#include "records/Host.h"
#include "theme/OttavThemePalette.h"
#include "accessorykeys/TerminalAccessoryKey.h"
#include "ssh/HostKeyTrustDecision.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/SSHHostKeyPromptContext.h"
#include "terminal/TerminalAccessoryBar.h"
#include "terminal/TerminalConnection.h"
#include "terminal/TerminalEmulatorView.h"
#include "terminal/TerminalSearchMatch.h"
#include "terminal/TerminalTextSearch.h"

#include <QCoroTask>
#include <QColor>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QtQmlIntegration/qqmlintegration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct Snippet;
class TerminalRepeatScheduler;

// The on-screen terminal of one session. It draws and edits like any
// TerminalEmulatorView and adds the session around it: it owns at most one
// connection at a time, starts it once it is shown with a usable grid, feeds
// its output in, sends the user's bytes out, turns grid changes into PTY
// resizes, asks its owner about unknown host keys, and reports outcomes,
// titles, folders and scroll positions through callbacks.
//
// Every connection attempt has an id; a report of an attempt that is no
// longer the active one is dropped (its output, its close), and its host-key
// question is answered "reject". Everything runs on the main thread.
class SSHTerminalView : public TerminalEmulatorView
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by a TerminalContainer")

    // The key strip for this terminal; replaced when the keys change.
    Q_PROPERTY(TerminalAccessoryBar *accessoryBar READ accessoryBar NOTIFY accessoryBarChanged)
    // Scroll indicators: white on a dark palette, black on a light one.
    Q_PROPERTY(QColor scrollIndicatorColor READ scrollIndicatorColor NOTIFY themeApplied)

public:
    using HostKeyReply = std::function<void(HostKeyTrustDecision decision)>;
    using ErrorCallback = std::function<void(const std::optional<SSHConnectionError> &error)>;

    // What the owner is told; each may be left empty. All are called on the
    // main thread.
    struct Callbacks
    {
        // The active attempt connected (after its size was sent once more).
        std::function<void()> onConnected;
        // The active attempt ended or failed after stop().
        ErrorCallback onConnectionClosed;
        // The same while the terminal was not stopped.
        ErrorCallback onUnexpectedDisconnect;
        // An unknown host key of the active attempt; the reply must be called
        // once (a reply that is dropped counts as "reject").
        std::function<void(const SSHHostKeyPromptContext &context, const QString &fingerprint, HostKeyReply reply)>
            onHostKeyPrompt;
        std::function<void()> onRequestSnippets;
        // The accessory bar's voice button.
        std::function<void()> onRequestVoice;
        // 0 at the top of the scrollback, 1 at the live end.
        std::function<void(double position)> onScrollPositionChanged;
        // The shell's OSC 7 report; none when it was cleared.
        std::function<void(const std::optional<QString> &directory)> onCurrentDirectoryChanged;
        std::function<void(const QString &title)> onTerminalTitleChanged;
        // The program in the terminal set the clipboard.
        std::function<void()> onClipboardSetByServer;
        // A touch tap on a link; nothing opens until the owner says so.
        std::function<void(const QUrl &url)> onLinkTapped;
        // A link that was to open and that no app on this device took.
        std::function<void(const QUrl &url)> onLinkOpenFailed;
        // The person sent something to the shell: a key, a paste, a
        // snippet. The terminal's own answers to the output do not count.
        std::function<void()> onInput;
    };

    struct ScrollState
    {
        int topRow = 0;
        // The last row or the one above it counts as the bottom.
        bool isAtBottom = true;
    };

    // Seams for tests; the defaults are the app's.
    struct Dependencies
    {
        // Empty: SSH connections.
        TerminalConnection::Factory connectionFactory;
        // Null: the event loop's timers.
        TerminalRepeatScheduler *scheduler = nullptr;
    };

    // A grid smaller than this is not connected yet; it is checked again
    // after usableSizeRetryDelay.
    static constexpr int minimumUsableColumns = 3;
    static constexpr int minimumUsableRows = 2;
    static constexpr std::chrono::milliseconds usableSizeRetryDelay{50};

    // `scrollbackLines` that is not a scrollback option becomes 5000;
    // repeated keys are dropped.
    SSHTerminalView(Host host, std::optional<Host> jumpHost, std::optional<QString> sessionOverride,
                    const OttavThemePalette &theme, double fontSize, int scrollbackLines,
                    const QList<TerminalAccessoryKey> &accessoryKeys, Dependencies dependencies,
                    QQuickItem *parent = nullptr);
    ~SSHTerminalView() override;

    // The accessory bar offers voice while onRequestVoice is set.
    void setCallbacks(Callbacks callbacks);

    // The first start: installs the accessory bar, takes focus on the next
    // turn of the event loop and connects once shown with a usable grid.
    void activate();
    // Drops the current connection (its reports become stale) and starts a
    // new one once the old one has disconnected. A reconnect already under
    // way is not doubled. `newShellNotice` heads the clean screen that the
    // new connection's output starts on (see TerminalEmulator::startNewSession).
    void reconnect(const QString &newShellNotice = {});
    // Ends the session by the user's wish; the connection's own close report
    // still arrives as onConnectionClosed. Nothing restarts until reconnect().
    void stop();

    // Local bytes for the shell; empty input is ignored.
    void send(const QByteArray &bytes);
    // The snippet's command lines, each followed by a carriage return, in one
    // write.
    void runSnippetLines(const Snippet &snippet);

    // Nothing happens when the palette's id is the one applied last.
    void applyTheme(const OttavThemePalette &palette);
    // Limited to 10...24 points; changes under 0.01 points are ignored.
    void applyFontSize(double points);
    void setAccessoryKeys(const QList<TerminalAccessoryKey> &keys);
    int scrollbackLines() const { return m_scrollbackLines; }
    // Already one of the scrollback options.
    void setScrollbackLines(int lines);

    ScrollState scrollState() const;
    // Shows `row` at the top (limited to the scrollback) and reports the
    // position.
    void scrollToRow(int row);
    void scrollToLiveEnd();

    // Text export and search of the terminal's buffers.
    QString bufferText() const { return m_textSearch.bufferText(); }
    bool copyBufferToPasteboard() const { return m_textSearch.copyBufferToPasteboard(); }
    QList<TerminalSearchMatch> updateSearchMatches(const QString &term) { return m_textSearch.updateSearchMatches(term); }
    bool find(const QString &term, bool backward) { return m_textSearch.find(term, backward); }
    // The place of the match find() showed among the matches, top first.
    std::optional<int> currentSearchMatchIndex() const { return m_textSearch.currentSearchMatchIndex(); }
    void clearSearch() { m_textSearch.clearSearch(); }

    // Keyboard focus: taken only while shown; given up only when held.
    void focusIfInWindow();
    void resignFocus();

    TerminalAccessoryBar *accessoryBar() const { return m_accessoryBar.get(); }
    QColor scrollIndicatorColor() const { return m_terminalTheme.isDark ? QColor(Qt::white) : QColor(Qt::black); }
    const OttavThemePalette &terminalTheme() const { return m_terminalTheme; }
    const QList<TerminalAccessoryKey> &accessoryKeys() const { return m_accessoryKeys; }
    std::optional<QUuid> activeConnectionID() const { return m_activeConnectionID; }
    // Whether the connected shell runs on a terminal (true while none is
    // connected).
    bool hasTerminal() const { return !m_connection || m_connection->hasTerminal(); }
    // Whether the connected shell is a new one, not a tmux session that ran
    // already (false while none is connected).
    bool startedNewShell() const { return m_connection && m_connection->startedNewShell(); }
    std::optional<double> appliedFontSize() const { return m_appliedFontSize; }

Q_SIGNALS:
    void accessoryBarChanged();
    void themeApplied();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void updatePolish() override;

private:
    void startWhenReady();
    bool canStart() const;
    void startConnection();
    QCoro::Task<> awaitConnect(std::shared_ptr<TerminalConnection> connection, QUuid id, int columns, int rows);
    static void disconnectInBackground(std::shared_ptr<TerminalConnection> connection,
                                       std::function<void()> whenDone = {});
    void handleConnectSuccess(const QUuid &id);
    // A failed connect or a close of the attempt `id`.
    void handleAttemptEnded(const QUuid &id, const std::optional<SSHConnectionError> &error);
    bool isActive(const QUuid &id) const { return m_activeConnectionID == id; }

    TerminalConnection::Callbacks connectionCallbacks(const QUuid &id);
    void receiveOutput(const QUuid &id, const QByteArray &bytes);
    void feedRemoteOutput(const QByteArray &bytes);
    void promptHostKey(const QUuid &id, const SSHHostKeyPromptContext &context, const QString &fingerprint,
                       HostKeyReply reply);

    // A layout pass may move the terminal's edges one after another (a
    // split halves its width, then the strip under it takes rows): the grid
    // follows each move, but the connection hears the size once the pass is
    // over, so that the programs in the terminal see one resize.
    void scheduleSizeReport();
    void reportSettledSize();
    void reportSize(int columns, int rows);
    void forwardLocalBytes(const QByteArray &bytes);
    // `isTyped`: the person's bytes, not the terminal's answer.
    void deliver(const QByteArray &bytes, bool isTyped);
    void handleTap(const QPointF &position);
    void reportScrollPosition(double position);
    void installAccessoryBar();
    void applyRendererSettingOnce();

    const Host m_host;
    const std::optional<Host> m_jumpHost;
    // The tmux session chosen for this terminal; once it has connected, the
    // session it attached.
    std::optional<QString> m_tmuxSession;
    TerminalConnection::Factory m_connectionFactory;
    TerminalRepeatScheduler &m_scheduler;
    Callbacks m_callbacks;
    TerminalTextSearch m_textSearch;

    // Shared with the task that awaits its connect or disconnect.
    std::shared_ptr<TerminalConnection> m_connection;
    std::optional<QUuid> m_activeConnectionID;
    bool m_didConnect = false;
    bool m_userInitiatedStop = false;
    bool m_isReconnecting = false;

    OttavThemePalette m_terminalTheme;
    int m_scrollbackLines;
    std::optional<QString> m_appliedThemeID;
    std::optional<double> m_appliedFontSize;
    std::pair<int, int> m_lastReportedSize{0, 0};
    bool m_isSizeReportDue = false;
    bool m_didApplyRendererSettings = false;
    QList<TerminalAccessoryKey> m_accessoryKeys;
    std::unique_ptr<TerminalAccessoryBar> m_accessoryBar;

    // The pending retry of startWhenReady while the grid is too small.
    std::unique_ptr<QObject> m_usableSizeRetry;
    bool m_isFeedingRemoteOutput = false;
    // The attempt whose output the screen shows.
    std::optional<QUuid> m_shownConnectionID;
    // For the next attempt whose output is shown.
    QString m_newShellNotice;
    bool m_hasForwardedLocalInput = false;
};
