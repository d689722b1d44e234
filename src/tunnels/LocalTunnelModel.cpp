/*
 * Runs each local port forward from start to stop and keeps the published snapshots. start() makes
 * all its checks before its first suspension: an open host-key question, a busy tunnel, a local
 * address already held. It then stores a starting snapshot and builds an engine. The engine's
 * events reach handle() only while its serial still matches the handle stored under the tunnel id.
 * Snapshots in m_tunnels and engines in m_handles share that id, and stop() takes the engine out
 * before it removes the snapshot. requestTrust() keeps at most one Question, and each coroutine
 * checks a QPointer after every suspension.
 */
#include "tunnels/LocalTunnelModel.h"

#include "common/VisibleText.h"
#include "ssh/LocalPortForwardTunnel.h"
#include "ssh/HostKeyQuestionWithdrawal.h"
#include "ssh/MainThreadHostKeyHandler.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/TunnelFailureMessage.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>

#include <QCoroFuture>

#include <algorithm>

using namespace Qt::StringLiterals;

// One open host-key question: id is the number an answer must name, and reply is the promise whose
// future requestTrust() handed to the engine.
struct LocalTunnelModel::Question
{
    int id = 0;
    SSHHostKeyPromptContext context;
    QString fingerprint;
    std::shared_ptr<QPromise<HostKeyTrustDecision>> reply;

    // Callers answer a question only as it leaves m_question (taken out, replaced, or with the
    // model destroyed), so a promise is not finished twice.
    void answer(HostKeyTrustDecision decision) const
    {
        reply->addResult(decision);
        reply->finish();
    }
};

namespace {

// Set as startErrorMessage when start() is called while a question is open; canStart() returns
// false in the same case.
const QString promptOpenMessage = u"Finish or cancel the current host-key prompt before starting another tunnel."_s;

// "Local port <bind host key>:<port> is already used by <name> on <host>."
QString conflictText(const LocalPortForwardConfiguration &configuration, const LocalTunnelSnapshot &holder)
{
    // The two-argument arg() fills %3 and %4 at once; bind host " LocalHost " and port 8080 give
    // "Local port localhost:8080 is already used by …".
    return u"Local port %1:%2 is already used by %3 on %4."_s.arg(LocalTunnelSnapshot::bindHostKey(configuration))
        .arg(configuration.localPort)
        .arg(holder.displayName, holder.host.name);
}

// Awaits a future of any kind without taking its result: how it ended is
// read from the future afterwards.
QCoro::Task<> finished(QFuture<void> future)
{
    // The catch-all keeps a failed or cancelled start from throwing out of the awaiting coroutine;
    // start() reads the outcome from its own copy of the future.
    try {
        co_await future;
    } catch (...) {
    }
}

} // namespace

LocalTunnelModel::LocalTunnelModel(QObject *parent)
    : QObject(parent)
{
}

LocalTunnelModel::~LocalTunnelModel()
{
    // The question is rejected before any engine is destroyed, so an engine waiting on the answer
    // is released first.
    if (m_question)
        m_question->answer(HostKeyTrustDecision::Reject);
    // Each engine's destructor stops its forward and joins its thread.
    m_handles.clear();
}

QList<LocalTunnelSnapshot> LocalTunnelModel::tunnels(const QUuid &hostID) const
{
    QList<LocalTunnelSnapshot> result;
    std::ranges::copy_if(m_tunnels, std::back_inserter(result),
                         [&](const LocalTunnelSnapshot &tunnel) { return tunnel.host.id == hostID; });
    return result;
}

std::optional<LocalTunnelSnapshot> LocalTunnelModel::tunnel(const QUuid &profileID) const
{
    // The lookup wraps profileID in an optional so it compares against each snapshot's optional
    // profile; ad hoc tunnels never match, and the first match in tunnel order wins.
    const auto found = std::ranges::find(m_tunnels, std::optional<QUuid>(profileID), &LocalTunnelSnapshot::profileID);
    return found == m_tunnels.cend() ? std::nullopt : std::optional<LocalTunnelSnapshot>(*found);
}

bool LocalTunnelModel::canStart(const Host &host, const LocalPortForwardConfiguration &configuration,
                                const std::optional<QUuid> &profileID) const
{
    // These are the same refusals start() makes, in the same order; the configuration is
    // normalized first so it compares equal to the stored ones.
    if (m_question)
        return false;
    const LocalPortForwardConfiguration normal = configuration.normalized();
    const std::optional<QUuid> existing = existingTunnelID(host.id, normal, profileID);
    return !isBusy(existing) && !conflictingTunnel(normal, existing);
}

