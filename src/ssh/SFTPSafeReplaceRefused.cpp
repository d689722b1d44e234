/*
 * Builds the message from the file's name, decoded as UTF-8 and quoted, and keeps the server's
 * status code.
 */
#include "ssh/SFTPSafeReplaceRefused.h"

#include "common/VisibleText.h"

#include <QString>

using namespace Qt::StringLiterals;

SFTPSafeReplaceRefused::SFTPSafeReplaceRefused(const QByteArray &name, int statusCode)
    : SFTPError(statusCode,
                (u"This folder doesn't allow a safe replace, so "_s + VisibleText::quoted(QString::fromUtf8(name))
                 + u" was left as it was."_s))
{
}
