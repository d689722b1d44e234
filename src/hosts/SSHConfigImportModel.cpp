/*
 * Backs the import preview sheet as one flat list: each entry's row and its note rows, then, when
 * there are any, a "Parse Notes" header with rows for skipped Host blocks, global lines and Match
 * lines. Two prefix-sum tables built in setDocument map a row to what it shows by binary search.
 * Selection lives in each id leader's bit, and every change to selection, username or policy
 * reruns refreshPreview. importSelectedEntries works out the writes on the main thread; a pool
 * thread then clears replaced hosts' keyring items and plans the store change, which finishImport
 * commits back on the main thread.
 */
#include "hosts/SSHConfigImportModel.h"

#include "platform/ContextContinuation.h"
#include "hosts/PickerOption.h"
#include "stores/HostStore.h"
#include "secrets/KeychainSecrets.h"
#include "stores/LastTmuxSession.h"
#include "common/StringExtensions.h"
#include "common/TextFolding.h"
#include "platform/LoginName.h"

#include <QDateTime>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <limits>
#include <memory>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

const QString secondaryTint = u"secondary"_s;
const QString orangeTint = u"orange"_s;

// Every note row, whether under an entry, inside an entry's details or under Parse Notes, is this
// map; noteData reads its keys back by role.
QVariantMap noteRow(const QString &title, const QString &detail, const QString &symbol, const QString &tint)
{
    return {{u"kind"_s, u"note"_s}, {u"title"_s, title}, {u"detail"_s, detail}, {u"symbol"_s, symbol},
            {u"tint"_s, tint}};
}

QVariantMap detailLine(const QString &title, const QString &value)
{
    return {{u"kind"_s, u"line"_s}, {u"title"_s, title}, {u"value"_s, value}};
}

// The most of any one value a row shows: a crafted file's megabyte-long
// token would take the text layout minutes. The entry keeps the whole value.
constexpr qsizetype maxShownLength = 256;

QString shown(QStringView text)
{
    return shortenedForDisplay(text, maxShownLength);
}

QString lineDetail(qsizetype lineNumber, const QString &reason)
{
    return u"Line "_s + QString::number(lineNumber) + u": "_s + reason;
}

// A not-applied line, titled by its keyword after `prefix`.
QVariantMap directiveNote(const SSHConfigParseResult &result, qsizetype directive, const QString &prefix = {})
{
    return noteRow(prefix + shown(result.directiveKeyword(directive)),
                   lineDetail(result.directiveLineNumber(directive), result.directiveReason(directive)),
                   u"exclamationmark.triangle.fill"_s, orangeTint);
}

QVariantMap inheritedNote(qsizetype count)
{
    // The count is the file's total, so every entry shows the same number, such as "3 inherited
    // lines not applied".
    const QString title = count == 1 ? u"1 inherited line not applied"_s
                                     : QString::number(count) + u" inherited lines not applied"_s;
    return noteRow(title, u"From the global section and Host * blocks; each is listed once under Parse Notes."_s,
                   u"exclamationmark.triangle.fill"_s, orangeTint);
}

QVariantMap sameHostLineNote(QStringView firstAlias)
{
    // Shown by the later entries of a Host line in place of repeating that line's notes.
    return noteRow(u"Same Host line as "_s + shown(firstAlias),
                   u"The notes of this Host line and its lines that are not applied are listed under that entry."_s,
                   u"info.circle"_s, secondaryTint);
}

// Name key to the index of the first host, in list order, with that key.
QHash<QString, qsizetype> indexNameKeys(const QList<Host> &hosts)
{
    QHash<QString, qsizetype> keys;
    for (qsizetype i = 0; i < hosts.size(); ++i) {
        // The first index wins, so when saved hosts already share a key, duplicate lookups and
        // replace act on the earliest of them.
        const QString key = SSHConfigImportModel::nameKey(hosts.at(i).name);
        if (!keys.contains(key))
            keys.insert(key, i);
    }
    return keys;
}

template <typename Policy>
QVariantList policyOptions()
{
    QVariantList options;
    // Options follow allCases order, each keyed by the raw value that setCredentialPolicy or
    // setDuplicatePolicy takes back.
    for (const Policy policy : Policy::allCases())
        options << pickerOption(policy.rawValue(), policy.title());
    return options;
}

} // namespace

