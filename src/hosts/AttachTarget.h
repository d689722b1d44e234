#pragma once

#include "records/Host.h"

#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

// A terminal session to open: the host and, when one was chosen, the tmux
// session to attach; without one the terminal opens a plain shell (and the
// connection applies the host's own tmux settings). A tmux session that the
// app has just made for it is new to the person, though it runs already.
struct AttachTarget
{
    Q_GADGET
    QML_VALUE_TYPE(attachTarget)

    Q_PROPERTY(Host host MEMBER host)
    // The tmux session's name, or an empty text when none was chosen.
    Q_PROPERTY(QString sessionOverride READ sessionOverrideText)
    Q_PROPERTY(bool hasSessionOverride READ hasSessionOverride)
    Q_PROPERTY(bool isNewTmuxSession MEMBER isNewTmuxSession)

public:
    Host host;
    std::optional<QString> sessionOverride;
    bool isNewTmuxSession = false;

    QString sessionOverrideText() const { return sessionOverride.value_or(QString()); }
    bool hasSessionOverride() const { return sessionOverride.has_value(); }

    friend bool operator==(const AttachTarget &, const AttachTarget &) = default;
};

size_t qHash(const AttachTarget &target, size_t seed = 0);
