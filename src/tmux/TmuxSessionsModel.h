#pragma once

#include "records/Host.h"
#include "ssh/HostKeyTrustDecision.h"
#include "ssh/SSHHostKeyPromptContext.h"
#include "ssh/SSHHostKeyPromptRequest.h"
#include "tmux/TmuxCommandOrigin.h"
#include "tmux/TmuxSession.h"
#include "tmux/TmuxSessionListModel.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class TmuxManager;
template<typename T>
class QPromise;

// One saved host's tmux sessions: the sorted list, whether a listing runs,
// what a running create, rename or kill is doing, and the last failure as
// display text. Owns the host's TmuxManager; its first-contact host-key
// question is published (pendingHostKeyPrompt) for the host list to ask.
//
// Main thread only. The operations that change the server refuse to start
// while the model is busy and say so by returning false. Destroying the
// model rejects an open question and closes the manager's connections.
class TmuxSessionsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the host list")

    /// The host's name as saved.
    Q_PROPERTY(QString hostName READ hostName NOTIFY hostChanged)
    /// The sessions in display order, as the rows of their list, each
    /// kept while its session is listed.
    Q_PROPERTY(TmuxSessionListModel *sessions READ sessionList CONSTANT)
    /// The kept sessions' names as listed, for telling a name taken.
    Q_PROPERTY(QStringList sessionNames READ sessionNames NOTIFY sessionsChanged)
    /// Why the list shows fewer sessions than the host runs; empty when it
    /// shows them all.
    Q_PROPERTY(QString cutListingMessage READ cutListingMessage NOTIFY sessionsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    /// What a running create, rename or kill does; empty when none runs.
    Q_PROPERTY(QString busyMessage READ busyMessage NOTIFY stateChanged)
    Q_PROPERTY(bool didLoadOnce READ didLoadOnce NOTIFY stateChanged)
    /// The last failure, ready to show; empty when there is none.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    /// The last failure may come from the host's credentials (a password
    /// or key refused or missing, a sign-in method the server does not
    /// take), on either hop: false for every other failure and when there
    /// is none.
    Q_PROPERTY(bool isCredentialError READ isCredentialError NOTIFY stateChanged)
    /// A listing or a change runs: the screen's buttons wait.
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY stateChanged)
    Q_PROPERTY(bool hasHostKeyQuestion READ hasHostKeyQuestion NOTIFY hostKeyQuestionChanged)
    /// The asked key's fingerprint, shown apart in the question so that it
    /// never breaks across lines; empty without a question.
    Q_PROPERTY(QString hostKeyFingerprint READ hostKeyFingerprint NOTIFY hostKeyQuestionChanged)