SSHConfigImportModel::SSHConfigImportModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void SSHConfigImportModel::setStore(HostStore *store)
{
    if (m_store == store)
        return;
    // Drops only this model's connections to the old store, then follows the new one so duplicate
    // flags and the preview track saved hosts.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) {
        connect(m_store, &HostStore::hostsChanged, this, [this] {
            indexSavedHosts();
            refreshPreview();
        });
    }
    // Runs even when the store is null, which empties the saved index and clears every duplicate
    // flag.
    indexSavedHosts();
    refreshPreview();
    Q_EMIT storeChanged();
}

QVariant SSHConfigImportModel::documentValue() const
{
    return QVariant::fromValue(m_document);
}

void SSHConfigImportModel::setDocument(const QVariant &document)
{
    // A QVariant holding anything else is ignored and the current document stays.
    if (document.canConvert<SSHConfigImportDocument>())
        setDocument(document.value<SSHConfigImportDocument>());
}

void SSHConfigImportModel::setDocument(const SSHConfigImportDocument &document)
{
    beginResetModel();
    // Assigned first: result() and every count below read it.
    m_document = document;
    const qsizetype entries = result().entryCount();
    m_entryRowStarts.clear();
    // Holds entries + 1 prefix sums: each entry's first row and, last, the total of entry rows.
    // Example: two entries with 2 and 0 notes give 0, 3, 4.
    m_entryRowStarts.reserve(entries + 1);
    m_entryRowStarts << 0;
    for (qsizetype entry = 0; entry < entries; ++entry)
        m_entryRowStarts << m_entryRowStarts.last() + qint32(1 + entryNoteCount(entry));
    // The same scheme for skipped Host blocks, counted from the first parse note: each block's own
    // row plus its lines that are not applied.
    m_skippedRowStarts = {0};
    for (qsizetype block = 0; block < result().skippedHostBlockCount(); ++block)
        m_skippedRowStarts << m_skippedRowStarts.last() + qint32(1 + result().skippedDirectives(block).count);
    // Built before the selection bits and duplicate flags, which both read m_idLeader.
    groupByID();
    // Every entry starts selected; only leaders' bits are ever read.
    m_selected = QBitArray(entries, true);
    m_defaultUsername = TextFolding::trimmed(loginName());
    m_credentialPolicy = SSHConfigCredentialPolicy::inferFromConfig;
    m_duplicatePolicy = SSHConfigDuplicatePolicy::skip;
    m_summary.reset();
    // Done inside the reset, so views never read flags left from the previous document.
    findDuplicates();
    endResetModel();
    Q_EMIT documentChanged();
    Q_EMIT summaryChanged();
    // Recounts the selection and the default-username need for the new document, then announces
    // every row.
    refreshPreview();
}

void SSHConfigImportModel::setDefaultUsername(const QString &name)
{
    if (name == m_defaultUsername)
        return;
    // Kept untrimmed; effectiveUsername and refreshPreview trim it where it is used.
    m_defaultUsername = name;
    refreshPreview();
}

void SSHConfigImportModel::setCredentialPolicy(const QString &rawValue)
{
    const auto policy = SSHConfigCredentialPolicy::fromRawValue(rawValue);
    // An unknown raw value is ignored, just like one equal to the current policy.
    if (!policy || *policy == m_credentialPolicy)
        return;
    m_credentialPolicy = *policy;
    refreshPreview();
}

QVariantList SSHConfigImportModel::credentialPolicyOptions()
{
    return policyOptions<SSHConfigCredentialPolicy>();
}

void SSHConfigImportModel::setDuplicatePolicy(const QString &rawValue)
{
    const auto policy = SSHConfigDuplicatePolicy::fromRawValue(rawValue);
    if (!policy || *policy == m_duplicatePolicy)
        return;
    m_duplicatePolicy = *policy;
    refreshPreview();
}

QVariantList SSHConfigImportModel::duplicatePolicyOptions()
{
    return policyOptions<SSHConfigDuplicatePolicy>();
}

