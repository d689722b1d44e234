#pragma once

#include "hosts/AttachTarget.h"
#include "hosts/HostListDisplayMode.h"
#include "records/HostDisplaySection.h"
#include "tmux/TmuxSessionsModel.h"
#include "tunnels/LocalTunnelModel.h"
#include "tunnels/TunnelStore.h"

#include "common/KeyedListModel.h"

#include <QPointer>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

class HostStore;
class HostTmuxSessions;

// The Hosts tab: the saved hosts of the host store narrowed by the search
// text and laid out in the sections of the chosen display mode, one row per
// host in display order (a host shows once, in its section). Also holds the
// tab's other state: which editor sheet is shown, and the empty-state panel.
// A tap on a host asks for a terminal session through openTerminalSession;
// whoever hosts the list opens it.
class HostListModel : public KeyedListModel
{
    Q_OBJECT
    QML_ELEMENT

    /// The saved hosts' owner; the rows follow its changes.
    Q_PROPERTY(HostStore *store READ store WRITE setStore NOTIFY storeChanged)
    /// The saved tunnel profiles; a deleted host's profiles go with it.
    Q_PROPERTY(TunnelStore *tunnelStore READ tunnelStore WRITE setTunnelStore NOTIFY tunnelsChanged)
    /// The one tunnel model of the run; a deleted host's tunnels are stopped.
    Q_PROPERTY(LocalTunnelModel *tunnelModel READ tunnelModel WRITE setTunnelModel NOTIFY tunnelsChanged)
    /// The host whose tunnels sheet is shown (a `host` value), or null.
    Q_PROPERTY(QVariant tunnelingHost READ tunnelingHostValue NOTIFY tunnelingHostChanged)
    // The name of the saved jump host that host's sessions go through, which
    // its tunnels do not; empty when it has none.
    Q_PROPERTY(QString tunnelingJumpHostName READ tunnelingJumpHostName NOTIFY tunnelingHostChanged)
    /// The host whose file browser sheet is shown, and its saved jump host
    /// (nothing when it has none or it is gone).
    Q_PROPERTY(QVariant browsingHost READ browsingHostValue NOTIFY browsingHostChanged)
    Q_PROPERTY(QVariant browsingJumpHost READ browsingJumpHostValue NOTIFY browsingHostChanged)
    /// The search field's text as typed; every word must match (see
    /// Host::matchesSearch). Blank shows every host.
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    /// "organized" or "recent"; other values are ignored.
    Q_PROPERTY(QString displayMode READ displayMode WRITE setDisplayMode NOTIFY displayModeChanged)
    /// The modes in picker order, each {value: raw value, title}.
    Q_PROPERTY(QVariantList displayModes READ displayModes CONSTANT)
    /// Whether any host is saved, whatever the search; the mode picker shows
    /// only then.
    Q_PROPERTY(bool hasSavedHosts READ hasSavedHosts NOTIFY hostsChanged)
    /// The centred panel over an empty list: its title and description, both
    /// empty while the list shows hosts.
    Q_PROPERTY(EmptyState emptyState READ emptyState NOTIFY emptyStateChanged)
    Q_PROPERTY(QString emptyStateTitle READ emptyStateTitle NOTIFY emptyStateChanged)
    Q_PROPERTY(QString emptyStateDescription READ emptyStateDescription NOTIFY emptyStateChanged)
    /// The host editor sheet: shown for a new host or for `editingHost` (the
    /// host value as it was when editing began; null for a new host).
    Q_PROPERTY(bool isEditorShown READ isEditorShown NOTIFY editorChanged)
    Q_PROPERTY(QVariant editingHost READ editingHostValue NOTIFY editorChanged)

public:
    enum Role {
        HostIdRole = Qt::UserRole + 1,
        NameRole,
        ConnectionLineRole,
        FavoriteRole,
        MetadataRole,
        SectionIdRole,
        HostRole,
        // The row's tmux session list is open below it.
        IsExpandedRole,
        // Running tmux sessions to show on the row; -1 for none to show.
        SessionCountRole,
        // How the host is reached: "via “Bastion”" for one that goes through
        // a jump host; empty for a direct one.
        RouteRole,
    };
    Q_ENUM(Role)

    enum class EmptyState { None, NoHosts, NoMatches };
    Q_ENUM(EmptyState)

    explicit HostListModel(QObject *parent = nullptr);

    HostStore *store() const { return m_store; }
    void setStore(HostStore *store);
    TunnelStore *tunnelStore() const { return m_tunnelStore; }
    void setTunnelStore(TunnelStore *store);
    LocalTunnelModel *tunnelModel() const { return m_tunnelModel; }
    void setTunnelModel(LocalTunnelModel *model);
    QVariant tunnelingHostValue() const;
    QString tunnelingJumpHostName() const;
    QVariant browsingHostValue() const;
    QVariant browsingJumpHostValue() const;
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QString displayMode() const { return m_displayMode.rawValue(); }
    void setDisplayMode(const QString &rawValue);
    QVariantList displayModes() const;
    bool hasSavedHosts() const { return m_hasSavedHosts; }
    EmptyState emptyState() const;
    QString emptyStateTitle() const;
    QString emptyStateDescription() const;
    bool isEditorShown() const { return m_creatingHost || m_editingHost.has_value(); }
    std::optional<Host> editingHost() const { return m_editingHost; }
    QVariant editingHostValue() const;

