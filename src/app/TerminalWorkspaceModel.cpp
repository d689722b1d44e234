/*
 * Presents a TerminalWorkspace to Qt views as a flat list model, with one row per session in the
 * workspace's session order, and the rest of its state as properties. Each change copies the
 * workspace first, runs one TerminalWorkspace operation, and hands the copy to publishChanges.
 * publishChanges compares the copy with the result: each row whose shown state differs gets
 * dataChanged, and any difference in the property inputs emits a single workspaceChanged.
 * openSession and closeSession bracket their operation with row insert or remove signals instead
 * of using change(), because change() is only for operations that keep the rows in place.
 * setAreaSize turns the width into split support and then announces the new frames.
 */
#include "app/TerminalWorkspaceModel.h"

#include "common/UuidText.h"

#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// An absent id becomes an empty string, which is how the id properties say "none".
QString idText(const std::optional<QUuid> &id)
{
    return id ? UuidText::toString(*id) : QString();
}

// What one row shows, to tell whether it changed.
auto rowState(const TerminalWorkspace &workspace, const ActiveTerminalSession &session)
{
    // publishChanges compares this tuple before and after a change to decide whether the row gets
    // dataChanged. The area size is not part of it, so setAreaSize announces the FrameRole change
    // itself.
    return std::tuple(session, workspace.placement(session.id), workspace.framePlacement(session.id),
                      workspace.selection().isSession(session.id), workspace.isAwaitingAnswer(session.id));
}

// What the properties are computed from, to tell whether any changed.
auto propertyInputs(const TerminalWorkspace &workspace)
{
    // Titles are paired with their ids, so renaming any session counts as a property change, as
    // does opening or closing one.
    QList<std::pair<QUuid, QString>> titles;
    for (const ActiveTerminalSession &session : workspace.sessions())
        titles.append({session.id, session.title});
    // When a session opens or closes, the titles list changes length, and that is what makes
    // sessionCount's workspaceChanged fire.
    return std::tuple(workspace.selection(), workspace.splitPair(), workspace.supportsSplitPanes(), titles);
}

QString paneLabel(WorkspacePanePlacement::Placement placement)
{
    // Only the two halves of a split get a label; Hidden and Full fall through to an empty string.
    switch (placement) {
    case WorkspacePanePlacement::Leading:
        return u"Left pane"_s;
    case WorkspacePanePlacement::Trailing:
        return u"Right pane"_s;
    case WorkspacePanePlacement::Hidden:
    case WorkspacePanePlacement::Full:
        break;
    }
    return {};
}

} // namespace

TerminalWorkspaceModel::TerminalWorkspaceModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int TerminalWorkspaceModel::rowCount(const QModelIndex &parent) const
{
    // The model is a flat list, so a valid parent never has children.
    return parent.isValid() ? 0 : sessionCount();
}

QVariant TerminalWorkspaceModel::data(const QModelIndex &index, int role) const
{
    // checkIndex turns away indexes of other models, rows out of range and child indexes, so the
    // at() below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ActiveTerminalSession &session = m_workspace.sessions().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return session.title;
    case SessionRole:
        return QVariant::fromValue(session);
    case SessionIDRole:
        return UuidText::toString(session.id);
    case StatusRole:
        return session.statusRawValue();
    case StatusTextRole:
        return m_workspace.stateText(session);
    case IsAwaitingAnswerRole:
        return m_workspace.isAwaitingAnswer(session.id);
    case SubtitleRole:
        return session.subtitle();
    case HostRole:
        return QVariant::fromValue(session.host);
    case SessionOverrideRole:
        // When no tmux session was chosen, a variant holding nullptr reaches QML as null rather
        // than undefined.
        return session.sessionOverride ? QVariant(*session.sessionOverride) : QVariant::fromValue(nullptr);
    case PlacementRole:
        return int(m_workspace.placement(session.id));
    case FramePlacementRole:
        return int(m_workspace.framePlacement(session.id));
    case FrameRole:
        // The frame comes from the frame placement, not the placement, so a hidden half of the
        // stored split keeps its half-width frame.
        return WorkspacePanePlacement::frame(m_workspace.framePlacement(session.id), m_areaSize);
    case IsSelectedRole:
        return m_workspace.selection().isSession(session.id);
    case PaneLabelRole:
        return paneLabel(m_workspace.framePlacement(session.id));
    default:
        return {};
    }
}

