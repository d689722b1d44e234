#include "support/PinnedFixedFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

#include <utility>

namespace {

QFont systemFixedFont()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

} // namespace

PinnedFixedFont::PinnedFixedFont(QString family)
    : m_family(std::move(family))
    , m_systemName(systemFixedFont().family())
    , m_earlierSubstitutes(QFont::substitutes(m_systemName))
{
    // The system's name is an alias, such as "monospace", that no installed
    // font carries, so Qt takes its substitute before asking fontconfig.
    QFont::removeSubstitutions(m_systemName);
    QFont::insertSubstitution(m_systemName, m_family);
}

PinnedFixedFont::~PinnedFixedFont()
{
    QFont::removeSubstitutions(m_systemName);
    QFont::insertSubstitutions(m_systemName, m_earlierSubstitutes);
}

bool PinnedFixedFont::isInUse() const
{
    return QFontInfo(systemFixedFont()).family() == m_family;
}
