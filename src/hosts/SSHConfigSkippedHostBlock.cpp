/*
 * Gives the fixed reason texts for skipped Host blocks and builds a block's id from its line
 * number and patterns.
 */
#include "hosts/SSHConfigSkippedHostBlock.h"

QString SSHConfigSkippedHostBlock::defaultsReason()
{
    return QStringLiteral("Applied as defaults; no concrete host alias to import.");
}

QString SSHConfigSkippedHostBlock::wildcardOnlyReason()
{
    return QStringLiteral("Skipped wildcard-only host block.");
}

QString SSHConfigSkippedHostBlock::id() const
{
    return QString::number(lineNumber) + u':' + patterns.join(u',');
}
