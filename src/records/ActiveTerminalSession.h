#pragma once

#include "records/Host.h"
#include "records/TerminalSessionStatus.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

// One open terminal session in the workspace: a tab and the terminal behind
// it. Kept in memory only; sessions are not restored after a relaunch.
struct ActiveTerminalSession
{
    Q_GADGET
    QML_VALUE_TYPE(activeTerminalSession)

    Q_PROPERTY(QUuid id MEMBER id)
    // The copy of the saved host taken when the session opened.
    Q_PROPERTY(Host host MEMBER host)
    // The tmux session chosen for this session only; empty when the host's own
    // tmux setting applies.
    Q_PROPERTY(QString sessionOverride READ sessionOverrideText)
    Q_PROPERTY(QString title MEMBER title)
    // The status's raw value ("connecting", "connected", ...).
    Q_PROPERTY(QString status READ statusRawValue)
    Q_PROPERTY(QString statusText READ statusText)
    // "user@host:port", then " · tmux: " and the session attached, if any,
    // as TmuxSessionName::shown() shows it.
    Q_PROPERTY(QString subtitle READ subtitle)
    Q_PROPERTY(QDateTime createdAt MEMBER createdAt)
    // The app made the tmux session of the override for this session, just
    // before it opened: new to the person, though it ran before the attach.
    Q_PROPERTY(bool isNewTmuxSession MEMBER isNewTmuxSession)

public:
    QUuid id;
    Host host;
    std::optional<QString> sessionOverride;
    QString title;
    TerminalSessionStatus status = TerminalSessionStatus::connecting;
    QDateTime createdAt;
    bool isNewTmuxSession = false;

    // A session just opened on the host: a fresh id, the display title,
    // connecting, created now.
    static ActiveTerminalSession opened(const Host &host, const std::optional<QString> &sessionOverride,
                                        bool isNewTmuxSession = false);

    // The host's name, followed by " · " and the override as
    // TmuxSessionName::shown() shows it, when it is non-empty.
    static QString displayTitle(const Host &host, const std::optional<QString> &sessionOverride);
    QString subtitle() const;

    QString sessionOverrideText() const { return sessionOverride.value_or(QString()); }
    QString statusRawValue() const { return status.rawValue(); }
    QString statusText() const { return status.displayText(); }

    friend bool operator==(const ActiveTerminalSession &, const ActiveTerminalSession &) = default;
};

size_t qHash(const ActiveTerminalSession &session, size_t seed = 0);
