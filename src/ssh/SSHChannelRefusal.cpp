#include "ssh/SSHChannelRefusal.h"

#include "ssh/SSHClientError.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/SSHSessionFailure.h"

#include <QRegularExpression>
#include <QString>

#include <optional>
#include <utility>

#include <libssh/ssh2.h>

using namespace Qt::StringLiterals;

namespace {

using Kind = SSHConnectionError::Kind;

SSHConnectionError refusal(qulonglong code, const QString &serverText)
{
    switch (code) {
    case SSH2_OPEN_ADMINISTRATIVELY_PROHIBITED:
        return SSHConnectionError::forwardRefused(Kind::ForwardingProhibited, serverText);
    case SSH2_OPEN_CONNECT_FAILED:
        return SSHConnectionError::forwardRefused(Kind::ForwardTargetUnreachable, serverText);
    case SSH2_OPEN_UNKNOWN_CHANNEL_TYPE:
        return SSHConnectionError::forwardRefused(Kind::ForwardRefused, serverText, u"unknown channel type"_s);
    case SSH2_OPEN_RESOURCE_SHORTAGE:
        return SSHConnectionError::forwardRefused(Kind::ForwardRefused, serverText, u"resource shortage"_s);
    default:
        return SSHConnectionError::forwardRefused(Kind::ForwardRefused, serverText, u"reason %1"_s.arg(code));
    }
}

// The refusal's reason code and the server's description, when libssh's
// error is the server's refusal of a channel open.
std::optional<std::pair<qulonglong, QString>> lastRefusal(ssh_session session)
{
    if (ssh_get_error_code(session) != SSH_REQUEST_DENIED)
        return std::nullopt;
    // libssh's error text is at most 1 KiB.
    static const QRegularExpression pattern(u"^Channel opening failure: channel \\d+ error \\((\\d{1,10})\\) (.*)$"_s,
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(ssh_get_error(session)));
    if (!match.hasMatch())
        return std::nullopt;
    return std::pair(match.captured(1).toULongLong(), match.captured(2));
}

} // namespace

void SSHChannelRefusal::raise(ssh_session session)
{
    if (const auto refused = lastRefusal(session))
        throw refusal(refused->first, refused->second);
    throw SSHClientError(SSHClientError::Kind::ChannelCreationFailed);
}

void SSHChannelRefusal::raiseForSession(ssh_session session)
{
    if (const auto refused = lastRefusal(session))
        throw SSHConnectionError::sessionRefused(refused->second);
    SSHSessionFailure::raise(session);
}
