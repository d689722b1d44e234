#pragma once

#include <QList>
#include <QString>

#include <optional>

// What a config import does with a selected entry whose alias matches the
// name of a saved host.
class SSHConfigDuplicatePolicy
{
public:
    enum Case : quint8 { skip, replace, createCopy };

    constexpr SSHConfigDuplicatePolicy(Case c) : m_case(c) {}

    Case value() const { return m_case; }
    QString rawValue() const;
    // The picker's title.
    QString title() const;
    // The Duplicates section's footer for this policy.
    QString footer() const;
    // The detail of a clashing entry's "Duplicate handling" note.
    QString entryNote() const;

    static std::optional<SSHConfigDuplicatePolicy> fromRawValue(const QString &raw);
    static const QList<SSHConfigDuplicatePolicy> &allCases();

    friend bool operator==(SSHConfigDuplicatePolicy a, SSHConfigDuplicatePolicy b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};
