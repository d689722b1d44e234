#pragma once

#include "hosts/SSHConfigOptions.h"

#include <QStringList>

// One Host line and the lines after it up to the next Host or Match line.
// Used by the parser only.
struct SSHConfigHostBlock
{
    QStringList patterns;
    qsizetype lineNumber = 0;
    SSHConfigOptions options;

    // "Host *" alone: its values apply to every other block of the file.
    bool isDefaultsBlock() const;
    // A pattern that names no single machine: negated, or with any of "*?[]".
    static bool isWildcardPattern(const QString &pattern);
};
