#pragma once

#include "terminal/TerminalCommandPaletteSection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One action of a terminal's command palette: a fixed title, subtitle,
// symbol, search keywords and section. The palette lists the actions in case
// order; the terminal screen carries out the one chosen. Identified by the
// raw value, which is the case name.
class TerminalCommandPaletteAction
{
public:
    enum Case : quint8 {
        searchTerminal,
        reconnect,
        browseFiles,
        // The uploads of the toolbar's attachments menu.
        uploadFile,
        uploadClipboard,
        uploadPhoto,
        copySelection,
        copyScrollback,
        exportScrollback,
        pasteText,
        openSnippetLibrary,
        voiceCommand,
        openSettings,
        tmuxPrefix,
        tmuxNewWindow,
        tmuxSplitVertical,
        tmuxSplitHorizontal,
        tmuxPreviousWindow,
        tmuxNextWindow,
        tmuxDetach,
        tmuxCopyMode,
        // The workspace's tabs and panes, as their keys reach them.
        showHosts,
        nextTab,
        previousTab,
        otherPane,
    };

    constexpr TerminalCommandPaletteAction(Case c)
        : m_case(c)
    {
    }

    Case value() const { return m_case; }
    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;
    QString subtitle() const;
    // A symbol name as OttavSymbol draws it.
    QString symbol() const;
    // Extra search words; some hold a space ("ctrl b").
    QStringList keywords() const;
    TerminalCommandPaletteSection section() const;
    // Title, subtitle and keywords joined by single spaces, lowercased: the
    // text a query must occur in.
    QString searchText() const;

    static std::optional<TerminalCommandPaletteAction> fromRawValue(const QString &raw);
    static const QList<TerminalCommandPaletteAction> &allCases();

    friend bool operator==(TerminalCommandPaletteAction a, TerminalCommandPaletteAction b)
    {
        return a.m_case == b.m_case;
    }

private:
    Case m_case;
};
