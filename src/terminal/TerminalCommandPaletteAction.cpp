/*
 * Keeps the command palette's text, icon name, keywords and section for each
 * TerminalCommandPaletteAction in one static table, and answers every accessor by indexing that
 * table with the action's value. The table is found by position, not by raw value, so its order
 * must follow the Case enumeration exactly. caseCount takes otherPane as the last case. allCases
 * lists each case from 0 to caseCount - 1, and fromRawValue hands its lookup to caseWithRawValue.
 */
#include "terminal/TerminalCommandPaletteAction.h"

#include "common/RawValueLookup.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

using Section = TerminalCommandPaletteSection;

struct ActionEntry
{
    // The stable string that fromRawValue maps back to a case.
    QString rawValue;
    QString title;
    QString subtitle;
    // An icon name, returned as it stands.
    QString symbol;
    // Extra words that only searchText uses; they are never shown.
    QStringList keywords;
    Section section;
};

// A case placed after otherPane in the enumeration would fall outside the table and be read out of
// bounds.
constexpr std::size_t caseCount = TerminalCommandPaletteAction::otherPane + 1;

// Indexed by TerminalCommandPaletteAction::Case.
const std::array<ActionEntry, caseCount> &actionEntries()
{
    // More initialisers than caseCount fail to compile. Fewer are accepted and leave the last
    // cases with empty strings and a value-initialised section, so add each new case here in its
    // enumeration position.
    static const std::array<ActionEntry, caseCount> entries{{
        {u"searchTerminal"_s, u"Search Terminal"_s, u"Find text in scrollback and the current screen."_s,
         u"magnifyingglass"_s, {u"find"_s, u"scrollback"_s, u"cmd f"_s}, Section::terminal},
        {u"reconnect"_s, u"Reconnect Terminal"_s, u"Restart the current SSH session."_s, u"arrow.clockwise"_s,
         {u"restart"_s, u"retry"_s, u"disconnect"_s, u"connect"_s}, Section::terminal},
        {u"browseFiles"_s, u"Browse Remote Files"_s, u"Open the SFTP browser at the current directory when known."_s,
         u"folder"_s, {u"sftp"_s, u"remote"_s, u"files"_s, u"folder"_s, u"upload"_s, u"download"_s},
         Section::terminal},
        {u"uploadFile"_s, u"Upload File\u2026"_s, u"Send a file from this device to the current remote directory."_s,
         u"doc.badge.plus"_s, {u"attach"_s, u"attachment"_s, u"sftp"_s, u"send"_s}, Section::terminal},
        {u"uploadClipboard"_s, u"Upload Clipboard"_s,
         u"Send what the clipboard holds as a file to the current remote directory."_s, u"paperclip"_s,
         {u"attach"_s, u"attachment"_s, u"sftp"_s, u"send"_s}, Section::terminal},
        {u"uploadPhoto"_s, u"Upload Photo or Video\u2026"_s,
         u"Choose a photo or video to send to the current remote directory."_s, u"photo.on.rectangle"_s,
         {u"attach"_s, u"attachment"_s, u"image"_s, u"picture"_s, u"send"_s}, Section::terminal},
        {u"copySelection"_s, u"Copy Selection"_s, u"Copy selected terminal text."_s, u"doc.on.doc"_s,
         {u"clipboard"_s, u"selected"_s, u"copy"_s}, Section::clipboard},
        {u"copyScrollback"_s, u"Copy Scrollback"_s, u"Copy scrollback and the visible screen as plain text."_s,
         u"doc.text"_s, {u"clipboard"_s, u"buffer"_s, u"terminal"_s, u"plain text"_s}, Section::clipboard},
        {u"exportScrollback"_s, u"Export Scrollback"_s, u"Save scrollback and the visible screen as a .txt file."_s,
         u"square.and.arrow.up"_s, {u"share"_s, u"save"_s, u"txt"_s, u"buffer"_s}, Section::clipboard},
        {u"pasteText"_s, u"Paste Text"_s, u"Paste clipboard text into the terminal."_s, u"doc.on.clipboard"_s,
         {u"clipboard"_s, u"insert"_s}, Section::clipboard},
        {u"openSnippetLibrary"_s, u"Open Snippets"_s, u"Run, create, or edit reusable command snippets."_s,
         u"bolt.fill"_s, {u"commands"_s, u"macros"_s, u"library"_s}, Section::snippets},
        {u"voiceCommand"_s, u"Voice Command"_s, u"Dictate text or run a snippet by name."_s, u"mic.fill"_s,
         {u"dictate"_s, u"speech"_s, u"run snippet"_s}, Section::snippets},
        {u"openSettings"_s, u"Open Settings"_s, u"Change theme, font, scrollback, renderer, keys, and voice."_s,
         u"gearshape.fill"_s, {u"preferences"_s, u"theme"_s, u"font"_s, u"keys"_s, u"voice"_s}, Section::app},
        {u"tmuxPrefix"_s, u"tmux Prefix"_s, u"Send Ctrl-B."_s, u"keyboard"_s, {u"ctrl b"_s, u"control b"_s},
         Section::tmux},
        {u"tmuxNewWindow"_s, u"tmux New Window"_s, u"Send prefix + c."_s, u"plus.rectangle.on.rectangle"_s,
         {u"window"_s, u"prefix c"_s}, Section::tmux},
        {u"tmuxSplitVertical"_s, u"tmux Split Vertical"_s, u"Send prefix + %."_s, u"rectangle.split.2x1"_s,
         {u"pane"_s, u"split"_s, u"prefix percent"_s}, Section::tmux},
        {u"tmuxSplitHorizontal"_s, u"tmux Split Horizontal"_s, u"Send prefix + \"."_s, u"rectangle.split.1x2"_s,
         {u"pane"_s, u"split"_s, u"prefix quote"_s}, Section::tmux},
        {u"tmuxPreviousWindow"_s, u"tmux Previous Window"_s, u"Send prefix + p."_s, u"chevron.left"_s,
         {u"window"_s, u"prefix p"_s}, Section::tmux},
        {u"tmuxNextWindow"_s, u"tmux Next Window"_s, u"Send prefix + n."_s, u"chevron.right"_s,
         {u"window"_s, u"prefix n"_s}, Section::tmux},
        {u"tmuxDetach"_s, u"tmux Detach"_s, u"Send prefix + d."_s, u"rectangle.portrait.and.arrow.right"_s,
         {u"session"_s, u"prefix d"_s}, Section::tmux},
        {u"tmuxCopyMode"_s, u"tmux Copy Mode"_s, u"Send prefix + [."_s, u"text.cursor"_s,
         {u"scroll"_s, u"copy"_s, u"prefix bracket"_s}, Section::tmux},
        {u"showHosts"_s, u"Show Hosts"_s, u"Go to the Hosts tab (Ctrl+Shift+H)."_s, u"server.rack"_s,
         {u"hosts tab"_s, u"host list"_s, u"connect"_s, u"ctrl shift h"_s}, Section::app},
        {u"nextTab"_s, u"Next Tab"_s, u"Show the next tab (Ctrl+Page Down)."_s, u"chevron.right"_s,
         {u"session"_s, u"switch"_s, u"ctrl tab"_s, u"page down"_s}, Section::app},
        {u"previousTab"_s, u"Previous Tab"_s, u"Show the previous tab (Ctrl+Page Up)."_s, u"chevron.left"_s,
         {u"session"_s, u"switch"_s, u"ctrl shift tab"_s, u"page up"_s}, Section::app},
        {u"otherPane"_s, u"Other Pane"_s, u"Move to the other pane of a split (Ctrl+Shift+O)."_s,
         u"rectangle.split.2x1"_s, {u"split"_s, u"switch"_s, u"focus"_s, u"ctrl shift o"_s}, Section::app},
    }};
    // Built on the first call only, and shared by every later lookup.
    return entries;
}

