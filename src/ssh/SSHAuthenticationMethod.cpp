#include "ssh/SSHAuthenticationMethod.h"

#include "ssh/SSHClientError.h"
#include "ssh/SSHSessionFailure.h"

SSHAuthenticationMethod::SSHAuthenticationMethod(QString username, QString password,
                                                 std::shared_ptr<ssh_key_struct> key)
    : m_username(std::move(username))
    , m_password(std::move(password))
    , m_key(std::move(key))
{
}

SSHAuthenticationMethod SSHAuthenticationMethod::password(const QString &username, const QString &password)
{
    return SSHAuthenticationMethod(username, password, nullptr);
}

SSHAuthenticationMethod SSHAuthenticationMethod::privateKey(const QString &username, ssh_key key)
{
    return SSHAuthenticationMethod(username, {}, std::shared_ptr<ssh_key_struct>(key, &ssh_key_free));
}

void SSHAuthenticationMethod::authenticate(ssh_session session) const
{
    const int result = m_key ? ssh_userauth_publickey(session, nullptr, m_key.get())
                             : ssh_userauth_password(session, nullptr, m_password.toUtf8().constData());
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
