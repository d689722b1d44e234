#pragma once

#include "stores/CloudPushQueue.h"
#include "records/Host.h"
#include "stores/HostListChange.h"
#include "stores/HostTombstones.h"
#include "platform/DataFolder.h"
#include "platform/StoreSetAside.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtQmlIntegration/qqmlintegration.h>

#include <chrono>
#include <optional>

class CloudKeyValueStore;
struct CloudHostRecords;
class StoreKeeper;

// The one owner of the saved hosts. Keeps them in host order, writes them and
// the deletion tombstones to "hosts.json" and "host-tombstones.json" after
// every change, and mirrors both into the cloud key-value store ("hosts.v1",
// "hostTombstones.v1") so the list follows the user's devices. A deletion
// leaves a tombstone (id and time, never pruned) so that a copy still held
// elsewhere is not brought back by a later merge.
//
// A file that does not load is set aside and the store starts without it; a
// save that fails is kept and written later (both through StoreKeeper, which
// tells the person). A host that repeats an earlier host's id, in the file or
// the cloud, is kept under an id of its own, and the person is told which.
//
// Lives on the main thread. Files are written inline; pushes after local
// changes run on a background thread of their own, in order, with value
// snapshots; merges with the cloud run on the main thread.
class HostStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app creates the one host store and hands it to its screens.")

    // The saved hosts, always in host order.
    Q_PROPERTY(QList<Host> hosts READ hosts NOTIFY hostsChanged)

public:
    static const QString cloudHostsKey;
    static const QString cloudTombstonesKey;

    // Loads "hosts.json" and "host-tombstones.json" from `folder` (created
    // when missing), then pulls from `cloud` and follows its changes. The
    // cloud store must outlive this store.
    explicit HostStore(CloudKeyValueStore *cloud, const QString &folder = DataFolder::path(),
                       QObject *parent = nullptr);

    QList<Host> hosts() const;
    HostTombstoneMap tombstones() const;
    QString fileName() const;
    QString tombstoneFileName() const;

    // Inserts or replaces the host with the same id, stamping modifiedAt with
    // the current time and clearing a tombstone of that id. Refused, with
    // the reason in a sentence for the person and nothing changed, when
    // Host::refusal() refuses the host or the list would grow past what the
    // store reads back (StoreFile::maximumStoreSize).
    std::optional<QString> upsert(Host host);
    // upsert for many hosts as one change: one sort, one write of each file
    // and one cloud push. A later host with the same id as an earlier one
    // replaces it. Refused whole, as upsert is, saying how many of the hosts
    // would fit.
    std::optional<QString> upsertAll(QList<Host> hosts);
    // What upsertAll would say of these hosts, changing nothing.
    std::optional<QString> refusalOfUpsert(const QList<Host> &hosts) const;
    // upsertAll worked out from `base` (a copy of hosts()) without the store:
    // safe on any thread, for a change too large to work out on the main
    // thread. Stamped `now`.
    static HostListChange planChange(QList<Host> base, QList<Host> changed, const QDateTime &now);
    // Makes a planned change, as upsertAll does; one planned from a list
    // that has changed since is worked out again first.
    std::optional<QString> commit(HostListChange change);
    // Removes the host, detaches it from hosts that jumped through it,
    // removes its secrets and remembered tmux session and leaves a tombstone;
    // all of this also for an id that is not in the list.
    Q_INVOKABLE void deleteHost(const QUuid &id);
    // Records a connection when `date` is later than the last one recorded.
    Q_INVOKABLE void markConnected(const QUuid &id, const QDateTime &date);

    // Merges the cloud's hosts and tombstones into this store; publishes and
    // writes only when that changed something, and pushes when it did or
    // when the cloud, read whole, lacks part of the merged state. A cloud
    // value that does not decode counts as empty and is overwritten only by
    // a change, which first copies it into the data folder. A host the merge
    // drops loses its secrets and remembered tmux session, as in deleteHost.
    //
    // The cloud's list is read record by record (CloudHostRecords): a
    // record this build cannot read, or a host that Host::refusal() refuses
    // (a port no one can dial, an overlong text), is left out, as the host
    // editor would not save it; the records left out are told through
    // StoreKeeper, once for the merge, with the hosts here whose id they
    // hold, and every push keeps them in the cloud as they were, also
    // beside a later host with the same id. A record taken is pushed back
    // as it came until this device changes its host, and then keeps the
    // keys this build does not know (CloudHostRecords::listToPush). Every
    // date later than clockAllowance past this device's clock, here or in
    // the cloud, is merged as that late, so that a device with a wrong clock
    // (or a damaged value) does not win every later merge; while the cloud
    // holds such a date, a change is pushed only when the cloud lacks part
    // of the merged state.
    void mergeFromCloud();
    // One host as held here and in the cloud: the copy with the later
    // modifiedAt (this device's on a tie), with the later lastConnectedAt of
    // the two.
    static Host mergeHost(const Host &local, const Host &remote);
    // Whether the cloud copy lacks a host, a tombstone, a later edit or a
    // later connection time of the merged state, or holds a host it dropped.
    // The hosts of `heldIDs`, whose place in the cloud a record left out
    // holds (CloudHostRecords::idsHeldFrom), are not judged.
    static bool cloudIsBehind(const QList<Host> &remoteHosts, const HostTombstoneMap &remoteTombstones,
                              const QList<Host> &merged, const HostTombstoneMap &tombstones,
                              const QSet<QUuid> &heldIDs);

    // How far another device's clock may run ahead of this one's.
    static constexpr std::chrono::minutes clockAllowance{5};

