/*
 * Maps each section case to its raw value and header through a constant table, and keeps one list
 * of the cases in enum order.
 */
#include "terminal/TerminalCommandPaletteSection.h"

#include <array>

namespace {

struct SectionEntry
{
    QStringView rawValue;
    QStringView title;
};

// Indexed by TerminalCommandPaletteSection::Case.
constexpr std::array<SectionEntry, 5> sectionEntries{{
    {u"terminal", u"Terminal"},
    {u"clipboard", u"Clipboard & Files"},
    {u"snippets", u"Snippets & Voice"},
    {u"tmux", u"tmux"},
    {u"app", u"App"},
}};

} // namespace

QString TerminalCommandPaletteSection::rawValue() const
{
    // The table is indexed by the case's number, so its rows must stay in the enum's order.
    return sectionEntries[m_case].rawValue.toString();
}

QString TerminalCommandPaletteSection::title() const
{
    return sectionEntries[m_case].title.toString();
}

const QList<TerminalCommandPaletteSection> &TerminalCommandPaletteSection::allCases()
{
    static const QList<TerminalCommandPaletteSection> cases{terminal, clipboard, snippets, tmux, app};
    return cases;
}
