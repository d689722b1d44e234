/*
 * Backs one host's session list. It owns a shared TmuxManager, awaits its futures in coroutines
 * and keeps the state the screen reads: loading, busy text, error, waiting for the person, and an
 * open host-key question. Listings come from refresh, which the person starts, or from
 * listQuietly, a background listing that a refresh can join. Changes go through change, which runs
 * one manager call and then refreshes. m_listingsStarted counts listings and changes, so a quiet
 * result that arrives after either is dropped. When the connection fields change, update closes
 * the old manager and makes a new one.
 */
#include "tmux/TmuxSessionsModel.h"

#include "stores/LastTmuxSession.h"
#include "common/StringExtensions.h"
#include "common/TextFolding.h"
#include "common/VisibleText.h"
#include "records/TmuxSessionName.h"
#include "ssh/HostKeyQuestionWithdrawal.h"
#include "ssh/MainThreadHostKeyHandler.h"
#include "ssh/SSHConnectionError.h"
#include "tmux/TmuxManager.h"
#include "tmux/TmuxWaitsForPerson.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>

#include <QCoroFuture>
#include <QCoroTimer>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// How an awaited future ended: its failure (a cancelled future counts as a
// lost connection), or null when it succeeded.
struct Ending
{
    std::exception_ptr failure;
};

template<typename T>
QCoro::Task<Ending> failureOf(QFuture<T> future)
{
    try {
        // co_await may throw the future's exception. It is swallowed here and read back below, so
        // every failure takes one path.
        co_await future;
    } catch (...) {
    }
    try {
        // The future has already finished; a stored exception surfaces from these calls and is
        // caught as the ending.
        future.waitForFinished();
        if (future.isCanceled())
            co_return Ending{std::make_exception_ptr(SSHConnectionError(SSHConnectionError::Kind::NotConnected))};
    } catch (...) {
        co_return Ending{std::current_exception()};
    }
    co_return Ending{};
}

// The waits before each listing that follows an attach or a detach: the
// terminal types its attach line once its shell is up, which a slow login
// profile delays.
constexpr std::chrono::milliseconds followWaits[] = {
    std::chrono::milliseconds(250), std::chrono::milliseconds(500), std::chrono::seconds(1),
    std::chrono::seconds(2),        std::chrono::seconds(4),         std::chrono::seconds(8)};

// A failure that the host's credentials may cause (its password or key,
// the way it signs in), on either hop: not a connection refused or a jump
// host that may not be used, nor anything the server did once it had taken
// them.
bool mayComeFromCredentials(const SSHConnectionError &error)
{
    using Kind = SSHConnectionError::Kind;
    // A wrapped error is judged by the error it wraps, recursively, so a credential failure on the
    // other hop still counts.
    if (const SSHConnectionError *wrapped = error.wrappedError())
        return mayComeFromCredentials(*wrapped);
    switch (error.kind()) {
    case Kind::InvalidPrivateKey:
    case Kind::MissingCredential:
    case Kind::PassphraseRequired:
    case Kind::IncorrectPassphrase:
    case Kind::AuthenticationFailed:
    case Kind::PasswordNotOffered:
    case Kind::KeyNotOffered:
    case Kind::PasswordRefused:
    case Kind::KeyRefused:
        return true;
    // Every other kind, refused connections and forbidden jump hosts among them, is not a
    // credential failure.
    default:
        return false;
    }
}

bool isCredentialFailure(const std::exception_ptr &error)
{
    try {
        // Only an SSHConnectionError can be a credential failure; any other exception gives false.
        std::rethrow_exception(error);
    } catch (const SSHConnectionError &failure) {
        return mayComeFromCredentials(failure);
    } catch (...) {
        return false;
    }
}

bool waitsForPerson(const std::exception_ptr &error)
{
    // A null pointer means a listing that succeeded, which is not waiting.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const TmuxWaitsForPerson &) {
        return true;
    } catch (...) {
        return false;
    }
}

// A listed name inside a busy text, isolated from the text around it.
QString quotedName(const QString &name)
{
    // The name's shown form is isolated, quoted and followed by an ellipsis, as the end of texts
    // such as "Creating".
    return curlyQuoted(VisibleText::isolated(TmuxSessionName::shown(name))) + u"\u2026"_s;
}

