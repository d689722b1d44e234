/*
 * Turns the snippet store, the host, the query and the hidden action list into the palette's rows.
 * Each setter that changes one of them calls rebuild, which resets the whole model with snippet
 * rows first and action rows after, then emits rowsRebuilt so showsNoResults is read again. The
 * filtering, subtitle and footer helpers are static and take everything they use as arguments.
 * Choosing a row emits dismissRequested at once and calls the QML handler later from a zero-delay
 * timer on the application object.
 */
#include "app/TerminalCommandPaletteModel.h"

#include "common/ObservedStore.h"
#include "common/VisibleText.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QTimer>

using namespace Qt::StringLiterals;

const QString TerminalCommandPaletteModel::snippetSectionId = u"runSnippet"_s;

namespace {

// A middle dot with one space on each side, joining the parts of a snippet's subtitle.
const QString badgeSeparator = u" \u00B7 "_s;

} // namespace

TerminalCommandPaletteModel::TerminalCommandPaletteModel(QObject *parent)
    : QAbstractListModel(parent)
{
    // With no store and no query yet, this already gives the empty-store hint followed by every
    // action.
    rebuild();
}

int TerminalCommandPaletteModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent has no children, so only the root reports rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TerminalCommandPaletteModel::data(const QModelIndex &index, int role) const
{
    // Indices from another model, past the end or with a parent are turned away before m_rows is
    // indexed.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case KindRole:
        return row.kind;
    case SectionIdRole:
        return row.sectionId;
    case SectionFooterRole:
        return row.sectionFooter;
    case RowIdRole:
        return row.rowId;
    case TitleRole:
        return row.title;
    case SubtitleRole:
        return row.subtitle;
    case SymbolRole:
        return row.symbol;
    default:
        return {};
    }
}

QHash<int, QByteArray> TerminalCommandPaletteModel::roleNames() const
{
    return {
        {KindRole, "kind"},     {SectionIdRole, "sectionId"}, {SectionFooterRole, "sectionFooter"},
        {RowIdRole, "rowId"},   {TitleRole, "title"},         {SubtitleRole, "subtitle"},
        {SymbolRole, "symbol"},
    };
}

void TerminalCommandPaletteModel::setSnippetStore(SnippetStore *store)
{
    // A false return skips both the rebuild and the change signal.
    if (!replaceObservedStore(m_store, store, &SnippetStore::snippetsChanged, this,
                              &TerminalCommandPaletteModel::rebuild))
        return;
    rebuild();
    Q_EMIT snippetStoreChanged();
}

void TerminalCommandPaletteModel::setHost(const Host &host)
{
    // Equal values return early here and in the other setters, so rebinding the same value from
    // QML does not reset the model.
    if (m_host == host)
        return;
    m_host = host;
    rebuild();
    Q_EMIT hostChanged();
}

void TerminalCommandPaletteModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    rebuild();
    Q_EMIT queryChanged();
}

void TerminalCommandPaletteModel::setHiddenActions(const QStringList &hidden)
{
    if (m_hiddenActions == hidden)
        return;
    m_hiddenActions = hidden;
    rebuild();
    Q_EMIT hiddenActionsChanged();
}

bool TerminalCommandPaletteModel::showsNoResults() const
{
    // A query of only white space normalises to empty and so never counts as having no results,
    // even with no rows.
    return !normalizedQuery(m_query).isEmpty() && m_rows.isEmpty();
}

void TerminalCommandPaletteModel::setSelectionHandler(const QJSValue &handler)
{
    // strictlyEquals compares the JS values, so assigning the same function again emits nothing.
    if (m_selectionHandler.strictlyEquals(handler))
        return;
    m_selectionHandler = handler;
    Q_EMIT selectionHandlerChanged();
}

QString TerminalCommandPaletteModel::normalizedQuery(const QString &query)
{
    // For example, "  Split Pane " becomes "split pane".
    return query.trimmed().toLower();
}

QList<TerminalCommandPaletteAction> TerminalCommandPaletteModel::filteredActions(const QString &query,
                                                                                const QStringList &hidden)
{
    const QString needle = normalizedQuery(query);
    QList<TerminalCommandPaletteAction> kept;
    // The hidden check comes first, so a hidden action is dropped even when it matches; an empty
    // needle keeps every action that is not hidden, in allCases order.
    for (const TerminalCommandPaletteAction action : TerminalCommandPaletteAction::allCases()) {
        if (hidden.contains(action.rawValue()))
            continue;
        if (needle.isEmpty() || action.searchText().contains(needle))
            kept.append(action);
    }
    return kept;
}

QList<Snippet> TerminalCommandPaletteModel::filteredSnippets(const QList<Snippet> &snippets, const QUuid &hostID,
                                                             const QString &query)
{
    const QString needle = normalizedQuery(query);
    QList<Snippet> kept;
    // Snippet::visible narrows by host before matching, and the loop keeps the order it returns.
    for (const Snippet &snippet : Snippet::visible(snippets, hostID)) {
        if (snippet.matches(needle))
            kept.append(snippet);
    }
    return kept;
}

