#include "hosts/SSHConfigImportModel.h"

#include "hosts/PickerOption.h"
#include "model/HostStore.h"
#include "model/KeychainSecrets.h"
#include "model/LastTmuxSession.h"
#include "model/TextFolding.h"
#include "platform/LoginName.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString secondaryTint = u"secondary"_s;
const QString orangeTint = u"orange"_s;

QVariantMap noteRow(const QString &title, const QString &detail, const QString &symbol, const QString &tint)
{
    return {{u"kind"_s, u"note"_s}, {u"title"_s, title}, {u"detail"_s, detail}, {u"symbol"_s, symbol},
            {u"tint"_s, tint}};
}

QVariantMap detailLine(const QString &title, const QString &value)
{
    return {{u"kind"_s, u"line"_s}, {u"title"_s, title}, {u"value"_s, value}};
}

QString lineDetail(qsizetype lineNumber, const QString &reason)
{
    return u"Line "_s + QString::number(lineNumber) + u": "_s + reason;
}

QVariantMap directiveNote(const QString &title, const SSHConfigUnsupportedDirective &directive)
{
    return noteRow(title, lineDetail(directive.lineNumber, directive.reason), u"exclamationmark.triangle.fill"_s,
                   orangeTint);
}

// Name key to the index of the first host, in list order, with that key.
QHash<QString, qsizetype> indexNameKeys(const QList<Host> &hosts)
{
    QHash<QString, qsizetype> keys;
    for (qsizetype i = 0; i < hosts.size(); ++i) {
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
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) {
        connect(m_store, &HostStore::hostsChanged, this, [this] {
            indexSavedHosts();
            refreshPreview();
        });
    }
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
    if (document.canConvert<SSHConfigImportDocument>())
        setDocument(document.value<SSHConfigImportDocument>());
}

void SSHConfigImportModel::setDocument(const SSHConfigImportDocument &document)
{
    beginResetModel();
    m_document = document;
    m_entryIDs.clear();
    m_aliasKeys.clear();
    m_entryRowStarts = {0};
    for (const SSHConfigEntry &entry : entries()) {
        m_entryIDs << entry.id();
        m_aliasKeys << nameKey(entry.alias);
        m_entryRowStarts << m_entryRowStarts.last() + 1 + entry.notes.size() + entry.unsupportedDirectiveCount();
    }
    m_selectedIDs = QSet<QString>(m_entryIDs.cbegin(), m_entryIDs.cend());
    m_defaultUsername = TextFolding::trimmed(loginName());
    m_credentialPolicy = SSHConfigCredentialPolicy::inferFromConfig;
    m_duplicatePolicy = SSHConfigDuplicatePolicy::skip;
    m_summary.reset();
    endResetModel();
    Q_EMIT documentChanged();
    Q_EMIT summaryChanged();
    refreshPreview();
}

void SSHConfigImportModel::setDefaultUsername(const QString &name)
{
    if (name == m_defaultUsername)
        return;
    m_defaultUsername = name;
    refreshPreview();
}

void SSHConfigImportModel::setCredentialPolicy(const QString &rawValue)
{
    const auto policy = SSHConfigCredentialPolicy::fromRawValue(rawValue);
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
    return m_selectedCount == 1 ? u"Import"_s : u"Import "_s + QString::number(m_selectedCount);
}

QString SSHConfigImportModel::credentialFooter() const
{
    QStringList sentences{m_credentialPolicy.footerSentence()};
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

QList<SSHConfigEntry> SSHConfigImportModel::selectedEntries() const
{
    QList<SSHConfigEntry> selected;
    for (qsizetype i = 0; i < entries().size(); ++i) {
        if (isSelected(i))
            selected << entries().at(i);
    }
    return selected;
}

bool SSHConfigImportModel::isSelected(qsizetype entryIndex) const
{
    return m_selectedIDs.contains(m_entryIDs.at(entryIndex));
}

std::optional<Host> SSHConfigImportModel::duplicateHost(const SSHConfigEntry &entry) const
{
    const auto found = m_savedNameKeys.constFind(nameKey(entry.alias));
    if (found == m_savedNameKeys.constEnd())
        return std::nullopt;
    return m_savedHosts.at(*found);
}

QString SSHConfigImportModel::effectiveUsername(const SSHConfigEntry &entry) const
{
    return entry.username ? *entry.username : TextFolding::trimmed(m_defaultUsername);
}

AuthMethod SSHConfigImportModel::authMethod(const SSHConfigEntry &entry) const
{
    return m_credentialPolicy.authMethod(entry.identityFile.has_value());
}

Host SSHConfigImportModel::newHost(const SSHConfigEntry &entry) const
{
    Host host;
    host.id = QUuid::createUuid();
    host.name = entry.alias;
    host.hostname = entry.hostname.value_or(entry.alias);
    host.port = entry.port.value_or(22);
    host.username = effectiveUsername(entry);
    host.authMethod = authMethod(entry);
    host.tags = {u"imported"_s};
    host.modifiedAt = QDateTime::currentDateTimeUtc();
    return host;
}

QString SSHConfigImportModel::nameKey(const QString &name)
{
    return TextFolding::folded(TextFolding::trimmed(name));
}

int SSHConfigImportModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // A crafted file with a long global section and many blocks repeats
    // that section under every entry; the list cannot count beyond int.
    return int(std::min<qint64>(totalRows(), std::numeric_limits<int>::max()));
}

