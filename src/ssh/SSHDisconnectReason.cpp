/*
 * Extracts the server's DISCONNECT reason from libssh's last error text for a session.
 */
#include "ssh/SSHDisconnectReason.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

std::optional<QString> SSHDisconnectReason::of(ssh_session session)
{
    // libssh's error text is at most 1 KiB.
    static const QRegularExpression pattern(u"^Received SSH_MSG_DISCONNECT: -?\\d{1,10}:(.*)$"_s,
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(ssh_get_error(session)));
    if (!match.hasMatch())
        return std::nullopt;
    // "Received SSH_MSG_DISCONNECT: 2:Too many authentication failures" yields "Too many
    // authentication failures"; nothing after the colon yields an empty string.
    return match.captured(1);
}
