/*
 * Each key maps to one row of a fixed table that holds its raw value, title, short label and help
 * text, and the row is found by using the enum value as the index. The text accessors copy that
 * row's views into QStrings. Category is not stored in the table; it is worked out from where the
 * case falls in the enum order. The list of all cases is built once from the table's size, while
 * the default selection is a fixed list. The JSON form and the hash both go through the raw value,
 * so a key's stored form, its lookup and its hashing all use the same name.
 */
#include "accessorykeys/TerminalAccessoryKey.h"

#include "common/RawValueLookup.h"

#include <QHashFunctions>
#include <QSet>

#include <array>

namespace {

// The fields view string literals with static storage, so the table can be constexpr and no entry
// ever points at freed text.
struct KeyEntry
{
    QStringView rawValue;
    QStringView title;
    QStringView shortLabel;
    QStringView helpText;
};

// Each help text is shared by many rows; a row picks one of these instead of holding its own copy.
constexpr QStringView armsControlHelp = u"Arms the next software-keyboard character as Control.";
constexpr QStringView remoteKeyHelp = u"Sends the matching terminal key sequence to the remote session.";
constexpr QStringView localScrollHelp = u"Scrolls Ottavel's local scrollback without sending input to the host.";
constexpr QStringView scrollLiveHelp = u"Returns the terminal viewport to the live bottom edge.";
constexpr QStringView copyHelp = u"Copies the selected terminal text.";
constexpr QStringView pasteHelp = u"Pastes the clipboard text through the terminal view's own paste path.";
constexpr QStringView controlShortcutHelp = u"Sends this common Control shortcut as a single tap.";
constexpr QStringView functionKeyHelp = u"Sends the xterm-compatible function-key escape sequence.";
constexpr QStringView tmuxPrefixHelp = u"Sends the default Ctrl-B tmux prefix.";
constexpr QStringView tmuxChordHelp = u"Sends the default Ctrl-B prefix plus this tmux chord.";

// Indexed by TerminalAccessoryKey::Case.
constexpr std::array<KeyEntry, 42> keyEntries{{
    {u"control", u"Sticky Control", u"ctrl", armsControlHelp},
    {u"escape", u"Escape", u"esc", remoteKeyHelp},
    {u"tab", u"Tab", u"tab", remoteKeyHelp},
    {u"arrowLeft", u"Left Arrow", u"\u2190", remoteKeyHelp},
    {u"arrowUp", u"Up Arrow", u"\u2191", remoteKeyHelp},
    {u"arrowDown", u"Down Arrow", u"\u2193", remoteKeyHelp},
    {u"arrowRight", u"Right Arrow", u"\u2192", remoteKeyHelp},
    {u"backspace", u"Backspace", u"\u232B", remoteKeyHelp},
    {u"returnKey", u"Return", u"return", remoteKeyHelp},
    {u"home", u"Home", u"Home", remoteKeyHelp},
    {u"end", u"End", u"End", remoteKeyHelp},
    {u"pageUp", u"Page Up Key", u"PgUp", remoteKeyHelp},
    {u"pageDown", u"Page Down Key", u"PgDn", remoteKeyHelp},
    {u"scrollPageUp", u"Scroll Page Up", u"Pg\u2191", localScrollHelp},
    {u"scrollPageDown", u"Scroll Page Down", u"Pg\u2193", localScrollHelp},
    {u"scrollLive", u"Jump to Live Output", u"Live", scrollLiveHelp},
    {u"copy", u"Copy Selection", u"copy", copyHelp},
    {u"paste", u"Paste", u"paste", pasteHelp},
    {u"controlC", u"Control-C", u"^C", controlShortcutHelp},
    {u"controlD", u"Control-D", u"^D", controlShortcutHelp},
    {u"controlZ", u"Control-Z", u"^Z", controlShortcutHelp},
    {u"controlL", u"Control-L", u"^L", controlShortcutHelp},
    {u"function1", u"F1", u"F1", functionKeyHelp},
    {u"function2", u"F2", u"F2", functionKeyHelp},
    {u"function3", u"F3", u"F3", functionKeyHelp},
    {u"function4", u"F4", u"F4", functionKeyHelp},
    {u"function5", u"F5", u"F5", functionKeyHelp},
    {u"function6", u"F6", u"F6", functionKeyHelp},
    {u"function7", u"F7", u"F7", functionKeyHelp},
    {u"function8", u"F8", u"F8", functionKeyHelp},
    {u"function9", u"F9", u"F9", functionKeyHelp},
    {u"function10", u"F10", u"F10", functionKeyHelp},
    {u"function11", u"F11", u"F11", functionKeyHelp},
    {u"function12", u"F12", u"F12", functionKeyHelp},
    {u"tmuxPrefix", u"tmux Prefix", u"tmux", tmuxPrefixHelp},
    {u"tmuxNewWindow", u"tmux New Window", u"new", tmuxChordHelp},
    {u"tmuxSplitVertical", u"tmux Split Vertical", u"split |", tmuxChordHelp},
    {u"tmuxSplitHorizontal", u"tmux Split Horizontal", u"split -", tmuxChordHelp},
    {u"tmuxPreviousWindow", u"tmux Previous Window", u"prev", tmuxChordHelp},
    {u"tmuxNextWindow", u"tmux Next Window", u"next", tmuxChordHelp},
    {u"tmuxDetach", u"tmux Detach", u"detach", tmuxChordHelp},
    {u"tmuxCopyMode", u"tmux Copy Mode", u"scroll", tmuxChordHelp},
}};

// The table and the Case enum must have the same order and the same count of 42, or every accessor
// returns another key's texts. Reordering one without the other still compiles, and std::array's
// operator[] does no bounds check.
const KeyEntry &entryOf(TerminalAccessoryKey key)
{
    return keyEntries[key.value()];
}

} // namespace

