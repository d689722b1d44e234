#pragma once

#include <QString>

// One line of an OpenSSH client config that the import does not apply: an
// unknown keyword, a Port that is no port, or a line of a Match block.
struct SSHConfigUnsupportedDirective
{
    // The line's keyword as written (case unchanged).
    QString keyword;
    // The other tokens joined with single spaces; empty when there are none.
    QString value;
    qsizetype lineNumber = 0;
    QString reason;

    static QString notSupportedReason();
    static QString invalidPortReason();
    static QString matchBlockReason();

    // Line number, keyword and value: "7:Compression:yes".
    QString id() const;

    friend bool operator==(const SSHConfigUnsupportedDirective &, const SSHConfigUnsupportedDirective &) = default;
};
