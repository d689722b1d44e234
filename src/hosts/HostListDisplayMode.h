#pragma once

#include <QList>
#include <QString>

#include <optional>

// How the host list arranges its sections: by favourites and groups, or by
// when each host was last connected.
class HostListDisplayMode
{
public:
    enum Case : quint8 { organized, recent };

    constexpr HostListDisplayMode(Case c) : m_case(c) {}

    Case value() const { return m_case; }
    // The case name; also the mode's identity.
    QString rawValue() const;
    // The segment title of the list's mode picker.
    QString title() const;

    static std::optional<HostListDisplayMode> fromRawValue(const QString &raw);
    static const QList<HostListDisplayMode> &allCases();

    friend bool operator==(HostListDisplayMode a, HostListDisplayMode b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};
