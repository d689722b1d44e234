#include "ssh/SSHAuthenticationMethod.h"

#include "secrets/SecretWipe.h"
#include "ssh/SSHClientError.h"
#include "ssh/SSHSessionFailure.h"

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
    return SSHAuthenticationMethod(username, password.toUtf8(), KeyPointer(nullptr, &ssh_key_free));
}

SSHAuthenticationMethod SSHAuthenticationMethod::privateKey(const QString &username, ssh_key key)
{
    return SSHAuthenticationMethod(username, {}, KeyPointer(key, &ssh_key_free));
}

void SSHAuthenticationMethod::authenticate(ssh_session session) const
{
    const int result = m_key ? ssh_userauth_publickey(session, nullptr, m_key.get())
                             : ssh_userauth_password(session, nullptr, m_password.constData());
    switch (result) {
    case SSH_AUTH_SUCCESS:
        return;
    case SSH_AUTH_DENIED:
    case SSH_AUTH_PARTIAL:
        throw SSHClientError(SSHClientError::Kind::AllAuthenticationOptionsFailed);
    default:
        SSHSessionFailure::raise(session);
    }
}