// Fields whose change needs a new connection.
bool sameConnection(const Host &a, const Host &b)
{
    // The name is left out, so a rename alone keeps the connection. modifiedAt is compared, so any
    // saved edit to the host counts as a new connection even when the other fields match.
    return a.hostname == b.hostname && a.port == b.port && a.username == b.username && a.authMethod == b.authMethod
        && a.requireBiometrics == b.requireBiometrics && a.jumpHostID == b.jumpHostID && a.modifiedAt == b.modifiedAt;
}

bool sameJumpHost(const std::optional<Host> &a, const std::optional<Host> &b)
{
    // Both absent match; one absent and one present do not.
    if (!a || !b)
        return !a && !b;
    // Unlike the host, the jump host's id counts: a different jump host with equal fields still
    // needs a new connection.
    return a->id == b->id && a->hostname == b->hostname && a->port == b->port && a->username == b->username
        && a->authMethod == b->authMethod && a->requireBiometrics == b->requireBiometrics
        && a->modifiedAt == b->modifiedAt;
}

} // namespace

TmuxSessionsModel::TmuxSessionsModel(Host host, std::optional<Host> jumpHost, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_jumpHost(std::move(jumpHost))
{
    // A manager exists from construction on, and is only ever replaced, so the methods use
    // m_manager without a null check.
    makeManager();
}

TmuxSessionsModel::~TmuxSessionsModel()
{
    // An open question is answered Reject, so a connection waiting on its future is not left
    // waiting once the model is gone.
    resolveHostKeyPrompt(HostKeyTrustDecision::Reject);
}

void TmuxSessionsModel::makeManager()
{
    // Asked on the manager's thread: the question hops to the main thread,
    // and the connection waits for the answer's future.
    auto onFirstContactHostKey = mainThreadHostKeyHandler(QPointer<TmuxSessionsModel>(this));
    // Made with the manager's default command time limit.
    m_manager = std::make_shared<TmuxManager>(m_host, m_jumpHost, std::move(onFirstContactHostKey));
}

void TmuxSessionsModel::setSessions(QList<TmuxSession> listed)
{
    const qsizetype listedCount = listed.size();
    // The listing is cut before sorting, so the sessions kept are the first the server listed, not
    // the first alphabetically. The full count goes to cutListingMessage: if 300 are listed and
    // the cap is lower, only the capped number shows while the message reports 300.
    if (listed.size() > maximumSessions)
        listed.resize(maximumSessions);
    // stable_sort keeps tmux's order among names that compare equal, ignoring case.
    std::stable_sort(listed.begin(), listed.end(), [](const TmuxSession &a, const TmuxSession &b) {
        return TextFolding::compareLocalizedCaseInsensitive(a.name, b.name) < 0;
    });
    // Nothing is emitted when both the rows and the full count are as before. A change in the
    // count alone still updates the list, because the cut message depends on it.
    if (listed == sessions() && listedCount == m_listedCount)
        return;
    m_listedCount = listedCount;
    m_sessionList.setSessions(listed);
    Q_EMIT sessionsChanged();
}

QString TmuxSessionsModel::cutListingMessage() const
{
    if (!isListingCut())
        return {};
    const QLocale locale;
    return u"This host runs %1 tmux sessions, more than the list shows. The first %2 that tmux listed are shown."_s
        .arg(locale.toString(m_listedCount), locale.toString(sessions().size()));
}

QStringList TmuxSessionsModel::sessionNames() const
{
    QStringList names;
    for (const TmuxSession &session : sessions())
        names.append(session.name);
    return names;
}

std::optional<TmuxSession> TmuxSessionsModel::session(const QString &name) const
{
    const QList<TmuxSession> &kept = sessions();
    const auto found = std::find_if(kept.cbegin(), kept.cend(),
                                    [&name](const TmuxSession &session) { return session.name == name; });
    // Returns a copy of the first session with exactly that name, or none when it is not listed.
    return found == kept.cend() ? std::nullopt : std::optional(*found);
}

void TmuxSessionsModel::setError(const std::exception_ptr &error)
{
    // A null pointer clears the error, and the credential flag follows the same pointer.
    m_errorMessage = error ? std::optional(SSHConnectionError::userFacingMessage(error)) : std::nullopt;
    m_isCredentialError = error && isCredentialFailure(error);
}

QCoro::Task<bool> TmuxSessionsModel::update(Host host, std::optional<Host> jumpHost, TmuxCommandOrigin origin)
{
    // Compared before the stored fields are replaced.
    const bool unchanged = sameConnection(m_host, host) && sameJumpHost(m_jumpHost, jumpHost);
    const bool renamed = m_host.name != host.name;
    m_host = std::move(host);
    m_jumpHost = std::move(jumpHost);
    // A change of name alone emits hostChanged and keeps the connection.
    if (renamed)
        Q_EMIT hostChanged();
    if (unchanged)
        co_return false;
    // A question from the old connection is answered Reject before that connection closes.
    resolveHostKeyPrompt(HostKeyTrustDecision::Reject);
    const std::shared_ptr<TmuxManager> old = m_manager;
    QPointer<TmuxSessionsModel> self(this);
    const QFuture<void> closing = old->disconnect();
    // The local pointer keeps the old manager alive until its disconnect completes. The outcome is
    // ignored: only completion matters, and it comes before the new manager is made.
    co_await failureOf(closing);
    // The model may have been destroyed while waiting; nothing of it is touched then.
    if (!self)
        co_return false;
    makeManager();
    // The old connection's error is cleared, so the screen shows a fresh listing rather than a
    // stale failure.
    m_errorMessage.reset();
    Q_EMIT stateChanged();
    co_await refresh(origin);
    co_return true;
}

QCoro::Task<> TmuxSessionsModel::refresh(TmuxCommandOrigin origin)
{
    // A refresh made while one runs returns at once without listing.
    if (m_isLoading)
        co_return;
    m_isLoading = true;
    m_isWaitingForPerson = false;
    // Counting this listing makes a quiet listing already under way drop its result.
    ++m_listingsStarted;
    // The earlier error is set aside, to be restored if this listing ends up waiting for the
    // person.
    const std::optional<QString> earlierError = std::exchange(m_errorMessage, std::nullopt);
    Q_EMIT stateChanged();
    const std::shared_ptr<TmuxManager> manager = m_manager;
    // Joins the quiet listing only when it runs on the current manager, rather than queueing a
    // second command behind it.
    const bool joins = m_quietListing && m_quietListingManager == manager.get();
    QFuture<QList<TmuxSession>> listing = joins ? *m_quietListing : manager->listSessions(origin);
    QPointer<TmuxSessionsModel> self(this);
    Ending ending = co_await failureOf(listing);
    if (!self)
        co_return;
    // What the quiet listing could not do without asking, the person's may.
    if (joins && origin == TmuxCommandOrigin::Person && waitsForPerson(ending.failure)) {
        listing = manager->listSessions(origin);
        ending = co_await failureOf(listing);
        if (!self)
            co_return;
    }
    const std::exception_ptr failure = ending.failure;
    m_isLoading = false;
    if (failure && waitsForPerson(failure)) {
        // As if it had not run: what the list showed stays.
        m_isWaitingForPerson = true;
        m_errorMessage = earlierError;
        Q_EMIT stateChanged();
        co_return;
    }
    // A failure sets the error and leaves the sessions as they were; a success replaces the
    // sessions, the error having been cleared at the start.
    if (failure)
        setError(failure);
    else
        setSessions(listing.result());
    m_didLastListingFail = bool(failure);
    m_didLoadOnce = true;
    Q_EMIT stateChanged();
}

QCoro::Task<> TmuxSessionsModel::listQuietly()
{
    // A background listing runs only after a first load, with nothing busy, no other quiet
    // listing, no error shown and no open host-key question.
    if (!m_didLoadOnce || isBusy() || m_isListingQuietly || m_errorMessage || m_pendingHostKeyPrompt)
        co_return;
    m_isListingQuietly = true;
    const quint64 started = m_listingsStarted;
    const std::shared_ptr<TmuxManager> manager = m_manager;
    QFuture<QList<TmuxSession>> listing = manager->listSessions(TmuxCommandOrigin::Background);
    // Published so that a refresh started meanwhile on the same manager awaits this listing
    // instead of queueing another.
    m_quietListing = listing;
    m_quietListingManager = manager.get();
    QPointer<TmuxSessionsModel> self(this);
    const Ending ending = co_await failureOf(listing);
    if (!self)
        co_return;
    m_isListingQuietly = false;
    m_quietListing.reset();
    m_quietListingManager = nullptr;
    // The result is dropped when a listing or change started meanwhile, something is busy, the
    // manager was replaced, or connecting would have asked the person: a newer result will come,
    // or the list stays as it was.
    if (started != m_listingsStarted || isBusy() || manager != m_manager || waitsForPerson(ending.failure))
        co_return;
    if (ending.failure) {
        setError(ending.failure);
        m_didLastListingFail = true;
        Q_EMIT stateChanged();
    } else {
        setSessions(listing.result());
    }
}

QCoro::Task<bool> TmuxSessionsModel::change(QString busyText, ManagerCall start)
{
    // Returns false without sending anything while isBusy() holds.
    if (isBusy())
        co_return false;
    m_busyMessage = busyText;
    // Counted like a listing, so a quiet listing's late result cannot overwrite what follows the
    // change.
    ++m_listingsStarted;
    m_errorMessage.reset();
    Q_EMIT stateChanged();
    const std::shared_ptr<TmuxManager> manager = m_manager;
    QPointer<TmuxSessionsModel> self(this);
    // The local pointer keeps this manager alive, so it is the one awaited even if update replaces
    // m_manager meanwhile.
    const QFuture<void> started = start(*manager);
    const Ending ending = co_await failureOf(started);
    const std::exception_ptr failure = ending.failure;
    if (!self)
        co_return false;
    // On failure the list stays as it was and the error shows. On success the list is refreshed
    // while the busy text still shows.
    if (failure) {
        setError(failure);
    } else {
        co_await refresh();
        // Destroyed during the refresh: the change itself succeeded, so the result is still true.
        if (!self)
            co_return true;
    }
    m_busyMessage.reset();
    Q_EMIT stateChanged();
    // The busy text clears only after the refresh, so the screen goes from busy straight to the
    // new list.
    co_return !failure;
}

// Every awaited call below takes named values only: GCC 12 mishandles
// temporaries that live across a co_await.
QCoro::Task<bool> TmuxSessionsModel::createSession(QString name)
{
    const QString busyText = u"Creating "_s + quotedName(name);
    const ManagerCall start = [name](TmuxManager &manager) { return manager.createSession(name); };
    const bool created = co_await change(busyText, start);
    co_return created;
}

QCoro::Task<bool> TmuxSessionsModel::killSession(TmuxSession session)
{
    // Read before awaiting, because m_host may be replaced during the change.
    const QUuid hostID = m_host.id;
    const QString busyText = u"Deleting "_s + quotedName(session.name);
    const ManagerCall start = [name = session.name](TmuxManager &manager) { return manager.killSession(name); };
    const bool killed = co_await change(busyText, start);
    // The remembered last session is forgotten only when it is the name just killed.
    if (killed && lastTmuxSession(hostID) == session.name)
        forgetLastTmuxSession(hostID);
    co_return killed;
}

QCoro::Task<bool> TmuxSessionsModel::renameSession(TmuxSession session, QString newName)
{
    // Sanitised once here, so the command and the remembered last session use the same name.
    const QString sanitized = TmuxSessionName::sanitized(newName);
    const QUuid hostID = m_host.id;
    const QString busyText = u"Renaming "_s + quotedName(session.name);
    const ManagerCall start = [name = session.name, sanitized](TmuxManager &manager) {
        return manager.renameSession(name, sanitized);
    };
    const bool renamed = co_await change(busyText, start);
    // A remembered last session follows the rename to its new name.
    if (renamed && lastTmuxSession(hostID) == session.name)
        rememberLastTmuxSession(sanitized, hostID);
    co_return renamed;
}

QCoro::Task<> TmuxSessionsModel::disconnect()
{
    const QFuture<void> closing = m_manager->disconnect();
    // The outcome is ignored; this only waits for the close to finish.
    co_await failureOf(closing);
}

QCoro::Task<> TmuxSessionsModel::followAttach(QString name)
{
    co_await follow(name, true);
}

QCoro::Task<> TmuxSessionsModel::followDetach(QString name)
{
    co_await follow(name, false);
}

QCoro::Task<> TmuxSessionsModel::follow(QString name, bool attached)
{
    // There is nothing to follow before a first listing or while an error shows.
    if (!m_didLoadOnce || m_errorMessage)
        co_return;
    // A newer follow bumps m_follow, which ends this one when it next wakes.
    const quint64 following = ++m_follow;
    QPointer<TmuxSessionsModel> self(this);
    // Up to six background listings, after waits that start at 0.25 s and double up to 8 s, about
    // 15.75 s in all.
    for (const auto wait : followWaits) {
        co_await QCoro::sleepFor(wait);
        if (!self || m_follow != following)
            co_return;
        // As a background listing, it does not run where connecting would ask the person; it sets
        // the waiting flag, which ends the following.
        co_await refresh(TmuxCommandOrigin::Background);
        // Stops on an error, on waiting for the person, or once the listing agrees. A session that
        // is not listed counts as detached, so following a detach also ends when the session has
        // gone.
        if (!self || m_errorMessage || m_isWaitingForPerson || isListedAsAttached(name) == attached)
            co_return;
    }
}

bool TmuxSessionsModel::isListedAsAttached(const QString &name) const
{
    const std::optional<TmuxSession> found = session(name);
    return found && found->attached;
}

void TmuxSessionsModel::resolveHostKeyPrompt(HostKeyTrustDecision decision)
{
    // Both fields are cleared before the promise finishes, so code reacting to the answer already
    // sees no question open.
    const std::shared_ptr<QPromise<HostKeyTrustDecision>> continuation = std::move(m_trustContinuation);
    m_trustContinuation.reset();
    const bool wasPending = m_pendingHostKeyPrompt.has_value();
    m_pendingHostKeyPrompt.reset();
    // hostKeyQuestionChanged is emitted only when a question was showing.
    if (wasPending)
        Q_EMIT hostKeyQuestionChanged();
    // With no open question, the call only clears the fields.
    if (continuation) {
        continuation->addResult(decision);
        continuation->finish();
    }
}

QFuture<HostKeyTrustDecision> TmuxSessionsModel::requestTrust(const SSHHostKeyPromptContext &context,
                                                             const QString &fingerprint)
{
    // A newer question displaces the open one, whose connection must not
    // wait for ever.
    resolveHostKeyPrompt(HostKeyTrustDecision::Reject);
    m_trustContinuation = std::make_shared<QPromise<HostKeyTrustDecision>>();
    m_trustContinuation->start();
    // Taken first: whoever hears of the question may answer it at once.
    QFuture<HostKeyTrustDecision> answer = m_trustContinuation->future();
    // The connection that asked has ended (its failure says why): the
    // question goes, unless a newer one has taken its place.
    HostKeyQuestionWithdrawal::onWithdrawn(answer, this, [this, asked = std::weak_ptr(m_trustContinuation)] {
        // The weak pointer tells this question apart from a newer one: withdrawing a displaced
        // question resolves nothing.
        if (m_trustContinuation && m_trustContinuation == asked.lock())
            resolveHostKeyPrompt(HostKeyTrustDecision::Reject);
    });
    m_pendingHostKeyPrompt = SSHHostKeyPromptRequest{context, fingerprint};
    Q_EMIT hostKeyQuestionChanged();
    return answer;
}

void TmuxSessionsModel::reload()
{
    // The task is not awaited and runs on its own; a refresh already under way makes it do
    // nothing.
    refresh();
}

void TmuxSessionsModel::relistQuietly()
{
    listQuietly();
}

void TmuxSessionsModel::createAndAttach(const QString &typedName)
{
    // The name is sanitised before creating, so the attach request names the session that was
    // made. The QPointer keeps the signal from being emitted on a destroyed model.
    [](QPointer<TmuxSessionsModel> self, QString name) -> QCoro::Task<> {
        const bool created = co_await self->createSession(name);
        if (created && self)
            Q_EMIT self->attachRequested(name);
    }(this, TmuxSessionName::sanitized(typedName));
}

QString TmuxSessionsModel::sanitizedName(const QString &typedName) const
{
    return TmuxSessionName::sanitized(typedName);
}

void TmuxSessionsModel::rename(const QString &name, const QString &newName)
{
    // A name that is no longer listed is ignored without an error.
    if (const auto found = session(name))
        renameSession(*found, newName);
}

void TmuxSessionsModel::kill(const QString &name)
{
    if (const auto found = session(name))
        killSession(*found);
}

void TmuxSessionsModel::answerHostKeyQuestion(bool trust)
{
    resolveHostKeyPrompt(trust ? HostKeyTrustDecision::Trust : HostKeyTrustDecision::Reject);
}
