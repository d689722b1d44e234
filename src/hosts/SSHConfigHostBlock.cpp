/*
 * Classifies Host lines for the parser: a lone "*" pattern marks the defaults block, and negation
 * or any glob character marks a wildcard pattern.
 */
#include "hosts/SSHConfigHostBlock.h"

bool SSHConfigHostBlock::isDefaultsBlock() const
{
    return patterns.size() == 1 && patterns.first() == u"*";
}

bool SSHConfigHostBlock::isWildcardPattern(const QString &pattern)
{
    if (pattern.startsWith(u'!'))
        return true;
    for (const QChar c : pattern) {
        if (c == u'*' || c == u'?' || c == u'[' || c == u']')
            return true;
    }
    return false;
}
