#pragma once

#include "records/Host.h"
#include "stores/HostStore.h"
#include "snippets/SnippetDisplaySection.h"
#include "snippets/SnippetStore.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQmlIntegration/qqmlintegration.h>

// The snippet picker of one terminal session: the recent runs on its host
// and the snippets usable there, grouped by folder and filtered by the
// search text, as one list of rows (history rows first). Deletes and moves
// go through the snippet store; a failed write is reported with saveFailed.
// Choosing a row is the sheet's business: it hands the row's snippet back.
//
// Derived again from the stores on every change they publish. Main thread.
class SnippetPickerModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(SnippetStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(HostStore *hostStore READ hostStore WRITE setHostStore NOTIFY hostStoreChanged)
    // The session's host: its id scopes the list, its name is shown.
    Q_PROPERTY(Host host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // The search text holds more than white space.
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY queryChanged)
    // The Edit button: only with visible snippets and no search.
    Q_PROPERTY(bool showsEditButton READ showsEditButton NOTIFY rowsRebuilt)
    // Rows show their move buttons.
    Q_PROPERTY(bool isEditing READ isEditing WRITE setEditing NOTIFY editingChanged)
    // The view shown in place of snippet rows; none while there are some.
    Q_PROPERTY(bool hasEmptyState READ hasEmptyState NOTIFY rowsRebuilt)
    Q_PROPERTY(QString emptyStateTitle READ emptyStateTitle NOTIFY rowsRebuilt)
    Q_PROPERTY(QString emptyStateSymbol READ emptyStateSymbol NOTIFY rowsRebuilt)
    Q_PROPERTY(QString emptyStateDescription READ emptyStateDescription NOTIFY rowsRebuilt)

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        SectionIdRole,
        SectionTitleRole,
        // Set on the last row of a section that has a footer.
        SectionFooterRole,
        SnippetRole,
        SnippetIdRole,
        SymbolRole,
        NameRole,
        DetailLineRole,
        PreviewRole,
        RequiresConfirmationRole,
        IsAvailableRole,
        CaptionRole,
        IndexInSectionRole,
        SectionCountRole,
    };
    Q_ENUM(Role)

    static constexpr int recentRunLimit = 5;

    explicit SnippetPickerModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    SnippetStore *store() const { return m_store; }
    void setStore(SnippetStore *store);
    HostStore *hostStore() const { return m_hostStore; }
    void setHostStore(HostStore *store);
    Host host() const { return m_host; }
    void setHost(const Host &host);
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    bool isSearching() const;
    bool showsEditButton() const { return !m_visibleSnippets.isEmpty() && !isSearching(); }
    bool isEditing() const { return m_isEditing; }
    void setEditing(bool editing);
    bool hasEmptyState() const;
    QString emptyStateTitle() const;
    QString emptyStateSymbol() const;
    QString emptyStateDescription() const;

    // "Global", "Host: web", "Hosts: web, db +2" or "Host-specific".
    QString scopeLabel(const Snippet &snippet) const;
    // Scope, protection, automation and the folder-and-tags summary.
    QString detailLine(const Snippet &snippet) const;
    // The stored snippet a run record can run again on this host, if any.
    std::optional<Snippet> availableSnippet(const SnippetRunRecord &record) const;
    QString runCaption(const SnippetRunRecord &record, bool isAvailable) const;
    QString footer(const SnippetDisplaySection &section) const;
    const QList<SnippetDisplaySection> &displaySections() const { return m_sections; }

    // A section's header, shown as written.
    Q_INVOKABLE QString sectionTitle(const QString &sectionId) const;
    Q_INVOKABLE void deleteSnippet(const QString &idText);
    // Moves a snippet row one place within its section; nothing while
    // searching.
    Q_INVOKABLE void moveRow(int row, bool up);
    // Reorders a section's rows as the store's move does; nothing while
    // searching.
    void moveSnippets(const QString &sectionId, const QSet<int> &offsets, int destination);

Q_SIGNALS:
    void storeChanged();
    void hostStoreChanged();
    void hostChanged();
    void queryChanged();
    void editingChanged();
    void rowsRebuilt();
    // A delete or move could not be written; the list keeps the change.
    void saveFailed(const QString &reason);

private:
    struct Row
    {
        QString kind;
        QString sectionId;
        QString sectionTitle;
        QString sectionFooter;
        Snippet snippet;
        QString name;
        QString symbol;
        QString detailLine;
        QString preview;
        bool isAvailable = true;
        QString caption;
        int indexInSection = 0;
        int sectionCount = 0;
    };

    void rebuild();
    void appendHistoryRows();
    void appendSnippetRows();
    // Snippets limited only to hosts that are no longer saved run nowhere:
    // every session lists them last, to be edited, never run.
    QList<Snippet> hostlessSnippets(const QList<Snippet> &all) const;
    void appendHostlessRows();

    QPointer<SnippetStore> m_store;
    QPointer<HostStore> m_hostStore;
    Host m_host;
    QString m_query;
    bool m_isEditing = false;
    QList<Snippet> m_visibleSnippets;
    QList<SnippetDisplaySection> m_sections;
    QList<Snippet> m_hostlessSnippets;
    QList<Row> m_rows;
};
