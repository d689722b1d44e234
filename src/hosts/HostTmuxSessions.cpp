/*
 * Keeps one tmux session model per saved host, created lazily and reached by host id. It tracks
 * which host rows have their session list open, and merges every model's change signals into
 * `changed`. It lists sessions on demand through toggle, on refresh for open lists, and, on
 * pull-to-refresh, for hosts that can be reached without prompting anyone. The saved hosts are
 * read through a callable on each use, so edits to a host or its jump host show up at the next
 * load or at syncWithSavedHosts.
 */
#include "hosts/HostTmuxSessions.h"

#include "common/VisibleText.h"
#include "hosts/HostConnectDecision.h"
#include "secrets/KeychainSecrets.h"
#include "stores/LastTmuxSession.h"
#include "ssh/SSHClientConnector.h"
#include "ssh/SSHConnectionWorker.h"
#include "tmux/TmuxSessionsModel.h"

#include <QPointer>

#include <QCoroFuture>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Only a found fingerprint counts; the keyring is read off this thread.
QCoro::Task<bool> hasPinnedKey(QUuid hostID)
{
    // Looks up the host's stored fingerprint under the host-key-fingerprint account. An empty
    // stored value counts the same as no value.
    const QString account = KeychainSecrets::account(hostID, KeychainSecretKind::hostKeyFingerprint);
    const QFuture<KeychainSecrets::ReadResult> reading = KeychainSecrets::readAsync(account);
    const KeychainSecrets::ReadResult result = co_await reading;
    co_return result.isFound() && !result.value.isEmpty();
}

} // namespace

HostTmuxSessions::HostTmuxSessions(SavedHosts savedHosts, QObject *parent)
    : QObject(parent)
    , m_savedHosts(std::move(savedHosts))
{
}

HostTmuxSessions::~HostTmuxSessions() = default;

std::optional<int> HostTmuxSessions::sessionCount(const QUuid &hostID) const
{
    const TmuxSessionsModel *found = model(hostID);
    // No count is shown until a first listing succeeded with at least one session. listedCount is
    // returned rather than the list's size, which may differ when the listing was cut.
    if (!found || !found->didLoadOnce() || found->didLastListingFail() || found->sessions().isEmpty())
        return std::nullopt;
    return int(found->listedCount());
}

std::optional<QStringList> HostTmuxSessions::listedNames(const QUuid &hostID) const
{
    const TmuxSessionsModel *found = model(hostID);
    // A cut listing yields no names, since any name it left out could be the one a caller looks
    // for.
    if (!found || !found->didLoadOnce() || found->sessions().isEmpty() || found->isListingCut())
        return std::nullopt;
    QStringList names;
    for (const TmuxSession &session : found->sessions())
        names.append(session.name);
    return names;
}

std::optional<Host> HostTmuxSessions::jumpHost(const Host &host) const
{
    return Host::savedJumpHost(host, m_savedHosts());
}

TmuxSessionsModel *HostTmuxSessions::sessionModel(const Host &host)
{
    if (TmuxSessionsModel *existing = model(host.id))
        return existing;
    // The model is built with the host's saved jump host as it is now. Later changes reach it
    // through update in loadSessions or syncWithSavedHosts.
    auto *made = new TmuxSessionsModel(host, jumpHost(host), this);
    connect(made, &TmuxSessionsModel::sessionsChanged, this, &HostTmuxSessions::changed);
    connect(made, &TmuxSessionsModel::stateChanged, this, &HostTmuxSessions::changed);
    connect(made, &TmuxSessionsModel::hostKeyQuestionChanged, this, &HostTmuxSessions::changed);
    // The host id is captured so a listener learns which host the attach is for without asking the
    // model.
    connect(made, &TmuxSessionsModel::attachRequested, this,
            [this, hostID = host.id](const QString &sessionName) { Q_EMIT attachRequested(hostID, sessionName); });
    m_sessionModels.insert(host.id, made);
    return made;
}

void HostTmuxSessions::followAttach(const QUuid &hostID, const QString &sessionName)
{
    if (TmuxSessionsModel *found = model(hostID))
        found->followAttach(sessionName);
}

