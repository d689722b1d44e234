/*
 * Builds the row's third line from a host: the last-connection time, the group and a budget of tag
 * pills, plus one spoken label that names every tag. It also turns that line into the map the row
 * delegate reads, and words a past time as the short relative text of the clock pill.
 */
#include "hosts/HostMetadataLine.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

QString spokenDate(const QDateTime &date)
{
    return QLocale().toString(date.toLocalTime(), QLocale::ShortFormat);
}

} // namespace

HostMetadataLine HostMetadataLine::forHost(const Host &host)
{
    HostMetadataLine line;
    line.lastConnectedAt = host.lastConnectedAt;
    line.group = host.group;
    // Worked example: a connected host with tags a, b, c gets a budget of 1, so one pill ("a") and
    // a hidden count of 2. A host with one tag shows that tag and hides 0, because mid stops at
    // the list's end.
    const qsizetype tagBudget = host.lastConnectedAt ? 1 : 2;
    line.shownTags = host.tags.mid(0, tagBudget);
    line.hiddenTagCount = host.tags.size() - line.shownTags.size();

    QStringList spoken;
    if (host.lastConnectedAt)
        spoken << u"Last connected "_s + spokenDate(*host.lastConnectedAt);
    if (host.group)
        spoken << u"Group "_s + *host.group;
    if (!host.tags.isEmpty())
        spoken << u"Tags "_s + host.tags.join(u", "_s);
    line.accessibilityLabel = spoken.join(u", "_s);
    return line;
}

QVariantMap HostMetadataLine::toVariantMap() const
{
    // Absent optionals become an empty QDateTime or QString, so every key is always present and
    // the delegate never reads an undefined value.
    return {
        {u"isEmpty"_s, isEmpty()},
        {u"hasLastConnectedAt"_s, lastConnectedAt.has_value()},
        {u"lastConnectedAt"_s, lastConnectedAt.value_or(QDateTime())},
        {u"group"_s, group.value_or(QString())},
        {u"shownTags"_s, shownTags},
        {u"hiddenTagCount"_s, hiddenTagCount},
        {u"accessibilityLabel"_s, accessibilityLabel},
    };
}

QString HostMetadataLine::relativeTimeText(const QDateTime &date, const QDateTime &now)
{
    // A stamp ahead of this clock (another device's, or a moment of skew)
    // reads as now, never as a time to come.
    const qint64 seconds = date.secsTo(now);
    // A negative difference (a date after `now`) also lands here.
    if (seconds < 60)
        return u"just now"_s;
    struct Unit
    {
        qint64 seconds;
        const char *singular;
        const char *plural;
    };
    // Largest unit first; each applies from one whole unit on.
    static const Unit units[] = {
        {365 * 86400, "%1 yr. ago", "%1 yr. ago"},
        {30 * 86400, "%1 mo. ago", "%1 mo. ago"},
        {7 * 86400, "%1 wk. ago", "%1 wk. ago"},
        {86400, "%1 day ago", "%1 days ago"},
        {3600, "%1 hr. ago", "%1 hr. ago"},
        {60, "%1 min. ago", "%1 min. ago"},
    };
    // Worked example: 5,400 seconds gives 0 years, months, weeks and days, then 1 hour, so "1 hr.
    // ago"; 172,800 seconds gives 2 days, so "2 days ago".
    for (const Unit &unit : units) {
        const qint64 count = seconds / unit.seconds;
        if (count >= 1)
            return QString::fromLatin1(count == 1 ? unit.singular : unit.plural).arg(count);
    }
    // Reaching this is impossible: seconds is at least 60 here, so the minute unit always yields a
    // count of 1 or more.
    Q_UNREACHABLE();
    return {};
}
