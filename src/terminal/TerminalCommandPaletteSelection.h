#pragma once

#include "terminal/TerminalCommandPaletteAction.h"
#include "snippets/Snippet.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>
#include <variant>

// What the command palette hands back to its terminal screen: an action, or
// a copy of the snippet to run.
class TerminalCommandPaletteSelection
{
    Q_GADGET
    QML_VALUE_TYPE(terminalCommandPaletteSelection)

    // The chosen action's raw value; empty for a snippet.
    Q_PROPERTY(QString action READ actionRawValue)
    Q_PROPERTY(bool isSnippet READ isSnippet)
    // The chosen snippet; an empty one for an action.
    Q_PROPERTY(Snippet snippet READ snippetValue)

public:
    // Chooses nothing; only QML's value types make one.
    TerminalCommandPaletteSelection() = default;
    explicit TerminalCommandPaletteSelection(TerminalCommandPaletteAction action);
    explicit TerminalCommandPaletteSelection(Snippet snippet);

    std::optional<TerminalCommandPaletteAction> action() const;
    std::optional<Snippet> snippet() const;

    QString actionRawValue() const;
    bool isSnippet() const { return std::holds_alternative<Snippet>(m_value); }
    Snippet snippetValue() const { return snippet().value_or(Snippet()); }

private:
    std::variant<std::monostate, TerminalCommandPaletteAction, Snippet> m_value;
};
