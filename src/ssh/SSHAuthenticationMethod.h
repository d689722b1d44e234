#pragma once

#include <QString>

#include <memory>

#include <libssh/libssh.h>

// The one credential offered for a hop: a password, or a private key read
// from the keychain's text. Nothing else is ever offered (no agent, no keys
// found on disk).
class SSHAuthenticationMethod
{
public:
    static SSHAuthenticationMethod password(const QString &username, const QString &password);
    // Takes ownership of the key.
    static SSHAuthenticationMethod privateKey(const QString &username, ssh_key key);

    QString username() const { return m_username; }
    bool usesPrivateKey() const { return m_key != nullptr; }

    // Authenticates a session whose host key was already checked. Throws
    // SSHClientError when the server rejects the credential, or the session's
    // failure (see SSHSessionFailure).
    void authenticate(ssh_session session) const;

private:
    SSHAuthenticationMethod(QString username, QString password, std::shared_ptr<ssh_key_struct> key);

    QString m_username;
    QString m_password;
    std::shared_ptr<ssh_key_struct> m_key;
};
