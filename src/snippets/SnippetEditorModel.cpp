/*
 * Backs the snippet editor form: it holds each field as the person typed it, and every setter
 * returns early on an unchanged value, otherwise stores it and emits formChanged. Setters touching
 * host scope, protection or commands then call dropUnavailableRunOnConnect, so the run-on-connect
 * switch does not stay on once its conditions fail. The order of use is setting the store and the
 * snippet to edit, calling load() to fill the fields, then save(), which builds a normalised
 * Snippet, checks its bounds and hands it to the store.
 */
#include "snippets/SnippetEditorModel.h"

#include "common/ObservedStore.h"
#include "common/StringExtensions.h"
#include "common/TextFolding.h"
#include "common/UuidText.h"
#include "common/VisibleText.h"

#include <QVariantMap>

#include <algorithm>

using namespace Qt::StringLiterals;

const QStringList SnippetEditorModel::symbolChoiceList{
    u"bolt.fill"_s,       u"printer.fill"_s,         u"arrow.clockwise"_s,
    u"hammer.fill"_s,     u"play.fill"_s,            u"stop.fill"_s,
    u"trash.fill"_s,      u"doc.text.fill"_s,        u"terminal.fill"_s,
    u"gearshape.fill"_s,  u"arrow.up.circle.fill"_s, u"arrow.down.circle.fill"_s,
    u"wrench.and.screwdriver.fill"_s, u"server.rack"_s, u"network"_s,
    u"chart.bar.fill"_s,  u"flame.fill"_s,           u"star.fill"_s,
};

SnippetEditorModel::SnippetEditorModel(QObject *parent)
    : QObject(parent)
    , m_newID(UuidText::make())
{
}

void SnippetEditorModel::setStore(SnippetStore *store)
{
    if (store == m_store)
        return;
    m_store = store;
    Q_EMIT formChanged();
}

void SnippetEditorModel::setHostStore(HostStore *store)
{
    // formChanged is emitted only when replaceObservedStore reports that the store was replaced.
    if (replaceObservedStore(m_hostStore, store, &HostStore::hostsChanged, this, &SnippetEditorModel::formChanged))
        Q_EMIT formChanged();
}

QVariant SnippetEditorModel::existingValue() const
{
    return m_existing ? QVariant::fromValue(*m_existing) : QVariant();
}

void SnippetEditorModel::setExisting(const QVariant &value)
{
    // A null QVariant, or one that is not a Snippet, means none, and the form becomes a new
    // snippet; load() is not called here.
    setExistingSnippet(value.canConvert<Snippet>() && !value.isNull() ? std::optional(value.value<Snippet>())
                                                                       : std::nullopt);
}

void SnippetEditorModel::setExistingSnippet(const std::optional<Snippet> &snippet)
{
    m_existing = snippet;
    Q_EMIT formChanged();
}

void SnippetEditorModel::setDefaultHostID(const QUuid &id)
{
    // A null UUID stands for no default host.
    m_defaultHostID = id.isNull() ? std::nullopt : std::optional(id);
    Q_EMIT formChanged();
}

QString SnippetEditorModel::title() const
{
    return m_existing ? u"Edit Snippet"_s : u"New Snippet"_s;
}

void SnippetEditorModel::load()
{
    // With nothing to edit the fields stay as they are and no signal is sent.
    if (!m_existing)
        return;
    const Snippet &snippet = *m_existing;
    m_name = snippet.name;
    m_symbol = snippet.symbol;
    m_folder = snippet.folderText();
    // Joined with ", " so parseTags reads the same tags back.
    m_tagsText = snippet.tags.join(u", "_s);
    m_limitsToHosts = !snippet.hostIDs.isEmpty();
    // The set drops the saved order; hostIDsToSave rebuilds an order from the host list.
    m_selectedHostIDs = QSet<QUuid>(snippet.hostIDs.begin(), snippet.hostIDs.end());
    m_requiresConfirmation = snippet.requiresConfirmation;
    // Recomputed against the editor's rules, which are stricter than the constructor's: a stored
    // snippet flagged to run but protected or holding placeholders loads with the switch off.
    m_runOnConnect = snippet.runOnConnect && !snippet.requiresConfirmation && !snippet.hostIDs.isEmpty()
        && snippet.placeholders().isEmpty();
    // Such commands are never run; what the person sees and saves is their
    // text with the controls written out.
    m_commandsHeldControls = Snippet::controlCharacterIn(snippet.commandText).has_value();
    m_commandText = m_commandsHeldControls ? VisibleText::visibleLines(snippet.commandText) : snippet.commandText;
    Q_EMIT formChanged();
}

