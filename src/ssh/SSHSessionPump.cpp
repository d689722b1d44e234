/*
 * Polls the session through an event of its own without waiting; if creating or adding that event
 * failed, pump() does nothing.
 */
#include "ssh/SSHSessionPump.h"

SSHSessionPump::SSHSessionPump(ssh_session session)
    : m_session(session)
    , m_event(ssh_event_new())
{
    m_added = m_event && ssh_event_add_session(m_event, m_session) == SSH_OK;
}

SSHSessionPump::~SSHSessionPump()
{
    if (m_added)
        ssh_event_remove_session(m_event, m_session);
    if (m_event)
        ssh_event_free(m_event);
}

void SSHSessionPump::pump()
{
    if (m_added)
        ssh_event_dopoll(m_event, 0);
}
