#include "stores/HostStore.h"

#include "common/JsonFields.h"
#include "secrets/KeyringRemovals.h"
#include "stores/LastTmuxSession.h"
#include "platform/CloudKeyValueStore.h"
#include "platform/DataFolder.h"
#include "platform/StoreKeeper.h"
#include "stores/CloudHostRecords.h"
#include "stores/StoreProblemText.h"
#include "common/VisibleText.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Gives each host that repeats an earlier host's id an id of its own, so
// that no record of the list is lost to another with its id. The new id
// comes from the old one and the copy's place among the hosts holding it,
// so every start, and every device reading the same list, makes the same
// one. Returns, for each host given one, a clause for the person naming it
// and the host whose id it repeated.
QStringList giveRepeatedIDsTheirOwn(QList<Host> &hosts)
{
    QSet<QUuid> taken;
    for (const Host &host : std::as_const(hosts))
        taken.insert(host.id);
    QHash<QUuid, QString> firstNames;
    QHash<QUuid, int> seen;
    QStringList renamed;
    for (Host &host : hosts) {
        int &copies = seen[host.id];
        if (copies++ == 0) {
            firstNames.insert(host.id, host.name);
            continue;
        }
        const QUuid original = host.id;
        for (int copy = copies; taken.contains(host.id); ++copy)
            host.id = QUuid::createUuidV5(original, u"copy %1"_s.arg(copy));
        taken.insert(host.id);
        renamed << u"%1 repeated the id of %2 and was given its own"_s.arg(
            VisibleText::quoted(host.name), VisibleText::quoted(firstNames.value(original)));
    }
    return renamed;
}

// Each returns whether it moved a date back to `latest`.
bool clampDate(QDateTime &date, const QDateTime &latest)
{
    if (date <= latest)
        return false;
    date = latest;
    return true;
}

bool clampDates(QList<Host> &hosts, const QDateTime &latest)
{
    bool clamped = false;
    for (Host &host : hosts) {
        clamped |= clampDate(host.modifiedAt, latest);
        if (host.lastConnectedAt)
            clamped |= clampDate(*host.lastConnectedAt, latest);
    }
    return clamped;
}

bool clampDates(HostTombstoneMap &tombstones, const QDateTime &latest)
{
    bool clamped = false;
    for (QDateTime &deletedAt : tombstones)
        clamped |= clampDate(deletedAt, latest);
    return clamped;
}

} // namespace

const QString HostStore::cloudHostsKey = QStringLiteral("hosts.v1");
const QString HostStore::cloudTombstonesKey = QStringLiteral("hostTombstones.v1");

HostStore::HostStore(CloudKeyValueStore *cloud, const QString &folder, QObject *parent)
    : QObject(parent)
    , m_cloud(cloud)
    , m_keeper(StoreKeeper::shared())
    , m_fileName(folder + QStringLiteral("/hosts.json"))
    , m_tombstoneFileName(folder + QStringLiteral("/host-tombstones.json"))
{
    // A folder that cannot be made only means that the saves will fail.
    DataFolder::create(folder);
    load();
    startCloudMirror();
}

QList<Host> HostStore::hosts() const
{
    return m_hosts;
}

HostTombstoneMap HostStore::tombstones() const
{
    return m_tombstones;
}

QString HostStore::fileName() const
{
    return m_fileName;
}

QString HostStore::tombstoneFileName() const
{
    return m_tombstoneFileName;
}

std::optional<QString> HostStore::upsert(Host host)
{
    return upsertAll({std::move(host)});
}

std::optional<QString> HostStore::upsertAll(QList<Host> changed)
{
    return commit(planChange(m_hosts, std::move(changed), QDateTime::currentDateTimeUtc()));
}

std::optional<QString> HostStore::refusalOfUpsert(const QList<Host> &hosts) const
{
    return planChange(m_hosts, hosts, QDateTime::currentDateTimeUtc()).refusal;
}

HostListChange HostStore::planChange(QList<Host> base, QList<Host> changed, const QDateTime &now)
{
    QList<Host> hosts = withChanges(base, changed, now);
    std::optional<QString> refusal = refusalOf(changed, hosts);
    if (refusal)
        hosts.clear();
    return {std::move(base), std::move(changed), std::move(hosts), std::move(refusal)};
}

