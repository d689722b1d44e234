#pragma once

#include <QList>
#include <QString>

#include <optional>

// How a saved host signs in: with the password stored for it, or with a
// private key (a reusable key or the host's own key item).
class AuthMethod
{
public:
    enum Case : quint8 { password, privateKey };

    constexpr AuthMethod(Case c) : m_case(c) {}

    Case value() const { return m_case; }
    // The case name; also the stored JSON form and the identity.
    QString rawValue() const;
    QString id() const { return rawValue(); }

    // Exact, case-sensitive match of a raw value; anything else is no method.
    static std::optional<AuthMethod> fromRawValue(const QString &raw);
    static const QList<AuthMethod> &allCases();

    friend bool operator==(AuthMethod a, AuthMethod b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};

size_t qHash(AuthMethod method, size_t seed = 0);
