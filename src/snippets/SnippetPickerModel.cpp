/*
 * Builds the snippet picker's flat list of rows from a snippet store, a host store, the current
 * host and a search query. Any change to those inputs, or a store signal, calls rebuild. rebuild
 * resets the model and lays out three runs of rows: recent runs for the host, the visible snippets
 * grouped into display sections, and snippets whose host limit names only deleted hosts. Each row
 * carries its section's id and title, and a footer only on a section's last row, so the view can
 * draw headers and footers from rows alone. Deletes and moves go back to the store, and a refused
 * write is reported through saveFailed.
 */
#include "snippets/SnippetPickerModel.h"

#include "common/ObservedStore.h"
#include "common/TextFolding.h"
#include "common/UuidText.h"
#include "common/VisibleText.h"

#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString historySectionId = u"history"_s;
const QString hostlessSectionId = u"hostless"_s;
// A middle dot with spaces around it, joining the parts of detail lines and run captions.
const QString separator = u" \u00B7 "_s;

// Skips empty parts so that a missing folder, tag or flag leaves no doubled or trailing separator.
QString joinedNonEmpty(const QStringList &pieces)
{
    QStringList kept;
    for (const QString &piece : pieces) {
        if (!piece.isEmpty())
            kept.append(piece);
    }
    return kept.join(separator);
}

} // namespace

SnippetPickerModel::SnippetPickerModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int SnippetPickerModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invalid root index has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SnippetPickerModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid indexes, indexes with a parent, and rows out of range, so
    // m_rows[index.row()] below stays in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case KindRole:
        return row.kind;
    case SectionIdRole:
        return row.sectionId;
    case SectionTitleRole:
        return row.sectionTitle;
    case SectionFooterRole:
        return row.sectionFooter;
    case SnippetRole:
        return QVariant::fromValue(row.snippet);
    case SnippetIdRole:
        return row.snippet.idText();
    case SymbolRole:
        return row.symbol;
    case NameRole:
        return row.name;
    case DetailLineRole:
        return row.detailLine;
    case PreviewRole:
        return row.preview;
    case RequiresConfirmationRole:
        return row.snippet.requiresConfirmation;
    case IsAvailableRole:
        return row.isAvailable;
    case CaptionRole:
        return row.caption;
    case IndexInSectionRole:
        return row.indexInSection;
    case SectionCountRole:
        return row.sectionCount;
    default:
        return {};
    }
}

QHash<int, QByteArray> SnippetPickerModel::roleNames() const
{
    return {
        {KindRole, "kind"},
        {SectionIdRole, "sectionId"},
        {SectionTitleRole, "sectionTitle"},
        {SectionFooterRole, "sectionFooter"},
        {SnippetRole, "snippet"},
        {SnippetIdRole, "snippetId"},
        {SymbolRole, "symbol"},
        {NameRole, "name"},
        {DetailLineRole, "detailLine"},
        {PreviewRole, "preview"},
        {RequiresConfirmationRole, "requiresConfirmation"},
        {IsAvailableRole, "isAvailable"},
        {CaptionRole, "caption"},
        {IndexInSectionRole, "indexInSection"},
        {SectionCountRole, "sectionCount"},
    };
}

// MARK: Inputs

void SnippetPickerModel::setStore(SnippetStore *store)
{
    // Setting the same store again returns early, so connections are never made twice.
    if (store == m_store)
        return;
    // Drops every connection from the old store to this model before connecting the new one.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (store) {
        connect(store, &SnippetStore::snippetsChanged, this, &SnippetPickerModel::rebuild);
        connect(store, &SnippetStore::runHistoryChanged, this, &SnippetPickerModel::rebuild);
    }
    Q_EMIT storeChanged();
    rebuild();
}

void SnippetPickerModel::setHostStore(HostStore *store)
{
    // Only when replaceObservedStore returns true does the model announce the new store and
    // rebuild.
    if (!replaceObservedStore(m_hostStore, store, &HostStore::hostsChanged, this, &SnippetPickerModel::rebuild))
        return;
    Q_EMIT hostStoreChanged();
    rebuild();
}

