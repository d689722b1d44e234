/*
 * Works like the key table: six rows hold each category's raw value and title, and the enum value
 * is the index. Raw-value lookup goes through the shared caseWithRawValue, and hashing uses the
 * raw value so it agrees with operator==.
 */
#include "accessorykeys/TerminalAccessoryKeyCategory.h"

#include "common/RawValueLookup.h"

#include <QHashFunctions>

#include <array>

namespace {

struct CategoryEntry
{
    QStringView rawValue;
    QStringView title;
};

// Indexed by TerminalAccessoryKeyCategory::Case.
constexpr std::array<CategoryEntry, 6> categoryEntries{{
    {u"core", u"Core Keys"},
    {u"navigation", u"Navigation"},
    {u"clipboard", u"Clipboard"},
    {u"control", u"Control Shortcuts"},
    {u"function", u"Function Keys"},
    {u"tmux", u"tmux"},
}};

} // namespace

QString TerminalAccessoryKeyCategory::rawValue() const
{
    // This relies on the rows being in Case order; a reordered row gives another category's name.
    return categoryEntries[m_case].rawValue.toString();
}

QString TerminalAccessoryKeyCategory::title() const
{
    return categoryEntries[m_case].title.toString();
}

std::optional<TerminalAccessoryKeyCategory> TerminalAccessoryKeyCategory::fromRawValue(const QString &raw)
{
    return caseWithRawValue<TerminalAccessoryKeyCategory>(raw);
}

const QList<TerminalAccessoryKeyCategory> &TerminalAccessoryKeyCategory::allCases()
{
    // This list is written out by hand rather than built from the table, so a new case must be
    // added to the enum, the table and this list.
    static const QList<TerminalAccessoryKeyCategory> cases{core, navigation, clipboard, control, function, tmux};
    return cases;
}

size_t qHash(TerminalAccessoryKeyCategory category, size_t seed)
{
    // Equal categories share a raw value, so their hashes match.
    return qHash(category.rawValue(), seed);
}
