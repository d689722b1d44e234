#include "terminal/TerminalScreenModel.h"

#include "design/OttavThemeInstaller.h"
#include "theme/OttavThemePaletteKey.h"
#include "common/VisibleText.h"
#include "records/TerminalSettings.h"
#include "records/TmuxSessionName.h"
#include "ssh/SSHConnectionWorker.h"
#include "common/TextFolding.h"
#include "platform/UserDefaults.h"
#include "terminal/RemoteAttachmentPaths.h"
#include "terminal/TerminalAttachmentUpload.h"
#include "common/TerminalRepeatScheduler.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QTime>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The person cancelled the check on this device before the host's (or its
// jump host's) stored secrets were read: no server refused anything.
bool isCancelledLocalCheck(const std::optional<SSHConnectionError> &error)
{
    for (const SSHConnectionError *cause = error ? &*error : nullptr; cause; cause = cause->wrappedError()) {
        if (cause->kind() == SSHConnectionError::Kind::PresenceCheckCancelled)
            return true;
    }
    return false;
}

} // namespace

TerminalScreenModel::TerminalScreenModel(QObject *parent)
    : TerminalScreenModel(TerminalRepeatScheduler::eventLoop(), parent)
{
}

TerminalScreenModel::TerminalScreenModel(TerminalRepeatScheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_controller(new TerminalController(this))
    , m_snippets(new TerminalSnippetRunner(scheduler, snippetSession(), this))
{
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                applicationBecameActive();
        });
    }
    // The terminal follows the global settings live.
    connect(UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == TerminalSettings::fontSizeKey || key == TerminalSettings::scrollbackLinesKey
            || key == TerminalSettings::accessoryKeysKey)
            render();
    });
}

TerminalScreenModel::~TerminalScreenModel()
{
    // Nothing may wait for a screen that is gone.
    if (m_trustCompletion)
        m_trustCompletion(HostKeyTrustDecision::Reject);
    // Its thread is joined while the screen it reports to is still whole.
    m_attachmentUpload.reset();
}

void TerminalScreenModel::classBegin()
{
    m_isComplete = false;
}

void TerminalScreenModel::componentComplete()
{
    m_isComplete = true;
    if (QQmlEngine *engine = qmlEngine(this)) {
        m_paletteKey = OttavThemePaletteKey::forEngine(engine);
        connect(m_paletteKey, &OttavThemePaletteKey::paletteChanged, this, &TerminalScreenModel::render);
    }
    render();
}

// MARK: Inputs

void TerminalScreenModel::setSession(const ActiveTerminalSession &session)
{
    if (session == m_session)
        return;
    m_session = session;
    Q_EMIT sessionChanged();
    Q_EMIT changed();
    render();
}

void TerminalScreenModel::setHostStore(HostStore *store)
{
    if (store == m_hostStore)
        return;
    if (m_hostStore)
        disconnect(m_hostStore, nullptr, this, nullptr);
    m_hostStore = store;
    if (store) {
        connect(store, &HostStore::hostsChanged, this, [this] {
            Q_EMIT changed();
            render();
        });
    }
    Q_EMIT hostStoreChanged();
    Q_EMIT changed();
    render();
}

void TerminalScreenModel::setSnippetStore(SnippetStore *store)
{
    if (store == m_snippets->store())
        return;
    m_snippets->setStore(store);
    Q_EMIT snippetStoreChanged();
}

void TerminalScreenModel::setWorkspaceActive(bool active)
{
    if (active == m_isWorkspaceActive)
        return;
    m_isWorkspaceActive = active;
    Q_EMIT workspaceActiveChanged();
    Q_EMIT changed();
    render();
    if (!active) {
        setTerminalSearchFieldFocused(false);
        m_controller->resignFocus();
        return;
    }
    if (m_isShowingTerminalSearch)
        setTerminalSearchFieldFocused(true);
    else
        m_controller->focus();
    reportCurrentStatus();
}

void TerminalScreenModel::setCanCloseSession(bool canClose)
{
    if (canClose == m_canCloseSession)
        return;
    m_canCloseSession = canClose;
    Q_EMIT canCloseSessionChanged();
}

void TerminalScreenModel::setContainer(TerminalContainer *container)
{
    if (container == m_container)
        return;
    m_container = container;
    Q_EMIT containerChanged();
    render();
}

// MARK: What the terminal is given

std::optional<Host> TerminalScreenModel::resolvedJumpHost() const
{
    return m_hostStore ? Host::savedJumpHost(m_session.host, m_hostStore->hosts()) : std::nullopt;
}

