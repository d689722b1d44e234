/*
 * Gives the fixed reason texts for lines that are not applied and builds each line's id from its
 * number, keyword and value.
 */
#include "hosts/SSHConfigUnsupportedDirective.h"

QString SSHConfigUnsupportedDirective::notSupportedReason()
{
    return QStringLiteral("Directive is not supported by the SSH config import preview yet.");
}

QString SSHConfigUnsupportedDirective::invalidPortReason()
{
    return QStringLiteral("Invalid port; expected a number from 1 to 65535.");
}

QString SSHConfigUnsupportedDirective::matchBlockReason()
{
    return QStringLiteral("Match blocks are not imported.");
}

QString SSHConfigUnsupportedDirective::id() const
{
    // An empty value leaves a trailing colon: "7:Compression:".
    return QString::number(lineNumber) + u':' + keyword + u':' + value;
}
