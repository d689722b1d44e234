/*
 * Turns one import's counts into the summary alert's title, message and button text. The title and
 * button depend only on whether any host was written, and the message names only the nonzero
 * counts, in a fixed order.
 */
#include "hosts/SSHConfigImportSummary.h"

#include <QStringList>

using namespace Qt::StringLiterals;

QString SSHConfigImportSummary::title() const
{
    return writtenCount() > 0 ? u"SSH Config Imported"_s : u"No Hosts Imported"_s;
}

QString SSHConfigImportSummary::message() const
{
    QStringList parts;
    // Zero counts add nothing, so for example 3 new and 1 skipped read "3 new, 1 skipped".
    const auto addPart = [&](int count, const QString &word) {
        if (count > 0)
            parts << QString::number(count) + u' ' + word;
    };
    addPart(imported, u"new"_s);
    addPart(replaced, u"replaced"_s);
    addPart(copied, u"copied"_s);
    addPart(skipped, u"skipped"_s);
    addPart(notReplaced, u"not replaced"_s);
    // The whole import was refused: the refusal says why and what fits.
    if (refusal.endsWith(u'.'))
        return refusal;
    // This point is reached only when the refusal is a clause or empty. A refusal ending in a
    // period has already replaced the whole message.
    addPart(refused, u"refused"_s);
    // Empty only when every count is zero.
    if (parts.isEmpty())
        return u"No selected hosts were imported."_s;
    QString message = u"Import result: "_s + parts.join(u", "_s) + u'.';
    if (notReplaced > 0)
        message += u" The system keyring could not remove the old credentials, so those hosts were left unchanged."_s;
    if (refused > 0)
        message += u" The first refused entry was refused: "_s + refusal + u'.';
    return message;
}

QString SSHConfigImportSummary::buttonTitle() const
{
    return writtenCount() > 0 ? u"Done"_s : u"OK"_s;
}