QString SSHConfigImportModel::importButtonTitle() const
{
    // Counts every selected entry, including ones that share an id: 1 gives "Import", 3 gives
    // "Import 3".
    return m_selectedCount == 1 ? u"Import"_s : u"Import "_s + QString::number(m_selectedCount);
}

QString SSHConfigImportModel::credentialFooter() const
{
    QStringList sentences{m_credentialPolicy.footerSentence()};
    // Present only while refreshPreview found a selected entry without User and the default is
    // blank after trimming.
    if (m_needsDefaultUsername)
        sentences << u"A username is required for selected entries that do not define User."_s;
    sentences << u"Private key file paths from IdentityFile are shown as hints only; Ottavel does not read those "
                 u"files or save key material during this import."_s;
    return sentences.join(u' ');
}

QString SSHConfigImportModel::summaryTitle() const
{
    return m_summary ? m_summary->title() : QString();
}

QString SSHConfigImportModel::summaryMessage() const
{
    return m_summary ? m_summary->message() : QString();
}

QString SSHConfigImportModel::summaryButtonTitle() const
{
    return m_summary ? m_summary->buttonTitle() : QString();
}

bool SSHConfigImportModel::isSelected(qsizetype entry) const
{
    // Entries that share an id share one selection bit, the leader's.
    return m_selected.testBit(m_idLeader.at(entry));
}

std::optional<Host> SSHConfigImportModel::duplicateHost(qsizetype entry) const
{
    // Checked against the saved hosts as of the last indexSavedHosts, not against hosts an import
    // run is still writing.
    const auto found = m_savedNameKeys.constFind(nameKey(result().alias(entry).toString()));
    if (found == m_savedNameKeys.constEnd())
        return std::nullopt;
    return m_savedHosts.at(*found);
}

QString SSHConfigImportModel::effectiveUsername(qsizetype entry) const
{
    // The file's User wins; otherwise the trimmed default, which may be empty and then shows as
    // missing.
    return result().username(entry).value_or(TextFolding::trimmed(m_defaultUsername));
}

AuthMethod SSHConfigImportModel::authMethod(qsizetype entry) const
{
    // The policy chooses by whether the entry has an IdentityFile.
    return m_credentialPolicy.authMethod(result().identityFile(entry).has_value());
}

Host SSHConfigImportModel::newHost(qsizetype entry) const
{
    Host host;
    // Every call makes a new id; the replace policy swaps in the saved host's id later.
    host.id = QUuid::createUuid();
    host.name = result().alias(entry).toString();
    // Without HostName the alias is the address, and without Port the standard SSH port 22 is
    // used.
    host.hostname = result().hostname(entry).value_or(host.name);
    host.port = result().port(entry).value_or(22);
    host.username = effectiveUsername(entry);
    host.authMethod = authMethod(entry);
    host.tags = {u"imported"_s};
    host.modifiedAt = QDateTime::currentDateTimeUtc();
    return host;
}

QString SSHConfigImportModel::nameKey(const QString &name)
{
    // Trimmed, then folded: names that differ only in surrounding spaces, or only in what folded()
    // evens out, meet as one.
    return TextFolding::folded(TextFolding::trimmed(name));
}

int SSHConfigImportModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // At most three rows per entry and one per line of the file: a file
    // within SSHConfigImportDocument::maximumFileSize stays far below int's
    // range, so every row, and every entry, can be reached.
    Q_ASSERT(totalRows() <= std::numeric_limits<int>::max());
    return int(totalRows());
}

QVariant SSHConfigImportModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RowRef ref = rowAt(index.row());
    // Every kind answers KindRole; other roles depend on the kind and give an invalid QVariant
    // where they do not apply.
    if (role == KindRole)
        return QVariant::fromValue(ref.kind);
    switch (ref.kind) {
    case RowKind::Entry:
        return entryData(ref.entry, role);
    case RowKind::Note:
        // IsNestedRole is true only for Parse Notes rows that are lines of a skipped Host block,
        // so they sit under that block's row.
        return role == IsNestedRole ? QVariant(ref.entry < 0 && isBlockLine(ref.item)) : noteData(ref, role);
    case RowKind::SectionHeader:
        return role == TitleRole ? QVariant(u"Parse Notes"_s) : QVariant();
    }
    return {};
}