TerminalContainer::Configuration TerminalScreenModel::configuration()
{
    // Each setting comes from the host's profile when it sets it, else from
    // the app (the palette) or the global settings.
    const HostTerminalProfile profile = m_session.host.terminalProfile.value_or(HostTerminalProfile{});
    TerminalContainer::Configuration configuration;
    configuration.host = m_session.host;
    configuration.jumpHost = resolvedJumpHost();
    configuration.sessionOverride = m_session.sessionOverride;
    if (profile.theme)
        configuration.theme = profile.theme->palette(OttavThemeInstaller::systemColorScheme());
    else
        configuration.theme = m_paletteKey ? m_paletteKey->palette() : OttavThemePalette::systemDark();
    configuration.fontSize = profile.fontSize.value_or(TerminalSettings::fontSize());
    configuration.scrollbackLines = int(profile.scrollbackLines.value_or(TerminalSettings::scrollbackLines()));
    configuration.accessoryKeys = profile.accessoryKeys.value_or(TerminalSettings::loadAccessoryKeys());
    configuration.controller = m_controller;
    configuration.callbacks = terminalCallbacks();
    return configuration;
}

SSHTerminalView::Callbacks TerminalScreenModel::terminalCallbacks()
{
    // The screen may go before its terminal; late reports then find nothing.
    QPointer<TerminalScreenModel> self(this);
    SSHTerminalView::Callbacks callbacks;
    callbacks.onConnected = [self] {
        if (self)
            self->handleConnected();
    };
    callbacks.onConnectionClosed = [self](const std::optional<SSHConnectionError> &error) {
        if (self)
            self->handleClosed(error);
    };
    callbacks.onUnexpectedDisconnect = [self](const std::optional<SSHConnectionError> &error) {
        if (self)
            self->handleUnexpectedDisconnect(error);
    };
    callbacks.onHostKeyPrompt = [self](const SSHHostKeyPromptContext &context, const QString &fingerprint,
                                       SSHTerminalView::HostKeyReply reply) {
        if (self)
            self->presentHostKeyPrompt(context, fingerprint, std::move(reply));
        else
            reply(HostKeyTrustDecision::Reject);
    };
    callbacks.onRequestSnippets = [self] {
        if (self && self->m_isWorkspaceActive)
            self->m_snippets->setShowingSnippets(true);
    };
    // Only the selected session's bar offers voice.
    if (m_isWorkspaceActive) {
        callbacks.onRequestVoice = [self] {
            if (self && self->m_isWorkspaceActive)
                self->setShowingVoice(true);
        };
    }
    callbacks.onScrollPositionChanged = [self](double position) {
        if (self)
            self->handleScrollPosition(position);
    };
    callbacks.onTerminalTitleChanged = [self](const QString &title) {
        if (self)
            self->handleTerminalTitle(title);
    };
    callbacks.onCurrentDirectoryChanged = [self](const std::optional<QString> &report) {
        if (self)
            self->handleCurrentDirectory(report);
    };
    callbacks.onClipboardSetByServer = [self] {
        if (self)
            self->showNotice(tr("%1 set the clipboard.").arg(VisibleText::isolated(self->hostName())));
    };
    callbacks.onLinkTapped = [self](const QUrl &url) {
        if (self)
            self->presentLinkPrompt(url);
    };
    callbacks.onLinkOpenFailed = [self](const QUrl &url) {
        if (self)
            self->showLinkOpenFailure(url);
    };
    callbacks.onInput = [self] {
        if (self)
            self->renewReconnectBudget();
    };
    return callbacks;
}

void TerminalScreenModel::render()
{
    if (m_isComplete && m_container && !m_session.id.isNull())
        m_container->render(configuration());
}

// MARK: Connection lifecycle

void TerminalScreenModel::report(TerminalSessionStatus status)
{
    m_lastStatus = status;
    Q_EMIT statusReported(status.rawValue());
}

void TerminalScreenModel::handleConnected()
{
    const bool isFirstConnection = !m_hasEstablishedConnection;
    m_hasEstablishedConnection = true;
    m_showsNoTerminalBanner = terminalView() && !terminalView()->hasTerminal();
    cancelReconnectTimer();
    m_reconnect = {};
    m_sessionEnd.reset();
    report(TerminalSessionStatus::connected);
    if (m_hostStore)
        m_hostStore->markConnected(m_session.host.id, QDateTime::currentDateTimeUtc());
    Q_EMIT changed();
    // A tmux session that ran already runs whatever was left in it (an
    // editor, a prompt): the host's snippets are for a new shell, which a
    // session the app made for this terminal has, at its first attach.
    const bool madeForThis = isFirstConnection && m_session.isNewTmuxSession;
    if (terminalView() && (terminalView()->startedNewShell() || madeForThis))
        m_snippets->startRunOnConnectSnippets();
}