std::optional<QString> LocalTunnelModel::conflictMessage(const LocalPortForwardConfiguration &configuration,
                                                         const Host &host,
                                                         const std::optional<QUuid> &profileID) const
{
    const LocalPortForwardConfiguration normal = configuration.normalized();
    // The tunnel this one would replace is excluded, so a running profile is not reported as
    // holding its own address.
    const LocalTunnelSnapshot *holder = conflictingTunnel(normal, existingTunnelID(host.id, normal, profileID));
    if (!holder)
        return std::nullopt;
    return conflictText(normal, *holder) + u" Stop it or choose a different local port."_s;
}

QCoro::Task<> LocalTunnelModel::start(Host host, LocalPortForwardConfiguration configuration,
                                      std::optional<QUuid> profileID, QString displayName)
{
    // Normalizing before the lookup matters: existingTunnelID() compares whole configurations
    // against the normalized ones stored in snapshots.
    configuration = configuration.normalized();
    setStartErrorMessage({});
    // Every check comes before the first suspension, and the snapshot is
    // stored as starting before the engine is awaited: a second start that
    // comes in meanwhile finds this one busy or holding the address.
    if (m_question) {
        setStartErrorMessage(promptOpenMessage);
        co_return;
    }
    const std::optional<QUuid> existing = existingTunnelID(host.id, configuration, profileID);
    // A busy tunnel is refused without setting startErrorMessage.
    if (isBusy(existing))
        co_return;
    if (const LocalTunnelSnapshot *holder = conflictingTunnel(configuration, existing)) {
        setStartErrorMessage(conflictText(configuration, *holder));
        co_return;
    }

    QPointer<LocalTunnelModel> self(this);
    if (existing) {
        // stop() also rejects any open question and removes the old snapshot; the restart then
        // reuses that id.
        co_await stop(*existing);
        if (!self)
            co_return;
    }
    const QUuid id = existing.value_or(QUuid::createUuid());
    // Fresh counters, no connection error and startedAt set to now; the snapshot is stored as
    // starting before any await, so overlapping starts see it.
    upsert(LocalTunnelSnapshot{id, profileID, displayName, host, configuration, LocalTunnelState::starting(), 0, 0,
                               std::nullopt, QDateTime::currentDateTimeUtc(), 0, {}, false});
    // makeEngine() registers the handle and its serial before start() is called, so even the
    // engine's first events pass the serial check in onEvent.
    const std::shared_ptr<LocalPortForwardTunnel> engine = makeEngine(host, configuration, id);

    QFuture<LocalPortForwardRuntimeInfo> starting = engine->start();
    co_await finished(QFuture<void>(starting));
    std::exception_ptr failure;
    try {
        // Rethrows the start's failure; the `listening` event came before a
        // success, so there is nothing more to do then.
        starting.waitForFinished();
        // A start cancelled (as stop() does to one still connecting) is treated as a NotConnected
        // failure.
        if (starting.isCanceled())
            failure = std::make_exception_ptr(SSHConnectionError(SSHConnectionError::Kind::NotConnected));
    } catch (...) {
        failure = std::current_exception();
    }
    // On success the listening event has already updated the snapshot; if the model is gone there
    // is nothing left to update.
    if (!failure || !self)
        co_return;

    co_await engine->stop();
    if (!self)
        co_return;
    // Only while this very engine is still the tunnel's: a stop took it out
    // (and removed the snapshot), or a restart put a newer one in its place.
    const auto handle = m_handles.find(id);
    // A Failed event handled earlier has already taken this handle out, so its message stays and
    // is not overwritten here.
    if (handle == m_handles.end() || handle->second.engine != engine)
        co_return;
    // Erasing the handle makes onEvent drop any later event from this engine.
    m_handles.erase(handle);
    update(id, [&](LocalTunnelSnapshot &tunnel) {
        tunnel.state = LocalTunnelState::failed(tunnelFailureMessage(failure));
        tunnel.lastConnectionError.reset();
    });
}