void SnippetPickerModel::setHost(const Host &host)
{
    if (host == m_host)
        return;
    m_host = host;
    Q_EMIT hostChanged();
    rebuild();
}

void SnippetPickerModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    rebuild();
}

bool SnippetPickerModel::isSearching() const
{
    // A query of only whitespace counts as not searching, so moves stay allowed and the browsing
    // footer shows.
    return !TextFolding::trimmed(m_query).isEmpty();
}

void SnippetPickerModel::setEditing(bool editing)
{
    if (editing == m_isEditing)
        return;
    m_isEditing = editing;
    Q_EMIT editingChanged();
}

// MARK: Rows

void SnippetPickerModel::rebuild()
{
    // Every rebuild is a full reset, since any input change can reshuffle sections and their
    // counts.
    beginResetModel();
    m_rows.clear();
    const QList<Snippet> all = m_store ? m_store->snippets() : QList<Snippet>();
    m_visibleSnippets = Snippet::visible(all, m_host.id);
    m_sections = SnippetDisplaySection::sections(m_visibleSnippets, TextFolding::trimmed(m_query));
    m_hostlessSnippets.clear();
    // Hostless snippets pass through the same section builder, so the query filters and orders
    // them like the rest. Their sections are then flattened into one list.
    for (const SnippetDisplaySection &section :
         SnippetDisplaySection::sections(hostlessSnippets(all), TextFolding::trimmed(m_query)))
        m_hostlessSnippets.append(section.snippets);
    appendHistoryRows();
    appendSnippetRows();
    appendHostlessRows();
    endResetModel();
    // Editing is switched off whenever showsEditButton reports false after the new rows are in
    // place.
    if (!showsEditButton())
        setEditing(false);
    Q_EMIT rowsRebuilt();
}

void SnippetPickerModel::appendHistoryRows()
{
    if (!m_store)
        return;
    const QList<SnippetRunRecord> records = m_store->history(m_host.id, recentRunLimit);
    for (const SnippetRunRecord &record : records) {
        const std::optional<Snippet> available = availableSnippet(record);
        Row row;
        row.kind = u"history"_s;
        row.sectionId = historySectionId;
        row.sectionTitle = u"Recent Runs"_s;
        // An unavailable run keeps a default snippet but shows its recorded name and the trigger's
        // symbol.
        row.snippet = available.value_or(Snippet());
        row.name = record.snippetName;
        row.symbol = available ? available->symbol : record.trigger.symbol();
        row.isAvailable = available.has_value();
        row.caption = runCaption(record, row.isAvailable);
        m_rows.append(row);
    }
    if (!records.isEmpty()) {
        // Set only when there are records, so the history footer never lands on a row of another
        // section.
        m_rows.last().sectionFooter = u"History records timestamp, host, snippet name, and trigger source only \u2014 not command text or placeholder values."_s;
    }
}

void SnippetPickerModel::appendSnippetRows()
{
    for (const SnippetDisplaySection &section : std::as_const(m_sections)) {
        for (int index = 0; index < section.snippets.size(); ++index) {
            const Snippet &snippet = section.snippets[index];
            Row row;
            row.kind = u"snippet"_s;
            row.sectionId = section.id;
            row.sectionTitle = section.title;
            row.snippet = snippet;
            row.name = snippet.name;
            row.symbol = snippet.symbol;
            row.detailLine = detailLine(snippet);
            // Commands preview on one line, joined by " ; ".
            row.preview = VisibleText::visible(Snippet::commandLines(snippet.commandText).join(u" ; "_s));
            row.indexInSection = index;
            row.sectionCount = int(section.snippets.size());
            m_rows.append(row);
        }
        // Only the last row of each section gets a footer, and footer() returns text only for the
        // final snippet section.
        m_rows.last().sectionFooter = footer(section);
    }
}

