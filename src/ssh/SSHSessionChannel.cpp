#include "ssh/SSHSessionChannel.h"

#include "ssh/SSHChannelRefusal.h"
#include "ssh/SSHSessionFailure.h"

void SSHSessionChannel::open(ssh_session session, ssh_channel channel)
{
    if (ssh_channel_open_session(channel) == SSH_OK)
        return;
    if (ssh_is_connected(session))
        SSHChannelRefusal::raiseForSession(session);
    SSHSessionFailure::raise(session);
}
