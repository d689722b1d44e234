/*
 * Quotes text as one single-quoted shell word, and wraps a script as a /bin/sh -c command.
 */
#include "ssh/ShellQuoting.h"

using namespace Qt::StringLiterals;

namespace ShellQuoting {

QString shellQuoted(const QString &text)
{
    QString quoted = text;
    // Each quote becomes '\'' (close, escaped quote, reopen), so it's gives 'it'\''s'.
    quoted.replace(u"'"_s, u"'\\''"_s);
    return u'\'' + quoted + u'\'';
}

QString anyShellWord(const QString &text)
{
    QString word;
    word.reserve(text.size() + 16);
    word += u'\'';
    for (const QChar character : text) {
        // Backslash and ! are also escaped outside the quotes, so a!b gives 'a'\!'b'.
        if (character == u'\'' || character == u'\\' || character == u'!') {
            // Closes the quotes, writes the character escaped, reopens them.
            word += u'\'';
            word += u'\\';
            word += character;
            word += u'\'';
        } else {
            word += character;
        }
    }
    word += u'\'';
    return word;
}

QString posixShellCommand(const QString &script)
{
    return u"/bin/sh -c "_s + anyShellWord(script);
}

} // namespace ShellQuoting