// A snippet counts as hostless when it has a host limit but no id in it matches a saved host.
// Global snippets, with an empty limit, never qualify. Without a host store the list is empty.
QList<Snippet> SnippetPickerModel::hostlessSnippets(const QList<Snippet> &all) const
{
    if (!m_hostStore)
        return {};
    const QList<Host> &hosts = m_hostStore->hosts();
    QList<Snippet> hostless;
    for (const Snippet &snippet : all) {
        const bool namesSavedHost = std::ranges::any_of(snippet.hostIDs, [&](const QUuid &id) {
            return std::ranges::find(hosts, id, &Host::id) != hosts.end();
        });
        if (!snippet.hostIDs.isEmpty() && !namesSavedHost)
            hostless.append(snippet);
    }
    return hostless;
}

void SnippetPickerModel::appendHostlessRows()
{
    for (const Snippet &snippet : std::as_const(m_hostlessSnippets)) {
        Row row;
        row.kind = u"hostless"_s;
        row.sectionId = hostlessSectionId;
        row.sectionTitle = u"Limited to No Saved Host"_s;
        row.snippet = snippet;
        row.name = snippet.name;
        row.symbol = snippet.symbol;
        row.detailLine = detailLine(snippet);
        row.preview = VisibleText::visible(Snippet::commandLines(snippet.commandText).join(u" ; "_s));
        m_rows.append(row);
    }
    if (!m_hostlessSnippets.isEmpty()) {
        // The footer goes on the last hostless row, and only when that run has rows.
        m_rows.last().sectionFooter = u"The hosts these snippets were limited to have been deleted, so they run on no host. Tap one to choose its hosts, or turn off its host limit."_s;
    }
}

// MARK: Texts

bool SnippetPickerModel::hasEmptyState() const
{
    // History rows do not count: the picker is empty when neither the sections nor the hostless
    // run hold a snippet.
    return m_sections.isEmpty() && m_hostlessSnippets.isEmpty();
}

QString SnippetPickerModel::emptyStateTitle() const
{
    // The checks run from the broadest cause to the narrowest: no snippets at all, then none
    // visible for this host, then none matching the query.
    if (!m_store || m_store->snippets().isEmpty())
        return u"No Snippets"_s;
    if (m_visibleSnippets.isEmpty())
        return u"No Snippets for This Host"_s;
    // Returns an empty title while sections exist.
    return m_sections.isEmpty() ? u"No Matching Snippets"_s : QString();
}

QString SnippetPickerModel::emptyStateSymbol() const
{
    if (!m_store || m_store->snippets().isEmpty())
        return u"bolt.fill"_s;
    return m_visibleSnippets.isEmpty() ? u"server.rack"_s : u"magnifyingglass"_s;
}

QString SnippetPickerModel::emptyStateDescription() const
{
    if (!m_store || m_store->snippets().isEmpty())
        return u"Add reusable command sequences you run often, then tap one to send it to the terminal."_s;
    if (m_visibleSnippets.isEmpty()) {
        return u"Create a global snippet or edit a host-specific snippet to include "_s
            + VisibleText::isolated(m_host.name) + u'.';
    }
    return u"Try another name, folder, tag, or command."_s;
}

QString SnippetPickerModel::footer(const SnippetDisplaySection &section) const
{
    // Only the final snippet section gets a footer; every other section gets an empty string.
    if (m_sections.isEmpty() || section.id != m_sections.last().id)
        return {};
    if (isSearching())
        return u"Search matches snippet names, folders, tags, icons, commands, scope, confirmation status, and automation."_s;
    return u"Showing global snippets plus snippets for "_s + VisibleText::isolated(m_host.name)
        + u". Snippets with {{variables}} ask for values first; protected snippets show a confirmation preview before running. Host-specific snippets can opt into safe run-on-connect automation. Swipe to edit or delete. Use Edit to reorder within a folder."_s;
}

