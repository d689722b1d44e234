#include "ssh/SSHHostKeyPromptContext.h"

#include "common/StringExtensions.h"

using namespace Qt::StringLiterals;

QString SSHHostKeyPromptContext::label() const
{
    return curlyQuoted(name) + u" ("_s + username + u'@' + hostname + u':' + QString::number(port) + u')';
}

QString SSHHostKeyPromptContext::question(const QString &opening, const QString &fingerprint) const
{
    return opening + u"\n\nThe "_s + (role == SSHHostKeyPromptRole::JumpHost ? u"jump host"_s : u"target host"_s)
        + u" presented this host key fingerprint:\n\n"_s + fingerprint
        + u"\n\nTrust it only if it matches what you expect. It will be remembered for future connections to this "
          u"saved host."_s;
}
