/*
 * Keeps one tmux session name per host in the shared user defaults. The writer, reader and remover
 * all build their key through lastTmuxSessionKey, so they agree on it.
 */
#include "stores/LastTmuxSession.h"

#include "common/StringExtensions.h"
#include "records/TmuxSessionName.h"
#include "common/UuidText.h"
#include "platform/UserDefaults.h"

QString lastTmuxSessionKey(const QUuid &hostId)
{
    return QStringLiteral("tmux.lastSession.") + UuidText::toString(hostId);
}

void rememberLastTmuxSession(const QString &sessionName, const QUuid &hostId)
{
    // Only a blank name goes through the sanitiser. Any other name is stored untrimmed, and
    // trimming happens only when it is read back.
    const bool isBlank = sessionName.trimmed().isEmpty();
    UserDefaults::standard()->set(lastTmuxSessionKey(hostId),
                                  isBlank ? TmuxSessionName::sanitized(sessionName) : sessionName);
}

std::optional<QString> lastTmuxSession(const QUuid &hostId)
{
    return trimmedNonEmpty(UserDefaults::standard()->string(lastTmuxSessionKey(hostId)));
}

void forgetLastTmuxSession(const QUuid &hostId)
{
    UserDefaults::standard()->remove(lastTmuxSessionKey(hostId));
}
