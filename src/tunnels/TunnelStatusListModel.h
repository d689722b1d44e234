#pragma once

#include "common/KeyedListModel.h"
#include "tunnels/LocalTunnelSnapshot.h"

#include <QPointer>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include "tunnels/LocalTunnelModel.h"

// The tunnels one part of the tunnels sheet lists, one row per snapshot in
// the tunnel model's order: the sheet host's tunnels in any state (the
// status cards), or the other hosts' active ones. A change of one tunnel
// (its bytes, its phase) changes its row only; tunnels that come or go
// insert or remove their rows alone, so the cards of the others stay.
class TunnelStatusListModel : public KeyedListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(LocalTunnelModel *tunnelModel READ tunnelModel WRITE setTunnelModel NOTIFY tunnelModelChanged)
    /// The sheet's host, as id text.
    Q_PROPERTY(QString hostId READ hostId WRITE setHostId NOTIFY hostIdChanged)
    Q_PROPERTY(Scope scope READ scope WRITE setScope NOTIFY scopeChanged)
    /// The display names of the host's saved profiles by profile id text; a
    /// card of a tunnel started from one of them shows the profile's
    /// current name.
    Q_PROPERTY(QVariantMap profileNames READ profileNames WRITE setProfileNames NOTIFY profileNamesChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum class Scope {
        // The host's tunnels, whatever their state.
        HostTunnels,
        // Listening, starting or stopping tunnels of every other host.
        OtherActiveTunnels,
    };
    Q_ENUM(Scope)

    enum Role {
        TunnelIdRole = Qt::UserRole + 1,
        DisplayNameRole,
        HostNameRole,
        // "localBind:port → remote:port"
        ConfigurationTextRole,
        PhaseTitleRole,
        PhaseSymbolRole,
        PhaseToneRole,
        PhaseDetailRole,
        DetailIsFailureRole,
        // The listener is open (also while the SSH connection is being made
        // again): the card shows where it listens.
        IsListeningRole,
        ListeningTextRole,
        ForwardingTextRole,
        BytesOutTextRole,
        BytesInTextRole,
        // How many forwarded connections failed since the tunnel's phase
        // last changed and when the last did, then the latest failure;
        // empty when there is none.
        LastConnectionErrorRole,
        StopTitleRole,
        CanStopRole,
    };
    Q_ENUM(Role)

    explicit TunnelStatusListModel(QObject *parent = nullptr);

    LocalTunnelModel *tunnelModel() const { return m_tunnelModel; }
    void setTunnelModel(LocalTunnelModel *model);
    QString hostId() const;
    void setHostId(const QString &hostId);
    Scope scope() const { return m_scope; }
    void setScope(Scope scope);
    QVariantMap profileNames() const { return m_profileNames; }
    void setProfileNames(const QVariantMap &names);
    int count() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Stops (or, for a failed tunnel, dismisses) the row's tunnel; the task
    // runs to its end, also after the sheet has closed.
    Q_INVOKABLE void stop(const QString &tunnelId);

    // A byte total as shown: limited to the largest signed 64-bit value,
    // then written in decimal units ("1.5 MB").
    static QString byteCountText(quint64 bytes);
    // "host:port → host:port", ports in plain digits.
    static QString configurationText(const LocalPortForwardConfiguration &configuration);
    // "3 connections failed, the last at 14:02:11:" and the latest failure
    // on a line of its own; the failure alone while none is counted.
    static QString lastConnectionErrorText(const LocalTunnelSnapshot &tunnel);

Q_SIGNALS:
    void tunnelModelChanged();
    void hostIdChanged();
    void scopeChanged();
    void profileNamesChanged();
    void countChanged();

private:
    void refresh();
    QList<LocalTunnelSnapshot> wantedRows() const;
    // The roles whose data differ between two snapshots of one tunnel; an
    // empty list stands for all of them.
    static QList<int> changedRoles(const LocalTunnelSnapshot &before, const LocalTunnelSnapshot &after);
    QString displayName(const LocalTunnelSnapshot &tunnel) const;

    QPointer<LocalTunnelModel> m_tunnelModel;
    QUuid m_hostID;
    Scope m_scope = Scope::HostTunnels;
    QVariantMap m_profileNames;
    QList<LocalTunnelSnapshot> m_rows;
};