QHash<int, QByteArray> TerminalWorkspaceModel::roleNames() const
{
    return {
        {SessionRole, "session"},
        {SessionIDRole, "sessionID"},
        {TitleRole, "title"},
        {StatusRole, "status"},
        {StatusTextRole, "statusText"},
        {SubtitleRole, "subtitle"},
        {HostRole, "host"},
        {SessionOverrideRole, "sessionOverride"},
        {PlacementRole, "placement"},
        {FramePlacementRole, "framePlacement"},
        {FrameRole, "frame"},
        {IsSelectedRole, "isSelected"},
        {PaneLabelRole, "paneLabel"},
        {IsAwaitingAnswerRole, "isAwaitingAnswer"},
    };
}

void TerminalWorkspaceModel::setAreaSize(const QSizeF &size)
{
    if (m_areaSize == size)
        return;
    // The size is stored before the change runs, so any frame read while its signals are handled
    // is already the one for the new size.
    m_areaSize = size;
    // Placements first, so that every frame a view reads is already the
    // one for the new size.
    change([&](TerminalWorkspace &workspace) {
        // For example, a width of 699.5 turns split support off and a width of 700 turns it on.
        // Any placement changes that follow are announced from inside change(), before the frame
        // signals below.
        workspace.setSupportsSplitPanes(size.width() >= regularWidthMinimum);
    });
    Q_EMIT areaSizeChanged();
    Q_EMIT paneFramesChanged();
    // With no rows there is no range to announce, since index(0) would be invalid. Otherwise every
    // row is included, because every frame depends on the area size.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {FrameRole});
}

QString TerminalWorkspaceModel::selectedSessionID() const
{
    return idText(m_workspace.selection().sessionID());
}

QString TerminalWorkspaceModel::splitFocusSessionID() const
{
    return idText(m_workspace.splitFocusSessionID());
}

QString TerminalWorkspaceModel::splitFocusTitle() const
{
    const auto focus = m_workspace.splitFocusSessionID();
    // A focus id that names no known session gives a null pointer here, and so an empty title.
    const ActiveTerminalSession *session = focus ? m_workspace.session(*focus) : nullptr;
    return session ? session->title : QString();
}

QVariantList TerminalWorkspaceModel::splitCandidates() const
{
    QVariantList candidates;
    for (const ActiveTerminalSession &session : m_workspace.splitCandidates())
        candidates.append(QVariantMap{{u"sessionID"_s, UuidText::toString(session.id)}, {u"title"_s, m_workspace.menuTitle(session)}});
    return candidates;
}

QRectF TerminalWorkspaceModel::hostsFrame() const
{
    return WorkspacePanePlacement::frame(m_workspace.hostsPlacement(), m_areaSize);
}

QString TerminalWorkspaceModel::openSession(const Host &host, const QVariant &tmuxSession, bool isNewTmuxSession)
{
    // Only a string variant counts as a tmux session; null, undefined or a variant of any other
    // type opens the session without one.
    const std::optional<QString> override = tmuxSession.typeId() == QMetaType::QString
                                                ? std::optional(tmuxSession.toString())
                                                : std::nullopt;
    // The copy taken before the change is what publishChanges compares against. The new row has no
    // counterpart in it, so only the insert signals announce that row.
    const TerminalWorkspace before = m_workspace;
    // The insert is announced one row past the last, so the workspace's openSession must append
    // the session there for views to stay in step.
    const int row = sessionCount();
    beginInsertRows({}, row, row);
    const QUuid id = m_workspace.openSession(host, override, isNewTmuxSession);
    endInsertRows();
    publishChanges(before);
    return UuidText::toString(id);
}

void TerminalWorkspaceModel::closeSession(const QString &id)
{
    const auto uuid = UuidText::parse(id);
    // Text that does not parse, or an id no session has, gives -1, and the call then does nothing.
    const int row = uuid ? rowOf(*uuid) : -1;
    if (row < 0)
        return;
    const TerminalWorkspace before = m_workspace;
    // The session is copied rather than referenced because closeSession removes it, and
    // sessionClosed still needs its host and tmux session.
    const ActiveTerminalSession closed = m_workspace.sessions().at(row);
    beginRemoveRows({}, row, row);
    m_workspace.closeSession(*uuid);
    endRemoveRows();
    publishChanges(before);
    // This is emitted after publishChanges, so listeners already see a workspace without the
    // session.
    Q_EMIT sessionClosed(UuidText::toString(closed.host.id),
                         closed.sessionOverride ? QVariant(*closed.sessionOverride) : QVariant());
}