public:
    // At most this many sessions of a listing are kept, the first the
    // server listed (tmux lists them by name): each row on the screen takes
    // over half a MiB and milliseconds of the main thread to make, so a
    // host running thousands would stall the screen and take gigabytes.
    static constexpr qsizetype maximumSessions = 100;

    TmuxSessionsModel(Host host, std::optional<Host> jumpHost, QObject *parent = nullptr);
    ~TmuxSessionsModel() override;

    const Host &host() const { return m_host; }
    const std::optional<Host> &jumpHost() const { return m_jumpHost; }
    QString hostName() const { return m_host.name; }
    // The kept sessions of the last successful listing, sorted.
    const QList<TmuxSession> &sessions() const { return m_sessionList.sessions(); }
    TmuxSessionListModel *sessionList() { return &m_sessionList; }
    QStringList sessionNames() const;
    // How many sessions that listing held, kept or not.
    qsizetype listedCount() const { return m_listedCount; }
    bool isListingCut() const { return m_listedCount > sessions().size(); }
    QString cutListingMessage() const;
    bool isLoading() const { return m_isLoading; }
    QString busyMessage() const { return m_busyMessage.value_or(QString()); }
    bool didLoadOnce() const { return m_didLoadOnce; }
    // The last listing failed: the sessions kept from an earlier one may
    // not run any more.
    bool didLastListingFail() const { return m_didLastListingFail; }
    QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    bool hasErrorMessage() const { return m_errorMessage.has_value(); }
    bool isCredentialError() const { return m_errorMessage && m_isCredentialError; }
    bool isBusy() const { return m_isLoading || m_busyMessage.has_value(); }
    const std::optional<SSHHostKeyPromptRequest> &pendingHostKeyPrompt() const { return m_pendingHostKeyPrompt; }
    bool hasHostKeyQuestion() const { return m_pendingHostKeyPrompt.has_value(); }
    QString hostKeyFingerprint() const
    {
        return m_pendingHostKeyPrompt ? m_pendingHostKeyPrompt->fingerprint : QString();
    }

    // Takes current copies of the host and its jump host. When a field that
    // the connection depends on changed, the open question is rejected, the
    // old connection closed, a new manager made and the sessions listed
    // for `origin`: true then; false when the connection stays.
    QCoro::Task<bool> update(Host host, std::optional<Host> jumpHost,
                             TmuxCommandOrigin origin = TmuxCommandOrigin::Person);
    // Lists the sessions; does nothing while a listing runs, and joins a
    // quiet one under way. A failure keeps the earlier sessions and sets
    // errorMessage. A listing in the background that would have to ask the
    // person to confirm it is them changes nothing (see isWaitingForPerson).
    QCoro::Task<> refresh(TmuxCommandOrigin origin = TmuxCommandOrigin::Person);
    // The last listing ran in the background and waits for the person: it
    // needed a new connection, which asks them first.
    bool isWaitingForPerson() const { return m_isWaitingForPerson; }
    QCoro::Task<bool> createSession(QString name);
    QCoro::Task<bool> killSession(TmuxSession session);
    QCoro::Task<bool> renameSession(TmuxSession session, QString newName);
    // Closes the manager's connections; the next listing connects afresh.
    QCoro::Task<> disconnect();
    // A terminal is attaching the session: lists again in the background,
    // at growing waits, until it shows as attached or the waits run out, so
    // the list does not keep showing it detached. A later call (of this or
    // followDetach()) replaces an earlier one. Only a model whose last
    // listing succeeded follows, and nothing is asked of the person.
    QCoro::Task<> followAttach(QString name);
    // A terminal attached to the session has ended: lists again, as
    // followAttach() does, until the session no longer shows as attached
    // (tmux lets its client go only once the connection's end reaches it).
    QCoro::Task<> followDetach(QString name);

    // Lists again in the background without showing that it does (no
    // banner, no button held), for a list on screen to follow what other
    // clients do. Nothing is asked before a first listing, while anything
    // runs or after a failure; a listing or a change that starts meanwhile
    // reports instead of it.
    QCoro::Task<> listQuietly();

    // Answers the open question; with none, nothing happens.
    void resolveHostKeyPrompt(HostKeyTrustDecision decision);
    // The manager's question, on the main thread. A question still open is
    // rejected: only the newest waits.
    QFuture<HostKeyTrustDecision> requestTrust(const SSHHostKeyPromptContext &context, const QString &fingerprint);

    // For the screen: each starts the operation and lets it run to its end,
    // also when the screen goes.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void relistQuietly();
    // Creates the sanitised name and asks for it to be attached
    // (attachRequested) once created, also when no screen shows the model
    // any more.
    Q_INVOKABLE void createAndAttach(const QString &typedName);
    // The name a typed name is created or renamed as.
    Q_INVOKABLE QString sanitizedName(const QString &typedName) const;
    Q_INVOKABLE void rename(const QString &name, const QString &newName);
    Q_INVOKABLE void kill(const QString &name);
    Q_INVOKABLE void answerHostKeyQuestion(bool trust);

Q_SIGNALS:
    void hostChanged();
    void sessionsChanged();
    void stateChanged();
    void hostKeyQuestionChanged();
    void attachRequested(const QString &sessionName);

private:
    void makeManager();
    // Keeps the first of the listed sessions, sorted; signals only when they
    // or their count changed.
    void setSessions(QList<TmuxSession> listed);
    std::optional<TmuxSession> session(const QString &name) const;
    bool isListedAsAttached(const QString &name) const;
    // Lists at growing waits until the session's listed attachment is
    // `attached`.
    QCoro::Task<> follow(QString name, bool attached);
    using ManagerCall = std::function<QFuture<void>(TmuxManager &manager)>;
    // Runs a change under the busy text; false when refused or failed.
    QCoro::Task<bool> change(QString busyText, ManagerCall start);
    void setError(const std::exception_ptr &error);

    Host m_host;
    std::optional<Host> m_jumpHost;
    qsizetype m_listedCount = 0;
    TmuxSessionListModel m_sessionList;
    bool m_isLoading = false;
    std::optional<QString> m_busyMessage;
    bool m_didLoadOnce = false;
    bool m_didLastListingFail = false;
    bool m_isWaitingForPerson = false;
    std::optional<QString> m_errorMessage;
    // Whether m_errorMessage came from the credentials.
    bool m_isCredentialError = false;
    std::optional<SSHHostKeyPromptRequest> m_pendingHostKeyPrompt;
    std::shared_ptr<QPromise<HostKeyTrustDecision>> m_trustContinuation;
    // Shared with the operations under way, so that a replaced manager lives
    // until they have their answers.
    std::shared_ptr<TmuxManager> m_manager;
    // Tells the newest follow() from those it replaced.
    quint64 m_follow = 0;
    // Counts the listings and changes started, so that a quiet listing
    // knows when one of them overtook it.
    quint64 m_listingsStarted = 0;
    bool m_isListingQuietly = false;
    // The quiet listing under way and the manager it runs on: a listing
    // that starts meanwhile on the same manager takes its answer instead of
    // queueing behind it (the manager runs one command at a time, so a tmux
    // that hangs would be waited out twice).
    std::optional<QFuture<QList<TmuxSession>>> m_quietListing;
    const TmuxManager *m_quietListingManager = nullptr;
};
