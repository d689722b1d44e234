#include "ssh/SFTPSafeReplaceRefused.h"

#include <QString>

using namespace Qt::StringLiterals;

SFTPSafeReplaceRefused::SFTPSafeReplaceRefused(const QByteArray &name, int statusCode)
    : SFTPError(statusCode,
                (u"This folder doesn't allow a safe replace, so \u201C"_s + QString::fromUtf8(name)
                 + u"\u201D was left as it was."_s)
                    .toStdString())
{
}
