#include "terminal/TerminalScreenModel.h"

#include "design/OttavThemeInstaller.h"
#include "theme/OttavThemePaletteKey.h"
#include "common/StringExtensions.h"
#include "accessorykeys/TerminalAccessoryKey.h"
#include "records/TerminalSettings.h"
#include "common/TextFolding.h"
#include "platform/UserDefaults.h"
#include "terminal/RemoteAttachmentPaths.h"
#include "media/PhotoLibraryItem.h"
#include "terminal/TerminalAccessoryBar.h"
#include "terminal/TerminalAttachmentUpload.h"
#include "common/TerminalRepeatScheduler.h"
#include "media/TimestampedFileName.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPromise>
#include <QQmlEngine>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

bool isExportNameBreaker(QChar character)
{
    static const QString reserved = u"/\\?%*|\"<>:"_s;
    const char16_t code = character.unicode();
    const bool isNewline = (code >= 0x0A && code <= 0x0D) || code == 0x85 || code == 0x2028 || code == 0x2029;
    return code == 0 || isNewline || reserved.contains(character);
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
    const std::optional<QUuid> &jumpHostID = m_session.host.jumpHostID;
    if (!jumpHostID || !m_hostStore)
        return std::nullopt;
    const QList<Host> hosts = m_hostStore->hosts();
    const auto found = std::find_if(hosts.begin(), hosts.end(), [&](const Host &host) { return host.id == *jumpHostID; });
    return found == hosts.end() ? std::nullopt : std::optional(*found);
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
            self->showClipboardNotice();
    };
    callbacks.onLinkTapped = [self](const QUrl &url) {
        if (self)
            self->presentLinkPrompt(url);
    };
    return callbacks;
}

void TerminalScreenModel::showClipboardNotice()
{
    m_clipboardNotice = tr("%1 set the clipboard.").arg(hostName());
    m_clipboardNoticeTimer = m_scheduler.schedule(clipboardNoticeDuration, false, [this] {
        m_clipboardNotice.clear();
        Q_EMIT changed();
    });
    Q_EMIT changed();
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
    m_hasEstablishedConnection = true;
    cancelReconnectTimer();
    m_reconnect = {};
    report(TerminalSessionStatus::connected);
    if (m_hostStore)
        m_hostStore->markConnected(m_session.host.id, QDateTime::currentDateTimeUtc());
    Q_EMIT changed();
    m_snippets->startRunOnConnectSnippets();
}

void TerminalScreenModel::handleClosed(const std::optional<SSHConnectionError> &error)
{
    m_snippets->cancelRunOnConnect();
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
    // A first connection that fails, and causes no retry can fix (credentials,
    // keys, host keys, a missing jump host), end in the close alert.
    if (!m_hasEstablishedConnection || (error && error->isPermanentFailure())) {
        presentCloseAlert(error);
        return;
    }
    m_reconnect.lastError = error;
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
        view->reconnect();
}

void TerminalScreenModel::performReconnect()
{
    if (!m_reconnect.isActive || m_reconnect.isConnecting)
        return;
    cancelReconnectTimer();
    m_reconnect.isConnecting = true;
    ++m_reconnect.attempt;
    report(TerminalSessionStatus::reconnecting);
    Q_EMIT changed();
    startTerminalReconnect();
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
    m_reconnect.exhaustedAuto = false;
    m_reconnect.lastError.reset();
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
    Q_EMIT closeRequested();
}

void TerminalScreenModel::closeFromBanner()
{
    cancelReconnectTimer();
    closeSession();
}

void TerminalScreenModel::reportCurrentStatus()
{
    if (m_showCloseAlert)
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
    if (cleaned.isEmpty())
        return;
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
    return !m_hasEstablishedConnection && !m_reconnect.isActive && !m_showCloseAlert;
}

QString TerminalScreenModel::connectingTitle() const
{
    return u"Connecting to "_s + m_session.host.name + u"\u2026"_s;
}

