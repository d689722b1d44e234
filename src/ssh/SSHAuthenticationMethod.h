#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

#include <libssh/libssh.h>

class SSHSessionWait;

// The one credential offered for a hop: a password, or a private key read
// from the keychain's text. Nothing else is ever offered (no agent, no keys
// found on disk).
//
// Move-only, so that the secret has one holder: the password's bytes are
// overwritten and the decrypted key freed when that holder goes, which the
// connecting code makes happen right after authentication.
class SSHAuthenticationMethod
{
public:
    static SSHAuthenticationMethod password(const QString &username, const QString &password);
    // Takes ownership of the key.
    static SSHAuthenticationMethod privateKey(const QString &username, ssh_key key);

    SSHAuthenticationMethod(SSHAuthenticationMethod &&) = default;
    SSHAuthenticationMethod &operator=(SSHAuthenticationMethod &&) = delete;
    SSHAuthenticationMethod(const SSHAuthenticationMethod &) = delete;
    SSHAuthenticationMethod &operator=(const SSHAuthenticationMethod &) = delete;
    ~SSHAuthenticationMethod();

    QString username() const { return m_username; }
    bool usesPrivateKey() const { return m_key != nullptr; }

    // Authenticates a session whose host key was already checked: with the
    // key, or with the password through the "password" method or, where the
    // server offers only that, keyboard-interactive (SSHKeyboardInteractive).
    // Throws SSHConnectionError when the server refuses the credential
    // (PasswordRefused, KeyRefused), takes none of this kind
    // (PasswordNotOffered, KeyNotOffered) or asks for more than it (the
    // MoreThan kinds); or the session's failure (see SSHSessionFailure) or
    // what `wait` throws, which every request to the server waits through.
    void authenticate(ssh_session session, SSHSessionWait &wait) const;

private:
    using KeyPointer = std::unique_ptr<ssh_key_struct, decltype(&ssh_key_free)>;

    SSHAuthenticationMethod(QString username, QByteArray password, KeyPointer key);

    QString m_username;
    // UTF-8, as sent.
    QByteArray m_password;
    KeyPointer m_key;
};
