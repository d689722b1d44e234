/*
 * Keeps a queue of keyring accounts still to delete, saved as a JSON array through StoreKeeper,
 * and works through it in passes on a worker thread. removeHostItems turns a host into its four
 * account names, and add merges them into m_pending, saves, then resume queues startPass on the
 * event loop. startPass drops entries whose owner is in use, copies the account list and deletes
 * in order until the first failure. endPass, back on this object's thread, trims the removed
 * prefix and saves. It then reports the failure through tell and starts another pass when entries
 * arrived in the meantime.
 */
#include "secrets/KeyringRemovals.h"

#include "common/UuidText.h"
#include "common/VisibleText.h"
#include "platform/ContextContinuation.h"
#include "platform/StoreKeeper.h"
#include "platform/WorkerFuture.h"
#include "secrets/KeychainSecrets.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using Status = SecretStore::Status;

// Atomic, so a store in setShared and a read in shared on different threads do not race; nullptr
// makes shared fall back to its own instance.
std::atomic<KeyringRemovals *> installed{nullptr};

// The secret kinds a host owns. removeHostItems removes these and isHostAccount accepts only
// these, so a kind added here is both removed and read back from the file.
const KeychainSecretKind hostKinds[] = {KeychainSecretKind::password, KeychainSecretKind::privateKey,
                                        KeychainSecretKind::passphrase, KeychainSecretKind::hostKeyFingerprint};

// True when account is the name KeychainSecrets::account derives for hostID and one of hostKinds,
// which ties a stored account to its stored owner.
bool isHostAccount(const QUuid &hostID, const QString &account)
{
    return std::any_of(std::begin(hostKinds), std::end(hostKinds), [&](KeychainSecretKind kind) {
        return KeychainSecrets::account(hostID, kind) == account;
    });
}

struct StoredEntry
{
    QUuid ownerID;
    QString account;
    QString ownerName;
};

// Entries of a file written by this class; anything else in it (an account
// that is not one of its owner's, a planted entry) is never acted on.
std::optional<QList<StoredEntry>> decode(const QByteArray &bytes)
{
    // Malformed bytes give a null document, which is not an array, so a damaged file decodes to
    // nullopt and load treats it as an empty list.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isArray())
        return std::nullopt;
    QList<StoredEntry> entries;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject object = value.toObject();
        const std::optional<QUuid> owner = UuidText::parse(object.value("owner"_L1).toString());
        const QString account = object.value("account"_L1).toString();
        // One entry that fails the check rejects the whole file rather than being skipped. A
        // missing owner field reaches UuidText::parse as an empty string.
        if (!owner || !isHostAccount(*owner, account))
            return std::nullopt;
        entries.append({*owner, account, object.value("name"_L1).toString()});
    }
    return entries;
}

QString ownerText(const QString &name)
{
    // An empty stored name reads as "a deleted host" in the failure message; any other name is
    // quoted through VisibleText.
    return name.isEmpty() ? u"a deleted host"_s : VisibleText::quoted(name);
}

} // namespace

KeyringRemovals::KeyringRemovals(const QString &fileName, QObject *parent)
    : QObject(parent)
    , m_fileName(fileName)
{
    load();
}

KeyringRemovals::~KeyringRemovals()
{
    // A pass under way stops before its next item; the item in hand may
    // still wait for the keyring, on its worker, not here.
    m_stopping->store(true);
}

KeyringRemovals *KeyringRemovals::shared()
{
    if (KeyringRemovals *removals = installed.load())
        return removals;
    // Built once, on first use while nothing is installed, and never deleted. It has no file name,
    // so it neither loads nor saves. It is moved to the application's thread so that its queued
    // startPass and its continuations run there, even when shared is first reached from another
    // thread.
    static KeyringRemovals *const fallback = [] {
        auto *removals = new KeyringRemovals;
        if (QCoreApplication::instance() && removals->thread() != QCoreApplication::instance()->thread())
            removals->moveToThread(QCoreApplication::instance()->thread());
        return removals;
    }();
    return fallback;
}

void KeyringRemovals::setShared(KeyringRemovals *removals)
{
    installed.store(removals);
}

void KeyringRemovals::removeHostItems(const QUuid &hostID, const QString &hostName)
{
    QList<Entry> entries;
    for (KeychainSecretKind kind : hostKinds)
        entries.append({hostID, KeychainSecrets::account(hostID, kind), hostName, true});
    add(entries);
}

void KeyringRemovals::setInUse(std::function<bool(const QUuid &)> isInUse)
{
    m_isInUse = std::move(isInUse);
}

QStringList KeyringRemovals::pendingOwners() const
{
    QStringList owners;
    for (const Entry &entry : m_pending) {
        if (!owners.contains(entry.ownerName))
            owners.append(entry.ownerName);
    }
    return owners;
}

void KeyringRemovals::dismiss()
{
    if (m_message.isEmpty())
        return;
    m_message.clear();
    Q_EMIT messageChanged();
}

