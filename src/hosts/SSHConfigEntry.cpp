#include "hosts/SSHConfigEntry.h"

QList<SSHConfigUnsupportedDirective> SSHConfigEntry::unsupportedDirectives() const
{
    return inheritedUnsupportedDirectives + ownUnsupportedDirectives;
}

qsizetype SSHConfigEntry::unsupportedDirectiveCount() const
{
    return inheritedUnsupportedDirectives.size() + ownUnsupportedDirectives.size();
}

const SSHConfigUnsupportedDirective &SSHConfigEntry::unsupportedDirective(qsizetype index) const
{
    const qsizetype inherited = inheritedUnsupportedDirectives.size();
    return index < inherited ? inheritedUnsupportedDirectives.at(index)
                             : ownUnsupportedDirectives.at(index - inherited);
}

QString SSHConfigEntry::id() const
{
    return QString::number(sourceLine) + u':' + alias;
}

bool operator==(const SSHConfigEntry &a, const SSHConfigEntry &b)
{
    return a.alias == b.alias && a.hostname == b.hostname && a.username == b.username && a.port == b.port
        && a.identityFile == b.identityFile && a.proxyJump == b.proxyJump && a.notes == b.notes
        && a.sourceLine == b.sourceLine && a.unsupportedDirectives() == b.unsupportedDirectives();
}
