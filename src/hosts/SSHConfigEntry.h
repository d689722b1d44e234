#pragma once

#include "hosts/SSHConfigUnsupportedDirective.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One importable host: one concrete alias of one Host line, with the values
// that apply to it. Paths and jump specifications are kept as written; none
// is expanded or looked at.
struct SSHConfigEntry
{
    QString alias;
    std::optional<QString> hostname;
    std::optional<QString> username;
    // Always 1 to 65535 when present.
    std::optional<int> port;
    std::optional<QString> identityFile;
    // A jump chain ("a,b") stays one text.
    std::optional<QString> proxyJump;
    // The records of the global section and of every defaults block: the
    // same list, shared (not copied) by every entry of a parse, so a file
    // with many global lines and many blocks stays linear in memory.
    QList<SSHConfigUnsupportedDirective> inheritedUnsupportedDirectives;
    // The block's own records, shared by the aliases of that block.
    QList<SSHConfigUnsupportedDirective> ownUnsupportedDirectives;
    // One note per wildcard pattern of the Host line, shared the same way.
    QStringList notes;
    qsizetype sourceLine = 0;

    // The inherited records followed by the block's own.
    QList<SSHConfigUnsupportedDirective> unsupportedDirectives() const;
    qsizetype unsupportedDirectiveCount() const;
    const SSHConfigUnsupportedDirective &unsupportedDirective(qsizetype index) const;

    // Source line and alias: "12:web". One Host line naming an alias twice
    // gives two entries with the same id.
    QString id() const;

    // Field by field, the records compared as one list however they are shared.
    friend bool operator==(const SSHConfigEntry &a, const SSHConfigEntry &b);
};