QString TerminalScreenModel::connectingDetail() const
{
    const QString start = m_session.sessionOverride ? u"Attaching tmux session "_s + curlyQuoted(*m_session.sessionOverride)
                                                    : u"Opening the SSH terminal"_s;
    if (const std::optional<Host> jumpHost = resolvedJumpHost())
        return start + u" via jump host "_s + curlyQuoted(jumpHost->name) + u'.';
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
    if (m_reconnect.isConnecting)
        return u"Attempt %1 \u2014 re-attaching your session."_s.arg(m_reconnect.attempt);
    if (m_reconnect.exhaustedAuto)
        return u"Automatic retries stopped. Tap Reconnect Now to try again."_s;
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
    return m_closeError ? m_closeError->errorDescription() : u"The connection was closed."_s;
}

// MARK: Host-key questions

void TerminalScreenModel::presentHostKeyPrompt(const SSHHostKeyPromptContext &context, const QString &fingerprint,
                                               SSHTerminalView::HostKeyReply reply)
{
    // One question at a time: the one it replaces is rejected, so that no
    // connection waits for an answer that can no longer be given.
    SSHTerminalView::HostKeyReply replaced = std::exchange(m_trustCompletion, std::move(reply));
    m_pendingHostKeyPrompt = SSHHostKeyPromptRequest{context, fingerprint};
    Q_EMIT changed();
    if (replaced)
        replaced(HostKeyTrustDecision::Reject);
}

void TerminalScreenModel::resolveHostKeyPrompt(bool trust)
{
    // Cleared before it is called, so a question is answered at most once.
    SSHTerminalView::HostKeyReply completion = std::exchange(m_trustCompletion, {});
    m_pendingHostKeyPrompt.reset();
    Q_EMIT changed();
    if (completion)
        completion(trust ? HostKeyTrustDecision::Trust : HostKeyTrustDecision::Reject);
}

void TerminalScreenModel::hostKeyAlertDismissed()
{
    if (m_trustCompletion)
        resolveHostKeyPrompt(false);
}

// MARK: Links

void TerminalScreenModel::presentLinkPrompt(const QUrl &url)
{
    if (!url.isValid())
        return;
    m_promptedLink = url;
    Q_EMIT changed();
}

QString TerminalScreenModel::linkPromptTarget() const
{
    return m_promptedLink ? TerminalEmulatorView::shownTarget(*m_promptedLink) : QString();
}

void TerminalScreenModel::openPromptedLink()
{
    // What opens is what the alert showed, whatever the terminal shows now.
    const std::optional<QUrl> link = std::exchange(m_promptedLink, std::nullopt);
    Q_EMIT changed();
    if (link)
        QDesktopServices::openUrl(*link);
}

void TerminalScreenModel::dismissLinkPrompt()
{
    if (!m_promptedLink)
        return;
    m_promptedLink.reset();
    Q_EMIT changed();
}

QString TerminalScreenModel::hostKeyAlertMessage() const
{
    if (!m_pendingHostKeyPrompt)
        return {};
    const SSHHostKeyPromptContext &context = m_pendingHostKeyPrompt->context;
    QString opening;
    if (context.role == SSHHostKeyPromptRole::JumpHost) {
        opening = u"Ottavel is connecting to jump host "_s + context.label() + u" before opening "_s
            + curlyQuoted(m_session.host.name) + u'.';
    } else if (const std::optional<Host> jumpHost = resolvedJumpHost()) {
        opening = u"Ottavel connected through jump host "_s + curlyQuoted(jumpHost->name)
            + u" and is now verifying target host "_s + context.label() + u'.';
    } else {
        opening = u"You are connecting to "_s + context.label() + u" for the first time."_s;
    }
    return context.question(opening, m_pendingHostKeyPrompt->fingerprint);
}

// MARK: Search

QString TerminalScreenModel::searchQuery() const
{
    return TextFolding::trimmed(m_terminalSearchText);
}

QVariant TerminalScreenModel::terminalSearchFound() const
{
    return m_terminalSearchFound ? QVariant(*m_terminalSearchFound) : QVariant();
}

