/*
 * Builds the refusal's message from the server's name bytes, decoded as UTF-8 and quoted for
 * display.
 */
#include "ssh/SFTPNameTaken.h"

#include "common/VisibleText.h"

#include <QString>

using namespace Qt::StringLiterals;

SFTPNameTaken::SFTPNameTaken(const QByteArray &name, int statusCode)
    : SFTPError(statusCode,
                (u"The name "_s + VisibleText::quoted(QString::fromUtf8(name)) + u" is already taken in this folder."_s))
{
}