std::optional<QString> HostStore::commit(HostListChange change)
{
    // Lists that share their data are equal at once; a merge or an edit
    // since the plan makes the comparison look at the hosts.
    if (change.base != m_hosts)
        change = planChange(m_hosts, std::move(change.changed), QDateTime::currentDateTimeUtc());
    if (change.refusal)
        return change.refusal;
    for (const Host &host : std::as_const(change.changed))
        m_tombstones.remove(host.id);
    setHosts(std::move(change.hosts));
    commitChange();
    return std::nullopt;
}

QList<Host> HostStore::withChanges(QList<Host> hosts, QList<Host> changed, const QDateTime &now)
{
    QHash<QUuid, qsizetype> indexByID;
    for (qsizetype i = 0; i < hosts.size(); ++i)
        indexByID.insert(hosts.at(i).id, i);
    for (Host &host : changed) {
        host.modifiedAt = now;
        const auto existing = indexByID.constFind(host.id);
        if (existing != indexByID.constEnd()) {
            hosts[*existing] = std::move(host);
        } else {
            indexByID.insert(host.id, hosts.size());
            hosts.append(std::move(host));
        }
    }
    Host::sortByHostOrder(hosts);
    return hosts;
}

std::optional<QString> HostStore::refusalOf(const QList<Host> &changed, const QList<Host> &hosts)
{
    for (const Host &host : changed) {
        if (const std::optional<QString> reason = host.refusal())
            return tr("A host can\u2019t be saved: %1.").arg(*reason);
    }
    const qint64 excess = Host::listToJson(hosts).size() - StoreFile::maximumStoreSize;
    if (excess <= 0)
        return std::nullopt;
    const QString bound = StoreProblemText::boundText(StoreFile::maximumStoreSize);
    if (changed.size() == 1)
        return tr("Your host list is full: with this host it would be larger than %1, more than Ottavel reads back "
                  "at start. Delete some hosts first.")
            .arg(bound);
    // Each host takes its own JSON and a comma: leaving out the last ones
    // until their bytes cover the excess leaves the ones that fit. A later
    // save stamps them with another time, whose shortest decimal form may
    // be longer than this one's, so each time is counted at the widest a
    // number is written: the hosts said to fit then fit whenever they are
    // saved.
    constexpr qint64 widestNumber = 24;
    const auto numberWidth = [](const QDateTime &date) {
        return qint64(QJsonDocument(QJsonArray{JsonFields::fromDate(date)}).toJson(QJsonDocument::Compact).size()) - 2;
    };
    const auto stamped = std::find_if(hosts.cbegin(), hosts.cend(),
                                      [&](const Host &host) { return host.id == changed.constFirst().id; });
    qint64 worst = excess + StoreFile::maximumStoreSize
                   + changed.size() * (widestNumber - numberWidth(stamped->modifiedAt));
    qsizetype fitting = changed.size();
    for (; fitting > 0 && worst > StoreFile::maximumStoreSize; --fitting) {
        const Host &host = changed.at(fitting - 1);
        worst -= QJsonDocument(host.toJson()).toJson(QJsonDocument::Compact).size() - numberWidth(host.modifiedAt)
                 + widestNumber + 1;
    }
    const QLocale english(QLocale::English);
    return tr("These %1 hosts would make your host list larger than %2, more than Ottavel reads back at start, "
              "so none was saved. %3 of them fit; choose fewer and try again.")
        .arg(english.toString(changed.size()), bound, english.toString(fitting));
}

void HostStore::deleteHost(const QUuid &id)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<Host> hosts = m_hosts;
    hosts.removeIf([&](const Host &h) { return h.id == id; });
    // Removing hosts and clearing jump hosts cannot change the order.
    for (Host &host : hosts) {
        if (host.jumpHostID == id) {
            host.jumpHostID.reset();
            host.modifiedAt = now;
        }
    }
    const auto deleted = std::find_if(m_hosts.cbegin(), m_hosts.cend(), [&](const Host &h) { return h.id == id; });
    const QString name = deleted == m_hosts.cend() ? QString() : deleted->name;
    setHosts(std::move(hosts));
    forgetDeletedHost(id, name);
    m_tombstones.insert(id, now);
    commitChange();
}

