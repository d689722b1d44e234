/*
 * Implements the shared name rules: numbered Keep Both names, the one-second tolerance for remote
 * changes, and the checks that clean picked names and refuse typed ones.
 */
#include "sftp/SFTPConflictRules.h"

#include "common/StringExtensions.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace SFTPConflictRules {

QByteArray keepBothCandidateName(const QByteArray &name, int number)
{
    const QByteArray suffix = ' ' + QByteArray::number(number);
    const qsizetype dot = name.lastIndexOf('.');
    // A leading dot marks a hidden file, not an extension.
    if (dot > 0 && dot < name.size() - 1)
        return name.first(dot) + suffix + name.sliced(dot);
    return name + suffix;
}

bool remoteFileChanged(const std::optional<QDateTime> &current, const std::optional<QDateTime> &opened)
{
    if (!current || !opened)
        return false;
    // The difference is taken as an absolute value, so a time moved back counts too; exactly 1000
    // ms still counts as unchanged.
    return std::abs(opened->msecsTo(*current)) > 1000;
}

QString sanitizedUploadName(const QString &name)
{
    QString cleaned = name;
    cleaned.replace(u'/', u'_').replace(QChar(u'\0'), u'_');
    cleaned = cleaned.trimmed();
    if (cleaned.isEmpty() || cleaned == u"."_s || cleaned == u".."_s)
        return u"upload"_s;
    return cleaned;
}

bool isUsableEntryName(const QString &name)
{
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/')
        && !controlCharacterRefusal(name);
}

std::optional<QString> controlCharacterRefusal(const QString &name)
{
    if (std::ranges::none_of(name, breaksSingleLine))
        return std::nullopt;
    return u"A name can't hold a line break or a control character."_s;
}

} // namespace SFTPConflictRules