// MARK: Fields and their reactions

void SnippetEditorModel::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT formChanged();
}

void SnippetEditorModel::chooseSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    Q_EMIT formChanged();
}

void SnippetEditorModel::setFolder(const QString &folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    Q_EMIT formChanged();
}

void SnippetEditorModel::setTagsText(const QString &text)
{
    if (text == m_tagsText)
        return;
    m_tagsText = text;
    Q_EMIT formChanged();
}

void SnippetEditorModel::setLimitsToHosts(bool limits)
{
    if (limits == m_limitsToHosts)
        return;
    m_limitsToHosts = limits;
    // Turning it off keeps the selection, which Save ignores meanwhile.
    if (limits && m_selectedHostIDs.isEmpty() && m_defaultHostID)
        m_selectedHostIDs.insert(*m_defaultHostID);
    dropUnavailableRunOnConnect();
    Q_EMIT formChanged();
}

void SnippetEditorModel::setHostSelected(const QString &idText, bool selected)
{
    const std::optional<QUuid> id = UuidText::parse(idText);
    // An id that does not parse, or a host already in the asked state, changes nothing and sends
    // no signal.
    if (!id || selected == m_selectedHostIDs.contains(*id))
        return;
    if (selected)
        m_selectedHostIDs.insert(*id);
    else
        m_selectedHostIDs.remove(*id);
    dropUnavailableRunOnConnect();
    Q_EMIT formChanged();
}

void SnippetEditorModel::setRequiresConfirmation(bool required)
{
    if (required == m_requiresConfirmation)
        return;
    m_requiresConfirmation = required;
    dropUnavailableRunOnConnect();
    Q_EMIT formChanged();
}

void SnippetEditorModel::setRunOnConnect(bool run)
{
    // Only the person switches it on, and only while it is available.
    if (run == m_runOnConnect || (run && !canRunOnConnect()))
        return;
    m_runOnConnect = run;
    Q_EMIT formChanged();
}

void SnippetEditorModel::setCommandText(const QString &text)
{
    if (text == m_commandText)
        return;
    m_commandText = text;
    dropUnavailableRunOnConnect();
    Q_EMIT formChanged();
}

void SnippetEditorModel::dropUnavailableRunOnConnect()
{
    // Only ever switches off; only setRunOnConnect switches it on.
    if (m_runOnConnect && !canRunOnConnect())
        m_runOnConnect = false;
}

void SnippetEditorModel::appendTag(const QString &tag)
{
    // The text is parsed, so the rewrite below also normalises it, dropping blanks and folded
    // repeats.
    QStringList tags = Snippet::parseTags(m_tagsText);
    const QString key = TextFolding::folded(tag);
    // A tag that folds the same as a listed one, e.g. "Prod" beside "prod", is not added.
    if (std::ranges::any_of(tags, [&](const QString &listed) { return TextFolding::folded(listed) == key; }))
        return;
    tags.append(tag);
    // setTagsText emits formChanged only if the rewritten text differs.
    setTagsText(tags.join(u", "_s));
}

// MARK: Derived values

QStringList SnippetEditorModel::folderSuggestions() const
{
    return m_store ? m_store->allFolders() : QStringList();
}

QStringList SnippetEditorModel::tagSuggestions() const
{
    return m_store ? m_store->allTags() : QStringList();
}

QList<Host> SnippetEditorModel::sortedHosts() const
{
    QList<Host> hosts = m_hostStore ? m_hostStore->hosts() : QList<Host>();
    // Sorts a copy; without a host store the list is empty.
    Host::sortByHostOrder(hosts);
    return hosts;
}

QVariantList SnippetEditorModel::hostRows() const
{
    QVariantList rows;
    for (const Host &host : sortedHosts()) {
        rows.append(QVariantMap{
            {u"id"_s, UuidText::toString(host.id)},
            {u"name"_s, host.name},
            {u"detail"_s, host.username + u'@' + host.hostname + u':' + QString::number(host.port)},
            {u"selected"_s, m_selectedHostIDs.contains(host.id)},
        });
    }
    return rows;
}

QString SnippetEditorModel::availabilityFooter() const
{
    return m_limitsToHosts
        ? u"Host-specific snippets appear only for selected hosts. Global snippets appear in every terminal."_s
        : u"This snippet is global and appears in every terminal."_s;
}

