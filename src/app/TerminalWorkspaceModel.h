#pragma once

#include "app/TerminalWorkspace.h"

#include <QAbstractListModel>
#include <QRectF>
#include <QSizeF>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>

// The terminal workspace as the screens see it: one row per open session in
// tab order, with where its pane is drawn, and the selection and split state
// as properties. The tab strip, the split menu, the focus badges and the
// terminal screens change the workspace only through the calls below; every
// decision is TerminalWorkspace's.
//
// Ids cross into QML as upper-case UUID text. Rows keep their identity while
// other sessions open and close, so the pane of a session (and the
// connection of its terminal screen) lives from open to close; selection,
// split and status changes only update rows.
class TerminalWorkspaceModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

    /// The size of the area the panes share, in pixels. From a width of
    /// regularWidthMinimum on, two panes fit side by side.
    Q_PROPERTY(QSizeF areaSize READ areaSize WRITE setAreaSize NOTIFY areaSizeChanged)
    /// Whether a split can be shown at the current width.
    Q_PROPERTY(bool supportsSplitPanes READ supportsSplitPanes NOTIFY workspaceChanged)
    Q_PROPERTY(int sessionCount READ sessionCount NOTIFY workspaceChanged)
    Q_PROPERTY(bool isHostsSelected READ isHostsSelected NOTIFY workspaceChanged)
    /// The selected session's id; empty while the Hosts tab is selected.
    Q_PROPERTY(QString selectedSessionID READ selectedSessionID NOTIFY workspaceChanged)
    /// The session a new split keeps on the left: the selected one, or the
    /// last one while the Hosts tab is selected; empty without sessions.
    Q_PROPERTY(QString splitFocusSessionID READ splitFocusSessionID NOTIFY workspaceChanged)
    /// That session's title; empty when there is none.
    Q_PROPERTY(QString splitFocusTitle READ splitFocusTitle NOTIFY workspaceChanged)
    /// Two sessions are on screen side by side.
    Q_PROPERTY(bool isSplitActive READ isSplitActive NOTIFY workspaceChanged)
    /// The sessions the split menu offers, in tab order: objects with
    /// `sessionID` and `title`.
    Q_PROPERTY(QVariantList splitCandidates READ splitCandidates NOTIFY workspaceChanged)
    /// Where the host list is drawn (a WorkspacePanePlacement value), and
    /// its frame in the area.
    Q_PROPERTY(int hostsPlacement READ hostsPlacement NOTIFY workspaceChanged)
    Q_PROPERTY(QRectF hostsFrame READ hostsFrame NOTIFY paneFramesChanged)
    /// Where the gap between the two halves of a split, which holds the
    /// divider, starts, and how wide it is.
    Q_PROPERTY(qreal splitGapX READ splitGapX NOTIFY paneFramesChanged)
    Q_PROPERTY(qreal splitGapWidth READ splitGapWidth CONSTANT)

public:
    enum Role {
        // The whole ActiveTerminalSession value.
        SessionRole = Qt::UserRole + 1,
        SessionIDRole,
        TitleRole,
        // The status's raw value ("connecting", ...).
        StatusRole,
        // What the tab says of the state: "Connecting", ..., or "Waiting
        // for Answer" while the session's connection waits on the person.
        StatusTextRole,
        SubtitleRole,
        HostRole,
        // The tmux session to attach to, or null when none was chosen.
        SessionOverrideRole,
        // A WorkspacePanePlacement value.
        PlacementRole,
        // Where the pane is laid out, shown or not (a WorkspacePanePlacement
        // value): a hidden pane of the stored split keeps its half.
        FramePlacementRole,
        // The pane's frame in the area (QRectF), from its frame placement.
        FrameRole,
        // The session is the selected one: its terminal screen is the active
        // one, and its chip and focus badge are drawn "on".
        IsSelectedRole,
        // "Left pane" or "Right pane" for a half of a split (one hidden
        // behind another tab included: its badge keeps its size), else empty.
        PaneLabelRole,
        // The session's connection waits on the person: a host-key question
        // is in the window's line of alerts.
        IsAwaitingAnswerRole,
    };
    Q_ENUM(Role)

    static constexpr qreal regularWidthMinimum = 700;

    explicit TerminalWorkspaceModel(QObject *parent = nullptr);

    const TerminalWorkspace &workspace() const { return m_workspace; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QSizeF areaSize() const { return m_areaSize; }
    void setAreaSize(const QSizeF &size);

    bool supportsSplitPanes() const { return m_workspace.supportsSplitPanes(); }
    int sessionCount() const { return int(m_workspace.sessions().size()); }
    bool isHostsSelected() const { return m_workspace.selection().isHosts(); }
    QString selectedSessionID() const;
    QString splitFocusSessionID() const;
    QString splitFocusTitle() const;
    bool isSplitActive() const { return m_workspace.activeSplitPair().has_value(); }
    QVariantList splitCandidates() const;
    int hostsPlacement() const { return m_workspace.hostsPlacement(); }
    QRectF hostsFrame() const;
    qreal splitGapX() const { return WorkspacePanePlacement::splitGapX(m_areaSize); }
    qreal splitGapWidth() const { return WorkspacePanePlacement::splitGap; }

    // Opens a session on the host, attached to `tmuxSession` when that is a
    // text (null or undefined: none), and returns its id.
    // `isNewTmuxSession`: the app has just made that tmux session for it.
    Q_INVOKABLE QString openSession(const Host &host, const QVariant &tmuxSession = {}, bool isNewTmuxSession = false);
    Q_INVOKABLE void closeSession(const QString &id);
    // `status` is a TerminalSessionStatus raw value; others are ignored.
    Q_INVOKABLE void updateSessionStatus(const QString &status, const QString &id);
    Q_INVOKABLE void updateSessionAwaitingAnswer(bool awaiting, const QString &id);
    Q_INVOKABLE void updateSessionTitle(const QString &title, const QString &id);
    Q_INVOKABLE void selectHosts();
    Q_INVOKABLE void selectSession(const QString &id);
    Q_INVOKABLE void splitWithSession(const QString &id);
    Q_INVOKABLE void exitSplit();
    Q_INVOKABLE void focusSession(const QString &id);
    // The tab `step` places on in the strip (negative: back), wrapping round.
    Q_INVOKABLE void selectAdjacentTab(int step);
    Q_INVOKABLE void focusOtherPane();

Q_SIGNALS:
    void areaSizeChanged();
    // The area's size changed, and with it the panes' frames.
    void paneFramesChanged();
    void workspaceChanged();
    // A session was closed (its close button, or its shell ended): the
    // saved host's id, and the tmux session it was opened for (null for
    // none), as openSession() took it.
    void sessionClosed(const QString &hostId, const QVariant &tmuxSession);

private:
    int rowOf(const QUuid &id) const;
    // Runs a change that keeps the rows in place, then publishes what
    // changed.
    void change(const std::function<void(TerminalWorkspace &)> &operation);
    // Tells views about rows and properties that differ from `before`.
    void publishChanges(const TerminalWorkspace &before);

    TerminalWorkspace m_workspace;
    QSizeF m_areaSize{0, 0};
};