// Names saved hosts in limit order and skips deleted ones. With A, B, C and D all saved, the label
// is "Hosts: A, B +2". A limit whose hosts are all deleted reads "Host-specific".
QString SnippetPickerModel::scopeLabel(const Snippet &snippet) const
{
    if (snippet.hostIDs.isEmpty())
        return u"Global"_s;
    const QList<Host> hosts = m_hostStore ? m_hostStore->hosts() : QList<Host>();
    QStringList names;
    for (const QUuid &id : snippet.hostIDs) {
        const auto host = std::ranges::find(hosts, id, &Host::id);
        if (host != hosts.end())
            names.append(host->name);
    }
    if (names.isEmpty())
        return u"Host-specific"_s;
    if (names.size() == 1)
        return u"Host: "_s + names.first();
    QString label = u"Hosts: "_s + names.mid(0, 2).join(u", "_s);
    if (names.size() > 2)
        label += u" +"_s + QString::number(names.size() - 2);
    return label;
}

QString SnippetPickerModel::detailLine(const Snippet &snippet) const
{
    return joinedNonEmpty({scopeLabel(snippet), snippet.requiresConfirmation ? u"Requires confirmation"_s : QString(),
                           snippet.runOnConnect ? u"Runs on connect"_s : QString(), snippet.folderAndTagsSummary()});
}

// A run can be rerun only when its snippet still exists and is either global or limited to hosts
// that include the current host. Otherwise the result is nullopt and the row shows as unavailable.
std::optional<Snippet> SnippetPickerModel::availableSnippet(const SnippetRunRecord &record) const
{
    if (!m_store)
        return std::nullopt;
    for (const Snippet &snippet : m_store->snippets()) {
        if (snippet.id == record.snippetID && (snippet.hostIDs.isEmpty() || snippet.hostIDs.contains(m_host.id)))
            return snippet;
    }
    return std::nullopt;
}

QString SnippetPickerModel::runCaption(const SnippetRunRecord &record, bool isAvailable) const
{
    // The time is shown in local time, in the locale's short format.
    const QString when = QLocale().toString(record.triggeredAt.toLocalTime(), QLocale::ShortFormat);
    return joinedNonEmpty({record.hostName, record.trigger.label(), when,
                           isAvailable ? u"Tap to rerun"_s : u"Snippet unavailable"_s});
}

QString SnippetPickerModel::sectionTitle(const QString &sectionId) const
{
    // Returns the title of the first row carrying that section id, or an empty string when no row
    // does.
    const auto row = std::ranges::find(m_rows, sectionId, &Row::sectionId);
    return row == m_rows.end() ? QString() : row->sectionTitle;
}

// MARK: Changes

void SnippetPickerModel::deleteSnippet(const QString &idText)
{
    // Text that does not parse as a UUID does nothing. A store refusal emits the store's failure
    // reason.
    const std::optional<QUuid> id = UuidText::parse(idText);
    if (m_store && id && !m_store->deleteSnippet(*id))
        Q_EMIT saveFailed(m_store->snippetsSaveFailureReason());
}

void SnippetPickerModel::moveSnippets(const QString &sectionId, const QSet<int> &offsets, int destination)
{
    // Moves are ignored while a query is active or when there is no store.
    if (isSearching() || !m_store)
        return;
    const auto section = std::ranges::find(m_sections, sectionId, &SnippetDisplaySection::id);
    if (section == m_sections.end())
        return;
    // Offsets and the destination index into that section's snippet list, and the store performs
    // the reorder.
    if (!m_store->move(section->snippets, offsets, destination))
        Q_EMIT saveFailed(m_store->snippetsSaveFailureReason());
}

void SnippetPickerModel::moveRow(int row, bool up)
{
    // Only snippet rows move; history and hostless rows are ignored.
    if (row < 0 || row >= m_rows.size() || m_rows[row].kind != u"snippet"_s)
        return;
    const Row &moved = m_rows[row];
    const int index = moved.indexInSection;
    // The first row cannot go up and the last cannot go down. Moving down targets index + 2: in a
    // section of 3, row 0 moving down gets destination 2, so it lands after row 1.
    if (up ? index == 0 : index + 1 >= moved.sectionCount)
        return;
    // A destination is the place before which the row lands.
    moveSnippets(moved.sectionId, {index}, up ? index - 1 : index + 2);
}
