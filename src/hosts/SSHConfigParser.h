#pragma once

#include "hosts/SSHConfigParseResult.h"

#include <QString>
#include <QStringView>

#include <functional>

// Reads an OpenSSH client config into an import preview. Only Host blocks
// and HostName, User, Port, IdentityFile and ProxyJump are applied; every
// other line is reported, never rejected, so parsing cannot fail.
//
// The text is data only: Include is not followed, paths are not expanded,
// and no command it names (ProxyCommand, LocalCommand, Match exec) is run.
// HostName's tokens are the one exception, since OpenSSH expands them
// before it connects (see expandHostName).
// Where this differs from OpenSSH it is deliberate and shown in the
// preview: the last value of a keyword in a section wins, a block's own
// value beats "Host *" and the global section, patterns other than a lone
// "*" apply to no other block, and Match blocks apply to nothing.
//
// Pure and stateless: safe on any thread. Time and memory grow with the
// text alone, whatever its shape (see SSHConfigParseResult).
class SSHConfigParser
{
public:
    static SSHConfigParseResult parse(const QString &text);

    // The line without its comment: a "#" outside quotes and not after a
    // backslash ends it. Quotes and backslashes are kept for tokenize().
    static QStringView stripComment(QStringView line);
    // Hands each token of a comment-free, trimmed line to `take`, in order
    // (the view lasts until `take` returns): white space separates them
    // outside quotes, quotes and escaping backslashes are removed, and one
    // "=" may stand between the keyword and the first argument, as OpenSSH
    // reads "Port=22" and "HostName = x".
    static void tokenize(QStringView line, const std::function<void(QStringView)> &take);
    // A pattern that names no single machine: negated, or with any of "*?[]".
    static bool isWildcardPattern(QStringView pattern);
    // The host name a HostName value stands for when `alias` is the host
    // being connected to: "%h" is the alias and "%%" a percent sign, as in
    // OpenSSH; any other "%" is kept as written (OpenSSH refuses those).
    // A value whose expansion would pass both maximumExpandedHostName
    // characters and the value and alias together (a crafted file repeating
    // "%h" after a long alias) stays as written.
    static QString expandHostName(QStringView value, QStringView alias);
    // Far beyond any host name (DNS allows 253 characters).
    static constexpr qsizetype maximumExpandedHostName = 4096;

    SSHConfigParser() = delete;
};
