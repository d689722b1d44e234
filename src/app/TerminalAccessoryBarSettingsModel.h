#pragma once

#include "accessorykeys/TerminalAccessoryKeySelection.h"

#include <QObject>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

// "Accessory Bar": which keys the terminals' accessory bar shows for every
// host without keys of its own. Each switch and the reset write the whole
// list to "terminal.accessoryKeys" at once, in catalogue order; there is no
// Save. Reading the stored list writes nothing. Main thread.
class TerminalAccessoryBarSettingsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    /// The keys switched on, by raw value, in catalogue order.
    Q_PROPERTY(QStringList selectedKeys READ selectedKeys NOTIFY selectionChanged)
    /// False while the keys on are exactly the default keys.
    Q_PROPERTY(bool canResetToDefault READ canResetToDefault NOTIFY selectionChanged)

public:
    // Starts from the stored list.
    explicit TerminalAccessoryBarSettingsModel(QObject *parent = nullptr);

    QStringList selectedKeys() const { return m_selection.rawValues(); }
    bool canResetToDefault() const;

    // Switches one key (by raw value) and writes the list; an unknown name
    // changes and writes nothing.
    Q_INVOKABLE void setKey(const QString &rawValue, bool on);
    // Switches on exactly the default keys and writes them.
    Q_INVOKABLE void resetToDefault();
    // Shows what is stored again; called each time the screen comes on.
    Q_INVOKABLE void reloadSelection();

Q_SIGNALS:
    void selectionChanged();

private:
    void setSelection(const TerminalAccessoryKeySelection &selection);
    void saveSelection();

    TerminalAccessoryKeySelection m_selection;
};
