#include "ssh/SSHSessionChannel.h"

#include "ssh/SSHChannelRefusal.h"
#include "ssh/SSHSessionFailure.h"

void SSHSessionChannel::open(ssh_session session, ssh_channel channel)
{
    const int opened = ssh_channel_open_session(channel);
    if (opened == SSH_OK)
        return;
    if (opened != SSH_AGAIN && ssh_is_connected(session))
        SSHChannelRefusal::raiseForSession(session);
    SSHSessionFailure::raiseForCall(session, opened);
}