QHash<int, QByteArray> SSHConfigImportModel::roleNames() const
{
    return {
        {KindRole, "kind"},
        {TitleRole, "title"},
        {DetailRole, "detail"},
        {SymbolRole, "symbol"},
        {TintRole, "tint"},
        {IsSelectedRole, "isSelected"},
        {IsDuplicateRole, "isDuplicate"},
        {ConnectionLineRole, "connectionLine"},
        {DetailsRole, "details"},
        {IsNestedRole, "isNested"},
    };
}

void SSHConfigImportModel::setEntrySelected(int row, bool selected)
{
    // Rows out of range, or rows that are not entry rows, are ignored.
    if (row < 0 || row >= rowCount())
        return;
    const RowRef ref = rowAt(row);
    if (ref.kind != RowKind::Entry)
        return;
    // Setting the leader's bit selects or clears every entry of that id at once.
    const qsizetype leader = m_idLeader.at(ref.entry);
    if (m_selected.testBit(leader) == selected)
        return;
    m_selected.setBit(leader, selected);
    refreshPreview();
}

void SSHConfigImportModel::selectAll()
{
    setAllSelected(true);
}

void SSHConfigImportModel::deselectAll()
{
    setAllSelected(false);
}

void SSHConfigImportModel::importSelectedEntries()
{
    // Nothing happens without a store, while canImport() is false, or while an earlier run is
    // still being planned.
    if (!m_store || !canImport() || m_isImporting)
        return;
    SSHConfigImportSummary summary;
    const QList<Host> savedHosts = m_store->hosts();
    // The saved hosts as this run changes them, so each entry also meets
    // the hosts that earlier entries wrote; the store is written once.
    QList<Host> hosts = savedHosts;
    // Kept in step with hosts, so a later entry with the same key meets an earlier write: an alias
    // named twice goes through the duplicate policy the second time.
    QHash<QString, qsizetype> keys = indexNameKeys(hosts);
    QList<Host> writes;
    const auto add = [&](const Host &host) {
        // Points the key at the new index, overriding any earlier index for it.
        keys.insert(nameKey(host.name), hosts.size());
        hosts << host;
        writes << host;
    };

    // Their old credentials go only once the import is known to be saved.
    QList<QUuid> replacedIDs;

    for (qsizetype entry = 0; entry < result().entryCount(); ++entry) {
        if (!isSelected(entry))
            continue;
        Host host = newHost(entry);
        // Refused entries are counted, and only the first refusal's text is kept for the summary.
        if (const std::optional<QString> refusal = host.refusal()) {
            if (summary.refused++ == 0)
                summary.refusal = *refusal;
            continue;
        }
        const auto match = keys.constFind(nameKey(host.name));
        // No host with this key yet: a plain new host.
        if (match == keys.constEnd()) {
            add(host);
            ++summary.imported;
            continue;
        }
        switch (m_duplicatePolicy.value()) {
        case SSHConfigDuplicatePolicy::skip:
            ++summary.skipped;
            break;
        case SSHConfigDuplicatePolicy::replace: {
            // The saved host's id and the fields copied below survive; everything else comes from
            // the new host, and the tags merge with "imported".
            Host &saved = hosts[*match];
            host.id = saved.id;
            host.favorite = saved.favorite;
            host.group = saved.group;
            host.lastConnectedAt = saved.lastConnectedAt;
            host.attachTmux = saved.attachTmux;
            host.tmuxSessionName = saved.tmuxSessionName;
            host.requireBiometrics = saved.requireBiometrics;
            host.tags = normalizedTags(saved.tags + QStringList{u"imported"_s});
            // The working list changes too, so a later entry with this name replaces the
            // replacement.
            saved = host;
            writes << host;
            // Queued for keyring deletion, which happens only on the pool thread below.
            replacedIDs << host.id;
            ++summary.replaced;
            break;
        }
        case SSHConfigDuplicatePolicy::createCopy:
            // The keys include this run's writes: with "web" saved, two copies become "web (2)"
            // and "web (3)".
            host.name = copyName(host.name, keys);
            add(host);
            ++summary.copied;
            break;
        }
    }
    // Ordering and measuring tens of thousands of hosts takes the main
    // thread seconds: it is done on another while the sheet says so.
    setImporting(true);
    auto planning = std::make_shared<QPromise<ImportPlan>>();
    QFuture<ImportPlan> planned = planning->future();
    planning->start();
    // Attached before the work starts, so the result always comes through
    // the event loop, never within this call: a plan finished at once would
    // otherwise end the import before the sheet said it was at work.
    continueInContext(planned, this, [this, summary, replacedIDs](const QFuture<ImportPlan> &plan) {
        finishImport(plan.result(), summary, replacedIDs);
    });
    // The task works on copies of the saved list and writes and never touches the model; the time
    // is taken once, before the work.
    QThreadPool::globalInstance()->start([planning, savedHosts, writes = std::move(writes), replacedIDs,
                                          now = QDateTime::currentDateTimeUtc()]() mutable {
        // The old password, key and pinned host key must not meet the
        // file's new address and user: a keyring that keeps them keeps the
        // host as it was. The keyring is waited for here, not on the main
        // thread.
        ImportPlan plan;
        for (const QUuid &id : replacedIDs) {
            // A failed delete keeps that id's saved host unchanged: its writes are dropped, and
            // finishImport counts it as not replaced.
            if (KeychainSecrets::deleteAllForHost(id) != KeychainSecrets::Status::Success) {
                plan.keptIDs.append(id);
                writes.removeIf([&id](const Host &host) { return host.id == id; });
            }
        }
        // Given the hosts as they were when the run began, the writes that remain and the time
        // taken before the work.
        plan.change = HostStore::planChange(savedHosts, writes, now);
        planning->addResult(plan);
        planning->finish();
    });
}

