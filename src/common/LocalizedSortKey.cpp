/*
 * Makes each text's sort key once: the collator's own key in a real locale, or the case-folded
 * text in the C locale. Keys are then compared as those values.
 */
#include "common/LocalizedSortKey.h"

#include "common/TextFolding.h"

#include <QCollator>

LocalizedSortKey::LocalizedSortKey(const QString &text)
{
    const QCollator &collator = TextFolding::localizedCaseInsensitiveCollator();
    if (collator.locale().language() == QLocale::C)
        m_folded = text.toCaseFolded();
    else
        m_collated = collator.sortKey(text);
}

int LocalizedSortKey::compare(const LocalizedSortKey &other) const
{
    // The folded texts decide unless both keys hold collator keys.
    if (m_collated && other.m_collated)
        return m_collated->compare(*other.m_collated);
    return m_folded.compare(other.m_folded);
}
