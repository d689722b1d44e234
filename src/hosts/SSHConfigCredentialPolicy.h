#pragma once

#include "records/AuthMethod.h"

#include <QList>
#include <QString>

#include <optional>

// Which way of signing in the hosts of a config import are marked for; the
// person adds the password or key in the host editor afterwards.
class SSHConfigCredentialPolicy
{
public:
    enum Case : quint8 { inferFromConfig, password, privateKey };

    constexpr SSHConfigCredentialPolicy(Case c) : m_case(c) {}

    Case value() const { return m_case; }
    QString rawValue() const;
    // The picker's title.
    QString title() const;
    // The sentence of the Import Defaults footer for this policy.
    QString footerSentence() const;
    // The method of an imported host, given whether its entry names an
    // IdentityFile.
    AuthMethod authMethod(bool hasIdentityFile) const;

    static std::optional<SSHConfigCredentialPolicy> fromRawValue(const QString &raw);
    static const QList<SSHConfigCredentialPolicy> &allCases();

    friend bool operator==(SSHConfigCredentialPolicy a, SSHConfigCredentialPolicy b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};