void TerminalScreenModel::setTerminalSearchText(const QString &text)
{
    if (text == m_terminalSearchText)
        return;
    m_terminalSearchText = text;
    Q_EMIT changed();
    scheduleSearchRefresh();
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

void TerminalScreenModel::setTerminalSearchFieldFocused(bool focused)
{
    setSwitch(m_isTerminalSearchFieldFocused, focused);
}

void TerminalScreenModel::scheduleSearchRefresh()
{
    // Typing fast queues one refresh per change; only the one for the text
    // still in the field runs.
    const QString query = searchQuery();
    QMetaObject::invokeMethod(
        this,
        [this, query] {
            if (m_isShowingTerminalSearch && searchQuery() == query)
                refreshSearch(query);
        },
        Qt::QueuedConnection);
}

void TerminalScreenModel::refreshSearch(const QString &query)
{
    // A new query starts from the match nearest the live output.
    m_controller->clearSearch();
    if (query.isEmpty()) {
        m_terminalSearchFound.reset();
        m_terminalSearchMatchCount = 0;
        Q_EMIT changed();
        return;
    }
    SSHTerminalView *view = terminalView();
    updateSearchStatus(view && view->find(query, false), query);
}

void TerminalScreenModel::findInTerminal(bool backward)
{
    const QString query = searchQuery();
    if (query.isEmpty())
        return;
    SSHTerminalView *view = terminalView();
    updateSearchStatus(view && view->find(query, backward), query);
}

void TerminalScreenModel::updateSearchStatus(bool found, const QString &query)
{
    SSHTerminalView *view = terminalView();
    const int count = view ? int(view->updateSearchMatches(query).size()) : 0;
    m_terminalSearchMatchCount = count > 0 ? count : (found ? 1 : 0);
    m_terminalSearchFound = found || count > 0;
    Q_EMIT changed();
}

void TerminalScreenModel::openSearch()
{
    m_isShowingTerminalSearch = true;
    Q_EMIT changed();
    scheduleSearchRefresh();
    QMetaObject::invokeMethod(this, [this] { setTerminalSearchFieldFocused(true); }, Qt::QueuedConnection);
}

void TerminalScreenModel::closeSearch()
{
    m_controller->clearSearch();
    m_isShowingTerminalSearch = false;
    m_isTerminalSearchFieldFocused = false;
    m_terminalSearchText.clear();
    m_terminalSearchFound.reset();
    m_terminalSearchMatchCount = 0;
    Q_EMIT changed();
    m_controller->focus();
}

QString TerminalScreenModel::searchStatusText() const
{
    if (!hasSearchQuery())
        return u"Search scrollback and the current screen."_s;
    if (m_terminalSearchFound == false || m_terminalSearchMatchCount == 0)
        return u"No matches."_s;
    if (m_terminalSearchMatchCount == 1)
        return u"1 match"_s;
    return u"%1 matches"_s.arg(m_terminalSearchMatchCount);
}

bool TerminalScreenModel::isSearchStatusWarning() const
{
    return m_terminalSearchFound == false || (hasSearchQuery() && m_terminalSearchMatchCount == 0);
}

// MARK: Snippets

TerminalSnippetRunner::Session TerminalScreenModel::snippetSession()
{
    TerminalSnippetRunner::Session session;
    session.host = [this] { return m_session.host; };
    session.sessionOverride = [this] { return m_session.sessionOverride; };
    session.sendLines = [this](const Snippet &snippet) { return sendSnippetLines(snippet); };
    session.notify = [this](const QString &title, const QString &message) { showAttachmentAlert(title, message); };
    session.closeOtherSheets = [this] {
        setShowingCommandPalette(false);
        setShowingVoice(false);
    };
    return session;
}

bool TerminalScreenModel::sendSnippetLines(const Snippet &snippet)
{
    SSHTerminalView *view = terminalView();
    const bool isConnected = m_hasEstablishedConnection && !m_reconnect.isActive && !m_showCloseAlert;
    if (!view || !isConnected)
        return false;
    view->runSnippetLines(snippet);
    return true;
}

// MARK: Command palette

void TerminalScreenModel::setShowingCommandPalette(bool showing)
{
    setSwitch(m_showingCommandPalette, showing);
}

void TerminalScreenModel::setShowingSettings(bool showing)
{
    setSwitch(m_showingSettings, showing);
}

void TerminalScreenModel::setShowingFiles(bool showing)
{
    setSwitch(m_showingFiles, showing);
}

QVariant TerminalScreenModel::filesJumpHost() const
{
    return m_filesJumpHost ? QVariant::fromValue(*m_filesJumpHost) : QVariant();
}

void TerminalScreenModel::browseFiles()
{
    m_filesJumpHost = resolvedJumpHost();
    m_filesInitialPath = m_currentRemoteDirectory.value_or(QString());
    m_showingFiles = true;
    Q_EMIT changed();
}

void TerminalScreenModel::setShowingVoice(bool showing)
{
    setSwitch(m_showingVoice, showing);
}

QString TerminalScreenModel::dictatedInput(const QString &text)
{
    QString input;
    input.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\r' || c == u'\n' || c == u'\t')
            input.append(u' ');
        else if (!isControlCharacter(c))
            input.append(c);
    }
    return input;
}