QVariant SSHConfigImportModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RowRef ref = rowAt(index.row());
    if (role == KindRole)
        return QVariant::fromValue(ref.kind);
    switch (ref.kind) {
    case RowKind::Entry:
        return entryData(ref.entry, role);
    case RowKind::Note:
        return noteData(ref, role);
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
    };
}

void SSHConfigImportModel::setEntrySelected(int row, bool selected)
{
    if (row < 0 || row >= rowCount())
        return;
    const RowRef ref = rowAt(row);
    if (ref.kind != RowKind::Entry)
        return;
    QSet<QString> ids = m_selectedIDs;
    if (selected)
        ids.insert(m_entryIDs.at(ref.entry));
    else
        ids.remove(m_entryIDs.at(ref.entry));
    setSelectedIDs(std::move(ids));
}

void SSHConfigImportModel::selectAll()
{
    setSelectedIDs(QSet<QString>(m_entryIDs.cbegin(), m_entryIDs.cend()));
}

void SSHConfigImportModel::deselectAll()
{
    setSelectedIDs({});
}

void SSHConfigImportModel::importSelectedEntries()
{
    if (!m_store || !canImport())
        return;
    SSHConfigImportSummary summary;
    // The saved hosts as this run changes them, so each entry also meets
    // the hosts that earlier entries wrote; the store is written once.
    QList<Host> hosts = m_store->hosts();
    QHash<QString, qsizetype> keys = indexNameKeys(hosts);
    QList<Host> writes;
    const auto add = [&](const Host &host) {
        keys.insert(nameKey(host.name), hosts.size());
        hosts << host;
        writes << host;
    };

    for (const SSHConfigEntry &entry : selectedEntries()) {
        Host host = newHost(entry);
        const auto match = keys.constFind(nameKey(entry.alias));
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
            Host &saved = hosts[*match];
            // The old password, key and pinned host key must not meet the
            // file's new address and user: a keyring that keeps them keeps
            // the host as it was.
            if (KeychainSecrets::deleteAllForHost(saved.id) != KeychainSecrets::Status::Success) {
                ++summary.notReplaced;
                break;
            }
            forgetLastTmuxSession(saved.id);
            host.id = saved.id;
            host.favorite = saved.favorite;
            host.group = saved.group;
            host.lastConnectedAt = saved.lastConnectedAt;
            host.attachTmux = saved.attachTmux;
            host.tmuxSessionName = saved.tmuxSessionName;
            host.requireBiometrics = saved.requireBiometrics;
            host.tags = Host::cleanedTags(saved.tags + QStringList{u"imported"_s});
            saved = host;
            writes << host;
            ++summary.replaced;
            break;
        }
        case SSHConfigDuplicatePolicy::createCopy:
            host.name = copyName(entry, keys);
            add(host);
            ++summary.copied;
            break;
        }
    }
    if (!writes.isEmpty())
        m_store->upsertAll(std::move(writes));
    m_summary = summary;
    Q_EMIT summaryChanged();
}

void SSHConfigImportModel::finishSummary()
{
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
    return m_entryRowStarts.last() + (notes > 0 ? 1 + notes : 0);
}

SSHConfigImportModel::RowRef SSHConfigImportModel::rowAt(qint64 row) const
{
    const qint64 entryRows = m_entryRowStarts.last();
    if (row >= entryRows) {
        const qint64 item = row - entryRows - 1;
        return item < 0 ? RowRef{RowKind::SectionHeader} : RowRef{RowKind::Note, -1, item};
    }
    // The last start at or before the row.
    const auto after = std::upper_bound(m_entryRowStarts.cbegin(), m_entryRowStarts.cend(), row);
    const qsizetype entry = (after - m_entryRowStarts.cbegin()) - 1;
    const qint64 offset = row - m_entryRowStarts.at(entry);
    return offset == 0 ? RowRef{RowKind::Entry, entry} : RowRef{RowKind::Note, entry, offset - 1};
}

QVariant SSHConfigImportModel::entryData(qsizetype entryIndex, int role) const
{
    const SSHConfigEntry &entry = entries().at(entryIndex);
    switch (role) {
    case TitleRole:
        return entry.alias;
    case IsSelectedRole:
        return isSelected(entryIndex);
    case IsDuplicateRole:
        return isDuplicate(entryIndex);
    case ConnectionLineRole: {
        const QString user = effectiveUsername(entry);
        return (user.isEmpty() ? u"missing-user"_s : user) + u'@' + entry.hostname.value_or(entry.alias) + u':'
            + QString::number(entry.port.value_or(22));
    }
    case DetailsRole:
        return entryDetails(entry, isDuplicate(entryIndex));
    default:
        return {};
    }
}