void SSHConfigImportModel::finishImport(ImportPlan plan, SSHConfigImportSummary summary,
                                        const QList<QUuid> &replacedIDs)
{
    // The busy state ends even when the store is gone, in which case no summary is shown.
    setImporting(false);
    if (!m_store)
        return;
    std::optional<QString> refusal = plan.change.refusal;
    // Replaced ids are settled only without a refusal: kept ones move from replaced to
    // notReplaced, the others lose their remembered tmux session.
    if (!refusal) {
        for (const QUuid &id : replacedIDs) {
            if (plan.keptIDs.contains(id)) {
                --summary.replaced;
                ++summary.notReplaced;
            } else {
                forgetLastTmuxSession(id);
            }
        }
        // A plan with no changes, such as every entry skipped, is not committed; commit returns
        // refusal text when it fails.
        if (!plan.change.changed.isEmpty())
            refusal = m_store->commit(std::move(plan.change));
    }
    // Any refusal turns the whole run into one refused summary that counts every selected entry.
    m_summary = refusal ? SSHConfigImportSummary{.refused = summary.selectedCount(), .refusal = *refusal} : summary;
    Q_EMIT summaryChanged();
}

void SSHConfigImportModel::setImporting(bool importing)
{
    if (importing == m_isImporting)
        return;
    m_isImporting = importing;
    Q_EMIT importingChanged();
}

void SSHConfigImportModel::finishSummary()
{
    // Read before dismissSummary resets it: finished fires only when the run wrote at least one
    // host.
    const bool wroteHosts = m_summary && m_summary->writtenCount() > 0;
    dismissSummary();
    if (wroteHosts)
        Q_EMIT finished();
}

void SSHConfigImportModel::dismissSummary()
{
    if (!m_summary)
        return;
    m_summary.reset();
    Q_EMIT summaryChanged();
}

qint64 SSHConfigImportModel::totalRows() const
{
    const qsizetype notes = parseNoteCount();
    // The header row exists only when there are parse notes. Example: 4 entry rows and 3 notes
    // give 8 rows.
    return m_entryRowStarts.last() + (notes > 0 ? 1 + notes : 0);
}