QCoro::Task<> LocalTunnelModel::stop(QUuid id)
{
    // Any open question is rejected, even one put by another tunnel's engine.
    setStartErrorMessage({});
    resolveHostKeyPrompt(HostKeyTrustDecision::Reject);
    // The engine is taken out first, so events it sends while stopping fail the handle lookup; a
    // second stop of the same id finds no engine and only removes the snapshot.
    if (const std::shared_ptr<LocalPortForwardTunnel> engine = takeEngine(id)) {
        // While the stop is awaited, the stopping phase makes isBusy() true, so a start of the
        // same tunnel returns.
        update(id, [](LocalTunnelSnapshot &tunnel) { tunnel.state = LocalTunnelState::stopping(); });
        QPointer<LocalTunnelModel> self(this);
        // Also cancels a start still connecting; ends after the engine's
        // last event.
        co_await engine->stop();
        if (!self)
            co_return;
    }
    // Runs also for a tunnel without an engine, such as a failed one, removing its snapshot.
    removeSnapshots(id);
}

QCoro::Task<> LocalTunnelModel::stopAll(QUuid hostID)
{
    // The ids are collected first because each stop() removes snapshots from m_tunnels across
    // suspensions.
    QList<QUuid> ids;
    for (const LocalTunnelSnapshot &tunnel : std::as_const(m_tunnels)) {
        if (tunnel.host.id == hostID)
            ids.append(tunnel.id);
    }
    QPointer<LocalTunnelModel> self(this);
    for (const QUuid &id : std::as_const(ids)) {
        co_await stop(id);
        if (!self)
            co_return;
    }
}

void LocalTunnelModel::resolveHostKeyPrompt(HostKeyTrustDecision decision)
{
    // The question is moved out before the signal, so handlers already see none, and it is
    // answered only after they have run.
    const std::unique_ptr<Question> question = std::move(m_question);
    Q_EMIT hostKeyQuestionChanged();
    if (question)
        question->answer(decision);
}

void LocalTunnelModel::answerHostKeyQuestion(int questionId, bool trust)
{
    // An answer naming a replaced or withdrawn question is ignored.
    if (m_question && m_question->id == questionId)
        resolveHostKeyPrompt(trust ? HostKeyTrustDecision::Trust : HostKeyTrustDecision::Reject);
}

QFuture<HostKeyTrustDecision> LocalTunnelModel::requestTrust(const SSHHostKeyPromptContext &context,
                                                            const QString &fingerprint)
{
    // Ids start at 1, so 0 from hostKeyQuestionId() means there is no question.
    auto question = std::make_unique<Question>(Question{++m_lastQuestionId, context, fingerprint,
                                                        std::make_shared<QPromise<HostKeyTrustDecision>>()});
    question->reply->start();
    QFuture<HostKeyTrustDecision> answer = question->reply->future();
    // Two starts can overlap before either question is put; the earlier
    // asker must not wait for ever, and nobody is shown its key any more.
    if (m_question)
        m_question->answer(HostKeyTrustDecision::Reject);
    // The connection that asked has ended (its failure says why): the
    // question goes, unless a newer one has taken its place.
    HostKeyQuestionWithdrawal::onWithdrawn(answer, this, [this, id = question->id] {
        // A withdrawn question is dropped without an answer; the id check keeps a newer question
        // in place.
        if (m_question && m_question->id == id) {
            m_question.reset();
            Q_EMIT hostKeyQuestionChanged();
        }
    });
    // The question is stored only after the withdrawal hook is in place.
    m_question = std::move(question);
    Q_EMIT hostKeyQuestionChanged();
    return answer;
}

