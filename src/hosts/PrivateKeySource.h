#pragma once

#include <QList>
#include <QString>

#include <optional>

// Where a private-key host's key comes from while it is being edited: a key
// kept in the host's own secret items, or a reusable key of the key store.
// Editor state only; a host records it through its keyIdentityID.
class PrivateKeySource
{
public:
    enum Case : quint8 { perHost, savedKey };

    constexpr PrivateKeySource(Case c) : m_case(c) {}

    Case value() const { return m_case; }
    QString rawValue() const;
    // The row of the editor's "Key source" picker.
    QString title() const;

    static std::optional<PrivateKeySource> fromRawValue(const QString &raw);
    static const QList<PrivateKeySource> &allCases();

    friend bool operator==(PrivateKeySource a, PrivateKeySource b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};
