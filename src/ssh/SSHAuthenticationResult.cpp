#include "ssh/SSHAuthenticationResult.h"

#include "ssh/SSHClientError.h"
#include "ssh/SSHSessionFailure.h"

using namespace Qt::StringLiterals;

QStringList SSHAuthenticationResult::offeredMethods(ssh_session session)
{
    const int offered = ssh_userauth_list(session, nullptr);
    const std::pair<int, QString> names[] = {
        {SSH_AUTH_METHOD_PUBLICKEY, u"publickey"_s},
        {SSH_AUTH_METHOD_PASSWORD, u"password"_s},
        {SSH_AUTH_METHOD_INTERACTIVE, u"keyboard-interactive"_s},
        {SSH_AUTH_METHOD_HOSTBASED, u"hostbased"_s},
        {SSH_AUTH_METHOD_GSSAPI_MIC, u"gssapi-with-mic"_s},
    };
    QStringList methods;
    for (const auto &[method, name] : names) {
        if (offered & method)
            methods.append(name);
    }
    return methods;
}

void SSHAuthenticationResult::check(ssh_session session, int result, SSHConnectionError::Kind moreRequired)
{
    switch (result) {
    case SSH_AUTH_SUCCESS:
        return;
    case SSH_AUTH_DENIED:
        throw SSHClientError(SSHClientError::Kind::AllAuthenticationOptionsFailed);
    case SSH_AUTH_PARTIAL:
        throw SSHConnectionError::moreThanCredentialRequired(
            moreRequired, u"after that, it asks for "_s + offeredMethods(session).join(u", "_s));
    default:
        SSHSessionFailure::raise(session);
    }
}
