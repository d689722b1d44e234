#pragma once

#include "hosts/SSHConfigUnsupportedDirective.h"

#include <QList>
#include <QString>
#include <QStringList>

// A Host block of an OpenSSH client config that yields no importable entry:
// a defaults block ("Host *") or one naming only wildcard patterns.
struct SSHConfigSkippedHostBlock
{
    // The Host line's arguments, in order; may be empty.
    QStringList patterns;
    qsizetype lineNumber = 0;
    QString reason;
    // A defaults block's lines that are not applied (every entry inherits
    // them); none for a wildcard-only block, whose lines apply to nothing.
    QList<SSHConfigUnsupportedDirective> unsupportedDirectives;

    static QString defaultsReason();
    static QString wildcardOnlyReason();

    // Line number and the patterns joined with ",": "3:*".
    QString id() const;

    friend bool operator==(const SSHConfigSkippedHostBlock &, const SSHConfigSkippedHostBlock &) = default;
};