const ActionEntry &entryOf(TerminalCommandPaletteAction action)
{
    // Does no bounds check, so value() must be below caseCount.
    return actionEntries()[action.value()];
}

} // namespace

QString TerminalCommandPaletteAction::rawValue() const
{
    return entryOf(*this).rawValue;
}

QString TerminalCommandPaletteAction::title() const
{
    return entryOf(*this).title;
}

QString TerminalCommandPaletteAction::subtitle() const
{
    return entryOf(*this).subtitle;
}

QString TerminalCommandPaletteAction::symbol() const
{
    return entryOf(*this).symbol;
}

QStringList TerminalCommandPaletteAction::keywords() const
{
    return entryOf(*this).keywords;
}

TerminalCommandPaletteSection TerminalCommandPaletteAction::section() const
{
    return entryOf(*this).section;
}

QString TerminalCommandPaletteAction::searchText() const
{
    const ActionEntry &entry = entryOf(*this);
    // Title, subtitle and keywords joined by spaces and lowercased: searchTerminal gives "search
    // terminal find text in scrollback and the current screen. find scrollback cmd f".
    return (QStringList{entry.title, entry.subtitle} + entry.keywords).join(u' ').toLower();
}

std::optional<TerminalCommandPaletteAction> TerminalCommandPaletteAction::fromRawValue(const QString &raw)
{
    // Gives none for a string that matches no case.
    return caseWithRawValue<TerminalCommandPaletteAction>(raw);
}

const QList<TerminalCommandPaletteAction> &TerminalCommandPaletteAction::allCases()
{
    // Built once and returned by reference, so callers share the same list.
    static const QList<TerminalCommandPaletteAction> cases = [] {
        QList<TerminalCommandPaletteAction> all;
        // Every integer below caseCount is taken as a case, which is right only while the
        // enumeration runs from 0 with no gaps.
        for (std::size_t c = 0; c < caseCount; ++c)
            all.append(Case(c));
        return all;
    }();
    return cases;
}
