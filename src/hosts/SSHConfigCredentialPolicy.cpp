/*
 * Gives each credential policy of an SSH config import its raw value, picker title and footer
 * sentence, and chooses the AuthMethod an imported host is marked for. Each switch covers every
 * case; Q_UNREACHABLE after it marks a value outside the enum, and the return after that only
 * gives the function an ending value.
 */
#include "hosts/SSHConfigCredentialPolicy.h"

#include "common/RawValueLookup.h"

using namespace Qt::StringLiterals;

QString SSHConfigCredentialPolicy::rawValue() const
{
    switch (m_case) {
    case inferFromConfig:
        return u"inferFromConfig"_s;
    case password:
        return u"password"_s;
    case privateKey:
        return u"privateKey"_s;
    }
    Q_UNREACHABLE();
    return {};
}

QString SSHConfigCredentialPolicy::title() const
{
    switch (m_case) {
    case inferFromConfig:
        return u"Infer from config"_s;
    case password:
        // "later" because the import only marks the method; the password itself is added in the
        // host editor.
        return u"Password later"_s;
    case privateKey:
        return u"Private key later"_s;
    }
    Q_UNREACHABLE();
    return {};
}

QString SSHConfigCredentialPolicy::footerSentence() const
{
    switch (m_case) {
    case inferFromConfig:
        return u"Entries with IdentityFile are marked for private-key auth; other entries are marked for password auth."_s;
    case password:
        return u"Imported hosts are marked for password auth. Add each password from Edit Host before connecting."_s;
    case privateKey:
        return u"Imported hosts are marked for private-key auth. Paste or generate each key from Edit Host before connecting."_s;
    }
    Q_UNREACHABLE();
    return {};
}

// Only inferFromConfig looks at the entry: with IdentityFile it gives privateKey, without it
// password. The other two policies ignore hasIdentityFile.
AuthMethod SSHConfigCredentialPolicy::authMethod(bool hasIdentityFile) const
{
    switch (m_case) {
    case inferFromConfig:
        return hasIdentityFile ? AuthMethod::privateKey : AuthMethod::password;
    case password:
        return AuthMethod::password;
    case privateKey:
        return AuthMethod::privateKey;
    }
    Q_UNREACHABLE();
    return AuthMethod::password;
}

std::optional<SSHConfigCredentialPolicy> SSHConfigCredentialPolicy::fromRawValue(const QString &raw)
{
    return caseWithRawValue<SSHConfigCredentialPolicy>(raw);
}

const QList<SSHConfigCredentialPolicy> &SSHConfigCredentialPolicy::allCases()
{
    // Built once on first call and returned by reference, so every caller shares this list and its
    // order.
    static const QList<SSHConfigCredentialPolicy> cases{inferFromConfig, password, privateKey};
    return cases;
}