void HostStore::forgetDeletedHost(const QUuid &id, const QString &name)
{
    // The host is gone whatever the keyring says. Its items go off the main
    // thread; those the keyring keeps are removed later.
    KeyringRemovals::shared()->removeHostItems(id, name);
    forgetLastTmuxSession(id);
}

void HostStore::markConnected(const QUuid &id, const QDateTime &date)
{
    const auto found = std::find_if(m_hosts.cbegin(), m_hosts.cend(), [&](const Host &h) { return h.id == id; });
    if (found == m_hosts.cend() || (found->lastConnectedAt && *found->lastConnectedAt >= date))
        return;
    QList<Host> hosts = m_hosts;
    hosts[found - m_hosts.cbegin()].lastConnectedAt = date;
    Host::sortByHostOrder(hosts);
    setHosts(std::move(hosts));
    commitChange();
}

void HostStore::mergeFromCloud()
{
    const std::optional<QByteArray> remoteHostsData = m_cloud->data(cloudHostsKey);
    const CloudHostRecords remote = remoteHostsData ? CloudHostRecords::read(*remoteHostsData) : CloudHostRecords();
    QList<Host> remoteHosts = remote.hosts;
    tellRepeatedIDs(giveRepeatedIDsTheirOwn(remoteHosts), cloudHostsKey, StoreSetAside::Origin::cloudValue);
    const std::optional<QByteArray> remoteTombstonesData = m_cloud->data(cloudTombstonesKey);
    const std::optional<HostTombstoneMap> decodedTombstones
        = remoteTombstonesData ? HostTombstones::decode(*remoteTombstonesData) : std::optional(HostTombstoneMap());
    HostTombstoneMap remoteTombstones = decodedTombstones.value_or(HostTombstoneMap());

    // A cloud store that never held hosts is seeded with ours, even when we
    // have none; an empty or unreadable value there is merged as empty.
    if (remoteHosts.isEmpty() && remoteTombstones.isEmpty() && !remoteHostsData) {
        pushNow();
        return;
    }

    const QDateTime latest = QDateTime::currentDateTimeUtc().addDuration(clockAllowance);
    const bool remoteHostsWereAhead = clampDates(remoteHosts, latest);
    const bool remoteWasAhead = clampDates(remoteTombstones, latest) || remoteHostsWereAhead;
    QList<Host> localHosts = m_hosts;
    HostTombstoneMap tombstones = m_tombstones;
    clampDates(localHosts, latest);
    clampDates(tombstones, latest);

    for (auto it = remoteTombstones.constBegin(); it != remoteTombstones.constEnd(); ++it) {
        const auto local = tombstones.constFind(it.key());
        if (local == tombstones.constEnd() || *local < it.value())
            tombstones.insert(it.key(), it.value());
    }

    QHash<QUuid, Host> byID;
    for (const Host &host : std::as_const(localHosts))
        byID.insert(host.id, host);
    for (const Host &remote : std::as_const(remoteHosts)) {
        const auto local = byID.constFind(remote.id);
        byID.insert(remote.id, local == byID.constEnd() ? remote : mergeHost(*local, remote));
    }

    // A host edited after its deletion survives, and its tombstone stays.
    QList<Host> merged;
    for (const Host &host : std::as_const(byID)) {
        const auto deletedAt = tombstones.constFind(host.id);
        if (deletedAt == tombstones.constEnd() || host.modifiedAt > *deletedAt)
            merged.append(host);
    }
    Host::sortByHostOrder(merged);

    // The cloud may hold less than we do even when it taught us nothing: a
    // device that had not seen our last push yet overwrote it. Pushing the
    // merged state back then is what lets every device end up with it. Only
    // a cloud that is behind is pushed to: two copies of a host edited at the
    // same instant each win on their own device, and pushing those back and
    // forth would never end. A value this build cannot read at all (not a
    // list of records) tells nothing of what the cloud lacks: it stays until
    // a real change here replaces it (keeping a copy), or this device and a
    // newer one would overwrite each other for ever.
    const QSet<QUuid> heldIDs = remote.idsHeldFrom(merged);
    tellLeftOutRecords(remote, merged, heldIDs);
    const bool cloudIsReadable = (!remoteHostsData || remote.isList) && decodedTombstones;
    const bool cloudIsCurrent
        = !cloudIsReadable || !cloudIsBehind(remoteHosts, remoteTombstones, merged, tombstones, heldIDs);
    const bool changed = merged != m_hosts || tombstones != m_tombstones;
    if (changed) {
        // A host deleted on another device takes its secrets with it here
        // too, as a local deletion does.
        QSet<QUuid> kept;
        for (const Host &host : std::as_const(merged))
            kept.insert(host.id);
        for (const Host &host : std::as_const(m_hosts)) {
            if (!kept.contains(host.id))
                forgetDeletedHost(host.id, host.name);
        }
        setHosts(std::move(merged));
        m_tombstones = std::move(tombstones);
        saveToDisk();
    }
    // A date taken in from a clock ahead of ours is not pushed back clamped
    // unless the cloud lacks something: the device with that clock would
    // push its own date again, and the two would write for ever.
    if (!cloudIsCurrent || (changed && !remoteWasAhead))
        pushNow();
}

