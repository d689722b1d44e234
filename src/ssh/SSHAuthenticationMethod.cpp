/*
 * Holds one credential and signs a session in with it. authenticate first tries the "none" method,
 * then reads the methods the server offers and takes exactly one path: the key if one is held,
 * else the "password" method, else keyboard-interactive. Each answer is judged by
 * SSHAuthenticationResult or SSHKeyboardInteractive. The destructor overwrites the password's
 * bytes, and the key pointer frees the key with ssh_key_free when it goes.
 */
#include "ssh/SSHAuthenticationMethod.h"

#include "secrets/SecretWipe.h"
#include "ssh/SSHAuthenticationResult.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/SSHKeyboardInteractive.h"
#include "ssh/SSHSessionFailure.h"
#include "ssh/SSHSessionWait.h"

namespace {

// The key's type as people name it; the app reads only these two.
QString keyTypeName(ssh_key key)
{
    // Any type other than Ed25519 is named RSA, so the name is right only for the two types the
    // app reads.
    return ssh_key_type(key) == SSH_KEYTYPE_ED25519 ? QStringLiteral("Ed25519") : QStringLiteral("RSA");
}

} // namespace

SSHAuthenticationMethod::SSHAuthenticationMethod(QString username, QByteArray password, KeyPointer key)
    : m_username(std::move(username))
    , m_password(std::move(password))
    , m_key(std::move(key))
{
}

SSHAuthenticationMethod::~SSHAuthenticationMethod()
{
    SecretWipe::wipe(m_password);
}

SSHAuthenticationMethod SSHAuthenticationMethod::password(const QString &username, const QString &password)
{
    // Even an empty KeyPointer needs its deleter, because the deleter is part of the pointer's
    // type as a function pointer.
    return SSHAuthenticationMethod(username, password.toUtf8(), KeyPointer(nullptr, &ssh_key_free));
}

SSHAuthenticationMethod SSHAuthenticationMethod::privateKey(const QString &username, ssh_key key)
{
    // From here the key is freed with ssh_key_free when this object goes, whether or not it was
    // ever used.
    return SSHAuthenticationMethod(username, {}, KeyPointer(key, &ssh_key_free));
}

void SSHAuthenticationMethod::authenticate(ssh_session session, SSHSessionWait &wait) const
{
    using Kind = SSHConnectionError::Kind;
    // Every request to the server goes through wait.complete, which is given SSH_AUTH_AGAIN as the
    // result to wait through.
    const auto completed = [&wait](const std::function<int()> &call) { return wait.complete(call, SSH_AUTH_AGAIN); };
    // As OpenSSH's client does: "none" first, which signs in an account
    // that needs nothing and otherwise lists the methods the server takes.
    const int none = completed([session] { return ssh_userauth_none(session, nullptr); });
    if (none == SSH_AUTH_SUCCESS)
        return;
    // Any result other than a refusal or a partial success is the session's failure; those two
    // fall through, since the server's list of remaining methods is what decides next.
    if (none != SSH_AUTH_DENIED && none != SSH_AUTH_PARTIAL)
        SSHSessionFailure::raise(session);
    const int offered = ssh_userauth_list(session, nullptr);
    wait.sendingCredential();
    // A held key decides the path even where the server also takes a password; the password is
    // then empty and is never tried.
    if (m_key) {
        if (!(offered & SSH_AUTH_METHOD_PUBLICKEY))
            throw SSHConnectionError::credentialNotOffered(Kind::KeyNotOffered,
                                                           SSHAuthenticationResult::offeredMethods(session));
        SSHAuthenticationResult::checkKey(
            session, completed([this, session] { return ssh_userauth_publickey(session, nullptr, m_key.get()); }),
            keyTypeName(m_key.get()));
    } else if (offered & SSH_AUTH_METHOD_PASSWORD) {
        SSHAuthenticationResult::checkPassword(
            session,
            completed([this, session] { return ssh_userauth_password(session, nullptr, m_password.constData()); }));
    } else if (offered & SSH_AUTH_METHOD_INTERACTIVE) {
        // Keyboard-interactive is tried only when the server does not offer the "password" method.
        SSHKeyboardInteractive::signIn(session, m_password, wait);
    } else {
        throw SSHConnectionError::credentialNotOffered(Kind::PasswordNotOffered,
                                                       SSHAuthenticationResult::offeredMethods(session));
    }
}
