#pragma once

#include <QList>
#include <QString>

#include <optional>

// The groups the accessory-key pickers list their keys under, in the order
// they are shown. Stored and compared by raw value, which is the case name.
class TerminalAccessoryKeyCategory
{
public:
    enum Case : quint8 { core, navigation, clipboard, control, function, tmux };

    constexpr TerminalAccessoryKeyCategory(Case c)
        : m_case(c)
    {
    }

    Case value() const { return m_case; }
    QString rawValue() const;
    // Section title shown above the group's keys.
    QString title() const;

    // Exact, case-sensitive match of a raw value; anything else is no category.
    static std::optional<TerminalAccessoryKeyCategory> fromRawValue(const QString &raw);
    static const QList<TerminalAccessoryKeyCategory> &allCases();

    friend bool operator==(TerminalAccessoryKeyCategory a, TerminalAccessoryKeyCategory b)
    {
        return a.m_case == b.m_case;
    }

private:
    Case m_case;
};

size_t qHash(TerminalAccessoryKeyCategory category, size_t seed = 0);
