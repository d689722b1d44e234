/*
 * Holds one credential's stored and typed values behind a mode, which decides what value() and
 * companion() return. The loading calls (beginLoading, setStored, setNotStored, setUnreadable)
 * first wipe every value and then set the mode. replace, remove, keepStored and setGenerated wipe
 * typed input and emit inputCleared before moving to their mode. Every setMode emits changed, and
 * the destructor wipes all values.
 */
#include "hosts/EditedSecret.h"

#include "secrets/SecretWipe.h"
#include "common/TextFolding.h"

EditedSecret::EditedSecret(QObject *parent)
    : QObject(parent)
{
}

EditedSecret::~EditedSecret()
{
    // Values are overwritten before their strings are freed.
    wipeValues();
}

bool EditedSecret::hasValue() const
{
    const std::optional<QString> current = value();
    // Blank counts as none: "  " gives false, as does any mode where value() is empty.
    return current && !TextFolding::trimmed(*current).isEmpty();
}

void EditedSecret::beginLoading()
{
    wipeValues();
    m_unreadableReason.clear();
    setMode(Mode::Loading);
}

void EditedSecret::setStored(QString value, QString companion)
{
    // Earlier values are overwritten before the new ones are moved in, so no stale copy remains
    // here.
    wipeValues();
    m_hasStoredValue = true;
    m_storedValue = std::move(value);
    m_storedCompanion = std::move(companion);
    m_unreadableReason.clear();
    setMode(Mode::Stored);
}

void EditedSecret::setNotStored()
{
    wipeValues();
    m_unreadableReason.clear();
    setMode(Mode::Input);
}

void EditedSecret::setUnreadable(const QString &reason)
{
    wipeValues();
    m_unreadableReason = reason;
    setMode(Mode::Unreadable);
}

void EditedSecret::replace()
{
    // Input, Loading, Removed and Unreadable ignore it.
    if (m_mode != Mode::Stored && m_mode != Mode::Generated)
        return;
    clearNewValues();
    setMode(Mode::Input);
}

void EditedSecret::remove()
{
    if (isUntouchable() || m_mode == Mode::Removed)
        return;
    clearNewValues();
    // With nothing stored, removing a generated key goes back to an empty input rather than
    // Removed, as there is no item to remove on save.
    setMode(m_hasStoredValue ? Mode::Removed : Mode::Input);
}

void EditedSecret::keepStored()
{
    if (!m_hasStoredValue || isUntouchable())
        return;
    clearNewValues();
    setMode(Mode::Stored);
}

void EditedSecret::setNewValue(const QString &value)
{
    // Typing counts only in Input; the same text emits nothing, and the previous text is wiped
    // before it is overwritten.
    if (m_mode != Mode::Input || m_newValue == value)
        return;
    SecretWipe::wipe(m_newValue);
    m_newValue = value;
    Q_EMIT changed();
}

void EditedSecret::setNewCompanion(const QString &companion)
{
    if (m_mode != Mode::Input || m_newCompanion == companion)
        return;
    SecretWipe::wipe(m_newCompanion);
    m_newCompanion = companion;
    Q_EMIT changed();
}

void EditedSecret::setGenerated(const QString &value)
{
    if (isUntouchable())
        return;
    clearNewValues();
    // The stored value stays, so keepStored can still go back to it after a key was generated.
    m_newValue = value;
    setMode(Mode::Generated);
}

std::optional<QString> EditedSecret::value() const
{
    switch (m_mode) {
    case Mode::Stored:
        return m_storedValue;
    case Mode::Input:
    case Mode::Generated:
        return m_newValue;
    case Mode::Loading:
    case Mode::Removed:
    case Mode::Unreadable:
        break;
    }
    return std::nullopt;
}

QString EditedSecret::companion() const
{
    switch (m_mode) {
    case Mode::Stored:
        return m_storedCompanion;
    case Mode::Input:
    case Mode::Generated:
        return m_newCompanion;
    case Mode::Loading:
    case Mode::Removed:
    case Mode::Unreadable:
        break;
    }
    return {};
}

void EditedSecret::wipe()
{
    wipeValues();
    setMode(Mode::Loading);
}

void EditedSecret::wipeValues()
{
    // The flag is cleared with the values, so after any wipe keepStored does nothing until
    // setStored runs again.
    m_hasStoredValue = false;
    SecretWipe::wipe(m_storedValue);
    SecretWipe::wipe(m_storedCompanion);
    SecretWipe::wipe(m_newValue);
    SecretWipe::wipe(m_newCompanion);
}

// Always announces a change: the values behind the mode may have changed
// even when the mode did not.
void EditedSecret::setMode(Mode mode)
{
    m_mode = mode;
    Q_EMIT changed();
}

void EditedSecret::clearNewValues()
{
    SecretWipe::wipe(m_newValue);
    SecretWipe::wipe(m_newCompanion);
    Q_EMIT inputCleared();
}