void TerminalWorkspaceModel::updateSessionStatus(const QString &status, const QString &id)
{
    // Both values must parse; unknown status text or a malformed id is ignored without any signal.
    const auto parsed = TerminalSessionStatus::fromRawValue(status);
    const auto uuid = UuidText::parse(id);
    if (parsed && uuid)
        change([&](TerminalWorkspace &workspace) { workspace.updateSessionStatus(*parsed, *uuid); });
}

void TerminalWorkspaceModel::updateSessionAwaitingAnswer(bool awaiting, const QString &id)
{
    if (const auto uuid = UuidText::parse(id))
        change([&](TerminalWorkspace &workspace) { workspace.setAwaitingAnswer(awaiting, *uuid); });
}

void TerminalWorkspaceModel::updateSessionTitle(const QString &title, const QString &id)
{
    if (const auto uuid = UuidText::parse(id))
        change([&](TerminalWorkspace &workspace) { workspace.updateSessionTitle(title, *uuid); });
}

void TerminalWorkspaceModel::selectHosts()
{
    change([](TerminalWorkspace &workspace) { workspace.selectHosts(); });
}

void TerminalWorkspaceModel::selectSession(const QString &id)
{
    if (const auto uuid = UuidText::parse(id))
        change([&](TerminalWorkspace &workspace) { workspace.selectSession(*uuid); });
}

void TerminalWorkspaceModel::splitWithSession(const QString &id)
{
    if (const auto uuid = UuidText::parse(id))
        change([&](TerminalWorkspace &workspace) { workspace.splitWithSession(*uuid); });
}

void TerminalWorkspaceModel::exitSplit()
{
    change([](TerminalWorkspace &workspace) { workspace.exitSplit(); });
}

void TerminalWorkspaceModel::focusSession(const QString &id)
{
    if (const auto uuid = UuidText::parse(id))
        change([&](TerminalWorkspace &workspace) { workspace.focusSession(*uuid); });
}

// The step is passed through unchanged; any wrapping is done by the workspace.
void TerminalWorkspaceModel::selectAdjacentTab(int step)
{
    change([step](TerminalWorkspace &workspace) { workspace.selectAdjacentTab(step); });
}

void TerminalWorkspaceModel::focusOtherPane()
{
    change([](TerminalWorkspace &workspace) { workspace.focusOtherPane(); });
}

int TerminalWorkspaceModel::rowOf(const QUuid &id) const
{
    const QList<ActiveTerminalSession> &sessions = m_workspace.sessions();
    // This is a linear scan in row order. It returns the first match, or -1 when no session has
    // the id.
    for (int row = 0; row < sessions.size(); ++row) {
        if (sessions.at(row).id == id)
            return row;
    }
    return -1;
}

void TerminalWorkspaceModel::change(const std::function<void(TerminalWorkspace &)> &operation)
{
    // The whole workspace is copied on every change. The operation must not add or remove
    // sessions, because no row insert or remove signals are sent here.
    const TerminalWorkspace before = m_workspace;
    operation(m_workspace);
    publishChanges(before);
}

void TerminalWorkspaceModel::publishChanges(const TerminalWorkspace &before)
{
    const QList<ActiveTerminalSession> &sessions = m_workspace.sessions();
    for (int row = 0; row < sessions.size(); ++row) {
        const ActiveTerminalSession &session = sessions.at(row);
        const ActiveTerminalSession *old = before.session(session.id);
        // Rows without an old counterpart, which are newly inserted, are skipped because their
        // insert signal covers them. A dataChanged with no roles listed means that all roles may
        // have changed.
        if (old && rowState(before, *old) != rowState(m_workspace, session))
            Q_EMIT dataChanged(index(row), index(row));
    }
    // A single signal covers every property that notifies through workspaceChanged.
    if (propertyInputs(before) != propertyInputs(m_workspace))
        Q_EMIT workspaceChanged();
}
