#include "terminal/RunOnConnectBanner.h"

using namespace Qt::StringLiterals;

QString RunOnConnectBanner::title() const
{
    if (count == 1)
        return u"Running snippet on connect\u2026"_s;
    return u"Running "_s + QString::number(count) + u" snippets on connect\u2026"_s;
}

QString RunOnConnectBanner::detail() const
{
    QString text = u"Waiting briefly for the shell to settle, then sending: "_s + names.mid(0, 3).join(u", "_s);
    if (count > 3)
        text += u" +"_s + QString::number(count - 3) + u" more"_s;
    return text + u'.';
}
