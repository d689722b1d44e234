#include "terminal/SSHTerminalView.h"

#include "snippets/Snippet.h"
#include "records/TerminalSettings.h"
#include "ssh/SSHConnectionWorker.h"
#include "terminal/SSHTerminalConnection.h"
#include "terminal/TerminalAccessoryBar.h"
#include "common/TerminalRepeatScheduler.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPromise>

#include <algorithm>
#include <cmath>

namespace {

// Focus reports of a terminal whose program asked for them; the view drops
// these until the user has typed on the current connection.
bool isFocusReport(const QByteArray &bytes)
{
    return bytes == "\x1b[I" || bytes == "\x1b[O";
}

// A host-key reply that answers its connection's question once; the
// question is rejected when the reply is dropped unanswered.
SSHTerminalView::HostKeyReply replyFor(std::shared_ptr<QPromise<HostKeyTrustDecision>> promise)
{
    return [promise = std::move(promise)](HostKeyTrustDecision decision) {
        if (promise->future().isFinished())
            return;
        promise->addResult(decision);
        promise->finish();
    };
}

} // namespace

SSHTerminalView::SSHTerminalView(Host host, std::optional<Host> jumpHost, std::optional<QString> sessionOverride,
                                 const OttavThemePalette &theme, double fontSize, int scrollbackLines,
                                 const QList<TerminalAccessoryKey> &accessoryKeys, Dependencies dependencies,
                                 QQuickItem *parent)
    : TerminalEmulatorView(parent)
    , m_host(std::move(host))
    , m_jumpHost(std::move(jumpHost))
    , m_tmuxSession(std::move(sessionOverride))
    , m_connectionFactory(dependencies.connectionFactory ? std::move(dependencies.connectionFactory)
                                                         : SSHTerminalConnection::factory())
    , m_scheduler(dependencies.scheduler ? *dependencies.scheduler : TerminalRepeatScheduler::eventLoop())
    , m_textSearch(*emulator())
    , m_terminalTheme(theme)
    , m_scrollbackLines(TerminalSettings::validatedScrollbackLines(scrollbackLines))
    , m_accessoryKeys(TerminalAccessoryKey::deduplicated(accessoryKeys))
{
    TerminalEmulator *terminal = emulator();
    connect(terminal, &TerminalEmulator::sizeChanged, this, &SSHTerminalView::scheduleSizeReport);
    connect(terminal, &TerminalEmulator::titleChanged, this, [this](const QString &title) {
        if (m_callbacks.onTerminalTitleChanged)
            m_callbacks.onTerminalTitleChanged(title);
    });
    connect(terminal, &TerminalEmulator::currentDirectoryChanged, this, [this](const QString &directory) {
        if (m_callbacks.onCurrentDirectoryChanged)
            m_callbacks.onCurrentDirectoryChanged(directory.isEmpty() ? std::nullopt : std::optional(directory));
    });
    connect(terminal, &TerminalEmulator::bytesToSend, this, &SSHTerminalView::forwardLocalBytes);
    connect(terminal, &TerminalEmulator::scrolled, this, &SSHTerminalView::reportScrollPosition);
    connect(this, &TerminalEmulatorView::tapped, this, &SSHTerminalView::handleTap);
    connect(this, &TerminalEmulatorView::clipboardSetByServer, this, [this] {
        if (m_callbacks.onClipboardSetByServer)
            m_callbacks.onClipboardSetByServer();
    });
    connect(this, &TerminalEmulatorView::linkTapped, this, [this](const QUrl &url) {
        if (m_callbacks.onLinkTapped)
            m_callbacks.onLinkTapped(url);
    });
    connect(this, &TerminalEmulatorView::linkOpenFailed, this, [this](const QUrl &url) {
        if (m_callbacks.onLinkOpenFailed)
            m_callbacks.onLinkOpenFailed(url);
    });

    applyFontSize(fontSize);
    terminal->setScrollbackLimit(m_scrollbackLines);
    applyTheme(theme);
}

SSHTerminalView::~SSHTerminalView()
{
    // The connection closes in the background; its reports find no view.
    disconnectInBackground(std::exchange(m_connection, nullptr));
}

// MARK: Starting and stopping

void SSHTerminalView::activate()
{
    if (m_didConnect)
        return;
    m_didConnect = true;
    installAccessoryBar();
    QMetaObject::invokeMethod(this, &SSHTerminalView::focusIfInWindow, Qt::QueuedConnection);
    startWhenReady();
}

bool SSHTerminalView::canStart() const
{
    return m_didConnect && !m_connection && !m_activeConnectionID && !m_userInitiatedStop && window();
}

