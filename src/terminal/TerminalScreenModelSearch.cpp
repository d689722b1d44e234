// The search bar of TerminalScreenModel.

#include "terminal/TerminalScreenModel.h"

#include "common/TextFolding.h"

using namespace Qt::StringLiterals;

QString TerminalScreenModel::searchQuery() const
{
    return TextFolding::trimmed(m_terminalSearchText);
}

QVariant TerminalScreenModel::terminalSearchFound() const
{
    return m_terminalSearchFound ? QVariant(*m_terminalSearchFound) : QVariant();
}

void TerminalScreenModel::setTerminalSearchText(const QString &text)
{
    if (text == m_terminalSearchText)
        return;
    m_terminalSearchText = text;
    Q_EMIT changed();
    scheduleSearchRefresh();
}

void TerminalScreenModel::setTerminalSearchFieldFocused(bool focused)
{
    setSwitch(m_isTerminalSearchFieldFocused, focused);
}

void TerminalScreenModel::scheduleSearchRefresh()
{
    // Typing fast queues one refresh per change; only the one for the text
    // still in the field runs.
    const QString query = searchQuery();
    QMetaObject::invokeMethod(
        this,
        [this, query] {
            if (m_isShowingTerminalSearch && searchQuery() == query)
                refreshSearch(query);
        },
        Qt::QueuedConnection);
}

void TerminalScreenModel::refreshSearch(const QString &query)
{
    // A new query starts from the match nearest the live output.
    m_controller->clearSearch();
    if (query.isEmpty()) {
        m_terminalSearchFound.reset();
        m_terminalSearchMatchCount = 0;
        m_terminalSearchMatchIndex.reset();
        Q_EMIT changed();
        return;
    }
    SSHTerminalView *view = terminalView();
    updateSearchStatus(view && view->find(query, false), query);
}

void TerminalScreenModel::findInTerminal(bool backward)
{
    const QString query = searchQuery();
    if (query.isEmpty())
        return;
    SSHTerminalView *view = terminalView();
    updateSearchStatus(view && view->find(query, backward), query);
}

void TerminalScreenModel::updateSearchStatus(bool found, const QString &query)
{
    SSHTerminalView *view = terminalView();
    const int count = view ? int(view->updateSearchMatches(query).size()) : 0;
    m_terminalSearchMatchCount = count > 0 ? count : (found ? 1 : 0);
    m_terminalSearchMatchIndex = found && view ? view->currentSearchMatchIndex() : std::nullopt;
    m_terminalSearchFound = found || count > 0;
    Q_EMIT changed();
}

void TerminalScreenModel::openSearch()
{
    m_isShowingTerminalSearch = true;
    Q_EMIT changed();
    scheduleSearchRefresh();
    QMetaObject::invokeMethod(this, [this] { setTerminalSearchFieldFocused(true); }, Qt::QueuedConnection);
}

void TerminalScreenModel::closeSearch()
{
    m_controller->clearSearch();
    m_isShowingTerminalSearch = false;
    m_isTerminalSearchFieldFocused = false;
    m_terminalSearchText.clear();
    m_terminalSearchFound.reset();
    m_terminalSearchMatchCount = 0;
    m_terminalSearchMatchIndex.reset();
    // The terminal takes the keyboard before the bar goes: a match button
    // that turned disabled with the keyboard on it would hand it to the
    // closing bar's field, whose focus comes back into this search.
    m_controller->focus();
    Q_EMIT changed();
}

QString TerminalScreenModel::searchStatusText() const
{
    if (!hasSearchQuery())
        return u"Search scrollback and the current screen."_s;
    if (m_terminalSearchFound == false || m_terminalSearchMatchCount == 0)
        return u"No matches."_s;
    // Which match is shown, as a person counts them from the top.
    if (m_terminalSearchMatchIndex && *m_terminalSearchMatchIndex < m_terminalSearchMatchCount)
        return u"%1 of %2"_s.arg(*m_terminalSearchMatchIndex + 1).arg(m_terminalSearchMatchCount);
    if (m_terminalSearchMatchCount == 1)
        return u"1 match"_s;
    return u"%1 matches"_s.arg(m_terminalSearchMatchCount);
}

bool TerminalScreenModel::isSearchStatusWarning() const
{
    return m_terminalSearchFound == false || (hasSearchQuery() && m_terminalSearchMatchCount == 0);
}
