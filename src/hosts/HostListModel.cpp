/*
 * Presents the saved hosts from the HostStore as a flat list model, filtered by the search text
 * and split into sections by the display mode, with one row per host per section. Each rebuild
 * rearranges the existing rows by their (section id, host id) key instead of resetting, so
 * delegates survive searches and reorders. HostTmuxSessions owns each host's tmux session lists;
 * the model mirrors its expanded state and session count into rows and routes connects and
 * attaches through it. The model also holds copies of the hosts being edited, tunnelled or
 * browsed, for the sheets that show them, and forwards favourite and delete actions to the stores.
 */
#include "hosts/HostListModel.h"

#include "hosts/HostAddressText.h"
#include "hosts/HostConnectDecision.h"
#include "hosts/HostMetadataLine.h"
#include "hosts/HostTmuxSessions.h"
#include "stores/LastTmuxSession.h"
#include "tmux/TmuxSessionsModel.h"
#include "hosts/PickerOption.h"
#include "stores/HostStore.h"
#include "common/TextFolding.h"
#include "common/UuidText.h"
#include "common/VisibleText.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Empty for a direct host; otherwise names the jump host as it is saved now, or says it is gone
// when savedJumpHost finds no match.
QString routeText(const Host &host, const QList<Host> &savedHosts)
{
    if (!host.jumpHostID)
        return {};
    const std::optional<Host> jumpHost = Host::savedJumpHost(host, savedHosts);
    return jumpHost ? u"via "_s + VisibleText::quoted(jumpHost->name) : u"via a jump host that no longer exists"_s;
}

} // namespace

// The helper gets a callback rather than a list, so each call reads the store's current hosts.
HostListModel::HostListModel(QObject *parent)
    : KeyedListModel(parent)
    , m_tmux(new HostTmuxSessions([this] { return savedHosts(); }, this))
{
    // Only the two tmux roles of rows whose shown values changed are refreshed, then views are
    // told the session lists changed.
    connect(m_tmux, &HostTmuxSessions::changed, this, [this] {
        notifyTmuxChanges();
        Q_EMIT sessionListsChanged();
    });
    // An attach the helper asks for is treated as a new session.
    connect(m_tmux, &HostTmuxSessions::attachRequested, this,
            [this](const QUuid &hostID, const QString &sessionName) {
                attach(UuidText::toString(hostID), sessionName, true);
            });
}

// Each row caches what the view was last told; -1 stands for no known count. Example: a row shown
// collapsed with 3 sessions that is now expanded with 3 gets a dataChanged for IsExpandedRole
// only.
void HostListModel::notifyTmuxChanges()
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        Row &row = m_rows[i];
        const bool expanded = m_tmux->isExpanded(row.host.id);
        const int count = m_tmux->sessionCount(row.host.id).value_or(-1);
        QList<int> roles;
        if (expanded != row.shownExpanded)
            roles << IsExpandedRole;
        if (count != row.shownSessionCount)
            roles << SessionCountRole;
        row.shownExpanded = expanded;
        row.shownSessionCount = count;
        if (!roles.isEmpty())
            Q_EMIT dataChanged(index(int(i)), index(int(i)), roles);
    }
}

// Every connection from the old store to this model is dropped; with no store the list is empty.
void HostListModel::setStore(HostStore *store)
{
    if (m_store == store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store)
        connect(m_store, &HostStore::hostsChanged, this, [this] {
            rebuild();
            m_tmux->syncWithSavedHosts();
        });
    rebuild();
    Q_EMIT storeChanged();
}

void HostListModel::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    rebuild();
    Q_EMIT searchTextChanged();
}

// Unknown raw text or the current mode is ignored: no rebuild, no signal.
void HostListModel::setDisplayMode(const QString &rawValue)
{
    const auto mode = HostListDisplayMode::fromRawValue(rawValue);
    if (!mode || *mode == m_displayMode)
        return;
    m_displayMode = *mode;
    rebuild();
    Q_EMIT displayModeChanged();
}

QVariantList HostListModel::displayModes() const
{
    QVariantList modes;
    for (const HostListDisplayMode mode : HostListDisplayMode::allCases())
        modes.append(pickerOption(mode.rawValue(), mode.title()));
    return modes;
}

// NoHosts when nothing is saved; NoMatches when hosts exist but the search leaves no rows.
HostListModel::EmptyState HostListModel::emptyState() const
{
    if (!hasSavedHosts())
        return EmptyState::NoHosts;
    return m_rows.isEmpty() ? EmptyState::NoMatches : EmptyState::None;
}

