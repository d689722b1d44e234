/*
 * Reads libssh's error after a failed channel open and throws the matching error. refusalOf
 * accepts only SSH_REQUEST_DENIED with text of the expected shape and yields the reason code and
 * the server's text. raise maps that code to a Forward kind, and raiseForSession always uses
 * SessionRefused. Both fall back to SSHClientError::ChannelCreationFailed when no refusal can be
 * read.
 */
#include "ssh/SSHChannelRefusal.h"

#include "ssh/SSHClientError.h"
#include "ssh/SSHConnectionError.h"

#include <QRegularExpression>
#include <QString>

#include <libssh/ssh2.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

using Kind = SSHConnectionError::Kind;

struct Refusal
{
    qulonglong code = 0;
    // The server's own description, as it sent it.
    QString text;
};

std::optional<Refusal> refusalOf(ssh_session session)
{
    if (ssh_get_error_code(session) != SSH_REQUEST_DENIED)
        return std::nullopt;
    // libssh's error text is at most 1 KiB.
    static const QRegularExpression pattern(u"^Channel opening failure: channel \\d+ error \\((\\d{1,10})\\) (.*)$"_s,
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(ssh_get_error(session)));
    if (!match.hasMatch())
        return std::nullopt;
    return Refusal{match.captured(1).toULongLong(), match.captured(2)};
}

QString reasonName(qulonglong code)
{
    switch (code) {
    case SSH2_OPEN_ADMINISTRATIVELY_PROHIBITED:
        return u"administratively prohibited"_s;
    case SSH2_OPEN_CONNECT_FAILED:
        return u"connect failed"_s;
    case SSH2_OPEN_UNKNOWN_CHANNEL_TYPE:
        return u"unknown channel type"_s;
    case SSH2_OPEN_RESOURCE_SHORTAGE:
        return u"resource shortage"_s;
    default:
        // A code outside the four named here is shown by its number, as in "reason 7".
        return u"reason %1"_s.arg(code);
    }
}

SSHConnectionError forwardRefusal(const Refusal &refusal)
{
    switch (refusal.code) {
    case SSH2_OPEN_ADMINISTRATIVELY_PROHIBITED:
        return SSHConnectionError::forwardRefused(Kind::ForwardingProhibited, refusal.text);
    case SSH2_OPEN_CONNECT_FAILED:
        return SSHConnectionError::forwardRefused(Kind::ForwardTargetUnreachable, refusal.text);
    // Any code other than prohibited or connect failed keeps the plain ForwardRefused kind and
    // carries the reason's name, so the number is still shown.
    default:
        return SSHConnectionError::forwardRefused(Kind::ForwardRefused, refusal.text, reasonName(refusal.code));
    }
}

} // namespace

void SSHChannelRefusal::raise(ssh_session session)
{
    if (const auto refusal = refusalOf(session))
        throw forwardRefusal(*refusal);
    throw SSHClientError(SSHClientError::Kind::ChannelCreationFailed);
}

void SSHChannelRefusal::raiseForSession(ssh_session session)
{
    if (const auto refusal = refusalOf(session))
        throw SSHConnectionError::forwardRefused(Kind::SessionRefused, refusal->text, reasonName(refusal->code));
    throw SSHClientError(SSHClientError::Kind::ChannelCreationFailed);
}