void SSHTerminalView::startWhenReady()
{
    if (!canStart())
        return;
    const int columns = emulator()->columns();
    const int rows = emulator()->rows();
    reportSize(columns, rows);
    if (columns >= minimumUsableColumns && rows >= minimumUsableRows) {
        m_usableSizeRetry.reset();
        startConnection();
        return;
    }
    if (m_usableSizeRetry)
        return;
    m_usableSizeRetry = m_scheduler.schedule(usableSizeRetryDelay, false, [this] {
        // Deleted later: this runs inside the timer's own signal.
        m_usableSizeRetry.release()->deleteLater();
        startWhenReady();
    });
}

void SSHTerminalView::startConnection()
{
    if (m_connection || m_activeConnectionID)
        return;
    const int columns = emulator()->columns();
    const int rows = emulator()->rows();
    const QUuid id = QUuid::createUuid();
    m_activeConnectionID = id;
    m_hasForwardedLocalInput = false;
    m_isFeedingRemoteOutput = false;
    // The first connection settles which tmux session this terminal shows,
    // and every reconnect attaches that one again: the host's remembered
    // session, which another terminal's attach may have changed meanwhile,
    // only chooses for a terminal new on the host.
    if (SSHConnectionWorker::attachesTmux(m_host, m_tmuxSession))
        m_tmuxSession = SSHConnectionWorker::tmuxSessionName(m_host, m_tmuxSession);
    m_connection = m_connectionFactory(m_host, m_jumpHost, m_tmuxSession, connectionCallbacks(id));
    awaitConnect(m_connection, id, columns, rows);
}

QCoro::Task<> SSHTerminalView::awaitConnect(std::shared_ptr<TerminalConnection> connection, QUuid id, int columns,
                                            int rows)
{
    QPointer<SSHTerminalView> self(this);
    std::optional<SSHConnectionError> failure;
    const QFuture<void> connecting = connection->connect(columns, rows);
    try {
        co_await connecting;
        if (connecting.isCanceled())
            failure = SSHConnectionError(SSHConnectionError::Kind::NotConnected);
    } catch (...) {
        failure = SSHConnectionError::from(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure)
        handleAttemptEnded(id, failure);
    else
        handleConnectSuccess(id);
}

void SSHTerminalView::disconnectInBackground(std::shared_ptr<TerminalConnection> connection,
                                             std::function<void()> whenDone)
{
    [](std::shared_ptr<TerminalConnection> connection, std::function<void()> whenDone) -> QCoro::Task<> {
        if (connection)
            co_await connection->disconnect();
        connection.reset();
        // Always on a later turn, so that calls made meanwhile (a second
        // reconnect) see the disconnect as still under way.
        if (whenDone)
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(whenDone), Qt::QueuedConnection);
    }(std::move(connection), std::move(whenDone));
}

void SSHTerminalView::handleConnectSuccess(const QUuid &id)
{
    if (!isActive(id))
        return;
    reportSize(emulator()->columns(), emulator()->rows());
    if (m_callbacks.onConnected)
        m_callbacks.onConnected();
}

void SSHTerminalView::handleAttemptEnded(const QUuid &id, const std::optional<SSHConnectionError> &error)
{
    if (!isActive(id))
        return;
    // The failed object stays in place, so nothing restarts by itself.
    m_activeConnectionID.reset();
    const ErrorCallback &report = m_userInitiatedStop ? m_callbacks.onConnectionClosed : m_callbacks.onUnexpectedDisconnect;
    if (report)
        report(error);
}

void SSHTerminalView::reconnect(const QString &newShellNotice)
{
    m_newShellNotice = newShellNotice;
    if (!m_didConnect) {
        activate();
        return;
    }
    if (m_isReconnecting)
        return;
    m_isReconnecting = true;
    m_userInitiatedStop = false;
    m_activeConnectionID.reset();
    QPointer<SSHTerminalView> self(this);
    disconnectInBackground(std::exchange(m_connection, nullptr), [self] {
        if (!self)
            return;
        self->m_isReconnecting = false;
        if (!self->m_userInitiatedStop)
            self->startWhenReady();
    });
}

void SSHTerminalView::stop()
{
    m_userInitiatedStop = true;
    // The attempt's id stays active, so its close still reaches the owner.
    disconnectInBackground(std::exchange(m_connection, nullptr));
}

// MARK: Connection reports