void LocalTunnelModel::handle(const LocalPortForwardEvent &event, const QUuid &tunnelID)
{
    switch (event.kind()) {
    case LocalPortForwardEvent::Kind::Listening:
        // Like every update() here, an event for an id with no snapshot changes nothing.
        update(tunnelID, [&](LocalTunnelSnapshot &tunnel) {
            tunnel.state = LocalTunnelState::listening(event.info());
            tunnel.forgetConnectionFailures();
        });
        // The start error is cleared only if the snapshot still exists.
        if (snapshot(tunnelID))
            setStartErrorMessage({});
        break;
    case LocalPortForwardEvent::Kind::Bytes:
        // Unsigned sums wrap around instead of failing.
        update(tunnelID, [&](LocalTunnelSnapshot &tunnel) {
            tunnel.bytesToRemote += event.localToRemote();
            tunnel.bytesFromRemote += event.remoteToLocal();
        });
        break;
    case LocalPortForwardEvent::Kind::ConnectionFailed:
        update(tunnelID, [&](LocalTunnelSnapshot &tunnel) {
            tunnel.lastConnectionError = event.message();
            ++tunnel.failedConnections;
            tunnel.lastConnectionFailureAt = QDateTime::currentDateTime();
            tunnel.isFailingConnections = true;
        });
        break;
    case LocalPortForwardEvent::Kind::ConnectionsRecovered:
        update(tunnelID, [](LocalTunnelSnapshot &tunnel) { tunnel.isFailingConnections = false; });
        break;
    case LocalPortForwardEvent::Kind::Failed:
        // Taking the engine also stops start()'s failure path from overwriting this message; the
        // queued lambda holds the last model-side reference until it runs.
        if (std::shared_ptr<LocalPortForwardTunnel> engine = takeEngine(tunnelID)) {
            // This runs inside the engine's own callback: it is released on
            // the next turn of the event loop, never here.
            QMetaObject::invokeMethod(this, [engine] {}, Qt::QueuedConnection);
        }
        update(tunnelID, [&](LocalTunnelSnapshot &tunnel) {
            tunnel.state = LocalTunnelState::failed(event.message());
        });
        break;
    case LocalPortForwardEvent::Kind::Reconnecting:
        // Connections that failed before the drop tell nothing about the
        // connection being made again; those refused meanwhile are counted
        // afresh.
        update(tunnelID, [&](LocalTunnelSnapshot &tunnel) {
            // Only running tunnels move to reconnecting. With 3 failures while listening, the
            // count drops to 0; failures during the reconnect are counted, and a further
            // Reconnecting event updates the status without resetting them.
            if (!tunnel.state.isRunning())
                return;
            if (tunnel.state.phase() == LocalTunnelState::Phase::Listening)
                tunnel.forgetConnectionFailures();
            tunnel.state = LocalTunnelState::reconnecting(tunnel.state.info(), event.reconnectStatus());
        });
        break;
    case LocalPortForwardEvent::Kind::Reconnected:
        // What was refused while the connection was down no longer holds.
        update(tunnelID, [](LocalTunnelSnapshot &tunnel) {
            // A Reconnected event is ignored unless the tunnel is reconnecting, for example after
            // a Failed event or a stop.
            if (tunnel.state.phase() != LocalTunnelState::Phase::Reconnecting)
                return;
            tunnel.state = LocalTunnelState::listening(tunnel.state.info());
            tunnel.forgetConnectionFailures();
        });
        break;
    }
}

int LocalTunnelModel::hostKeyQuestionId() const
{
    return m_question ? m_question->id : 0;
}

QString LocalTunnelModel::pendingFingerprint() const
{
    return m_question ? m_question->fingerprint : QString();
}

QString LocalTunnelModel::hostKeyAlertMessage() const
{
    if (!m_question)
        return {};
    const SSHHostKeyPromptContext &asker = m_question->context;
    return u"Starting a tunnel through "_s + VisibleText::isolated(asker.name) + u" ("_s + asker.address()
        + u").\n\nHost key fingerprint:\n\n"_s + m_question->fingerprint
        + u"\n\nTrust it only if it matches what you expect."_s;
}

std::optional<QUuid> LocalTunnelModel::existingTunnelID(const QUuid &hostID,
                                                        const LocalPortForwardConfiguration &configuration,
                                                        const std::optional<QUuid> &profileID) const
{
    // With a profile, only the profile is matched, whatever the host; ad hoc, the match must have
    // no profile, the same host id and an equal normalized configuration.
    const auto found = std::ranges::find_if(m_tunnels, [&](const LocalTunnelSnapshot &tunnel) {
        if (profileID)
            return tunnel.profileID == profileID;
        return !tunnel.profileID && tunnel.host.id == hostID && tunnel.configuration == configuration;
    });
    return found == m_tunnels.cend() ? std::nullopt : std::optional<QUuid>(found->id);
}