QVariantList SSHConfigImportModel::entryDetails(const SSHConfigEntry &entry, bool duplicate) const
{
    const QString user = effectiveUsername(entry);
    QVariantList details{
        detailLine(u"HostName"_s, entry.hostname.value_or(entry.alias)),
        detailLine(u"User"_s, user.isEmpty() ? u"Missing"_s : user),
        detailLine(u"Port"_s, QString::number(entry.port.value_or(22))),
        detailLine(u"Auth"_s, authMethod(entry) == AuthMethod::privateKey ? u"Private Key"_s : u"Password"_s),
    };
    if (entry.identityFile) {
        details << detailLine(u"IdentityFile"_s, *entry.identityFile)
                << noteRow(u"Key path is a hint only"_s,
                           u"Ottavel will not read or save this private key during import."_s, u"lock.shield"_s,
                           secondaryTint);
    }
    if (entry.proxyJump) {
        details << detailLine(u"ProxyJump"_s, *entry.proxyJump)
                << noteRow(u"Bastion not active yet"_s,
                           u"ProxyJump is shown for review only; choose a saved jump host in Edit Host after "
                           u"importing."_s,
                           u"point.topleft.down.curvedto.point.bottomright.up"_s, orangeTint);
    }
    if (duplicate)
        details << noteRow(u"Duplicate handling"_s, m_duplicatePolicy.entryNote(), u"doc.on.doc"_s, orangeTint);
    return details;
}

QVariant SSHConfigImportModel::noteData(const RowRef &ref, int role) const
{
    const QVariantMap note = ref.entry >= 0 ? entryNote(entries().at(ref.entry), ref.item) : parseNote(ref.item);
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

QVariantMap SSHConfigImportModel::entryNote(const SSHConfigEntry &entry, qsizetype item) const
{
    if (item < entry.notes.size())
        return noteRow(u"Note"_s, entry.notes.at(item), u"info.circle"_s, secondaryTint);
    const SSHConfigUnsupportedDirective &directive = entry.unsupportedDirective(item - entry.notes.size());
    return directiveNote(u"Unsupported: "_s + directive.keyword, directive);
}

QVariantMap SSHConfigImportModel::parseNote(qsizetype item) const
{
    const SSHConfigParseResult &result = m_document.parseResult;
    if (item < result.skippedHostBlocks.size()) {
        const SSHConfigSkippedHostBlock &block = result.skippedHostBlocks.at(item);
        return noteRow(u"Host "_s + block.patterns.join(u' '), lineDetail(block.lineNumber, block.reason),
                       u"arrow.uturn.forward"_s, secondaryTint);
    }
    item -= result.skippedHostBlocks.size();
    const SSHConfigUnsupportedDirective &directive = item < result.globalUnsupportedDirectives.size()
        ? result.globalUnsupportedDirectives.at(item)
        : result.matchBlockDirectives.at(item - result.globalUnsupportedDirectives.size());
    return directiveNote(directive.keyword, directive);
}

qsizetype SSHConfigImportModel::parseNoteCount() const
{
    const SSHConfigParseResult &result = m_document.parseResult;
    return result.skippedHostBlocks.size() + result.globalUnsupportedDirectives.size()
        + result.matchBlockDirectives.size();
}

bool SSHConfigImportModel::isDuplicate(qsizetype entryIndex) const
{
    return m_savedNameKeys.contains(m_aliasKeys.at(entryIndex));
}

void SSHConfigImportModel::indexSavedHosts()
{
    m_savedHosts = m_store ? m_store->hosts() : QList<Host>();
    m_savedNameKeys = indexNameKeys(m_savedHosts);
}

void SSHConfigImportModel::refreshPreview()
{
    const bool blankDefault = TextFolding::trimmed(m_defaultUsername).isEmpty();
    m_selectedCount = 0;
    m_needsDefaultUsername = false;
    m_hasDuplicates = false;
    for (qsizetype i = 0; i < entries().size(); ++i) {
        m_hasDuplicates = m_hasDuplicates || isDuplicate(i);
        if (!isSelected(i))
            continue;
        ++m_selectedCount;
        m_needsDefaultUsername = m_needsDefaultUsername || (blankDefault && !entries().at(i).username);
    }
    Q_EMIT previewChanged();
    if (!entries().isEmpty())
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

void SSHConfigImportModel::setSelectedIDs(QSet<QString> ids)
{
    if (ids == m_selectedIDs)
        return;
    m_selectedIDs = std::move(ids);
    refreshPreview();
}

QString SSHConfigImportModel::copyName(const SSHConfigEntry &entry, const QHash<QString, qsizetype> &takenKeys)
{
    const QString base = TextFolding::trimmed(entry.alias).isEmpty() ? u"Imported Host"_s : entry.alias;
    QString candidate = base;
    for (qint64 number = 2; takenKeys.contains(nameKey(candidate)); ++number)
        candidate = base + u" ("_s + QString::number(number) + u')';
    return candidate;
}
