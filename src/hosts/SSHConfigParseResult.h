#pragma once

#include "hosts/SSHConfigEntry.h"
#include "hosts/SSHConfigSkippedHostBlock.h"
#include "hosts/SSHConfigUnsupportedDirective.h"

#include <QList>

// What the OpenSSH config parser makes of one file: the importable entries,
// the Host blocks that gave none, and the lines that apply to no entry.
struct SSHConfigParseResult
{
    // One per concrete alias, blocks in file order, aliases in Host-line order.
    QList<SSHConfigEntry> entries;
    QList<SSHConfigSkippedHostBlock> skippedHostBlocks;
    // The not-applied lines before the first Host line, in line order; also
    // the first records of every entry.
    QList<SSHConfigUnsupportedDirective> globalUnsupportedDirectives;
    // Every Match line and the lines under it, up to the next Host line, in
    // line order: they apply to no entry.
    QList<SSHConfigUnsupportedDirective> matchBlockDirectives;

    friend bool operator==(const SSHConfigParseResult &, const SSHConfigParseResult &) = default;
};