void TerminalScreenModel::handleClosed(const std::optional<SSHConnectionError> &error)
{
    m_snippets->cancelRunOnConnect();
    withdrawHostKeyPrompt(HostKeyAsker::Terminal);
    if (error) {
        presentCloseAlert(error);
        return;
    }
    report(TerminalSessionStatus::closing);
    closeSession();
}

void TerminalScreenModel::handleUnexpectedDisconnect(const std::optional<SSHConnectionError> &error)
{
    m_snippets->cancelRunOnConnect();
    withdrawHostKeyPrompt(HostKeyAsker::Terminal);
    // A shell that ended by itself after use (exit, a killed shell, tmux
    // detached) closes its connection without an error: the session ends as
    // the close button ends it.
    if (!error && m_hasEstablishedConnection) {
        closeSession();
        return;
    }
    // A local check that the person cancelled is no server's refusal, first
    // connection or not: the session stays, disconnected, with what it
    // showed, until they reconnect or close it.
    if (isCancelledLocalCheck(error)) {
        cancelReconnectTimer();
        m_reconnect.isActive = false;
        m_reconnect.isConnecting = false;
        presentSessionEnd(*error);
        return;
    }
    // A shell's last words (a failure status, an end right after it began)
    // and a server's hang-up stay in the pane to be read.
    if (endsSession(error)) {
        presentSessionEnd(*error);
        return;
    }
    // A first connection that fails, and causes no retry can fix (credentials,
    // keys, host keys, a missing jump host), end in the close alert.
    if (!m_hasEstablishedConnection || (error && error->isPermanentFailure())) {
        presentCloseAlert(error);
        return;
    }
    // Only a connection lost without a word from the server is retried.
    if (!m_reconnect.isActive) {
        // A session that reconnected by itself and was dropped again before
        // anyone typed spends the budget of the attempts that brought it
        // back. Where each of them signed in at once, the server closes the
        // session for being idle; where one failed, the server was away,
        // and the spent budget stops the retries with this drop named.
        if (m_unattendedAttempts >= maximumAutomaticAttempts && !m_unattendedAttemptFailed) {
            presentSessionEnd(SSHConnectionError(SSHConnectionError::Kind::ClosedWhileIdle));
            return;
        }
        m_reconnect.attempt = m_unattendedAttempts;
    }
    if (m_reconnect.isConnecting)
        m_unattendedAttemptFailed = true;
    m_reconnect.lastError = error;
    markShellEnd(u"connection lost"_s);
    m_reconnect.isActive = true;
    m_reconnect.isConnecting = false;
    report(TerminalSessionStatus::reconnecting);
    scheduleReconnect();
    Q_EMIT changed();
}

void TerminalScreenModel::presentCloseAlert(const std::optional<SSHConnectionError> &error)
{
    report(TerminalSessionStatus::disconnected);
    m_closeError = error;
    m_showCloseAlert = true;
    // A reconnect cycle that ends in the alert tries no more: the banner
    // behind it says the connection is lost, as the tab says Disconnected,
    // not the attempt that failed.
    if (m_reconnect.isActive) {
        cancelReconnectTimer();
        m_reconnect.isConnecting = false;
        m_reconnect.exhaustedAuto = true;
        m_reconnect.lastError = error;
    }
    Q_EMIT changed();
}

bool TerminalScreenModel::endsSession(const std::optional<SSHConnectionError> &error) const
{
    // A failed reconnect attempt is no end of a running session.
    if (!error || !m_hasEstablishedConnection || m_reconnect.isConnecting)
        return false;
    switch (error->kind()) {
    case SSHConnectionError::Kind::ShellEnded:
    case SSHConnectionError::Kind::DisconnectedByServer:
        return true;
    default:
        return false;
    }
}

void TerminalScreenModel::presentSessionEnd(const SSHConnectionError &error)
{
    report(TerminalSessionStatus::disconnected);
    m_sessionEnd = error;
    // Before a first connection no shell has ended.
    if (m_hasEstablishedConnection)
        markShellEnd(u"session ended"_s);
    Q_EMIT changed();
}