bool SnippetEditorModel::hasPlaceholders() const
{
    return !Snippet::placeholderNames(m_commandText).isEmpty();
}

bool SnippetEditorModel::canRunOnConnect() const
{
    return m_limitsToHosts && !m_selectedHostIDs.isEmpty() && !m_requiresConfirmation && !hasPlaceholders();
}

QString SnippetEditorModel::runOnConnectHint() const
{
    // The checks mirror canRunOnConnect in the same order, so the hint is empty exactly when
    // automatic runs are available.
    if (!m_limitsToHosts)
        return u"Limit this snippet to one or more hosts before enabling automatic runs."_s;
    if (m_selectedHostIDs.isEmpty())
        return u"Select at least one host for this automatic snippet."_s;
    if (m_requiresConfirmation)
        return u"Protected snippets cannot run automatically because they need a confirmation prompt."_s;
    if (hasPlaceholders())
        return u"Snippets with {{variables}} cannot run automatically because they need values first."_s;
    return {};
}

bool SnippetEditorModel::canSave() const
{
    // The name is trimmed of spaces and tabs only, as in snippetToSave, while the commands only
    // have to keep something after TextFolding::trimmed.
    return !trimmedSpacesAndTabs(m_name).isEmpty() && !TextFolding::trimmed(m_commandText).isEmpty()
        && (!m_limitsToHosts || !m_selectedHostIDs.isEmpty()) && (!m_runOnConnect || canRunOnConnect());
}

bool SnippetEditorModel::limitsToDeletedHostsOnly() const
{
    // Without a scope or a selection there is nothing to warn about.
    if (!m_limitsToHosts || m_selectedHostIDs.isEmpty())
        return false;
    const QList<Host> hosts = sortedHosts();
    // Also true with no host store set, since the host list is then empty.
    return std::ranges::none_of(hosts, [&](const Host &host) { return m_selectedHostIDs.contains(host.id); });
}

QList<QUuid> SnippetEditorModel::hostIDsToSave() const
{
    if (!m_limitsToHosts)
        return {};
    QList<QUuid> ids;
    for (const Host &host : sortedHosts()) {
        if (m_selectedHostIDs.contains(host.id))
            ids.append(host.id);
    }
    // Selected ids missing from the host list follow the known ones, sorted by their text so the
    // order does not depend on the set's iteration.
    QStringList unknown;
    for (const QUuid &id : m_selectedHostIDs) {
        if (!ids.contains(id))
            unknown.append(UuidText::toString(id));
    }
    unknown.sort();
    for (const QString &text : std::as_const(unknown))
        ids.append(*UuidText::parse(text));
    return ids;
}

Snippet SnippetEditorModel::snippetToSave(const QUuid &newID, const QDateTime &now) const
{
    const QList<QUuid> hostIDs = Snippet::uniqueHostIDs(hostIDsToSave());
    // An edited snippet keeps its id and a new one takes newID; the folder goes in raw and the
    // constructor trims it, dropping a blank one.
    return Snippet(m_existing ? m_existing->id : newID, trimmedSpacesAndTabs(m_name), m_symbol, m_commandText,
                   m_folder, Snippet::parseTags(m_tagsText), hostIDs, m_requiresConfirmation,
                   m_runOnConnect && canRunOnConnect() && !hostIDs.isEmpty(), now);
}

// MARK: Saving

void SnippetEditorModel::save()
{
    // Nothing happens and no signal is sent when the form cannot be saved or has no store.
    if (!canSave() || !m_store)
        return;
    const Snippet snippet = snippetToSave(m_newID, QDateTime::currentDateTimeUtc());
    // The store would not read it back.
    if (const std::optional<QString> refusal = snippet.refusal()) {
        // The clause from refusal() is wrapped into a full sentence ending in a period.
        m_errorMessage = u"This snippet can\u2019t be saved: "_s + *refusal + u'.';
        Q_EMIT formChanged();
        return;
    }
    if (m_store->upsert(snippet)) {
        // Success sends saved but not formChanged, and leaves any earlier error message as it was.
        Q_EMIT saved();
        return;
    }
    // The store's own reason is shown when upsert fails.
    m_errorMessage = m_store->snippetsSaveFailureReason();
    Q_EMIT formChanged();
}

void SnippetEditorModel::clearError()
{
    if (m_errorMessage.isEmpty())
        return;
    m_errorMessage.clear();
    Q_EMIT formChanged();
}