void KeyringRemovals::add(const QList<Entry> &entries)
{
    for (const Entry &entry : entries) {
        // Deduplicates by account. A repeated request keeps the entry's first place and ownerName
        // in the queue, but marks it untold again so that a later failure is told once more.
        const auto listed = std::find_if(m_pending.begin(), m_pending.end(),
                                         [&](const Entry &pending) { return pending.account == entry.account; });
        if (listed == m_pending.end())
            m_pending.append(entry);
        else
            listed->untold = true;
    }
    save();
    resume();
}

void KeyringRemovals::resume()
{
    // Later, so that whoever asked has finished its change first: a host
    // that is being deleted may still be listed.
    QMetaObject::invokeMethod(this, &KeyringRemovals::startPass, Qt::QueuedConnection);
}

void KeyringRemovals::startPass()
{
    // A pass already running calls startPass again from endPass when entries were added meanwhile,
    // so a second concurrent pass is not started here.
    if (m_removing)
        return;
    if (m_isInUse) {
        // Entries whose owner is in use again are forgotten rather than deleted, and the file is
        // rewritten only when at least one was dropped.
        const qsizetype dropped = m_pending.removeIf([&](const Entry &entry) { return m_isInUse(entry.ownerID); });
        if (dropped > 0)
            save();
    }
    if (m_pending.isEmpty())
        return;
    m_removing = true;
    QStringList accounts;
    for (const Entry &entry : std::as_const(m_pending))
        accounts.append(entry.account);

    // The worker captures the account list and the shared stop flag by value, not this, so it can
    // outlive the object. Once the flag is set, each remaining account reports Unavailable without
    // touching the keyring. For example, with accounts [a, b, c] where b fails, the outcome is
    // removed 1 with b's status.
    const QFuture<PassOutcome> future = onWorker([accounts, stopping = m_stopping] {
        PassOutcome outcome;
        for (const QString &account : accounts) {
            outcome.failure = stopping->load() ? Status::Unavailable : KeychainSecrets::deleteItem(account);
            if (outcome.failure != Status::Success)
                break;
            ++outcome.removed;
        }
        return outcome;
    });
    // passSize records how many entries this pass covered, so that endPass can tell newly added
    // entries from the ones that failed.
    continueInContext(future, this, [this, passSize = accounts.size()](const QFuture<PassOutcome> &ended) {
        endPass(passSize, ended.result());
    });
}

void KeyringRemovals::endPass(qsizetype passSize, const PassOutcome &outcome)
{
    m_removing = false;
    // Deletion ran from the front of m_pending, and while m_removing is set, add only appends. The
    // first outcome.removed entries are therefore exactly those deleted.
    m_pending.remove(0, outcome.removed);
    save();
    if (outcome.failure != Status::Success)
        tell(outcome.failure);
    // Asked for while the pass ran: they get a pass of their own, whatever
    // this one met.
    if (m_pending.size() > passSize - outcome.removed)
        startPass();
    // idle is emitted only when no follow-up pass was started.
    if (!m_removing)
        Q_EMIT idle();
}

void KeyringRemovals::tell(Status failure)
{
    // A failure is told only when some pending entry was asked for in this run. Clearing the flags
    // keeps the same leftovers from being told again until they are asked for again. The message
    // names every pending owner, not just the untold ones.
    const bool untold = std::any_of(m_pending.cbegin(), m_pending.cend(), [](const Entry &entry) { return entry.untold; });
    if (!untold)
        return;
    for (Entry &entry : m_pending)
        entry.untold = false;
    QStringList owners;
    for (const QString &name : pendingOwners())
        owners.append(ownerText(name));
    // An English locale joins the names to fit the English sentence, for example "A, B and C".
    const QString names = QLocale(QLocale::English).createSeparatedList(owners);
    m_message = u"The saved passwords, keys and trusted host keys of %1 could not be removed. %2 "
                u"Ottavel removes them the next time it starts or deletes a host."_s
                    .arg(names, KeychainSecrets::statusText(failure));
    Q_EMIT messageChanged();
}

void KeyringRemovals::load()
{
    if (m_fileName.isEmpty())
        return;
    const std::optional<QList<StoredEntry>> stored = StoreKeeper::shared()->load(m_fileName, &decode);
    // Entries read from the file start with untold false, so a failure on them alone produces no
    // message.
    for (const StoredEntry &entry : stored.value_or(QList<StoredEntry>()))
        m_pending.append({entry.ownerID, entry.account, entry.ownerName, false});
}

void KeyringRemovals::save() const
{
    if (m_fileName.isEmpty())
        return;
    QJsonArray entries;
    for (const Entry &entry : m_pending)
        entries.append(QJsonObject{{"owner"_L1, UuidText::toString(entry.ownerID)},
                                   {"account"_L1, entry.account},
                                   {"name"_L1, entry.ownerName}});
    StoreKeeper::shared()->save(m_fileName, u"the list of secrets still to remove from the system keyring"_s,
                                QJsonDocument(entries).toJson(QJsonDocument::Compact));
}
