/*
 * A QML singleton that passes each call to the static function of the same name in VisibleText and
 * returns its result unchanged.
 */
#include "design/OttavVisibleText.h"

#include "common/VisibleText.h"

OttavVisibleText::OttavVisibleText(QObject *parent)
    : QObject(parent)
{
}

QString OttavVisibleText::visible(const QString &text) const
{
    return VisibleText::visible(text);
}

QString OttavVisibleText::visibleLines(const QString &text) const
{
    return VisibleText::visibleLines(text);
}

QString OttavVisibleText::name(const QString &text) const
{
    return VisibleText::name(text);
}

QString OttavVisibleText::isolated(const QString &text) const
{
    return VisibleText::isolated(text);
}
