#include "ssh/SSHAlgorithmMismatch.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

using Kind = SSHConnectionError::Kind;

std::optional<Kind> kindOf(const QString &sort)
{
    if (sort == u"kex algos"_s)
        return Kind::NoCommonKeyExchange;
    if (sort == u"server host key algo"_s)
        return Kind::NoCommonHostKeyType;
    if (sort.startsWith(u"encryption "_s))
        return Kind::NoCommonCipher;
    if (sort.startsWith(u"mac algo "_s))
        return Kind::NoCommonMAC;
    return std::nullopt;
}

// The algorithms of an offer. The markers that OpenSSH and libssh put among
// the key exchange methods to announce extensions are no algorithms, and
// libssh may end its own list with a comma.
QStringList algorithms(const QString &list)
{
    QStringList names;
    for (const QString &name : list.split(u',', Qt::SkipEmptyParts)) {
        if (!name.startsWith(u"ext-info-"_s) && !name.startsWith(u"kex-strict-"_s))
            names.append(name);
    }
    return names;
}

} // namespace

std::optional<SSHConnectionError> SSHAlgorithmMismatch::of(const QString &text)
{
    // libssh's error text is at most 1 KiB, so a long offer may be cut off,
    // its closing bracket and what follows with it.
    static const QRegularExpression pattern(
        u"^kex error : no match for method ([^:]{1,64}): server \\[([^\\]]*)\\]?(?:, client \\[([^\\]]*)\\]?)?"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    if (const std::optional<Kind> kind = kindOf(match.captured(1)))
        return SSHConnectionError::noCommonAlgorithm(*kind, algorithms(match.captured(2)), algorithms(match.captured(3)));
    return SSHConnectionError::underlying(text);
}
