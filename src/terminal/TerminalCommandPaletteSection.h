#pragma once

#include <QList>
#include <QString>

// The groups of the command palette's actions, in the order the palette
// shows them. Identified by the raw value, which is the case name.
class TerminalCommandPaletteSection
{
public:
    enum Case : quint8 { terminal, clipboard, snippets, tmux, app };

    constexpr TerminalCommandPaletteSection(Case c)
        : m_case(c)
    {
    }

    Case value() const { return m_case; }
    QString rawValue() const;
    // The section's header, shown as written.
    QString title() const;

    static const QList<TerminalCommandPaletteSection> &allCases();

    friend bool operator==(TerminalCommandPaletteSection a, TerminalCommandPaletteSection b)
    {
        return a.m_case == b.m_case;
    }

private:
    Case m_case;
};