bool HostStore::cloudIsBehind(const QList<Host> &remoteHosts, const HostTombstoneMap &remoteTombstones,
                              const QList<Host> &merged, const HostTombstoneMap &tombstones,
                              const QSet<QUuid> &heldIDs)
{
    // Tombstones only ever grow or get later, so any difference means the
    // cloud lacks one of ours.
    if (remoteTombstones != tombstones)
        return true;
    QHash<QUuid, const Host *> remoteByID;
    for (const Host &host : remoteHosts)
        remoteByID.insert(host.id, &host);
    qsizetype judged = 0;
    for (const Host &host : merged) {
        if (heldIDs.contains(host.id))
            continue;
        const Host *remote = remoteByID.value(host.id);
        if (!remote || remote->modifiedAt < host.modifiedAt || remote->lastConnectedAt != host.lastConnectedAt)
            return true;
        ++judged;
    }
    // The cloud still holds a host that the merge dropped.
    return judged != remoteByID.size();
}

Host HostStore::mergeHost(const Host &local, const Host &remote)
{
    Host result = remote.modifiedAt > local.modifiedAt ? remote : local;
    if (local.lastConnectedAt && remote.lastConnectedAt)
        result.lastConnectedAt = std::max(*local.lastConnectedAt, *remote.lastConnectedAt);
    else
        result.lastConnectedAt = local.lastConnectedAt ? local.lastConnectedAt : remote.lastConnectedAt;
    return result;
}

void HostStore::load()
{
    // Files that exist but do not load are kept aside, and the store starts
    // empty; nothing is written until the next change, but for a list whose
    // repeated ids were made distinct, which is written as now held.
    bool renumbered = false;
    if (auto hosts = m_keeper->load(m_fileName, &Host::listFromJson, &Host::listRefusal)) {
        const QStringList renamed = giveRepeatedIDsTheirOwn(*hosts);
        renumbered = !renamed.isEmpty();
        tellRepeatedIDs(renamed, m_fileName, StoreSetAside::Origin::file);
        Host::sortByHostOrder(*hosts);
        m_hosts = std::move(*hosts);
    }
    if (auto tombstones = m_keeper->load(m_tombstoneFileName, &HostTombstones::decode))
        m_tombstones = std::move(*tombstones);
    m_savedTombstones = HostTombstones::encode(m_tombstones);
    if (renumbered)
        saveToDisk();
}

void HostStore::setHosts(QList<Host> hosts)
{
    if (hosts == m_hosts)
        return;
    m_hosts = std::move(hosts);
    Q_EMIT hostsChanged();
}

void HostStore::saveToDisk()
{
    // A failure keeps the in-memory state, which the keeper writes once it
    // can, and is told to the person. The tombstones are written only when
    // they changed: a save of hosts alone has nothing else to tell.
    m_keeper->save(m_fileName, tr("your hosts"), Host::listToJson(m_hosts));
    QByteArray tombstones = HostTombstones::encode(m_tombstones);
    if (tombstones == m_savedTombstones)
        return;
    m_keeper->save(m_tombstoneFileName, tr("your host deletions"), tombstones);
    m_savedTombstones = std::move(tombstones);
}

