#pragma once

#include <libssh/libssh.h>

// Reads what a server sends on a session none of whose channels reads it
// any more: libssh takes packets in only while a call waits on a channel
// that can still receive, so a closed channel leaves a DISCONNECT or the
// end of the connection behind it unread. While the pump lives, the session
// is polled through an event of its own; it goes back to libssh's own
// polling when the pump goes.
class SSHSessionPump
{
public:
    explicit SSHSessionPump(ssh_session session);
    ~SSHSessionPump();
    SSHSessionPump(const SSHSessionPump &) = delete;
    SSHSessionPump &operator=(const SSHSessionPump &) = delete;

    // Takes in, without waiting, whatever the socket holds.
    void pump();

private:
    ssh_session m_session;
    ssh_event m_event;
    bool m_added = false;
};