QString HostListModel::emptyStateTitle() const
{
    switch (emptyState()) {
    case EmptyState::NoHosts:
        return u"No Hosts"_s;
    case EmptyState::NoMatches:
        return u"No Matches"_s;
    case EmptyState::None:
        break;
    }
    return {};
}

QString HostListModel::emptyStateDescription() const
{
    switch (emptyState()) {
    case EmptyState::NoHosts:
        return u"Tap + to add a server to connect to."_s;
    case EmptyState::NoMatches:
        // The search text is trimmed before it is quoted back to the user.
        return u"No hosts match \u201C"_s + TextFolding::trimmed(m_searchText) + u"\u201D."_s;
    case EmptyState::None:
        break;
    }
    return {};
}

QVariant HostListModel::editingHostValue() const
{
    return m_editingHost ? QVariant::fromValue(*m_editingHost) : QVariant();
}

QList<Host> HostListModel::savedHosts() const
{
    return m_store ? m_store->hosts() : QList<Host>();
}

// The sections are built from this list, so their hosts keep the host order after filtering.
QList<Host> HostListModel::filteredHosts() const
{
    QList<Host> hosts = savedHosts();
    hosts.removeIf([this](const Host &host) { return !Host::matchesSearch(host, m_searchText); });
    Host::sortByHostOrder(hosts);
    return hosts;
}

// A host listed in several sections gets a row in each. Route text is worked out against all saved
// hosts, so a jump host hidden by the search is still named.
QList<HostListModel::Row> HostListModel::rowsFor(const QList<HostDisplaySection> &sections) const
{
    const QList<Host> saved = savedHosts();
    QList<Row> rows;
    for (const HostDisplaySection &section : sections) {
        for (const Host &host : section.hosts)
            rows.append({host, section.id, routeText(host, saved), m_tmux->isExpanded(host.id),
                         m_tmux->sessionCount(host.id).value_or(-1)});
    }
    return rows;
}

void HostListModel::rebuild()
{
    // Read before m_hasSavedHosts and the rows change, so it is the state the view was last shown.
    const EmptyState oldEmptyState = emptyState();

    // Counted on the unfiltered list, so an empty search result is not mistaken for no hosts.
    m_hasSavedHosts = !savedHosts().isEmpty();
    const QList<Host> hosts = filteredHosts();
    QList<HostDisplaySection> sections = m_displayMode == HostListDisplayMode::recent
        ? HostDisplaySection::recent(hosts)
        : HostDisplaySection::organized(hosts);
    const QList<Row> rows = rowsFor(sections);

    // A host keeps its row (and its delegate) while it stays in its section:
    // a search takes rows out and puts them back, a change of order moves
    // them.
    m_sections = std::move(sections);
    Q_EMIT rowsAboutToBeArranged();
    arrangeRows(m_rows, rows, [](const Row &row) { return std::pair(row.sectionId, row.host.id); });
    // The loop relies on arrangeRows leaving m_rows with the new keys in the new order; a row
    // whose key stayed but whose content changed is replaced in place and refreshed in all roles.
    for (int at = 0; at < m_rows.size(); ++at) {
        if (m_rows.at(at) == rows.at(at))
            continue;
        m_rows[at] = rows.at(at);
        Q_EMIT dataChanged(index(at), index(at));
    }
    Q_EMIT rowsArranged();

    // Sent on every rebuild, even when no row changed.
    Q_EMIT hostsChanged();
    // The search text changes before the rebuild: the description to compare
    // with is the one the view was given, not one worked out from the new text.
    if (oldEmptyState != emptyState() || m_shownEmptyStateDescription != emptyStateDescription()) {
        m_shownEmptyStateDescription = emptyStateDescription();
        Q_EMIT emptyStateChanged();
    }
}

int HostListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: no row has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

// The tmux roles are read live from the helper; the rows' cached copies only decide which roles
// notifyTmuxChanges announces.
QVariant HostListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return row.host.name;
    case HostIdRole:
        return UuidText::toString(row.host.id);
    case ConnectionLineRole:
        return hostAddressText(row.host);
    case FavoriteRole:
        return row.host.favorite;
    case MetadataRole:
        return HostMetadataLine::forHost(row.host).toVariantMap();
    case SectionIdRole:
        return row.sectionId;
    case HostRole:
        return QVariant::fromValue(row.host);
    case IsExpandedRole:
        return m_tmux->isExpanded(row.host.id);
    case SessionCountRole:
        return m_tmux->sessionCount(row.host.id).value_or(-1);
    case RouteRole:
        return row.route;
    default:
        return {};
    }
}