// Each call builds a new QString from the stored view; the table itself is never changed.
QString TerminalAccessoryKey::rawValue() const
{
    return entryOf(*this).rawValue.toString();
}

QString TerminalAccessoryKey::title() const
{
    return entryOf(*this).title.toString();
}

QString TerminalAccessoryKey::shortLabel() const
{
    return entryOf(*this).shortLabel.toString();
}

QString TerminalAccessoryKey::helpText() const
{
    return entryOf(*this).helpText.toString();
}

// Each test uses the last case of a group as its upper bound, and the tests run in enum order, so
// the first bound that holds decides the group. For example, home (9) fails the returnKey (8) test
// and passes the scrollLive (15) test, so it is navigation.
TerminalAccessoryKeyCategory TerminalAccessoryKey::category() const
{
    // The groups are consecutive runs of the catalogue order.
    if (m_case <= returnKey)
        return TerminalAccessoryKeyCategory::core;
    // A new case must be placed inside its group's run, and a group's bound moved if the new case
    // ends it; otherwise the key falls into the neighbouring group.
    if (m_case <= scrollLive)
        return TerminalAccessoryKeyCategory::navigation;
    if (m_case <= paste)
        return TerminalAccessoryKeyCategory::clipboard;
    if (m_case <= controlL)
        return TerminalAccessoryKeyCategory::control;
    if (m_case <= function12)
        return TerminalAccessoryKeyCategory::function;
    return TerminalAccessoryKeyCategory::tmux;
}

std::optional<TerminalAccessoryKey> TerminalAccessoryKey::fromRawValue(const QString &raw)
{
    return caseWithRawValue<TerminalAccessoryKey>(raw);
}

const QList<TerminalAccessoryKey> &TerminalAccessoryKey::allCases()
{
    // The static local is initialised once, on the first call, and C++ makes that initialisation
    // thread-safe. The loop runs to the table's size, so the list follows the table; it relies on
    // the table size equalling the number of Case values.
    static const QList<TerminalAccessoryKey> cases = [] {
        QList<TerminalAccessoryKey> all;
        all.reserve(qsizetype(keyEntries.size()));
        for (size_t index = 0; index < keyEntries.size(); ++index)
            all.append(Case(index));
        return all;
    }();
    return cases;
}

const QList<TerminalAccessoryKey> &TerminalAccessoryKey::defaultKeys()
{
    // These are 26 of the 42 keys in a fixed order. They leave out home, end, pageUp, pageDown and
    // the twelve function keys.
    static const QList<TerminalAccessoryKey> keys{
        control,        escape,        tab,           arrowLeft,         arrowUp,
        arrowDown,      arrowRight,    backspace,     returnKey,         scrollPageUp,
        scrollPageDown, scrollLive,    copy,          paste,             controlC,
        controlD,       controlZ,      controlL,      tmuxPrefix,        tmuxNewWindow,
        tmuxSplitVertical, tmuxSplitHorizontal, tmuxPreviousWindow, tmuxNextWindow, tmuxDetach,
        tmuxCopyMode,
    };
    return keys;
}

QList<TerminalAccessoryKey> TerminalAccessoryKey::deduplicated(const QList<TerminalAccessoryKey> &keys)
{
    QList<TerminalAccessoryKey> unique;
    QSet<TerminalAccessoryKey> seen;
    // The set records the keys already taken and the list keeps the order they were first met. For
    // example, [tab, escape, tab] gives [tab, escape], and an empty input gives an empty list.
    for (const TerminalAccessoryKey key : keys) {
        if (seen.contains(key))
            continue;
        seen.insert(key);
        unique.append(key);
    }
    return unique;
}

QJsonValue TerminalAccessoryKey::toJson() const
{
    return rawValue();
}

std::optional<TerminalAccessoryKey> TerminalAccessoryKey::fromJson(const QJsonValue &value)
{
    // A number, null, array or object fails here, before any name is looked up.
    if (!value.isString())
        return std::nullopt;
    return fromRawValue(value.toString());
}

size_t qHash(TerminalAccessoryKey key, size_t seed)
{
    // Equal keys have the same case and so the same raw value, which keeps the hash consistent
    // with operator==. Each hash builds a QString from the table.
    return qHash(key.rawValue(), seed);
}
