#pragma once

#include "accessorykeys/TerminalAccessoryKeyCategory.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// One key of the accessory bar above the software keyboard. The catalogue is
// fixed: 42 keys, each with a stored name (the raw value, equal to the case
// name), a title for the pickers, a short button label, a help text and a
// group. Key lists are stored by raw value, so the raw values never change.
class TerminalAccessoryKey
{
public:
    // Catalogue order: pickers list each group's keys in this order.
    enum Case : quint8 {
        control,
        escape,
        tab,
        arrowLeft,
        arrowUp,
        arrowDown,
        arrowRight,
        backspace,
        returnKey,
        home,
        end,
        pageUp,
        pageDown,
        scrollPageUp,
        scrollPageDown,
        scrollLive,
        copy,
        paste,
        controlC,
        controlD,
        controlZ,
        controlL,
        function1,
        function2,
        function3,
        function4,
        function5,
        function6,
        function7,
        function8,
        function9,
        function10,
        function11,
        function12,
        tmuxPrefix,
        tmuxNewWindow,
        tmuxSplitVertical,
        tmuxSplitHorizontal,
        tmuxPreviousWindow,
        tmuxNextWindow,
        tmuxDetach,
        tmuxCopyMode,
    };

    constexpr TerminalAccessoryKey(Case c)
        : m_case(c)
    {
    }

    Case value() const { return m_case; }
    QString rawValue() const;
    QString title() const;
    // The text on the bar's button.
    QString shortLabel() const;
    QString helpText() const;
    TerminalAccessoryKeyCategory category() const;

    // Exact, case-sensitive match of a raw value: titles, labels and names
    // with surrounding spaces are no key.
    static std::optional<TerminalAccessoryKey> fromRawValue(const QString &raw);
    static const QList<TerminalAccessoryKey> &allCases();
    // The bar's keys until the person picks others (26 keys).
    static const QList<TerminalAccessoryKey> &defaultKeys();
    // Drops every repeat of a key, keeping the first occurrence in place.
    static QList<TerminalAccessoryKey> deduplicated(const QList<TerminalAccessoryKey> &keys);

    // JSON form: the raw value as a string. Reading anything other than one of
    // the raw values as a string fails.
    QJsonValue toJson() const;
    static std::optional<TerminalAccessoryKey> fromJson(const QJsonValue &value);

    friend bool operator==(TerminalAccessoryKey a, TerminalAccessoryKey b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};

// Hashes the raw value, so equal keys hash alike in any hashed container.
size_t qHash(TerminalAccessoryKey key, size_t seed = 0);
