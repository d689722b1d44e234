#pragma once

#include "ssh/SSHHostKeyPromptRole.h"

#include <QString>
#include <QUuid>

// Who is asking a host-key question: the saved host that presented the key.
struct SSHHostKeyPromptContext
{
    QUuid hostID;
    SSHHostKeyPromptRole role = SSHHostKeyPromptRole::TargetHost;
    // The host's display name.
    QString name;
    // The host's hostname as stored (not trimmed).
    QString hostname;
    qint64 port = 22;
    QString username;

    // “name” (user@host:port), as the question's opening names the host.
    // The names are outside text (a synced record may hold anything): each
    // is shown with its control and bidirectional formatting characters
    // written out, in an isolate of its own, so that none can reverse or
    // break the question around it.
    QString label() const;
    // user@host:port, each name shown as in label().
    QString address() const;
    // The whole question: `opening` says what is being connected to; then
    // the fingerprint this host presented and what trusting it means.
    QString question(const QString &opening, const QString &fingerprint) const;

    bool operator==(const SSHHostKeyPromptContext &) const = default;
};
