/*
 * Presents a filtered view of the tunnel model's snapshots as list rows for QML. A change of the
 * tunnel model, host id or scope reruns refresh, which picks the wanted snapshots and has
 * arrangeRows insert, remove or move rows by tunnel id. It then replaces changed rows in place
 * with dataChanged, naming just the two byte-text roles when only byte counts differ. data derives
 * every text, phase label and flag from the stored snapshot at read time. The profile-name map
 * changes display names without touching the rows.
 */
#include "tunnels/TunnelStatusListModel.h"

#include "common/UuidText.h"
#include "tunnels/LocalTunnelModel.h"
#include "tunnels/TunnelPhaseLabel.h"

#include <QLocale>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

TunnelStatusListModel::TunnelStatusListModel(QObject *parent)
    : KeyedListModel(parent)
{
}

void TunnelStatusListModel::setTunnelModel(LocalTunnelModel *model)
{
    // The same pointer returns early, so no signal and no refresh.
    if (model == m_tunnelModel)
        return;
    // Drops every connection from the old model to this object, so its later tunnelsChanged no
    // longer refresh these rows.
    if (m_tunnelModel)
        disconnect(m_tunnelModel, nullptr, this, nullptr);
    m_tunnelModel = model;
    if (model)
        connect(model, &LocalTunnelModel::tunnelsChanged, this, &TunnelStatusListModel::refresh);
    Q_EMIT tunnelModelChanged();
    // Refresh runs also when the model becomes null, which empties the rows.
    refresh();
}

QString TunnelStatusListModel::hostId() const
{
    return m_hostID.isNull() ? QString() : UuidText::toString(m_hostID);
}

void TunnelStatusListModel::setHostId(const QString &hostId)
{
    // Unreadable text becomes the null id. With HostTunnels that matches only tunnels whose host
    // id is null; with OtherActiveTunnels it lists the active tunnels of every host with a
    // non-null id.
    const QUuid id = UuidText::parse(hostId).value_or(QUuid());
    if (id == m_hostID)
        return;
    m_hostID = id;
    Q_EMIT hostIdChanged();
    refresh();
}

void TunnelStatusListModel::setScope(Scope scope)
{
    if (scope == m_scope)
        return;
    m_scope = scope;
    Q_EMIT scopeChanged();
    refresh();
}

void TunnelStatusListModel::setProfileNames(const QVariantMap &names)
{
    if (names == m_profileNames)
        return;
    m_profileNames = names;
    Q_EMIT profileNamesChanged();
    // New names leave the row set alone and touch only DisplayNameRole of every row. With no rows
    // nothing is emitted, since index(0) to index(-1) would span no rows.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {DisplayNameRole});
}

int TunnelStatusListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TunnelStatusListModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes that are invalid, out of range, from another model, or that have a parent;
    // the list is flat.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LocalTunnelSnapshot &tunnel = m_rows.at(index.row());
    // The phase label, runtime info and failed flag are worked out for every role asked, whether
    // or not that role uses them.
    const TunnelPhaseLabel phase = TunnelPhaseLabel::card(tunnel);
    const LocalPortForwardRuntimeInfo &info = tunnel.state.info();
    const bool isFailed = tunnel.state.phase() == LocalTunnelState::Phase::Failed;
    switch (role) {
    case TunnelIdRole:
        return UuidText::toString(tunnel.id);
    case DisplayNameRole:
        return displayName(tunnel);
    case HostNameRole:
        return tunnel.host.name;
    case ConfigurationTextRole:
        return configurationText(tunnel.configuration);
    case PhaseTitleRole:
        return phase.title;
    case PhaseSymbolRole:
        return phase.symbol;
    case PhaseToneRole:
        return phase.tone;
    case PhaseDetailRole:
        return phase.detail;
    case DetailIsFailureRole:
        return phase.detailIsFailure;
    case IsListeningRole:
        return tunnel.state.isRunning();
    case ListeningTextRole:
        // Shows the bound port from the runtime info, not the configured local port.
        return u"%1:%2"_s.arg(info.localBindHost).arg(info.boundPort);
    case ForwardingTextRole:
        return u"%1:%2"_s.arg(info.remoteHost).arg(info.remotePort);
    case BytesOutTextRole:
        return byteCountText(tunnel.bytesToRemote);
    case BytesInTextRole:
        return byteCountText(tunnel.bytesFromRemote);
    case LastConnectionErrorRole:
        return lastConnectionErrorText(tunnel);
    case StopTitleRole:
        // A failed tunnel's button reads as dismissing, but both titles lead to the same stop()
        // call.
        return isFailed ? u"Dismiss Tunnel"_s : u"Stop Tunnel"_s;
    case CanStopRole:
        // Stopping is disabled while the tunnel is busy.
        return !tunnel.state.isBusy();
    default:
        return {};
    }
}

QHash<int, QByteArray> TunnelStatusListModel::roleNames() const
{
    return {
        {TunnelIdRole, "tunnelId"},
        {DisplayNameRole, "displayName"},
        {HostNameRole, "hostName"},
        {ConfigurationTextRole, "configurationText"},
        {PhaseTitleRole, "phaseTitle"},
        {PhaseSymbolRole, "phaseSymbol"},
        {PhaseToneRole, "phaseTone"},
        {PhaseDetailRole, "phaseDetail"},
        {DetailIsFailureRole, "detailIsFailure"},
        {IsListeningRole, "isListening"},
        {ListeningTextRole, "listeningText"},
        {ForwardingTextRole, "forwardingText"},
        {BytesOutTextRole, "bytesOutText"},
        {BytesInTextRole, "bytesInText"},
        {LastConnectionErrorRole, "lastConnectionError"},
        {StopTitleRole, "stopTitle"},
        {CanStopRole, "canStop"},
    };
}