void TerminalScreenModel::scheduleReconnect()
{
    if (m_reconnect.attempt >= maximumAutomaticAttempts) {
        // The banner stays with its Reconnect Now button; nothing retries
        // until the person asks.
        m_reconnect.exhaustedAuto = true;
        cancelReconnectTimer();
        report(TerminalSessionStatus::disconnected);
        Q_EMIT changed();
        return;
    }
    // 1, 2, 4, 8, 16, then 30 seconds.
    const auto wait = std::min(std::chrono::seconds(1LL << m_reconnect.attempt), longestReconnectWait);
    cancelReconnectTimer();
    m_reconnectTimer = m_scheduler.schedule(wait, false, [this] {
        // Deleted later: this runs inside the timer's own signal.
        m_reconnectTimer.release()->deleteLater();
        performReconnect();
    });
}

void TerminalScreenModel::cancelReconnectTimer()
{
    m_reconnectTimer.reset();
}

void TerminalScreenModel::startTerminalReconnect()
{
    if (SSHTerminalView *view = terminalView())
        view->reconnect(newShellNotice());
}

void TerminalScreenModel::markShellEnd(const QString &how)
{
    if (!m_reconnect.shellEndMark)
        m_reconnect.shellEndMark = QTime::currentTime().toString(u"HH:mm:ss"_s) + u' ' + how;
}

QString TerminalScreenModel::newShellNotice() const
{
    // A tmux session attached again is the one that was left.
    if (!m_reconnect.shellEndMark || SSHConnectionWorker::attachesTmux(m_session.host, m_session.sessionOverride))
        return {};
    return *m_reconnect.shellEndMark + u"; this is a new shell"_s;
}

void TerminalScreenModel::performReconnect()
{
    if (!m_reconnect.isActive || m_reconnect.isConnecting)
        return;
    cancelReconnectTimer();
    m_reconnect.isConnecting = true;
    ++m_reconnect.attempt;
    ++m_unattendedAttempts;
    report(TerminalSessionStatus::reconnecting);
    Q_EMIT changed();
    startTerminalReconnect();
}

void TerminalScreenModel::reconnectNow()
{
    performReconnect();
    renewReconnectBudget();
}

void TerminalScreenModel::renewReconnectBudget()
{
    m_unattendedAttempts = 0;
    m_unattendedAttemptFailed = false;
}

void TerminalScreenModel::reconnectManually()
{
    m_snippets->cancelRunOnConnect();
    cancelReconnectTimer();
    // The counter is kept: after the automatic attempts are used up, a
    // failure of this one stops retrying again at once.
    m_reconnect.isActive = true;
    m_reconnect.isConnecting = true;
    ++m_reconnect.attempt;
    renewReconnectBudget();
    markShellEnd(u"reconnected"_s);
    m_reconnect.exhaustedAuto = false;
    m_reconnect.lastError.reset();
    m_sessionEnd.reset();
    report(TerminalSessionStatus::reconnecting);
    Q_EMIT changed();
    startTerminalReconnect();
}

void TerminalScreenModel::closeSession()
{
    m_snippets->cancelRunOnConnect();
    m_controller->resignFocus();
    cancelReconnectTimer();
    report(TerminalSessionStatus::closing);
    // The session's upload ends with it, leaving nothing half-written on
    // the server; the close follows the upload's end.
    if (m_isUploadingAttachment) {
        m_closesAfterUpload = true;
        waitForUploadEnd();
        return;
    }
    Q_EMIT closeRequested();
}

void TerminalScreenModel::closeFromBanner()
{
    cancelReconnectTimer();
    closeSession();
}

void TerminalScreenModel::dismissNoTerminalBanner()
{
    setSwitch(m_showsNoTerminalBanner, false);
}

void TerminalScreenModel::reportCurrentStatus()
{
    if (m_showCloseAlert || m_sessionEnd)
        report(TerminalSessionStatus::disconnected);
    else if (m_reconnect.isActive)
        report(m_reconnect.exhaustedAuto ? TerminalSessionStatus::disconnected : TerminalSessionStatus::reconnecting);
    else if (m_hasEstablishedConnection)
        report(TerminalSessionStatus::connected);
    else
        report(TerminalSessionStatus::connecting);
}

void TerminalScreenModel::appeared()
{
    reportCurrentStatus();
    // A wait that was cut short when the screen went away resumes now.
    if (m_reconnect.isActive && !m_reconnect.isConnecting && !m_reconnect.exhaustedAuto && !m_reconnectTimer)
        performReconnect();
}

void TerminalScreenModel::disappeared()
{
    m_snippets->cancelRunOnConnect();
    m_controller->resignFocus();
    cancelReconnectTimer();
}

void TerminalScreenModel::applicationBecameActive()
{
    // Back in the foreground the pending wait is skipped; a cycle whose
    // retries are used up waits for the person instead.
    if (m_reconnect.isActive && !m_reconnect.isConnecting && !m_reconnect.exhaustedAuto)
        performReconnect();
}