void HostTmuxSessions::followTerminalEnd(const Host &host, const std::optional<QString> &sessionOverride)
{
    TmuxSessionsModel *found = model(host.id);
    // Collapsed lists are left alone; they are relisted when opened again.
    if (!found || !isExpanded(host.id))
        return;
    // When a session name is known, the list follows that session until it is no longer attached.
    // With no name, a quiet background relisting is all it can do.
    if (host.attachTmux || sessionOverride)
        found->followDetach(SSHConnectionWorker::tmuxSessionName(host, sessionOverride));
    else
        found->refresh(TmuxCommandOrigin::Background);
}

void HostTmuxSessions::expand(const QUuid &hostID)
{
    // Emits only when the host was not yet open, so repeated expansion causes no view updates.
    if (!m_expandedHostIDs.contains(hostID)) {
        m_expandedHostIDs.insert(hostID);
        Q_EMIT changed();
    }
}

void HostTmuxSessions::toggle(const Host &host)
{
    // Closing a list rejects any pending host-key question and drops the connection, so a prompt
    // never stays up for a list that is no longer shown.
    if (m_expandedHostIDs.remove(host.id)) {
        Q_EMIT changed();
        if (TmuxSessionsModel *found = model(host.id)) {
            found->resolveHostKeyPrompt(HostKeyTrustDecision::Reject);
            found->disconnect();
        }
        return;
    }
    // The model is made before the row is marked open, so the row that opens already has a model
    // to show. The load is skipped while one is running, so a quick close and reopen does not
    // start a second listing.
    TmuxSessionsModel *found = sessionModel(host);
    expand(host.id);
    if (!found->isLoading())
        loadSessions(host, found);
}

QCoro::Task<bool> HostTmuxSessions::loadSessions(Host host, TmuxSessionsModel *model, TmuxCommandOrigin origin)
{
    // The model can be destroyed while this coroutine waits, so every use after an await checks
    // the guard first.
    QPointer<TmuxSessionsModel> guard(model);
    const std::optional<Host> jump = jumpHost(host);
    // update reports whether it rebuilt the model; only when it did not is an explicit refresh
    // needed to relist.
    const bool rebuilt = co_await model->update(host, jump, origin);
    if (guard && !rebuilt)
        co_await model->refresh(origin);
    // Only after this load's own listing succeeded: a listing that was
    // already running (refresh returned at once) proves nothing yet.
    if (!guard || model->hasErrorMessage() || !model->didLoadOnce() || model->isWaitingForPerson())
        co_return false;
    // The remembered session may run among those a cut listing left out.
    if (model->isListingCut())
        co_return true;
    QStringList names;
    for (const TmuxSession &session : model->sessions())
        names.append(session.name);
    // Only a complete listing is used, so a session the list could have left out is never judged
    // gone.
    HostConnectDecision::reconcileRememberedSession(host, names);
    co_return true;
}

QCoro::Task<bool> HostTmuxSessions::shouldAutoLoadSessions(Host host) const
{
    // A host whose connection asks for the person's presence is never listed unprompted.
    if (SSHClientConnector::asksForPresence(host, jumpHost(host)))
        co_return false;
    const bool hostPinned = co_await hasPinnedKey(host.id);
    if (!hostPinned)
        co_return false;
    // A host that names a jump host needs that jump host still saved and pinned too; a missing
    // jump host rules the auto-load out.
    if (host.jumpHostID) {
        const std::optional<Host> jump = jumpHost(host);
        if (!jump)
            co_return false;
        const bool jumpPinned = co_await hasPinnedKey(jump->id);
        if (!jumpPinned)
            co_return false;
    }
    // Once the connection is possible without prompts, it is listed only where sessions are
    // expected: the host attaches to tmux, has a remembered session, or its list is open.
    co_return host.attachTmux || lastTmuxSession(host.id).has_value() || m_expandedHostIDs.contains(host.id);
}

