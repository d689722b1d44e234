/*
 * Remembers, per host, the name of the last tmux session, stored in user defaults under a key made
 * from the host's UUID. Names are sanitised on write and trimmed on read, so a blank stored value
 * reads as none.
 */
#include "model/LastTmuxSession.h"

#include "model/StringExtensions.h"
#include "model/TmuxSessionName.h"
#include "model/UuidText.h"
#include "platform/UserDefaults.h"

QString lastTmuxSessionKey(const QUuid &hostId)
{
    // One key per host, so hosts never share a remembered session.
    return QStringLiteral("tmux.lastSession.") + UuidText::toString(hostId);
}

void rememberLastTmuxSession(const QString &sessionName, const QUuid &hostId)
{
    UserDefaults::standard()->set(lastTmuxSessionKey(hostId), TmuxSessionName::sanitized(sessionName));
}

std::optional<QString> lastTmuxSession(const QUuid &hostId)
{
    return trimmedNonEmpty(UserDefaults::standard()->string(lastTmuxSessionKey(hostId)));
}

void forgetLastTmuxSession(const QUuid &hostId)
{
    UserDefaults::standard()->remove(lastTmuxSessionKey(hostId));
}