QHash<int, QByteArray> HostListModel::roleNames() const
{
    return {
        {HostIdRole, "hostId"},
        {NameRole, "name"},
        {ConnectionLineRole, "connectionLine"},
        {FavoriteRole, "favorite"},
        {MetadataRole, "metadata"},
        {SectionIdRole, "sectionId"},
        {HostRole, "host"},
        {IsExpandedRole, "isExpanded"},
        {SessionCountRole, "sessionCount"},
        {RouteRole, "route"},
    };
}

QString HostListModel::sectionTitle(const QString &sectionId) const
{
    // An unknown section id gives an empty title.
    const auto section = std::ranges::find(m_sections, sectionId, &HostDisplaySection::id);
    return section == m_sections.cend() ? QString() : section->title;
}

// The first row showing the host, or -1 for unparsable text or a host the search has filtered out.
int HostListModel::rowOfHost(const QString &hostId) const
{
    const std::optional<QUuid> id = UuidText::parse(hostId);
    if (!id)
        return -1;
    const auto row = std::ranges::find(m_rows, *id, [](const Row &row) { return row.host.id; });
    return row == m_rows.cend() ? -1 : int(row - m_rows.cbegin());
}

// Searches the store's full list, not the rows, so actions reach hosts the search hides; with no
// store nothing is found.
std::optional<Host> HostListModel::savedHost(const QString &hostId) const
{
    const std::optional<QUuid> id = UuidText::parse(hostId);
    if (!id)
        return std::nullopt;
    const QList<Host> hosts = savedHosts();
    const auto host = std::ranges::find(hosts, *id, &Host::id);
    return host == hosts.cend() ? std::nullopt : std::optional<Host>(*host);
}

// When the decision is to show sessions, the host's row expands and no terminal opens.
void HostListModel::connectToHost(const QString &hostId)
{
    const std::optional<Host> host = savedHost(hostId);
    if (!host)
        return;
    // Without a listing of the host's tmux sessions the choice of a session
    // is left to the connection, which applies the host's own settings.
    const HostConnectDecision decision = HostConnectDecision::decide(*host, m_tmux->listedNames(host->id));
    if (decision.action == HostConnectDecision::Action::showSessions) {
        m_tmux->expand(host->id);
        return;
    }
    if (decision.sessionName)
        m_tmux->followAttach(host->id, *decision.sessionName);
    Q_EMIT openTerminalSession(AttachTarget{*host, decision.sessionName});
}

void HostListModel::toggleSessions(const QString &hostId)
{
    if (const std::optional<Host> host = savedHost(hostId))
        m_tmux->toggle(*host);
}

TmuxSessionsModel *HostListModel::sessionsModel(const QString &hostId) const
{
    const std::optional<QUuid> id = UuidText::parse(hostId);
    return id ? m_tmux->model(*id) : nullptr;
}

// Picking a listed session attaches to one that already exists.
void HostListModel::attachSession(const QString &hostId, const QString &sessionName)
{
    attach(hostId, sessionName, false);
}

// The session is remembered as the host's last one before the terminal opens.
void HostListModel::attach(const QString &hostId, const QString &sessionName, bool isNewSession)
{
    const std::optional<Host> host = savedHost(hostId);
    if (!host)
        return;
    rememberLastTmuxSession(sessionName, host->id);
    m_tmux->followAttach(host->id, sessionName);
    Q_EMIT openTerminalSession(AttachTarget{*host, sessionName, isNewSession});
}

QString HostListModel::hostKeyAlertMessage(const QString &hostId) const
{
    const std::optional<Host> host = savedHost(hostId);
    return host ? m_tmux->hostKeyAlertMessage(*host) : QString();
}

// Only a string value counts as the session that ended; any other type, such as null, passes no
// override, while an empty string still does.
void HostListModel::terminalSessionEnded(const QString &hostId, const QVariant &tmuxSession)
{
    const std::optional<QString> sessionOverride = tmuxSession.typeId() == QMetaType::QString
        ? std::optional(tmuxSession.toString())
        : std::nullopt;
    if (const std::optional<Host> host = savedHost(hostId))
        m_tmux->followTerminalEnd(*host, sessionOverride);
}