SSHConfigImportModel::RowRef SSHConfigImportModel::rowAt(qint64 row) const
{
    const qint64 entryRows = m_entryRowStarts.last();
    // Past the entry rows, the first row is the header (item -1) and note items count from 0 after
    // it.
    if (row >= entryRows) {
        const qint64 item = row - entryRows - 1;
        return item < 0 ? RowRef{RowKind::SectionHeader} : RowRef{RowKind::Note, -1, item};
    }
    // The last start at or before the row.
    const auto after = std::upper_bound(m_entryRowStarts.cbegin(), m_entryRowStarts.cend(), row);
    // Example: starts 0, 3, 4 and row 3 find 4 first, giving entry 1 at offset 0, its own row; row
    // 2 gives entry 0, note item 1.
    const qsizetype entry = (after - m_entryRowStarts.cbegin()) - 1;
    const qint64 offset = row - m_entryRowStarts.at(entry);
    return offset == 0 ? RowRef{RowKind::Entry, entry} : RowRef{RowKind::Note, entry, offset - 1};
}

QVariant SSHConfigImportModel::entryData(qsizetype entry, int role) const
{
    switch (role) {
    case TitleRole:
        return shown(result().alias(entry));
    case IsSelectedRole:
        return isSelected(entry);
    case IsDuplicateRole:
        return m_isDuplicate.testBit(entry);
    case ConnectionLineRole: {
        const QString user = effectiveUsername(entry);
        const std::optional<QString> hostname = result().hostname(entry);
        // Reads like "deploy@web:22"; an empty user shows as "missing-user", and without HostName
        // the alias stands as the host.
        return shown(user.isEmpty() ? u"missing-user"_s : user) + u'@'
            + shown(hostname ? QStringView(*hostname) : result().alias(entry)) + u':'
            + QString::number(result().port(entry).value_or(22));
    }
    case DetailsRole:
        return entryDetails(entry);
    default:
        return {};
    }
}

QVariantList SSHConfigImportModel::entryDetails(qsizetype entry) const
{
    const QString user = effectiveUsername(entry);
    const std::optional<QString> hostname = result().hostname(entry);
    QVariantList details{
        detailLine(u"HostName"_s, shown(hostname ? QStringView(*hostname) : result().alias(entry))),
        detailLine(u"User"_s, user.isEmpty() ? u"Missing"_s : shown(user)),
        detailLine(u"Port"_s, QString::number(result().port(entry).value_or(22))),
        detailLine(u"Auth"_s, authMethod(entry) == AuthMethod::privateKey ? u"Private Key"_s : u"Password"_s),
    };
    // IdentityFile and ProxyJump each add their value and a note row, only when the file sets
    // them.
    if (const std::optional<QString> identityFile = result().identityFile(entry)) {
        details << detailLine(u"IdentityFile"_s, shown(*identityFile))
                << noteRow(u"Key path is a hint only"_s,
                           u"Ottavel will not read or save this private key during import."_s, u"lock.shield"_s,
                           secondaryTint);
    }
    if (const std::optional<QString> proxyJump = result().proxyJump(entry)) {
        details << detailLine(u"ProxyJump"_s, shown(*proxyJump))
                << noteRow(u"Bastion not active yet"_s,
                           u"ProxyJump is shown for review only; choose a saved jump host in Edit Host after "
                           u"importing."_s,
                           u"point.topleft.down.curvedto.point.bottomright.up"_s, orangeTint);
    }
    // Duplicate entries also carry the current duplicate policy's note.
    if (m_isDuplicate.testBit(entry))
        details << noteRow(u"Duplicate handling"_s, m_duplicatePolicy.entryNote(), u"doc.on.doc"_s, orangeTint);
    return details;
}

QVariant SSHConfigImportModel::noteData(const RowRef &ref, int role) const
{
    // A note with an entry belongs to that entry; entry -1 marks a Parse Notes row.
    const QVariantMap note = ref.entry >= 0 ? entryNote(ref.entry, ref.item) : parseNote(ref.item);
    switch (role) {
    case TitleRole:
        return note.value(u"title"_s);
    case DetailRole:
        return note.value(u"detail"_s);
    case SymbolRole:
        return note.value(u"symbol"_s);
    case TintRole:
        return note.value(u"tint"_s);
    default:
        return {};
    }
}

