#pragma once

#include "hosts/SSHConfigUnsupportedDirective.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One importable host, whole: one concrete alias of one Host line, with the
// values, notes and not-applied lines that apply to it. Paths and jump
// specifications are kept as written; none is expanded or looked at. The
// parse result keeps entries more compactly and builds this on request.
struct SSHConfigEntry
{
    QString alias;
    // With "%h" (the alias) and "%%" expanded, as OpenSSH does.
    std::optional<QString> hostname;
    std::optional<QString> username;
    // Always 1 to 65535 when present.
    std::optional<int> port;
    std::optional<QString> identityFile;
    // A jump chain ("a,b") stays one text.
    std::optional<QString> proxyJump;
    // The records of the global section and of every defaults block, in
    // file order.
    QList<SSHConfigUnsupportedDirective> inheritedUnsupportedDirectives;
    // The block's own records.
    QList<SSHConfigUnsupportedDirective> ownUnsupportedDirectives;
    // One note per wildcard pattern of the Host line.
    QStringList notes;
    qsizetype sourceLine = 0;

    // Source line and alias: "12:web". One Host line naming an alias twice
    // gives two entries with the same id.
    QString id() const;

    friend bool operator==(const SSHConfigEntry &, const SSHConfigEntry &) = default;
};
