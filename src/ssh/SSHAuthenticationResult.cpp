/*
 * Turns the integer result of one libssh sign-in call into either a return or a thrown
 * SSHConnectionError. checkPassword and checkKey share one switch and differ only in their
 * MoreThan kind and in how the refusal error is built. The refusal is built lazily, so the offered
 * methods are read for it only when an attempt was actually denied.
 */
#include "ssh/SSHAuthenticationResult.h"

#include "ssh/SSHSessionFailure.h"

#include <functional>

using namespace Qt::StringLiterals;

QStringList SSHAuthenticationResult::offeredMethods(ssh_session session)
{
    const int offered = ssh_userauth_list(session, nullptr);
    // Only these five method bits are named; any other bit is left out, and the list keeps this
    // order.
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

namespace {

using Kind = SSHConnectionError::Kind;

// `refusal` makes the error of a refused credential, once the server has
// said which methods remain.
void check(ssh_session session, int result, Kind moreRequired, const std::function<SSHConnectionError()> &refusal)
{
    switch (result) {
    case SSH_AUTH_SUCCESS:
        return;
    case SSH_AUTH_DENIED:
        throw refusal();
    case SSH_AUTH_PARTIAL:
        // With publickey and password left, for example, the detail reads "after that, it asks for
        // publickey, password".
        throw SSHConnectionError::moreThanCredentialRequired(
            moreRequired, u"after that, it asks for "_s + SSHAuthenticationResult::offeredMethods(session).join(u", "_s));
    default:
        // Any other result, SSH_AUTH_ERROR included, is handed on as the session's failure.
        SSHSessionFailure::raise(session);
    }
}

} // namespace

void SSHAuthenticationResult::checkPassword(ssh_session session, int result, const QString &serverMessage)
{
    check(session, result, Kind::MoreThanPasswordRequired,
          [&] { return SSHConnectionError::passwordRefused(serverMessage); });
}

void SSHAuthenticationResult::checkKey(ssh_session session, int result, const QString &keyType)
{
    check(session, result, Kind::MoreThanKeyRequired,
          [&] { return SSHConnectionError::keyRefused(keyType, offeredMethods(session)); });
}