QVariantMap SSHConfigImportModel::entryNote(qsizetype entry, qsizetype item) const
{
    // The first entry of a Host line lists its wildcard notes, then its unsupported lines; later
    // entries show one "Same Host line" note instead. Example: 1 wildcard and 2 own lines make
    // items 0, 1 to 2, then 3 for the inherited note.
    const qsizetype first = result().firstEntryOfLine(entry);
    if (first == entry) {
        const qsizetype wildcards = result().wildcardCount(entry);
        if (item < wildcards) {
            const QString note = SSHConfigParseResult::wildcardNote(shown(result().wildcard(entry, item)));
            return noteRow(u"Note"_s, note, u"info.circle"_s, secondaryTint);
        }
        const SSHConfigParseResult::DirectiveRange own = result().ownDirectives(entry);
        if (item - wildcards < own.count)
            return directiveNote(result(), own.first + item - wildcards, u"Unsupported: "_s);
    } else if (item == 0 && lineNoteCount(entry) > 0) {
        return sameHostLineNote(result().alias(first));
    }
    // Anything past the line's notes is the single inherited note, which entryNoteCount counts
    // only when there are inherited lines.
    return inheritedNote(result().inheritedDirectiveCount());
}

qsizetype SSHConfigImportModel::entryNoteCount(qsizetype entry) const
{
    const qsizetype lineNotes = lineNoteCount(entry);
    // Later entries of a Host line show at most one note for the line, so its notes are not
    // repeated.
    const qsizetype shownHere = result().firstEntryOfLine(entry) == entry ? lineNotes : std::min<qsizetype>(lineNotes, 1);
    return shownHere + (result().inheritedDirectiveCount() > 0 ? 1 : 0);
}

qsizetype SSHConfigImportModel::lineNoteCount(qsizetype entry) const
{
    return result().wildcardCount(entry) + result().ownDirectives(entry).count;
}

QVariantMap SSHConfigImportModel::parseNote(qsizetype item) const
{
    // Parse notes run in order: skipped Host blocks with their lines, then global-section lines,
    // then Match lines.
    const qint64 skippedRows = m_skippedRowStarts.last();
    if (item < skippedRows) {
        // The last block starting at or before the row: its own row, then
        // the lines it does not apply (a defaults block's).
        const auto after = std::upper_bound(m_skippedRowStarts.cbegin(), m_skippedRowStarts.cend(), item);
        const qsizetype block = (after - m_skippedRowStarts.cbegin()) - 1;
        const qint64 offset = item - m_skippedRowStarts.at(block);
        if (offset > 0)
            return directiveNote(result(), result().skippedDirectives(block).first + offset - 1);
        // "Host" and the patterns, joined only as far as the row shows them.
        QString line = u"Host"_s;
        // Stops once the text passes maxShownLength, since shown() cuts it anyway, so a Host line
        // with thousands of patterns is never joined in full.
        for (qsizetype pattern = 0; pattern < result().skippedPatternCount(block) && line.size() <= maxShownLength;
             ++pattern)
            line += u' ' + shown(result().skippedPattern(block, pattern));
        return noteRow(shown(line), lineDetail(result().skippedLineNumber(block), result().skippedReason(block)),
                       u"arrow.uturn.forward"_s, secondaryTint);
    }
    item -= skippedRows;
    const SSHConfigParseResult::DirectiveRange global = result().globalDirectives();
    // Example: with 5 skipped-block rows and 2 global lines, item 6 is the second global line and
    // item 7 the first Match line.
    return directiveNote(result(), item < global.count ? global.first + item : result().matchDirective(item - global.count));
}

bool SSHConfigImportModel::isBlockLine(qsizetype parseNote) const
{
    // Past the skipped blocks nothing is nested; inside them, a row at a block start is the
    // block's own row and the others are its lines.
    if (parseNote >= m_skippedRowStarts.last())
        return false;
    return !std::binary_search(m_skippedRowStarts.cbegin(), m_skippedRowStarts.cend(), qint32(parseNote));
}

qsizetype SSHConfigImportModel::parseNoteCount() const
{
    return m_skippedRowStarts.last() + result().globalDirectives().count + result().matchDirectiveCount();
}