void TerminalScreenModel::insertText(const QString &text)
{
    const QString input = dictatedInput(text);
    if (SSHTerminalView *view = terminalView(); view && !input.isEmpty())
        view->send(input.toUtf8());
}

void TerminalScreenModel::runVoiceSnippet(const Snippet &snippet)
{
    m_snippets->runChosenSnippet(snippet, SnippetRunTrigger::voice);
}

void TerminalScreenModel::handlePaletteSelection(const TerminalCommandPaletteSelection &selection)
{
    if (const std::optional<Snippet> snippet = selection.snippet())
        m_snippets->runChosenSnippet(*snippet, SnippetRunTrigger::palette);
    else if (const std::optional<TerminalCommandPaletteAction> action = selection.action())
        performPaletteAction(*action);
}

void TerminalScreenModel::performPaletteAction(TerminalCommandPaletteAction action)
{
    using Action = TerminalCommandPaletteAction;
    switch (action.value()) {
    case Action::searchTerminal:
        openSearch();
        return;
    case Action::reconnect:
        reconnectManually();
        return;
    case Action::browseFiles:
        browseFiles();
        return;
    case Action::copySelection:
        copySelection();
        return;
    case Action::copyScrollback:
        copyScrollback();
        return;
    case Action::exportScrollback:
        exportScrollback();
        return;
    case Action::pasteText:
        pasteText();
        return;
    case Action::openSnippetLibrary:
        m_snippets->setShowingSnippets(true);
        return;
    case Action::openSettings:
        setShowingSettings(true);
        return;
    case Action::voiceCommand:
        setShowingVoice(true);
        return;
    case Action::tmuxPrefix:
    case Action::tmuxNewWindow:
    case Action::tmuxSplitVertical:
    case Action::tmuxSplitHorizontal:
    case Action::tmuxPreviousWindow:
    case Action::tmuxNextWindow:
    case Action::tmuxDetach:
    case Action::tmuxCopyMode:
        sendPaletteKeys(action);
        return;
    }
}

void TerminalScreenModel::sendPaletteKeys(TerminalCommandPaletteAction action)
{
    // The palette's tmux actions and the accessory bar's tmux keys share
    // names, so the bar's table is the one place their bytes are written.
    const std::optional<TerminalAccessoryKey> key = TerminalAccessoryKey::fromRawValue(action.rawValue());
    const std::optional<QByteArray> bytes = key ? TerminalAccessoryBar::bytes(*key) : std::nullopt;
    if (SSHTerminalView *view = terminalView(); view && bytes)
        view->send(*bytes);
}

// MARK: Clipboard and export

void TerminalScreenModel::showAttachmentAlert(const QString &title, const QString &message, const QStringList &paths)
{
    m_attachmentAlert = AttachmentAlert{QUuid::createUuid(), title, message, paths};
    Q_EMIT changed();
}

void TerminalScreenModel::dismissAttachmentAlert()
{
    m_attachmentAlert.reset();
    Q_EMIT changed();
}