void HostStore::tellLeftOutRecords(const CloudHostRecords &remote, const QList<Host> &merged,
                                   const QSet<QUuid> &heldIDs)
{
    // A host the editor could not have saved, or a record this build cannot
    // read, is not taken; it stays in the cloud (see pushToCloud). The
    // cloud's copy of its id tells nothing of what the cloud lacks.
    if (remote.leftOut.isEmpty())
        return;
    QStringList keptLocal;
    for (const Host &host : merged) {
        if (heldIDs.contains(host.id))
            keptLocal << host.name;
    }
    m_keeper->reportSetAside({.path = cloudHostsKey,
                              .flaw = StoreSetAside::Flaw::refused,
                              .moment = StoreSetAside::Moment::whileRunning,
                              .detail = StoreProblemText::clauses(remote.leftOutReasons()),
                              .origin = StoreSetAside::Origin::cloudValue,
                              .leftOutRecords = remote.leftOut.size(),
                              .tookNone = remote.hosts.isEmpty(),
                              .keptLocal = keptLocal});
}

void HostStore::tellRepeatedIDs(const QStringList &renamed, const QString &path, StoreSetAside::Origin origin)
{
    if (renamed.isEmpty())
        return;
    const bool atStart = origin == StoreSetAside::Origin::file;
    m_keeper->reportSetAside({.path = path,
                              .flaw = StoreSetAside::Flaw::repeatedIDs,
                              .moment = atStart ? StoreSetAside::Moment::atStart : StoreSetAside::Moment::whileRunning,
                              .detail = StoreProblemText::clauses(renamed),
                              .origin = origin});
}

void HostStore::commitChange()
{
    saveToDisk();
    m_pushes.enqueue([cloud = m_cloud, folder = QFileInfo(m_fileName).absolutePath(), hosts = m_hosts,
                      tombstones = m_tombstones] { pushToCloud(cloud, folder, hosts, tombstones); });
}

void HostStore::pushNow()
{
    m_pushes.runNow([this] { pushToCloud(m_cloud, QFileInfo(m_fileName).absolutePath(), m_hosts, m_tombstones); });
}

void HostStore::pushToCloud(CloudKeyValueStore *cloud, const QString &folder, const QList<Host> &hosts,
                            const HostTombstoneMap &tombstones)
{
    // What the cloud holds is read again here, as the push may run a while
    // after the merge: records that this build does not take are put back,
    // and a value it cannot read at all is copied aside before it goes.
    const std::optional<QByteArray> currentHosts = cloud->data(cloudHostsKey);
    const CloudHostRecords current = currentHosts ? CloudHostRecords::read(*currentHosts) : CloudHostRecords();
    if (!currentHosts || current.isList || keepUnreadableValue(folder, cloudHostsKey, *currentHosts))
        cloud->setData(CloudHostRecords::listToPush(hosts, current), cloudHostsKey);
    const std::optional<QByteArray> currentTombstones = cloud->data(cloudTombstonesKey);
    if (!currentTombstones || HostTombstones::decode(*currentTombstones)
        || keepUnreadableValue(folder, cloudTombstonesKey, *currentTombstones))
        cloud->setData(HostTombstones::encode(tombstones), cloudTombstonesKey);
    cloud->synchronize();
}

bool HostStore::keepUnreadableValue(const QString &folder, const QString &key, const QByteArray &value)
{
    const QString copy = StoreFile::keepCopy(folder + u'/' + key, value);
    StoreKeeper::shared()->reportSetAside({.path = key,
                                           .keptAs = copy,
                                           .flaw = StoreSetAside::Flaw::damaged,
                                           .moment = StoreSetAside::Moment::whileRunning,
                                           .origin = StoreSetAside::Origin::cloudValue});
    return !copy.isEmpty();
}

void HostStore::startCloudMirror()
{
    // Queued even when the cloud store reports on this thread (from a push
    // of our own merge): merges run one after another, never nested.
    connect(m_cloud, &CloudKeyValueStore::changedExternally, this, &HostStore::mergeFromCloud,
            Qt::QueuedConnection);
    // The queue's thread is joined before this object goes away, so the
    // queued merge can name it; a merge still pending then is dropped with it.
    m_pushes.post([this] {
        m_cloud->synchronize();
        QMetaObject::invokeMethod(this, &HostStore::mergeFromCloud, Qt::QueuedConnection);
    });
}
