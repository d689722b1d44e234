#pragma once

#include "app/WorkspacePanePlacement.h"
#include "app/WorkspaceSelection.h"
#include "app/WorkspaceSplitPair.h"
#include "records/ActiveTerminalSession.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// The open terminal sessions of this run and what the workspace shows of
// them: the Hosts tab or one session, and on a wide window two sessions side
// by side. A plain value that holds every decision of the workspace; the
// list model publishes it and the screens only draw it.
//
// Sessions that opened with the same title (the same host twice) are told
// apart by a number after the title, "web-01 (2)", which each keeps while
// it is open, whatever title its terminal sets; a new one takes the
// smallest number that none of the others holds, and the first none.
//
// Invariants: the selection is the Hosts tab or an open session; a stored
// split pair names two different open sessions. Whether the stored pair is
// shown is decided afresh from the selection and the width (activeSplitPair).
// Requests that name no open session change nothing.
class TerminalWorkspace
{
public:
    // Titles longer than this many characters are cut.
    static constexpr qsizetype titleLimit = 48;
    // A cut title keeps this many characters and gains an ellipsis.
    static constexpr qsizetype cutTitleLength = 45;

    const QList<ActiveTerminalSession> &sessions() const { return m_sessions; }
    WorkspaceSelection selection() const { return m_selection; }
    std::optional<WorkspaceSplitPair> splitPair() const { return m_splitPair; }

    // Whether the window is wide enough for two panes. Changing it keeps the
    // stored split pair.
    bool supportsSplitPanes() const { return m_supportsSplitPanes; }
    void setSupportsSplitPanes(bool supports) { m_supportsSplitPanes = supports; }

    bool sessionExists(const QUuid &id) const;
    const ActiveTerminalSession *session(const QUuid &id) const;

    // The session a new split keeps on the left: the selected one, or the
    // last one while the Hosts tab is selected.
    std::optional<QUuid> splitFocusSessionID() const;
    // The stored pair while it is in force: at regular width, with one of its
    // sessions selected.
    std::optional<WorkspaceSplitPair> activeSplitPair() const;
    // The sessions that can be shown beside the split-focus session, in tab
    // order (during a split, the one already on the right included).
    QList<ActiveTerminalSession> splitCandidates() const;
    // The session's title as a menu of sessions lists it: where another open
    // session has the same title (two hosts whose terminals set the same
    // "user@machine: ~"), " — " and the session's host name follow it.
    QString menuTitle(const ActiveTerminalSession &session) const;

    WorkspacePanePlacement::Placement placement(const QUuid &sessionID) const;
    // Where the session's pane is laid out: where it shows, or while a
    // session of the stored split is hidden (the Hosts tab or a newly
    // opened session in front), the half it comes back to, so that its
    // terminal keeps the size of that half meanwhile.
    WorkspacePanePlacement::Placement framePlacement(const QUuid &sessionID) const;
    WorkspacePanePlacement::Placement hostsPlacement() const;

    // Appends a new session (connecting, titled after the host and the tmux
    // session, and numbered) and selects it; returns its id. The stored split stays but is
    // not in force while the new session is selected.
    // `isNewTmuxSession`: the app has just made `tmuxSession` for it.
    QUuid openSession(const Host &host, const std::optional<QString> &tmuxSession, bool isNewTmuxSession = false);
    // Removes the session. When it was selected, selects its split partner;
    // else, while a stored split remains, the member of it selected last;
    // else the last session, else the Hosts tab.
    void closeSession(const QUuid &id);
    void updateSessionStatus(TerminalSessionStatus status, const QUuid &id);
    // Whether the session's connection waits on the person (a host-key
    // question): its tab says so, whichever tab is in front.
    bool isAwaitingAnswer(const QUuid &id) const { return m_awaitingAnswer.contains(id); }
    void setAwaitingAnswer(bool awaiting, const QUuid &id);
    // What the session's tab says of its state: its status's label, or
    // "Waiting for Answer" while its connection waits on the person.
    QString stateText(const ActiveTerminalSession &session) const;
    // Stores the cleaned title, numbered; a title that is empty after
    // cleaning (the terminal cleared its title) gives the session back the
    // title it opened with.
    void updateSessionTitle(const QString &title, const QUuid &id);
    void selectHosts();
    // Selects the session; a split that does not contain it is forgotten.
    void selectSession(const QUuid &id);
    // Shows the session to the right of the split-focus session, which
    // becomes selected.
    void splitWithSession(const QUuid &id);
    void exitSplit();
    // Selects the session and keeps the split.
    void focusSession(const QUuid &id);
    // Selects the tab `step` places on from the selected one in the strip's
    // order (the Hosts tab, then the sessions), wrapping round at either
    // end; a session is selected as its chip selects it.
    void selectAdjacentTab(int step);
    // Moves the focus to the other pane of the split in force, if any.
    void focusOtherPane();

    // A terminal title as the tab shows it: line breaks become spaces, white
    // space is trimmed, and more than titleLimit user-perceived characters
    // are cut to cutTitleLength plus "…". Absent when nothing is left.
    static std::optional<QString> cleanedTitle(const QString &title);

private:
    ActiveTerminalSession *findSession(const QUuid &id);
    // Selects the open session, noting it as the split's focused pane when
    // it is a member of the stored pair.
    void select(const QUuid &id);
    // The smallest number that no open session opened with `title` holds.
    int freeTitleNumber(const QString &title) const;
    QString numberedTitle(const QString &title, const QUuid &id) const;

    QList<ActiveTerminalSession> m_sessions;
    WorkspaceSelection m_selection = WorkspaceSelection::hosts();
    std::optional<WorkspaceSplitPair> m_splitPair;
    // The member of the stored pair selected last: the pane the split
    // comes back with.
    QUuid m_splitFocusID;
    bool m_supportsSplitPanes = false;
    // Each open session's number among those that opened with its title.
    QHash<QUuid, int> m_titleNumbers;
    QSet<QUuid> m_awaitingAnswer;
};
