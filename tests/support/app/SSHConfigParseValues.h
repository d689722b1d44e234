#pragma once

#include "hosts/SSHConfigParseResult.h"

#include <QList>

// A parse result as plain lists of whole records, to compare with what a
// test expects.
struct SSHConfigParseValues
{
    QList<SSHConfigEntry> entries;
    QList<SSHConfigSkippedHostBlock> skippedHostBlocks;
    QList<SSHConfigUnsupportedDirective> globalUnsupportedDirectives;
    QList<SSHConfigUnsupportedDirective> matchBlockDirectives;

    static SSHConfigParseValues of(const SSHConfigParseResult &result);

    friend bool operator==(const SSHConfigParseValues &, const SSHConfigParseValues &) = default;
};