QString TerminalCommandPaletteModel::snippetSubtitle(const Snippet &snippet)
{
    QStringList parts;
    // Parts go in a fixed order and absent ones add nothing, so a snippet with neither flag and no
    // command lines gets an empty subtitle; with confirmation only and the lines "cd /srv" and
    // "ls" it reads "Requires confirmation · cd /srv ; ls".
    if (snippet.requiresConfirmation)
        parts.append(u"Requires confirmation"_s);
    if (snippet.runOnConnect)
        parts.append(u"Runs on connect"_s);
    const QString preview = Snippet::commandLines(snippet.commandText).join(u" ; "_s);
    if (!preview.isEmpty())
        parts.append(preview);
    return parts.join(badgeSeparator);
}

QString TerminalCommandPaletteModel::snippetFooter(const QString &hostName)
{
    // Concatenated, not formatted: the name is data and may hold anything.
    return u"Showing global snippets plus snippets for "_s + VisibleText::isolated(hostName)
        + u". Snippets with {{variables}} ask for values first; protected snippets require confirmation; eligible "
          u"host-specific snippets can run on connect. Open Snippets to audit recent runs."_s;
}

QString TerminalCommandPaletteModel::sectionTitle(const QString &sectionId) const
{
    // The snippet section is checked before the action sections; an id that matches none gives an
    // empty title.
    if (sectionId == snippetSectionId)
        return u"Run Snippet"_s;
    for (const TerminalCommandPaletteSection section : TerminalCommandPaletteSection::allCases()) {
        if (section.rawValue() == sectionId)
            return section.title();
    }
    return {};
}

void TerminalCommandPaletteModel::select(int row)
{
    // Rows out of range and the hint row, which has no selection, do nothing.
    if (row < 0 || row >= m_rows.size() || !m_rows[row].selection)
        return;
    // The selection, the engine and the handler are copied before the signal, since the lambda
    // must not touch this model; QPointer lets the posted call see whether the engine is gone.
    const TerminalCommandPaletteSelection selection = *m_rows[row].selection;
    QPointer<QJSEngine> engine = qjsEngine(this);
    QJSValue handler = m_selectionHandler;
    Q_EMIT dismissRequested();
    // Posted to the application, which outlives the sheet this model lives
    // in: closing the sheet destroys the model before the next turn.
    QTimer::singleShot(0, QCoreApplication::instance(), [engine, handler, selection]() mutable {
        // A handler that was never set, or is not a function, is skipped without error.
        if (engine && handler.isCallable())
            handler.call({engine->toScriptValue(selection)});
    });
}

void TerminalCommandPaletteModel::rebuild()
{
    // A full reset rather than row-level inserts and removals, since every input change can
    // reorder or replace all rows.
    beginResetModel();
    // Snippet rows always precede action rows.
    m_rows = snippetRows() + actionRows(m_query, m_hiddenActions);
    endResetModel();
    Q_EMIT rowsRebuilt();
}

QList<TerminalCommandPaletteModel::Row> TerminalCommandPaletteModel::snippetRows() const
{
    // Without a store the list is empty, which leads to the hint only when the query is blank.
    const QList<Snippet> all = m_store ? m_store->snippets() : QList<Snippet>();
    const QList<Snippet> shown = filteredSnippets(all, m_host.id, m_query);
    QList<Row> rows;
    for (const Snippet &snippet : shown) {
        rows.append({u"snippet"_s, snippetSectionId, {}, snippet.idText(), snippet.name, snippetSubtitle(snippet),
                     snippet.symbol, TerminalCommandPaletteSelection(snippet)});
    }
    // The footer goes on the last snippet row only. The hint needs an empty store, not just no
    // visible snippets: a store whose snippets all belong to other hosts or miss the query adds no
    // snippet rows and no hint.
    if (!rows.isEmpty())
        rows.last().sectionFooter = snippetFooter(m_host.name);
    else if (all.isEmpty() && normalizedQuery(m_query).isEmpty())
        rows.append({u"hint"_s, snippetSectionId, {}, u"hint"_s,
                     u"No snippets yet. Use Open Snippets to create reusable commands."_s, {}, {}, std::nullopt});
    return rows;
}

QList<TerminalCommandPaletteModel::Row> TerminalCommandPaletteModel::actionRows(const QString &query,
                                                                               const QStringList &hidden)
{
    // Grouped by section in section order; within one, case order.
    const QList<TerminalCommandPaletteAction> actions = filteredActions(query, hidden);
    QList<Row> rows;
    // Sections drive the outer loop, so the rows group by section whatever order allCases gives
    // the actions in.
    for (const TerminalCommandPaletteSection section : TerminalCommandPaletteSection::allCases()) {
        for (const TerminalCommandPaletteAction action : actions) {
            if (action.section() == section)
                rows.append({u"action"_s, section.rawValue(), {}, action.id(), action.title(), action.subtitle(),
                             action.symbol(), TerminalCommandPaletteSelection(action)});
        }
    }
    return rows;
}