void HostListModel::refreshShownSessions()
{
    m_tmux->refreshExpandedSessions();
}

void HostListModel::refreshSessions()
{
    m_tmux->refreshSessions();
}

// A host is found only when a store is set, so m_store is not null at the upsert.
void HostListModel::toggleFavorite(const QString &hostId)
{
    std::optional<Host> host = savedHost(hostId);
    if (!host)
        return;
    host->favorite = !host->favorite;
    // A saved host is taken again: only a list full to its last byte
    // refuses one that grows by a byte.
    m_store->upsert(*host);
}

// Running tunnels are stopped only after the host is gone from both files; either tunnel object
// may be unset and is then skipped.
void HostListModel::deleteHost(const QString &hostId)
{
    const std::optional<Host> host = savedHost(hostId);
    if (!host)
        return;
    // The profiles leave the tunnel file before the host leaves the host
    // file, so no profile is ever left pointing at a host that is gone.
    if (m_tunnelStore)
        m_tunnelStore->removeProfiles(host->id);
    m_store->deleteHost(host->id);
    if (m_tunnelModel)
        m_tunnelModel->stopAll(host->id);
}

// The copy is taken now; later store changes do not update the open sheet.
void HostListModel::showTunnels(const QString &hostId)
{
    const std::optional<Host> host = savedHost(hostId);
    if (!host)
        return;
    m_tunnelingHost = host;
    Q_EMIT tunnelingHostChanged();
}

void HostListModel::dismissTunnels()
{
    // No signal when the sheet is already closed.
    if (!m_tunnelingHost)
        return;
    m_tunnelingHost.reset();
    Q_EMIT tunnelingHostChanged();
}

// Like showTunnels, the browser keeps the host as it was when opened.
void HostListModel::browseFiles(const QString &hostId)
{
    const std::optional<Host> host = savedHost(hostId);
    if (!host)
        return;
    m_browsingHost = host;
    Q_EMIT browsingHostChanged();
}

void HostListModel::dismissFiles()
{
    if (!m_browsingHost)
        return;
    m_browsingHost.reset();
    Q_EMIT browsingHostChanged();
}

QVariant HostListModel::browsingHostValue() const
{
    return m_browsingHost ? QVariant::fromValue(*m_browsingHost) : QVariant();
}

// Null when nothing is being browsed or the helper finds no jump host for it.
QVariant HostListModel::browsingJumpHostValue() const
{
    const std::optional<Host> jumpHost = m_browsingHost ? m_tmux->jumpHost(*m_browsingHost) : std::nullopt;
    return jumpHost ? QVariant::fromValue(*jumpHost) : QVariant();
}

// Both tunnel setters signal only on a real change.
void HostListModel::setTunnelStore(TunnelStore *store)
{
    if (store == m_tunnelStore)
        return;
    m_tunnelStore = store;
    Q_EMIT tunnelsChanged();
}

void HostListModel::setTunnelModel(LocalTunnelModel *model)
{
    if (model == m_tunnelModel)
        return;
    m_tunnelModel = model;
    Q_EMIT tunnelsChanged();
}

QVariant HostListModel::tunnelingHostValue() const
{
    return m_tunnelingHost ? QVariant::fromValue(*m_tunnelingHost) : QVariant();
}

QString HostListModel::tunnelingJumpHostName() const
{
    const std::optional<Host> jumpHost = m_tunnelingHost ? m_tmux->jumpHost(*m_tunnelingHost) : std::nullopt;
    return jumpHost ? jumpHost->name : QString();
}

// Switching to edit clears the new-host flag, so only one editor mode is ever set.
void HostListModel::editHost(const QString &hostId)
{
    const std::optional<Host> host = savedHost(hostId);
    if (!host)
        return;
    m_creatingHost = false;
    m_editingHost = host;
    Q_EMIT editorChanged();
}

// Always signals, even when a new-host editor is already open.
void HostListModel::createHost()
{
    m_editingHost.reset();
    m_creatingHost = true;
    Q_EMIT editorChanged();
}

void HostListModel::dismissEditor()
{
    // Nothing to dismiss when no editor is shown.
    if (!isEditorShown())
        return;
    m_creatingHost = false;
    m_editingHost.reset();
    Q_EMIT editorChanged();
}

// A member wrapper so QML can reach the shared formatter.
QString HostListModel::relativeTimeText(const QDateTime &date, const QDateTime &now) const
{
    return HostMetadataLine::relativeTimeText(date, now);
}
