#pragma once

#include "accessorykeys/TerminalAccessoryKey.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The accessory keys switched on in a key picker (the global settings' and a
// host's): a set, since the order of switching plays no part; read back in
// catalogue order, which is how every key list is stored.
class TerminalAccessoryKeySelection
{
public:
    TerminalAccessoryKeySelection() = default;
    // Repeats count once.
    explicit TerminalAccessoryKeySelection(const QList<TerminalAccessoryKey> &keys);

    // Switches the key with this raw value on or off; false for a name that
    // no key bears, which changes nothing.
    bool setSelected(const QString &rawValue, bool selected);

    QList<TerminalAccessoryKey> inCatalogueOrder() const;
    QStringList rawValues() const;
    int count() const { return int(m_keys.size()); }

    friend bool operator==(const TerminalAccessoryKeySelection &, const TerminalAccessoryKeySelection &) = default;

private:
    QSet<TerminalAccessoryKey> m_keys;
};
