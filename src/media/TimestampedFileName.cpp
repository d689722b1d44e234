#include "media/TimestampedFileName.h"

#include <QLocale>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

QString withoutPathSteps(QString part)
{
    static const QRegularExpression separators(u"[/\\\\\\x00]"_s);
    static const QRegularExpression dotRuns(u"\\.{2,}"_s);
    part.replace(separators, u"_"_s);
    part.replace(dotRuns, u"."_s);
    return part;
}

} // namespace

QString timestampedFileName(const QString &prefix, const QString &extension, const QDateTime &when)
{
    const QString stamp = QLocale().toString(when.toLocalTime(), u"yyyyMMdd_HHmmss"_s);
    // Once more over the whole name: an extension starting with a dot meets
    // the one put before it.
    return withoutPathSteps(withoutPathSteps(prefix) + u'_' + stamp + u'.' + withoutPathSteps(extension));
}
