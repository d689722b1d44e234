#include "records/TmuxSessionName.h"

#include "common/StringExtensions.h"
#include "common/VisibleText.h"

#include <algorithm>

namespace TmuxSessionName {

namespace {

bool isKept(QChar c)
{
    // Only ASCII is kept, so checking UTF-16 units is the same as checking
    // scalars: surrogate halves and combining marks are dropped either way.
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-'
           || u == u'_';
}

} // namespace

QString sanitized(const QString &text)
{
    QString name;
    name.reserve(text.size());
    for (const QChar c : text) {
        if (isKept(c))
            name.append(c);
    }
    return name.isEmpty() ? QStringLiteral("main") : name;
}

bool canBeTyped(const QString &name)
{
    return std::ranges::none_of(name, [](QChar c) {
        return isControlCharacter(c) || c == u'\\' || c == QChar::ReplacementCharacter;
    });
}

QString shown(const QString &name)
{
    return VisibleText::visible(shortenedForDisplay(name, shownLength));
}

} // namespace TmuxSessionName
