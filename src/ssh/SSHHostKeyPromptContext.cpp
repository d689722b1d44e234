/*
 * Builds the host-key prompt text from the context's fields: label() wraps address(), and
 * question() frames a fingerprint with the hop's role.
 */
#include "ssh/SSHHostKeyPromptContext.h"

#include "common/VisibleText.h"

using namespace Qt::StringLiterals;

QString SSHHostKeyPromptContext::label() const
{
    return VisibleText::quoted(name) + u" ("_s + address() + u')';
}

QString SSHHostKeyPromptContext::address() const
{
    // Only the user name and hostname are isolated; the port is a number and cannot carry
    // formatting characters.
    return VisibleText::isolated(username) + u'@' + VisibleText::isolated(hostname) + u':' + QString::number(port);
}

QString SSHHostKeyPromptContext::question(const QString &opening, const QString &fingerprint) const
{
    // The role picks "jump host" or "target host"; the fingerprint is inserted unchanged.
    return opening + u"\n\nThe "_s + (role == SSHHostKeyPromptRole::JumpHost ? u"jump host"_s : u"target host"_s)
        + u" presented this host key fingerprint:\n\n"_s + fingerprint
        + u"\n\nTrust it only if it matches what you expect. It will be remembered for future connections to this "
          u"saved host."_s;
}
