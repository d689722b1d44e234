#include "ssh/SSHSessionChannel.h"

#include "ssh/SSHChannelRefusal.h"
#include "ssh/SSHConnectionError.h"
#include "ssh/SSHDisconnectReason.h"
#include "ssh/SSHSessionFailure.h"

void SSHSessionChannel::open(ssh_session session, ssh_channel channel)
{
    const int opened = ssh_channel_open_session(channel);
    if (opened == SSH_OK)
        return;
    if (opened != SSH_AGAIN && ssh_is_connected(session))
        SSHChannelRefusal::raiseForSession(session);
    raiseForRequest(session, opened);
}

void SSHSessionChannel::raiseForRequest(ssh_session session, int result)
{
    // Only for a connection that is gone: a time-out, or a message that
    // libssh refused, leaves it up and is told as what it is.
    if (!ssh_is_connected(session))
        throw SSHConnectionError::closedWhileOpeningSession(SSHDisconnectReason::of(session).value_or(QString()));
    SSHSessionFailure::raiseForCall(session, result);
}