void TerminalScreenModel::copySelection()
{
    SSHTerminalView *view = terminalView();
    if (view && !view->emulator()->selectedText().isEmpty()) {
        view->copySelection();
        return;
    }
    showAttachmentAlert(u"Nothing Selected"_s,
                        u"Select terminal text first, then choose Copy Selection. Remote OSC 52 clipboard copies are also supported automatically."_s);
}

void TerminalScreenModel::copyScrollback()
{
    SSHTerminalView *view = terminalView();
    if (view && view->copyBufferToPasteboard())
        showAttachmentAlert(u"Scrollback Copied"_s, u"The current terminal scrollback and screen were copied as plain text."_s);
    else
        showAttachmentAlert(u"Nothing to Copy"_s, u"The terminal buffer doesn't contain any plain text yet."_s);
}

void TerminalScreenModel::pasteText()
{
    SSHTerminalView *view = terminalView();
    if (view && !QGuiApplication::clipboard()->text().isEmpty()) {
        view->pasteClipboard();
        return;
    }
    showAttachmentAlert(u"Clipboard Empty"_s, u"There isn't any text on the clipboard to paste into the terminal."_s);
}

QString TerminalScreenModel::exportFileNameComponent(const QString &text)
{
    QString component = text;
    for (QChar &character : component) {
        if (isExportNameBreaker(character))
            character = u'_';
    }
    component = TextFolding::trimmed(component);
    return component.isEmpty() ? u"terminal"_s : component;
}

void TerminalScreenModel::exportScrollback()
{
    SSHTerminalView *view = terminalView();
    const QString text = view ? view->bufferText() : QString();
    if (TextFolding::trimmed(text).isEmpty()) {
        showAttachmentAlert(u"Nothing to Export"_s, u"The terminal buffer doesn't contain any plain text yet."_s);
        return;
    }
    const QString base = u"Ottavel-"_s + exportFileNameComponent(m_session.host.name) + u"-scrollback"_s;
    m_exportDocument = TerminalScrollbackDocument{text, timestampedFileName(base, u"txt"_s)};
    m_showingScrollbackExporter = true;
    Q_EMIT changed();
}

QString TerminalScreenModel::scrollbackExportFileName() const
{
    return m_exportDocument ? m_exportDocument->filename : TerminalScrollbackDocument::fallbackFileName;
}

