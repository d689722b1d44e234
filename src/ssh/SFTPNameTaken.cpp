#include "ssh/SFTPNameTaken.h"

#include <QString>

using namespace Qt::StringLiterals;

SFTPNameTaken::SFTPNameTaken(const QByteArray &name, int statusCode)
    : SFTPError(statusCode,
                (u"The name \u201C"_s + QString::fromUtf8(name) + u"\u201D is already taken in this folder."_s)
                    .toStdString())
{
}
