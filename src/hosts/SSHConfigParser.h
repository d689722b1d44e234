#pragma once

#include "hosts/SSHConfigParseResult.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Reads an OpenSSH client config into an import preview. Only Host blocks
// and HostName, User, Port, IdentityFile and ProxyJump are applied; every
// other line is reported, never rejected, so parsing cannot fail.
//
// The text is data only: Include is not followed, paths are not expanded,
// and no command it names (ProxyCommand, LocalCommand, Match exec) is run.
// Where this differs from OpenSSH it is deliberate and shown in the
// preview: the last value of a keyword in a section wins, a block's own
// value beats "Host *" and the global section, patterns other than a lone
// "*" apply to no other block, and Match blocks apply to nothing.
//
// Pure and stateless: safe on any thread.
class SSHConfigParser
{
public:
    static SSHConfigParseResult parse(const QString &text);

    // The line without its comment: a "#" outside quotes and not after a
    // backslash ends it. Quotes and backslashes are kept for tokenize().
    static QString stripComment(QStringView line);
    // A comment-free, trimmed line as its tokens: white space separates them
    // outside quotes, quotes and escaping backslashes are removed, and one
    // "=" may stand between the keyword and the first argument, as OpenSSH
    // reads "Port=22" and "HostName = x".
    static QStringList tokenize(QStringView line);
    // The first argument trimmed, or nothing when there is none or it is blank.
    static std::optional<QString> firstArgument(const QStringList &arguments);

    SSHConfigParser() = delete;
};