QCoro::Task<> HostTmuxSessions::autoLoad(Host host, TmuxSessionsModel *model)
{
    QPointer<HostTmuxSessions> self(this);
    QPointer<TmuxSessionsModel> guard(model);
    co_await loadSessions(host, model);
    // The row opens only when the listing found sessions and reported no error, so an auto-load
    // never opens an empty or failed list.
    if (self && guard && !model->hasErrorMessage() && !model->sessions().isEmpty())
        expand(host.id);
}

QCoro::Task<> HostTmuxSessions::refreshExpandedSessions(TmuxCommandOrigin origin)
{
    std::vector<QCoro::Task<bool>> expandedLoads;
    const QList<Host> hosts = m_savedHosts();
    // Each load starts as its task is created, so the loads overlap. The second loop only waits
    // for them all, and hosts with no model or no saved entry are skipped.
    for (const QUuid &id : std::as_const(m_expandedHostIDs)) {
        const auto host = std::ranges::find(hosts, id, &Host::id);
        if (TmuxSessionsModel *found = model(id); found && host != hosts.cend())
            expandedLoads.push_back(loadSessions(*host, found, origin));
    }
    for (auto &load : expandedLoads)
        co_await load;
}

QCoro::Task<> HostTmuxSessions::refreshSessions()
{
    QPointer<HostTmuxSessions> self(this);
    co_await refreshExpandedSessions(TmuxCommandOrigin::Person);
    // The object may be gone after each await, so it is checked before touching its members again.
    if (!self)
        co_return;
    const QList<Host> hosts = m_savedHosts();
    QList<Host> picked;
    for (const Host &host : hosts) {
        // The checks run one host at a time, each awaiting keychain reads; the listings that
        // follow run together.
        const bool allowed = co_await shouldAutoLoadSessions(host);
        if (allowed)
            picked.append(host);
        if (!self)
            co_return;
    }
    std::vector<QCoro::Task<>> autoLoads;
    for (const Host &host : std::as_const(picked)) {
        TmuxSessionsModel *found = sessionModel(host);
        // A model that is already loading is left to its running listing rather than given a
        // second one.
        if (!found->isLoading())
            autoLoads.push_back(autoLoad(host, found));
    }
    for (auto &load : autoLoads)
        co_await load;
}

void HostTmuxSessions::syncWithSavedHosts()
{
    const QList<Host> hosts = m_savedHosts();
    for (auto entry = m_sessionModels.cbegin(); entry != m_sessionModels.cend(); ++entry) {
        const auto host = std::ranges::find(hosts, entry.key(), &Host::id);
        // A model whose host was deleted stays in the map, but its prompt is rejected and its
        // connection dropped.
        if (host == hosts.cend()) {
            entry.value()->resolveHostKeyPrompt(HostKeyTrustDecision::Reject);
            entry.value()->disconnect();
        } else if (m_expandedHostIDs.contains(entry.key())) {
            // Only open lists take the edited host and jump host now; closed ones pick them up the
            // next time loadSessions runs.
            entry.value()->update(*host, jumpHost(*host), TmuxCommandOrigin::Background);
        }
    }
}

QString HostTmuxSessions::hostKeyAlertMessage(const Host &host) const
{
    const TmuxSessionsModel *found = model(host.id);
    if (!found || !found->pendingHostKeyPrompt())
        return {};
    const SSHHostKeyPromptRequest &prompt = *found->pendingHostKeyPrompt();
    const SSHHostKeyPromptContext &context = prompt.context;
    QString opening;
    // The opening words depend on which connection raised the question: the jump host itself, a
    // target reached through a jump host, or a direct host. The prompt context then adds the
    // question and the fingerprint.
    if (context.role == SSHHostKeyPromptRole::JumpHost) {
        opening = u"Ottavel is connecting to jump host "_s + context.label() + u" before checking tmux sessions on "_s
            + VisibleText::quoted(host.name) + u'.';
    } else if (const std::optional<Host> jump = jumpHost(host)) {
        opening = u"Ottavel connected through jump host "_s + VisibleText::quoted(jump->name)
            + u" and is now verifying target host "_s + context.label() + u" for tmux session management."_s;
    } else {
        opening = u"Ottavel is checking tmux sessions on "_s + context.label() + u" for the first time."_s;
    }
    return context.question(opening, prompt.fingerprint);
}