void SSHConfigImportModel::groupByID()
{
    const qsizetype entries = result().entryCount();
    m_idLeader.resize(entries);
    // The run advances only while firstEntryOfLine equals the run's first index, so one Host
    // line's entries must be consecutive.
    for (qsizetype entry = 0; entry < entries;) {
        // One Host line's entries: an alias named twice there shares one id.
        const qsizetype first = entry;
        while (entry < entries && result().firstEntryOfLine(entry) == first)
            ++entry;
        // A line with one entry is its own leader.
        if (entry - first == 1) {
            m_idLeader[first] = qint32(first);
            continue;
        }
        QList<qint32> byAlias(entry - first);
        std::iota(byAlias.begin(), byAlias.end(), qint32(first));
        // Sorting the indices stably keeps equal aliases in file order, so each group's leader is
        // its lowest index. Example: entries 3, 4, 5 named a, b, a sort to 3, 5, 4 and get leaders
        // 3, 4, 3.
        std::stable_sort(byAlias.begin(), byAlias.end(),
                         [&](qint32 a, qint32 b) { return result().alias(a) < result().alias(b); });
        for (qsizetype i = 0; i < byAlias.size(); ++i) {
            const bool sameAsBefore = i > 0 && result().alias(byAlias.at(i)) == result().alias(byAlias.at(i - 1));
            m_idLeader[byAlias.at(i)] = sameAsBefore ? m_idLeader.at(byAlias.at(i - 1)) : byAlias.at(i);
        }
    }
}

void SSHConfigImportModel::findDuplicates()
{
    const qsizetype entries = result().entryCount();
    m_isDuplicate = QBitArray(entries);
    m_hasDuplicates = false;
    // With no saved hosts every flag stays clear.
    if (m_savedNameKeys.isEmpty())
        return;
    for (qsizetype entry = 0; entry < entries; ++entry) {
        // Entries of one id share their alias, and so their name key.
        const qsizetype leader = m_idLeader.at(entry);
        // A leader never comes after its members, so its flag is already set when a later member
        // copies it.
        const bool duplicate = leader < entry ? m_isDuplicate.testBit(leader)
                                              : m_savedNameKeys.contains(nameKey(result().alias(entry).toString()));
        m_isDuplicate.setBit(entry, duplicate);
        m_hasDuplicates = m_hasDuplicates || duplicate;
    }
}

void SSHConfigImportModel::indexSavedHosts()
{
    // A copy of the store's list that duplicateHost and findDuplicates read until the next
    // hostsChanged.
    m_savedHosts = m_store ? m_store->hosts() : QList<Host>();
    m_savedNameKeys = indexNameKeys(m_savedHosts);
    findDuplicates();
}

void SSHConfigImportModel::refreshPreview()
{
    // The default counts as blank after trimming.
    const bool blankDefault = TextFolding::trimmed(m_defaultUsername).isEmpty();
    m_selectedCount = 0;
    m_selectedIDCount = 0;
    m_needsDefaultUsername = false;
    for (qsizetype entry = 0; entry < result().entryCount(); ++entry) {
        if (!isSelected(entry))
            continue;
        ++m_selectedCount;
        // Leaders only, so an alias named twice on one line counts once here and twice in
        // m_selectedCount.
        m_selectedIDCount += m_idLeader.at(entry) == entry ? 1 : 0;
        m_needsDefaultUsername = m_needsDefaultUsername || (blankDefault && !result().hasUsername(entry));
    }
    Q_EMIT previewChanged();
    // Selection, username and policies show in entry rows and details, so every row is announced;
    // an empty document announces none.
    if (result().entryCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

void SSHConfigImportModel::setAllSelected(bool selected)
{
    // The count of selected leaders decides whether anything would change.
    const bool changes = selected ? m_selectedIDCount < result().entryCount() : m_selectedIDCount > 0;
    if (!changes)
        return;
    // Non-leader bits are set too, but only leaders' bits are read.
    m_selected.fill(selected);
    refreshPreview();
}

QString SSHConfigImportModel::copyName(const QString &alias, const QHash<QString, qsizetype> &takenKeys)
{
    // A blank alias copies as "Imported Host", then "Imported Host (2)" and so on.
    const QString base = TextFolding::trimmed(alias).isEmpty() ? u"Imported Host"_s : alias;
    QString candidate = base;
    // Numbering starts at 2, so the first copy of "web" is "web (2)".
    for (qint64 number = 2; takenKeys.contains(nameKey(candidate)); ++number)
        candidate = base + u" ("_s + QString::number(number) + u')';
    return candidate;
}
