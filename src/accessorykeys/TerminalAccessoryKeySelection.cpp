/*
 * Keeps the selected keys as a set and turns a raw value into a key before switching it on or off.
 * Reading back walks the full catalogue and keeps the members, so the order in which keys were
 * switched never shows in the result. rawValues builds on inCatalogueOrder.
 */
#include "accessorykeys/TerminalAccessoryKeySelection.h"

TerminalAccessoryKeySelection::TerminalAccessoryKeySelection(const QList<TerminalAccessoryKey> &keys)
    : m_keys(keys.cbegin(), keys.cend())
{
}

bool TerminalAccessoryKeySelection::setSelected(const QString &rawValue, bool selected)
{
    const std::optional<TerminalAccessoryKey> key = TerminalAccessoryKey::fromRawValue(rawValue);
    if (!key)
        return false;
    // Inserting a key that is already on, or removing one that is already off, leaves the set
    // unchanged but still returns true.
    if (selected)
        m_keys.insert(*key);
    else
        m_keys.remove(*key);
    return true;
}

QList<TerminalAccessoryKey> TerminalAccessoryKeySelection::inCatalogueOrder() const
{
    QList<TerminalAccessoryKey> keys;
    // The set is read in catalogue order, not in its own hash order. For example, {paste, escape}
    // gives [escape, paste].
    for (const TerminalAccessoryKey key : TerminalAccessoryKey::allCases()) {
        if (m_keys.contains(key))
            keys.append(key);
    }
    return keys;
}

QStringList TerminalAccessoryKeySelection::rawValues() const
{
    QStringList names;
    for (const TerminalAccessoryKey key : inCatalogueOrder())
        names.append(key.rawValue());
    return names;
}