void TerminalScreenModel::handleTerminalTitle(const QString &title)
{
    QString cleaned = title;
    cleaned.replace(u'\n', u' ').replace(u'\r', u' ');
    cleaned = TextFolding::trimmed(cleaned);
    m_terminalTitle = cleaned;
    Q_EMIT titleReported(cleaned);
}

void TerminalScreenModel::handleCurrentDirectory(const std::optional<QString> &report)
{
    std::optional<QString> directory = RemoteAttachmentPaths::parseWorkingDirectoryReport(report);
    if (directory == m_currentRemoteDirectory)
        return;
    m_currentRemoteDirectory = std::move(directory);
    Q_EMIT changed();
}

void TerminalScreenModel::handleScrollPosition(double position)
{
    const bool scrolledBack = position < 0.98;
    if (scrolledBack == m_isScrolledBack)
        return;
    m_isScrolledBack = scrolledBack;
    Q_EMIT changed();
}

void TerminalScreenModel::scrollToLiveEnd()
{
    if (SSHTerminalView *view = terminalView())
        view->scrollToLiveEnd();
    handleScrollPosition(1.0);
}

// MARK: Overlay texts

bool TerminalScreenModel::showsConnectingOverlay() const
{
    return !m_hasEstablishedConnection && !m_reconnect.isActive && !m_showCloseAlert && !m_sessionEnd;
}

QString TerminalScreenModel::connectingTitle() const
{
    return u"Connecting to "_s + VisibleText::isolated(m_session.host.name) + u"\u2026"_s;
}

QString TerminalScreenModel::connectingDetail() const
{
    const QString start = m_session.sessionOverride
        ? u"Attaching tmux session "_s + VisibleText::quoted(TmuxSessionName::shown(*m_session.sessionOverride))
        : u"Opening the SSH terminal"_s;
    if (const std::optional<Host> jumpHost = resolvedJumpHost())
        return start + u" via jump host "_s + VisibleText::quoted(jumpHost->name) + u'.';
    if (m_session.host.jumpHostID)
        return start + u" via the configured jump host."_s;
    return start + u'.';
}

QString TerminalScreenModel::reconnectTitle() const
{
    if (m_reconnect.isConnecting)
        return u"Reconnecting\u2026"_s;
    return m_reconnect.exhaustedAuto ? u"Connection lost"_s : u"Connection dropped"_s;
}

QString TerminalScreenModel::reconnectDetail() const
{
    if (m_reconnect.isConnecting && SSHConnectionWorker::attachesTmux(m_session.host, m_session.sessionOverride))
        return u"Attempt %1 \u2014 re-attaching your session."_s.arg(m_reconnect.attempt);
    if (m_reconnect.isConnecting)
        return u"Attempt %1 \u2014 opening a new shell."_s.arg(m_reconnect.attempt);
    const QString stopped = u"Automatic retries stopped. Tap Reconnect Now to try again."_s;
    // What happened last stays named, also once the retries stopped.
    if (m_reconnect.exhaustedAuto && m_reconnect.lastError)
        return m_reconnect.lastError->errorDescription() + u'\n' + stopped;
    if (m_reconnect.exhaustedAuto)
        return stopped;
    if (!m_reconnect.lastError)
        return u"Attempting to reconnect automatically\u2026"_s;
    return m_reconnect.lastError->errorDescription();
}

QString TerminalScreenModel::reconnectButtonTitle() const
{
    return m_reconnect.isConnecting ? u"Reconnecting\u2026"_s : u"Reconnect Now"_s;
}

QString TerminalScreenModel::closeAlertMessage() const
{
    const QString reason = m_closeError ? m_closeError->errorDescription() : u"The connection was closed."_s;
    // The alert shows whichever session is selected, so it names its host.
    if (hostName().isEmpty())
        return reason;
    return VisibleText::isolated(hostName()) + u": "_s + reason;
}

QStringList TerminalScreenModel::closeAlertFingerprints() const
{
    // A jump host's failure carries its cause's text within its own.
    for (const SSHConnectionError *error = m_closeError ? &*m_closeError : nullptr; error;
         error = error->wrappedError()) {
        if (error->kind() == SSHConnectionError::Kind::HostKeyMismatch)
            return {error->expectedFingerprint(), error->presentedFingerprint()};
    }
    return {};
}

// One of the screen's switches (a sheet or dialog shown, a field focused);
// the screen hears only of a change.
void TerminalScreenModel::setSwitch(bool &value, bool wanted)
{
    if (value == wanted)
        return;
    value = wanted;
    Q_EMIT changed();
}
