#pragma once

#include "records/Host.h"
#include "tmux/TmuxCommandOrigin.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <QCoroTask>

#include <functional>
#include <optional>

class TmuxSessionsModel;

// The host list's tmux share: which rows show their session list, and one
// TmuxSessionsModel per host, made when first needed and kept for the run
// (its connection is closed when its row collapses). Main thread only.
class HostTmuxSessions : public QObject
{
    Q_OBJECT

public:
    // The saved hosts as the list knows them, in list order.
    using SavedHosts = std::function<QList<Host>()>;

    explicit HostTmuxSessions(SavedHosts savedHosts, QObject *parent = nullptr);
    ~HostTmuxSessions() override;

    bool isExpanded(const QUuid &hostID) const { return m_expandedHostIDs.contains(hostID); }
    void expand(const QUuid &hostID);
    // The host's model, or null when none was made.
    TmuxSessionsModel *model(const QUuid &hostID) const { return m_sessionModels.value(hostID); }
    // The number of sessions to show on the row (all the host runs, also
    // when the list keeps fewer); none before a listing, when none runs,
    // and when the last listing failed, so that no count from before shows
    // as the host's now.
    std::optional<int> sessionCount(const QUuid &hostID) const;
    // The names the host's model last listed; none before its first
    // listing, when it found none, or when it kept only some of them.
    std::optional<QStringList> listedNames(const QUuid &hostID) const;
    // The saved host named by the host's jumpHostID, first in list order.
    std::optional<Host> jumpHost(const Host &host) const;

    // Expands (making the model and listing, unless a listing runs) or
    // collapses (rejecting an open question and closing the connection).
    void toggle(const Host &host);
    // Brings the model up to date with the host, lists for `origin` and
    // keeps the remembered session in step; true when the model holds no
    // error and its listing ran.
    QCoro::Task<bool> loadSessions(Host host, TmuxSessionsModel *model,
                                   TmuxCommandOrigin origin = TmuxCommandOrigin::Person);
    // Pull-to-refresh: the expanded rows, then the hosts that may be
    // listed without asking anything of the person.
    QCoro::Task<> refreshSessions();
    // Lists the expanded rows again; in the background, nothing is asked of
    // the person.
    QCoro::Task<> refreshExpandedSessions(TmuxCommandOrigin origin = TmuxCommandOrigin::Background);
    // Hands every model its current host and jump host (an expanded row's
    // model lists again in the background when its connection changed); a
    // host that is gone has its question rejected and its connection closed.
    void syncWithSavedHosts();
    // The "Unknown Host Key" alert's text for the host's open question.
    QString hostKeyAlertMessage(const Host &host) const;
    // A terminal is attaching the host's session: its list follows until
    // the session shows as attached.
    void followAttach(const QUuid &hostID, const QString &sessionName);
    // A terminal on the host has ended, opened with `sessionOverride`: an
    // expanded row's list follows until the tmux session that terminal
    // attached no longer shows as attached, or is listed again once when
    // the terminal attached none.
    void followTerminalEnd(const Host &host, const std::optional<QString> &sessionOverride);

Q_SIGNALS:
    // Expanded rows, session counts or open questions changed.
    void changed();
    // A session the host's model created should be attached, whether or
    // not its row is still expanded.
    void attachRequested(const QUuid &hostID, const QString &sessionName);

private:
    TmuxSessionsModel *sessionModel(const Host &host);
    QCoro::Task<bool> shouldAutoLoadSessions(Host host) const;
    QCoro::Task<> autoLoad(Host host, TmuxSessionsModel *model);

    SavedHosts m_savedHosts;
    QSet<QUuid> m_expandedHostIDs;
    QHash<QUuid, TmuxSessionsModel *> m_sessionModels;
};