QUrl TerminalScreenModel::scrollbackExportFolder()
{
    // The dialog opens the home folder instead when there is no Documents.
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

void TerminalScreenModel::saveScrollbackExport(const QUrl &location)
{
    const std::optional<TerminalScrollbackDocument> document = std::exchange(m_exportDocument, std::nullopt);
    m_showingScrollbackExporter = false;
    Q_EMIT changed();
    if (!document)
        return;
    const std::optional<QString> failure = location.isLocalFile()
        ? document->write(location.toLocalFile())
        : std::optional(u"The scrollback can only be saved to a local file."_s);
    if (failure)
        showAttachmentAlert(u"Export Failed"_s, *failure);
}

void TerminalScreenModel::cancelScrollbackExport()
{
    m_exportDocument.reset();
    m_showingScrollbackExporter = false;
    Q_EMIT changed();
}

// MARK: Attachment uploads

void TerminalScreenModel::setShowingAttachmentImporter(bool showing)
{
    setSwitch(m_showingAttachmentImporter, showing);
}

void TerminalScreenModel::setShowingAttachmentPhotoPicker(bool showing)
{
    setSwitch(m_showingAttachmentPhotoPicker, showing);
}

void TerminalScreenModel::setShowingAttachmentCameraPhoto(bool showing)
{
    setSwitch(m_showingAttachmentCameraPhoto, showing);
}

void TerminalScreenModel::setShowingAttachmentCameraVideo(bool showing)
{
    setSwitch(m_showingAttachmentCameraVideo, showing);
}

QString TerminalScreenModel::attachmentUploadTarget() const
{
    return m_currentRemoteDirectory ? u"Target: "_s + *m_currentRemoteDirectory : u"Target: server home folder"_s;
}

QList<TerminalAttachment> TerminalScreenModel::collectClipboardAttachments()
{
    return TerminalAttachment::fromClipboard(QGuiApplication::clipboard()->mimeData());
}

void TerminalScreenModel::uploadClipboard()
{
    const QList<TerminalAttachment> attachments = collectClipboardAttachments();
    if (attachments.isEmpty()) {
        showAttachmentAlert(u"Clipboard Empty"_s, u"Copy an image, file, or text first, then choose Upload Clipboard."_s);
        return;
    }
    startAttachmentUpload(attachments);
}

void TerminalScreenModel::handleImportedFiles(const QList<QUrl> &files)
{
    setShowingAttachmentImporter(false);
    const QList<TerminalAttachment> attachments = TerminalAttachment::fromLocations(files);
    if (attachments.isEmpty()) {
        showAttachmentAlert(u"No Files Uploaded"_s, u"Ottavel couldn't read the selected file(s)."_s);
        return;
    }
    startAttachmentUpload(attachments);
}

void TerminalScreenModel::handlePickedPhoto(const QUrl &file)
{
    setShowingAttachmentPhotoPicker(false);
    const PhotoLibraryItem item = PhotoLibraryItem::fromFile(file.toLocalFile());
    const std::optional<TerminalAttachment> attachment =
        file.isLocalFile() ? TerminalAttachment::localFile(item.path, item.fileName(u"photo"_s)) : std::nullopt;
    if (!attachment) {
        showAttachmentAlert(u"Upload Failed"_s, u"Couldn't read the selected photo or video."_s);
        return;
    }
    startAttachmentUpload({*attachment});
}

void TerminalScreenModel::uploadCapturedMedia(const QByteArray &data, const QString &suggestedFilename)
{
    startAttachmentUpload({TerminalAttachment::bytes(data, suggestedFilename)});
}

void TerminalScreenModel::startAttachmentUpload(const QList<TerminalAttachment> &attachments)
{
    if (attachments.isEmpty())
        return;
    m_isUploadingAttachment = true;
    m_attachmentUploadProgress = 0;
    Q_EMIT changed();
    // Not kept: it runs to its end, also when the screen goes away.
    TerminalAttachmentUpload::run(QPointer<TerminalScreenModel>(this), m_session.host, resolvedJumpHost(), attachments,
                                  m_currentRemoteDirectory);
}

void TerminalScreenModel::updateUploadProgress(double fraction, quint64 fileSize, quint64 bytesBefore, quint64 total)
{
    const double progress = std::min(1.0, (fraction * double(fileSize) + double(bytesBefore)) / double(total));
    if (progress == m_attachmentUploadProgress)
        return;
    m_attachmentUploadProgress = progress;
    Q_EMIT changed();
}

void TerminalScreenModel::showUploadSuccess(const QStringList &paths)
{
    m_isUploadingAttachment = false;
    m_attachmentUploadProgress = 0;
    showAttachmentAlert(paths.size() == 1 ? u"Attachment Uploaded"_s : u"Attachments Uploaded"_s, paths.join(u'\n'),
                        paths);
}

void TerminalScreenModel::showUploadFailure(const QString &message)
{
    m_isUploadingAttachment = false;
    m_attachmentUploadProgress = 0;
    showAttachmentAlert(u"Upload Failed"_s, message);
}

void TerminalScreenModel::insertAttachmentPaths()
{
    const QStringList paths = attachmentAlertPaths();
    dismissAttachmentAlert();
    const QString text = RemoteAttachmentPaths::insertionText(paths);
    if (SSHTerminalView *view = terminalView(); view && !text.isEmpty())
        view->send(text.toUtf8());
}

QFuture<HostKeyTrustDecision> TerminalScreenModel::requestTrust(const SSHHostKeyPromptContext &context,
                                                                const QString &fingerprint)
{
    auto answer = std::make_shared<QPromise<HostKeyTrustDecision>>();
    answer->start();
    QFuture<HostKeyTrustDecision> future = answer->future();
    presentHostKeyPrompt(context, fingerprint, [answer](HostKeyTrustDecision decision) {
        answer->addResult(decision);
        answer->finish();
    });
    return future;
}
