/*
 * Builds the run-on-connect banner's title and detail sentences from its count and names.
 */
#include "terminal/RunOnConnectBanner.h"

#include "common/VisibleText.h"

using namespace Qt::StringLiterals;

QString RunOnConnectBanner::title() const
{
    if (count == 1)
        return u"Running snippet on connect\u2026"_s;
    return u"Running "_s + QString::number(count) + u" snippets on connect\u2026"_s;
}

QString RunOnConnectBanner::detail() const
{
    QStringList shown;
    for (const QString &name : names.mid(0, 3))
        shown.append(VisibleText::isolated(name));
    QString text = u"Waiting briefly for the shell to settle, then sending: "_s + shown.join(u", "_s);
    // The remainder comes from count, not from names; for example, a count of 5 gives " +2 more"
    // after three names.
    if (count > 3)
        text += u" +"_s + QString::number(count - 3) + u" more"_s;
    return text + u'.';
}