TerminalConnection::Callbacks SSHTerminalView::connectionCallbacks(const QUuid &id)
{
    QPointer<SSHTerminalView> weak(this);
    TerminalConnection::Callbacks callbacks;
    callbacks.onOutput = [weak, id](const QByteArray &bytes) {
        if (weak)
            weak->receiveOutput(id, bytes);
    };
    callbacks.onClose = [weak, id](const std::optional<SSHConnectionError> &error) {
        if (weak)
            weak->handleAttemptEnded(id, error);
    };
    // Asked on the connection's thread: the question hops to the main thread
    // and the connection waits for the reply's future.
    callbacks.onFirstContactHostKey = [weak, id](const SSHHostKeyPromptContext &context, const QString &fingerprint) {
        auto promise = std::make_shared<QPromise<HostKeyTrustDecision>>();
        promise->start();
        QFuture<HostKeyTrustDecision> answer = promise->future();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, id, context, fingerprint, promise] {
                HostKeyReply reply = replyFor(promise);
                if (weak)
                    weak->promptHostKey(id, context, fingerprint, std::move(reply));
                else
                    reply(HostKeyTrustDecision::Reject);
            },
            Qt::QueuedConnection);
        return answer;
    };
    return callbacks;
}

// A reconnect's first output starts on a clean screen below what the last
// connection left, which stays in the scrollback, headed by the reconnect's
// notice: a new shell follows a lost one also when the lost one had shown
// nothing yet.
void SSHTerminalView::receiveOutput(const QUuid &id, const QByteArray &bytes)
{
    if (!isActive(id))
        return;
    if (m_shownConnectionID != id) {
        if (m_shownConnectionID || !m_newShellNotice.isEmpty())
            emulator()->startNewSession(std::exchange(m_newShellNotice, {}));
        m_shownConnectionID = id;
    }
    feedRemoteOutput(bytes);
}

void SSHTerminalView::feedRemoteOutput(const QByteArray &bytes)
{
    const ScrollState before = scrollState();
    m_isFeedingRemoteOutput = true;
    emulator()->feed(bytes);
    m_isFeedingRemoteOutput = false;
    if (!before.isAtBottom) {
        // The viewport holds on to its first line, so the same rows stay in
        // view while output arrives below them.
        reportScrollPosition(emulator()->scrollPosition());
    } else if (emulator()->isViewportAtBottom()) {
        reportScrollPosition(1.0);
    } else {
        scrollToLiveEnd();
    }
}

void SSHTerminalView::promptHostKey(const QUuid &id, const SSHHostKeyPromptContext &context,
                                    const QString &fingerprint, HostKeyReply reply)
{
    if (isActive(id) && m_callbacks.onHostKeyPrompt)
        m_callbacks.onHostKeyPrompt(context, fingerprint, std::move(reply));
    else
        reply(HostKeyTrustDecision::Reject);
}

// MARK: Input and size

void SSHTerminalView::scheduleSizeReport()
{
    if (m_isSizeReportDue)
        return;
    m_isSizeReportDue = true;
    polish();
}

void SSHTerminalView::updatePolish()
{
    TerminalEmulatorView::updatePolish();
    // Items polished after this one in the same pass (layouts) may still
    // resize it: the report waits for the pass to end.
    if (m_isSizeReportDue)
        QMetaObject::invokeMethod(this, &SSHTerminalView::reportSettledSize, Qt::QueuedConnection);
}

void SSHTerminalView::reportSettledSize()
{
    if (!m_isSizeReportDue)
        return;
    m_isSizeReportDue = false;
    reportSize(emulator()->columns(), emulator()->rows());
    startWhenReady();
}

void SSHTerminalView::reportSize(int columns, int rows)
{
    if (columns <= 0 || rows <= 0 || std::pair(columns, rows) == m_lastReportedSize)
        return;
    m_lastReportedSize = {columns, rows};
    if (m_connection)
        m_connection->resize(columns, rows);
}

void SSHTerminalView::forwardLocalBytes(const QByteArray &bytes)
{
    const bool isAnswer = m_isFeedingRemoteOutput || isFocusReport(bytes);
    // Until the user types, the terminal's automatic answers to queries in
    // the output (and focus reports) would reach a shell that is still
    // starting up, where they show as stray text.
    if (isAnswer && !m_hasForwardedLocalInput)
        return;
    deliver(bytes, !isAnswer);
}

void SSHTerminalView::send(const QByteArray &bytes)
{
    deliver(bytes, true);
}

void SSHTerminalView::deliver(const QByteArray &bytes, bool isTyped)
{
    if (bytes.isEmpty())
        return;
    m_hasForwardedLocalInput = true;
    if (isTyped && m_callbacks.onInput)
        m_callbacks.onInput();
    if (m_connection)
        m_connection->send(bytes);
}

void SSHTerminalView::runSnippetLines(const Snippet &snippet)
{
    QByteArray typed;
    for (const QString &line : Snippet::commandLines(snippet.commandText))
        typed += line.toUtf8() + '\r';
    send(typed);
}

