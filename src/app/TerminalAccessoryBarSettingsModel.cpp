/*
 * Keeps the accessory-bar key selection in memory, starting from the stored list, and writes the
 * whole list back after each switch or reset. setSelection signals only on a real change, and
 * reloadSelection reads the stored list again without writing anything.
 */
#include "app/TerminalAccessoryBarSettingsModel.h"

#include "records/TerminalSettings.h"

TerminalAccessoryBarSettingsModel::TerminalAccessoryBarSettingsModel(QObject *parent)
    : QObject(parent)
    , m_selection(TerminalSettings::loadAccessoryKeys())
{
}

bool TerminalAccessoryBarSettingsModel::canResetToDefault() const
{
    return m_selection != TerminalAccessoryKeySelection(TerminalAccessoryKey::defaultKeys());
}

void TerminalAccessoryBarSettingsModel::setKey(const QString &rawValue, bool on)
{
    TerminalAccessoryKeySelection selection = m_selection;
    // An unknown raw value leaves the working copy untouched and returns before anything is
    // signalled or written.
    if (!selection.setSelected(rawValue, on))
        return;
    setSelection(selection);
    saveSelection();
}

void TerminalAccessoryBarSettingsModel::resetToDefault()
{
    setSelection(TerminalAccessoryKeySelection(TerminalAccessoryKey::defaultKeys()));
    saveSelection();
}

void TerminalAccessoryBarSettingsModel::reloadSelection()
{
    setSelection(TerminalAccessoryKeySelection(TerminalSettings::loadAccessoryKeys()));
}

void TerminalAccessoryBarSettingsModel::setSelection(const TerminalAccessoryKeySelection &selection)
{
    // An equal selection returns early, so reloading an unchanged stored list emits nothing.
    if (m_selection == selection)
        return;
    m_selection = selection;
    Q_EMIT selectionChanged();
}

void TerminalAccessoryBarSettingsModel::saveSelection()
{
    TerminalSettings::saveAccessoryKeys(m_selection.inCatalogueOrder());
}
