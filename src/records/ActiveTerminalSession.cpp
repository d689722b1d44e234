/*
 * Builds what an open terminal session shows. A new session gets a fresh id, a title from the
 * host's name and any non-empty tmux override, a connecting status and the current UTC time. The
 * subtitle adds the address and the tmux session. qHash folds in every field that the defaulted
 * equality compares.
 */
#include "records/ActiveTerminalSession.h"

#include "common/OptionalHash.h"
#include "common/UuidText.h"
#include "records/TmuxSessionName.h"

using namespace Qt::StringLiterals;

namespace {

// A space, U+00B7 MIDDLE DOT and a space.
const QString separator = u" \u00B7 "_s;

// A present but empty override counts as none.
std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

ActiveTerminalSession ActiveTerminalSession::opened(const Host &host, const std::optional<QString> &sessionOverride,
                                                    bool isNewTmuxSession)
{
    // The new-session flag is kept only when an override is present, even an empty one, so a flag
    // passed with no override is dropped.
    return {UuidText::make(),
            host,
            sessionOverride,
            displayTitle(host, sessionOverride),
            TerminalSessionStatus::connecting,
            QDateTime::currentDateTimeUtc(),
            isNewTmuxSession && sessionOverride.has_value()};
}

QString ActiveTerminalSession::displayTitle(const Host &host, const std::optional<QString> &sessionOverride)
{
    if (const auto tmuxSession = nonEmpty(sessionOverride))
        return host.name + separator + TmuxSessionName::shown(*tmuxSession);
    return host.name;
}

QString ActiveTerminalSession::subtitle() const
{
    const QString address = host.username + u'@' + host.hostname + u':' + QString::number(host.port);
    if (const auto tmuxSession = nonEmpty(sessionOverride))
        return address + separator + u"tmux: "_s + TmuxSessionName::shown(*tmuxSession);
    if (host.attachTmux)
        return address + separator + u"tmux: "_s + TmuxSessionName::shown(host.tmuxSessionName);
    return address;
}

size_t qHash(const ActiveTerminalSession &session, size_t seed)
{
    seed = qHashMulti(seed, session.id, session.host);
    seed = qHashOptional(session.sessionOverride, seed);
    return qHashMulti(seed, session.title, session.status, session.createdAt, session.isNewTmuxSession);
}
