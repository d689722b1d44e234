/*
 * Keeps the values that one section of an OpenSSH client config sets, and records the lines it
 * cannot apply. apply dispatches on the keyword without regard to case. Port goes through the host
 * editor's validation. overrideValuesWith lays a later section's held values over this one's and
 * leaves the records as they are.
 */
#include "hosts/SSHConfigOptions.h"

#include "hosts/HostEditorModel.h"
#include "model/HostStore.h"
#include "hosts/SSHConfigParser.h"

namespace {

bool isKeyword(const QString &keyword, QStringView name)
{
    // Qt's case folding is locale-free: "IDENTITYFILE" reads the same under
    // Turkish rules.
    return keyword.compare(name, Qt::CaseInsensitive) == 0;
}

// Only a held value replaces: if this hostname is "a" and `other` holds none, it stays "a".
template <typename T>
void overrideIfHeld(std::optional<T> &value, const std::optional<T> &other)
{
    if (other)
        value = other;
}

} // namespace

void SSHConfigOptions::apply(const QString &keyword, const QStringList &arguments, qsizetype lineNumber)
{
    // Each text keyword assigns firstArgument's result outright, so a later line of the same
    // keyword overwrites an earlier one.
    if (isKeyword(keyword, u"hostname"))
        hostname = SSHConfigParser::firstArgument(arguments);
    else if (isKeyword(keyword, u"user"))
        username = SSHConfigParser::firstArgument(arguments);
    else if (isKeyword(keyword, u"port"))
        applyPort(keyword, arguments, lineNumber);
    else if (isKeyword(keyword, u"identityfile"))
        identityFile = SSHConfigParser::firstArgument(arguments);
    else if (isKeyword(keyword, u"proxyjump"))
        proxyJump = SSHConfigParser::firstArgument(arguments);
    else
        record(keyword, arguments, lineNumber, SSHConfigUnsupportedDirective::notSupportedReason());
}

void SSHConfigOptions::overrideValuesWith(const SSHConfigOptions &other)
{
    overrideIfHeld(hostname, other.hostname);
    overrideIfHeld(username, other.username);
    overrideIfHeld(port, other.port);
    overrideIfHeld(identityFile, other.identityFile);
    overrideIfHeld(proxyJump, other.proxyJump);
}

void SSHConfigOptions::applyPort(const QString &keyword, const QStringList &arguments, qsizetype lineNumber)
{
    const std::optional<QString> argument = SSHConfigParser::firstArgument(arguments);
    // The same number rule as the host editor's port field.
    if (argument && HostEditorModel::isValidPort(*argument))
        port = int(*HostEditorModel::parsedPort(*argument));
    else
        record(keyword, arguments, lineNumber, SSHConfigUnsupportedDirective::invalidPortReason());
}

void SSHConfigOptions::record(const QString &keyword, const QStringList &arguments, qsizetype lineNumber,
                              const QString &reason)
{
    // The arguments are stored joined by single spaces, next to the keyword, the line number and
    // the reason.
    unsupportedDirectives.append({keyword, arguments.join(u' '), lineNumber, reason});
}
