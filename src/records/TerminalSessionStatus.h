#pragma once

#include <QList>
#include <QString>

#include <optional>

// The state an open terminal session's tab shows.
class TerminalSessionStatus
{
public:
    enum Case : quint8 { connecting, connected, reconnecting, disconnected, closing };

    constexpr TerminalSessionStatus(Case c) : m_case(c) {}

    Case value() const { return m_case; }
    // The case name.
    QString rawValue() const;
    // The tab chip's text and accessibility label.
    QString displayText() const;

    // Exact, case-sensitive match of a raw value; anything else is no status.
    static std::optional<TerminalSessionStatus> fromRawValue(const QString &raw);
    static const QList<TerminalSessionStatus> &allCases();

    friend bool operator==(TerminalSessionStatus a, TerminalSessionStatus b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};

size_t qHash(TerminalSessionStatus status, size_t seed = 0);
