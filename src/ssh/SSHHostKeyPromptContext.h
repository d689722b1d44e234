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
    QString label() const;
    // The whole question: `opening` says what is being connected to; then
    // the fingerprint this host presented and what trusting it means.
    QString question(const QString &opening, const QString &fingerprint) const;

    bool operator==(const SSHHostKeyPromptContext &) const = default;
};