    // The saved hosts that match the search, in host order.
    QList<Host> filteredHosts() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The header of the section with this id; empty for an unknown id.
    Q_INVOKABLE QString sectionTitle(const QString &sectionId) const;
    // The row that shows the host with this id text; -1 when none does.
    Q_INVOKABLE int rowOfHost(const QString &hostId) const;

    // Row actions; each takes the host's id text and does nothing for an
    // id that names no saved host.
    // Asks for a terminal session on the host.
    Q_INVOKABLE void connectToHost(const QString &hostId);
    // Opens or closes the host's tmux session list.
    Q_INVOKABLE void toggleSessions(const QString &hostId);
    // The host's tmux sessions model, or null before its list was opened.
    Q_INVOKABLE TmuxSessionsModel *sessionsModel(const QString &hostId) const;
    // Remembers the session and asks for a terminal attached to it.
    Q_INVOKABLE void attachSession(const QString &hostId, const QString &sessionName);
    // The text of the host's "Unknown Host Key" alert.
    Q_INVOKABLE QString hostKeyAlertMessage(const QString &hostId) const;
    // A terminal on the host has ended, attached to `tmuxSession` when that is
    // a text (null: the host's own tmux setting applied): the host's open
    // session list follows until it no longer shows the session attached.
    Q_INVOKABLE void terminalSessionEnded(const QString &hostId, const QVariant &tmuxSession);
    // Relists the open session lists, as they come into view again.
    Q_INVOKABLE void refreshShownSessions();
    // Pull-to-refresh: relists the open session lists and the hosts that can
    // be listed without asking anything; refreshingChanged brackets it.
    Q_INVOKABLE void refreshSessions();
    // Inverts the favourite flag and stores the host.
    Q_INVOKABLE void toggleFavorite(const QString &hostId);
    // Deletes the host with its secrets and remembered tmux session, its
    // tunnel profiles first and its running tunnels last; asks nothing. The
    // host goes whatever the tunnel file does.
    Q_INVOKABLE void deleteHost(const QString &hostId);
    // Opens and closes the host's tunnels sheet.
    Q_INVOKABLE void showTunnels(const QString &hostId);
    Q_INVOKABLE void dismissTunnels();
    Q_INVOKABLE void browseFiles(const QString &hostId);
    Q_INVOKABLE void dismissFiles();
    Q_INVOKABLE void editHost(const QString &hostId);
    Q_INVOKABLE void createHost();
    // Closes the editor sheet, whichever it was.
    Q_INVOKABLE void dismissEditor();

    // The last-connected pill's text for `date` as seen at `now`.
    Q_INVOKABLE QString relativeTimeText(const QDateTime &date, const QDateTime &now) const;

Q_SIGNALS:
    void storeChanged();
    void searchTextChanged();
    void displayModeChanged();
    void hostsChanged();
    // Around a change of the rows (a search, a new order, a display mode),
    // which removes, moves and inserts rows: a view that keeps its current
    // row on a host finds that host again after it.
    void rowsAboutToBeArranged();
    void rowsArranged();
    void emptyStateChanged();
    void editorChanged();
    void tunnelsChanged();
    void tunnelingHostChanged();
    void browsingHostChanged();
    // Expanded rows, session counts or host-key questions changed.
    void sessionListsChanged();
    // A terminal session on the target's host should open.
    void openTerminalSession(const AttachTarget &target);

private:
    struct Row
    {
        Host host;
        QString sectionId;
        // RouteRole's text: a renamed jump host changes it.
        QString route;
        // The tmux state the view was last told of.
        bool shownExpanded = false;
        int shownSessionCount = -1;

        friend bool operator==(const Row &, const Row &) = default;
    };

    void rebuild();
    // Tells the view of the rows whose tmux expansion or session count
    // changed, and of nothing else: a row told again of a value it is still
    // reacting to (its session list loading as it opens) loops its bindings.
    void notifyTmuxChanges();
    // Remembers the session and asks for a terminal attached to it;
    // `isNewSession`: the app has just made it.
    void attach(const QString &hostId, const QString &sessionName, bool isNewSession);
    QList<Row> rowsFor(const QList<HostDisplaySection> &sections) const;
    QList<Host> savedHosts() const;
    std::optional<Host> savedHost(const QString &hostId) const;

    QPointer<HostStore> m_store;
    QString m_searchText;
    HostListDisplayMode m_displayMode = HostListDisplayMode::organized;
    QList<HostDisplaySection> m_sections;
    QList<Row> m_rows;
    bool m_hasSavedHosts = false;
    QString m_shownEmptyStateDescription;
    bool m_creatingHost = false;
    std::optional<Host> m_editingHost;
    QPointer<TunnelStore> m_tunnelStore;
    QPointer<LocalTunnelModel> m_tunnelModel;
    std::optional<Host> m_tunnelingHost;
    std::optional<Host> m_browsingHost;
    HostTmuxSessions *m_tmux;
};
