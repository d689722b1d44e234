#pragma once

#include "terminal/TerminalCommandPaletteAction.h"
#include "terminal/TerminalCommandPaletteSelection.h"
#include "records/Host.h"
#include "snippets/SnippetStore.h"

#include <QAbstractListModel>
#include <QJSValue>
#include <QPointer>
#include <QtQmlIntegration/qqmlintegration.h>

// The command palette of one terminal session as one list of rows: the
// host's snippets under "Run Snippet" (or a hint while the store holds
// none), then the actions by section, all narrowed by the search text. Rows
// are derived again from the action table, the query and the store's
// snippets whenever one of them changes; nothing is remembered or written.
//
// Choosing a row asks the sheet to close (dismissRequested) and hands the
// selection to `selectionHandler` on a later turn of the event loop, never
// inside the tap: the sheet and this model may be gone by then, the
// presenter's handler is not. Main thread.
class TerminalCommandPaletteModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(SnippetStore *snippetStore READ snippetStore WRITE setSnippetStore NOTIFY snippetStoreChanged)
    // The session's host: its id scopes the snippets, its name is shown.
    Q_PROPERTY(Host host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // Raw values of the actions left out because they cannot act now:
    // Other Pane outside a split, the uploads while one runs.
    Q_PROPERTY(QStringList hiddenActions READ hiddenActions WRITE setHiddenActions NOTIFY hiddenActionsChanged)
    // A query that matches no action and no snippet: only "No Commands
    // Found" is shown.
    Q_PROPERTY(bool showsNoResults READ showsNoResults NOTIFY rowsRebuilt)
    // The presenter's function, called with one
    // terminalCommandPaletteSelection per chosen row.
    Q_PROPERTY(QJSValue selectionHandler READ selectionHandler WRITE setSelectionHandler NOTIFY selectionHandlerChanged)

public:
    enum Role {
        // "action", "snippet" or "hint" (the empty store's text).
        KindRole = Qt::UserRole + 1,
        SectionIdRole,
        // Set on the last row of a section that has a footer.
        SectionFooterRole,
        // The action's raw value or the snippet's id.
        RowIdRole,
        TitleRole,
        SubtitleRole,
        SymbolRole,
    };
    Q_ENUM(Role)

    static const QString snippetSectionId;

    explicit TerminalCommandPaletteModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    SnippetStore *snippetStore() const { return m_store; }
    void setSnippetStore(SnippetStore *store);
    Host host() const { return m_host; }
    void setHost(const Host &host);
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QStringList hiddenActions() const { return m_hiddenActions; }
    void setHiddenActions(const QStringList &hidden);
    bool showsNoResults() const;
    QJSValue selectionHandler() const { return m_selectionHandler; }
    void setSelectionHandler(const QJSValue &handler);

    // Trimmed of white space and line breaks, lowercased; empty is no query.
    static QString normalizedQuery(const QString &query);
    // Actions whose search text holds the normalised query as one run of
    // characters (spaces included); every action without a query. Those
    // whose raw value is in `hidden` are left out.
    static QList<TerminalCommandPaletteAction> filteredActions(const QString &query, const QStringList &hidden = {});
    // The snippets visible on the host that match every word of the query,
    // in store order.
    static QList<Snippet> filteredSnippets(const QList<Snippet> &snippets, const QUuid &hostID, const QString &query);
    // "Requires confirmation · Runs on connect · cd /srv ; ls", each part
    // only when present.
    static QString snippetSubtitle(const Snippet &snippet);
    // The "Run Snippet" footer, with the host's name as stored.
    static QString snippetFooter(const QString &hostName);

    // A section's header, shown as written.
    Q_INVOKABLE QString sectionTitle(const QString &sectionId) const;
    // Asks to close, then hands the row's action or snippet to the handler
    // once, on a later turn.
    Q_INVOKABLE void select(int row);

Q_SIGNALS:
    void snippetStoreChanged();
    void hostChanged();
    void queryChanged();
    void hiddenActionsChanged();
    void selectionHandlerChanged();
    void rowsRebuilt();
    void dismissRequested();

private:
    struct Row
    {
        QString kind;
        QString sectionId;
        QString sectionFooter;
        QString rowId;
        QString title;
        QString subtitle;
        QString symbol;
        std::optional<TerminalCommandPaletteSelection> selection;
    };

    void rebuild();
    QList<Row> snippetRows() const;
    static QList<Row> actionRows(const QString &query, const QStringList &hidden);

    QPointer<SnippetStore> m_store;
    Host m_host;
    QString m_query;
    QStringList m_hiddenActions;
    QJSValue m_selectionHandler;
    QList<Row> m_rows;
};