const LocalTunnelSnapshot *LocalTunnelModel::conflictingTunnel(const LocalPortForwardConfiguration &configuration,
                                                               const std::optional<QUuid> &excluded) const
{
    const QString key = LocalTunnelSnapshot::bindHostKey(configuration);
    const auto found = std::ranges::find_if(m_tunnels, [&](const LocalTunnelSnapshot &tunnel) {
        // A nullopt excluded excludes nothing; failed snapshots hold no address. " LOCALHOST" and
        // "localhost" on the same port conflict.
        return tunnel.id != excluded && tunnel.state.isActive()
               && LocalTunnelSnapshot::bindHostKey(tunnel.configuration) == key
               && tunnel.configuration.localPort == configuration.localPort;
    });
    return found == m_tunnels.cend() ? nullptr : &*found;
}

const LocalTunnelSnapshot *LocalTunnelModel::snapshot(const QUuid &id) const
{
    const auto found = std::ranges::find(m_tunnels, id, &LocalTunnelSnapshot::id);
    return found == m_tunnels.cend() ? nullptr : &*found;
}

bool LocalTunnelModel::isBusy(const std::optional<QUuid> &id) const
{
    const LocalTunnelSnapshot *tunnel = id ? snapshot(*id) : nullptr;
    // With no id or no snapshot, the tunnel is not busy.
    return tunnel && tunnel->state.isBusy();
}

void LocalTunnelModel::upsert(LocalTunnelSnapshot snapshot)
{
    const auto found = std::ranges::find(m_tunnels, snapshot.id, &LocalTunnelSnapshot::id);
    if (found != m_tunnels.end())
        *found = std::move(snapshot);
    else
        m_tunnels.append(std::move(snapshot));
    // Every upsert re-sorts the list, since the new or replaced snapshot may sort anywhere.
    sortTunnels();
    Q_EMIT tunnelsChanged();
}

void LocalTunnelModel::update(const QUuid &id, const std::function<void(LocalTunnelSnapshot &)> &change)
{
    const auto found = std::ranges::find(m_tunnels, id, &LocalTunnelSnapshot::id);
    if (found == m_tunnels.end())
        return;
    change(*found);
    // No change touches a key of the order, so the list keeps its order.
    Q_EMIT tunnelsChanged();
}

void LocalTunnelModel::removeSnapshots(const QUuid &id)
{
    // removeIf returns how many were removed; the signal is emitted only if there was at least
    // one.
    if (m_tunnels.removeIf([&](const LocalTunnelSnapshot &tunnel) { return tunnel.id == id; }) > 0)
        Q_EMIT tunnelsChanged();
}

std::shared_ptr<LocalPortForwardTunnel> LocalTunnelModel::takeEngine(const QUuid &id)
{
    const auto found = m_handles.find(id);
    if (found == m_handles.end())
        return nullptr;
    std::shared_ptr<LocalPortForwardTunnel> engine = std::move(found->second.engine);
    m_handles.erase(found);
    return engine;
}

std::shared_ptr<LocalPortForwardTunnel> LocalTunnelModel::makeEngine(const Host &host,
                                                                    const LocalPortForwardConfiguration &configuration,
                                                                    const QUuid &id)
{
    const QPointer<LocalTunnelModel> weak(this);
    // Each engine gets a new serial, so events from an earlier engine under the same id fail the
    // check in onEvent.
    const quint64 serial = ++m_lastSerial;
    // Asked on the engine's thread: the question hops to the main thread,
    // and the engine waits for the answer's future (a dropped one rejects).
    auto onFirstContactHostKey = mainThreadHostKeyHandler(weak);
    auto onEvent = [weak, id, serial](const LocalPortForwardEvent &event) {
        if (!weak)
            return;
        const auto handle = weak->m_handles.find(id);
        if (handle != weak->m_handles.end() && handle->second.serial == serial)
            weak->handle(event, id);
    };
    auto engine = std::make_shared<LocalPortForwardTunnel>(host, configuration, std::move(onFirstContactHostKey),
                                                           std::move(onEvent));
    // Assigning replaces any handle for this id, dropping its engine reference and making its
    // events stale.
    m_handles[id] = Handle{engine, serial};
    return engine;
}

void LocalTunnelModel::setStartErrorMessage(const QString &message)
{
    // An unchanged message emits nothing.
    if (message == m_startErrorMessage)
        return;
    m_startErrorMessage = message;
    Q_EMIT startErrorMessageChanged();
}

void LocalTunnelModel::sortTunnels()
{
    std::stable_sort(m_tunnels.begin(), m_tunnels.end(), &LocalTunnelSnapshot::areInIncreasingOrder);
}