void TunnelStatusListModel::stop(const QString &tunnelId)
{
    // Unreadable id text or a missing tunnel model does nothing.
    if (const std::optional<QUuid> id = UuidText::parse(tunnelId); id && m_tunnelModel)
        m_tunnelModel->stop(*id);
}

QString TunnelStatusListModel::byteCountText(quint64 bytes)
{
    // formattedDataSize takes a qint64, so larger totals are clamped first to keep the cast from
    // turning negative. For example, 1,500,000 bytes gives "1.5 MB": one decimal, in SI units.
    constexpr quint64 largest = quint64(std::numeric_limits<qint64>::max());
    return QLocale().formattedDataSize(qint64(std::min(bytes, largest)), 1, QLocale::DataSizeSIFormat);
}

QString TunnelStatusListModel::lastConnectionErrorText(const LocalTunnelSnapshot &tunnel)
{
    const QString error = tunnel.lastConnectionError.value_or(QString());
    // With no counted failures, only the error text is returned; it is empty when
    // lastConnectionError holds nothing.
    if (tunnel.failedConnections == 0)
        return error;
    // Only the time of day is shown, in 24-hour form.
    const QString time = QLocale().toString(tunnel.lastConnectionFailureAt.time(), u"HH:mm:ss"_s);
    const QString count = tunnel.failedConnections == 1
        ? u"1 connection failed"_s
        : u"%1 connections failed"_s.arg(QLocale().toString(tunnel.failedConnections));
    // With one failure at 09:15:00 and the error "refused", this gives "1 connection failed, the
    // last at 09:15:00:\nrefused".
    return count + u", the last at "_s + time + u":\n"_s + error;
}

QString TunnelStatusListModel::configurationText(const LocalPortForwardConfiguration &configuration)
{
    return u"%1:%2 \u2192 %3:%4"_s.arg(configuration.localBindHost)
        .arg(configuration.localPort)
        .arg(configuration.remoteHost)
        .arg(configuration.remotePort);
}

void TunnelStatusListModel::refresh()
{
    const QList<LocalTunnelSnapshot> rows = wantedRows();
    // The count is taken before arrangeRows changes m_rows, so countChanged fires only when the
    // length really differs.
    const int before = count();
    // The loop below compares m_rows with rows position by position, so it relies on arrangeRows
    // leaving m_rows aligned with rows by tunnel id. Rows just inserted already equal their
    // snapshot and are skipped.
    arrangeRows(m_rows, rows, [](const LocalTunnelSnapshot &tunnel) { return tunnel.id; });
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row) == m_rows.at(row))
            continue;
        // The roles are worked out before the overwrite, because they compare the old snapshot
        // with the new one.
        const QList<int> roles = changedRoles(m_rows.at(row), rows.at(row));
        m_rows[row] = rows.at(row);
        // An empty roles list tells views that every role of the row changed.
        Q_EMIT dataChanged(index(row), index(row), roles);
    }
    if (count() != before)
        Q_EMIT countChanged();
}

QList<int> TunnelStatusListModel::changedRoles(const LocalTunnelSnapshot &before, const LocalTunnelSnapshot &after)
{
    // A running tunnel changes mostly its byte counts: then only their two
    // texts are read again and laid out, not the whole card.
    LocalTunnelSnapshot countsAside = after;
    // Copying the old byte counts into the new snapshot isolates every other field. If the two
    // still differ, the whole row changed. For example, when only bytesToRemote goes from 100 to
    // 250, the result is just BytesOutTextRole.
    countsAside.bytesToRemote = before.bytesToRemote;
    countsAside.bytesFromRemote = before.bytesFromRemote;
    if (countsAside != before)
        return {};
    QList<int> roles;
    if (after.bytesToRemote != before.bytesToRemote)
        roles.append(BytesOutTextRole);
    if (after.bytesFromRemote != before.bytesFromRemote)
        roles.append(BytesInTextRole);
    return roles;
}

QList<LocalTunnelSnapshot> TunnelStatusListModel::wantedRows() const
{
    QList<LocalTunnelSnapshot> rows;
    if (!m_tunnelModel)
        return rows;
    for (const LocalTunnelSnapshot &tunnel : m_tunnelModel->tunnels()) {
        // HostTunnels keeps this host's tunnels in any state. OtherActiveTunnels keeps active
        // tunnels of other hosts. Rows follow the order of tunnels().
        const bool wanted = m_scope == Scope::HostTunnels ? tunnel.host.id == m_hostID
                                                          : tunnel.host.id != m_hostID && tunnel.state.isActive();
        if (wanted)
            rows.append(tunnel);
    }
    return rows;
}

QString TunnelStatusListModel::displayName(const LocalTunnelSnapshot &tunnel) const
{
    // A profile's current name wins when the tunnel came from a profile listed in the map;
    // otherwise the snapshot's own name is shown.
    if (tunnel.profileID) {
        const auto name = m_profileNames.constFind(UuidText::toString(*tunnel.profileID));
        if (name != m_profileNames.cend())
            return name->toString();
    }
    return tunnel.displayName;
}
