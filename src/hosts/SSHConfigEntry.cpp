/*
 * Joins the source line and alias with a colon, so the same alias on different Host lines gives
 * different ids.
 */
#include "hosts/SSHConfigEntry.h"

QString SSHConfigEntry::id() const
{
    return QString::number(sourceLine) + u':' + alias;
}
