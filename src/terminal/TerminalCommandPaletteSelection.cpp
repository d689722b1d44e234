/*
 * Wraps either an action or a snippet in one variant and answers which it holds; a default
 * selection holds neither.
 */
#include "terminal/TerminalCommandPaletteSelection.h"

TerminalCommandPaletteSelection::TerminalCommandPaletteSelection(TerminalCommandPaletteAction action)
    : m_value(action)
{
}

TerminalCommandPaletteSelection::TerminalCommandPaletteSelection(Snippet snippet)
    : m_value(std::move(snippet))
{
}

std::optional<TerminalCommandPaletteAction> TerminalCommandPaletteSelection::action() const
{
    // A selection holding a snippet or nothing gives no action here, and so an empty raw value
    // below.
    if (const auto *action = std::get_if<TerminalCommandPaletteAction>(&m_value))
        return *action;
    return std::nullopt;
}

std::optional<Snippet> TerminalCommandPaletteSelection::snippet() const
{
    if (const auto *snippet = std::get_if<Snippet>(&m_value))
        return *snippet;
    return std::nullopt;
}

QString TerminalCommandPaletteSelection::actionRawValue() const
{
    const auto chosen = action();
    return chosen ? chosen->rawValue() : QString();
}