void SSHTerminalView::handleTap(const QPointF &position)
{
    // Moving the shell's cursor only makes sense once the user is typing.
    if (!window() || !m_hasForwardedLocalInput)
        return;
    const QByteArray moves = tapToMoveBytes(position);
    if (!moves.isEmpty())
        emulator()->send(moves);
}

// MARK: Appearance

void SSHTerminalView::applyTheme(const OttavThemePalette &palette)
{
    if (m_appliedThemeID == palette.id)
        return;
    m_terminalTheme = palette;
    m_appliedThemeID = palette.id;
    applyPalette(palette);
    if (m_accessoryBar)
        m_accessoryBar->applyTheme(palette);
    Q_EMIT themeApplied();
}

void SSHTerminalView::applyFontSize(double points)
{
    const double limited = TerminalSettings::limitedFontSize(points);
    if (m_appliedFontSize && std::abs(*m_appliedFontSize - limited) < 0.01)
        return;
    m_appliedFontSize = limited;
    setFontSize(limited);
}

void SSHTerminalView::setAccessoryKeys(const QList<TerminalAccessoryKey> &keys)
{
    const QList<TerminalAccessoryKey> unique = TerminalAccessoryKey::deduplicated(keys);
    if (unique == m_accessoryKeys)
        return;
    m_accessoryKeys = unique;
    if (m_accessoryBar)
        installAccessoryBar();
}

void SSHTerminalView::setScrollbackLines(int lines)
{
    if (lines == m_scrollbackLines)
        return;
    m_scrollbackLines = lines;
    emulator()->setScrollbackLimit(lines);
}

void SSHTerminalView::setCallbacks(Callbacks callbacks)
{
    m_callbacks = std::move(callbacks);
    if (m_accessoryBar)
        m_accessoryBar->setVoiceAvailable(bool(m_callbacks.onRequestVoice));
}

void SSHTerminalView::installAccessoryBar()
{
    QPointer<TerminalAccessoryBar> previous = m_accessoryBar.release();
    m_accessoryBar = std::make_unique<TerminalAccessoryBar>(emulator(), m_terminalTheme, m_accessoryKeys, m_scheduler);
    m_accessoryBar->setVoiceAvailable(bool(m_callbacks.onRequestVoice));
    connect(m_accessoryBar.get(), &TerminalAccessoryBar::voiceRequested, this, [this] {
        if (m_callbacks.onRequestVoice)
            m_callbacks.onRequestVoice();
    });
    connect(m_accessoryBar.get(), &TerminalAccessoryBar::keyboardDismissRequested, this,
            &SSHTerminalView::resignFocus);
    Q_EMIT accessoryBarChanged();
    // Screens may still be bound to the old bar until this turn ends.
    if (previous)
        previous->deleteLater();
}

void SSHTerminalView::applyRendererSettingOnce()
{
    if (m_didApplyRendererSettings)
        return;
    m_didApplyRendererSettings = true;
    // A scene graph without a graphics API keeps the image renderer.
    if (TerminalSettings::useMetalRenderer())
        setGpuRendererEnabled(true);
}

void SSHTerminalView::focusIfInWindow()
{
    if (window() && !hasActiveFocus())
        forceActiveFocus();
}

void SSHTerminalView::resignFocus()
{
    if (hasActiveFocus())
        setFocus(false);
}

// MARK: Viewport

SSHTerminalView::ScrollState SSHTerminalView::scrollState() const
{
    const int maximumTop = emulator()->maximumViewportTop();
    const int top = std::clamp(emulator()->viewportTop(), 0, maximumTop);
    return {top, top >= maximumTop - 1};
}

void SSHTerminalView::scrollToRow(int row)
{
    const int maximumTop = emulator()->maximumViewportTop();
    if (maximumTop < 1) {
        reportScrollPosition(1.0);
        return;
    }
    // The emulator reports the new position (scrolled).
    emulator()->scrollToRow(std::clamp(row, 0, maximumTop));
}

void SSHTerminalView::scrollToLiveEnd()
{
    scrollToRow(emulator()->maximumViewportTop());
}

void SSHTerminalView::reportScrollPosition(double position)
{
    if (m_callbacks.onScrollPositionChanged)
        m_callbacks.onScrollPositionChanged(position);
}

// MARK: Item overrides

void SSHTerminalView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    TerminalEmulatorView::geometryChange(newGeometry, oldGeometry);
    scheduleSizeReport();
}

void SSHTerminalView::itemChange(ItemChange change, const ItemChangeData &value)
{
    TerminalEmulatorView::itemChange(change, value);
    if (change != ItemSceneChange || !value.window)
        return;
    applyRendererSettingOnce();
    if (m_didConnect) {
        startWhenReady();
        QMetaObject::invokeMethod(this, &SSHTerminalView::focusIfInWindow, Qt::QueuedConnection);
    }
}