Q_SIGNALS:
    void hostsChanged();

private:
    void load();
    void setHosts(QList<Host> hosts);
    // The list with the changed hosts in, stamped `now`, in host order.
    static QList<Host> withChanges(QList<Host> hosts, QList<Host> changed, const QDateTime &now);
    // Why the list may not be written with `changed` in: a host refused, or
    // too large a list.
    static std::optional<QString> refusalOf(const QList<Host> &changed, const QList<Host> &hosts);
    // Removes what this device keeps of a deleted host outside the list: its
    // keychain items (off the main thread, see KeyringRemovals; `name` tells
    // the person which host's items stayed) and its remembered tmux session.
    static void forgetDeletedHost(const QUuid &id, const QString &name);
    void saveToDisk();
    // Saves and pushes a snapshot of the current state off the main thread.
    void commitChange();
    void pushNow();
    // Tells the records of the cloud's list that were left out, once, with
    // the merged hosts that stay here since a record left out holds their id.
    void tellLeftOutRecords(const CloudHostRecords &remote, const QList<Host> &merged, const QSet<QUuid> &heldIDs);
    // Tells the hosts given ids of their own (clauses naming them) as read
    // from `path`, a file or a cloud key.
    void tellRepeatedIDs(const QStringList &renamed, const QString &path, StoreSetAside::Origin origin);
    // Any thread. Copies that cannot be made in `folder` leave the value
    // they would keep unwritten.
    static void pushToCloud(CloudKeyValueStore *cloud, const QString &folder, const QList<Host> &hosts,
                            const HostTombstoneMap &tombstones);
    // Keeps a copy of a cloud value that this build cannot read in `folder`,
    // telling where; false when no copy could be made.
    static bool keepUnreadableValue(const QString &folder, const QString &key, const QByteArray &value);
    void startCloudMirror();

    CloudKeyValueStore *m_cloud;
    // Writes the files, tells what failed and writes it again later.
    StoreKeeper *m_keeper;
    QString m_fileName;
    QString m_tombstoneFileName;
    QList<Host> m_hosts;
    HostTombstoneMap m_tombstones;
    // The tombstones as last handed to the keeper (or read at start).
    QByteArray m_savedTombstones;
    // Declared last: destroyed first, it waits for the pushes in flight.
    CloudPushQueue m_pushes;
};
