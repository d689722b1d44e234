/*
 * Builds the conflict alert's body text. One sentence is chosen by the prompt's kind and by
 * whether a folder stands at the name. It quotes the name being written and, for uploads and text
 * saves, the Keep Both name. The remote modification time follows when one is known.
 */
#include "sftp/SFTPConflictPrompt.h"

#include "common/VisibleText.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

QString sentence(const SFTPConflictPrompt &prompt)
{
    // Only the upload sentences show the existing path, decoded from the server's bytes as UTF-8.
    const QString path = VisibleText::isolated(QString::fromUtf8(prompt.existingPath));
    if (prompt.kind == SFTPConflictKind::InPlaceOverwrite)
        return u"This folder doesn't allow a safe replace. Overwrite "_s + VisibleText::quoted(prompt.filename)
            + u" in place? If the transfer stops, the file will be incomplete."_s;
    if (prompt.kind == SFTPConflictKind::Upload) {
        if (prompt.existingIsDirectory)
            return u"A folder named "_s + VisibleText::quoted(prompt.filename) + u" already exists at "_s + path
                + u". Save a copy as "_s + VisibleText::quoted(prompt.keepBothName) + u" or cancel."_s;
        return u"A remote file named "_s + VisibleText::quoted(prompt.filename) + u" already exists at "_s + path
            + u". Replace it, upload a copy named "_s + VisibleText::quoted(prompt.keepBothName) + u", or cancel."_s;
    }
    // Past the upload case the kind is TextSave: the edited file's name now names a folder, or a
    // file changed since it was opened.
    if (prompt.existingIsDirectory)
        return u"A folder now exists where "_s + VisibleText::quoted(prompt.filename)
            + u" was opened. Save your edits as "_s + VisibleText::quoted(prompt.keepBothName) + u" or cancel."_s;
    return VisibleText::quoted(prompt.filename)
        + u" changed on the server since you opened it. Replace the remote file, save your edits as "_s
        + VisibleText::quoted(prompt.keepBothName) + u", or cancel."_s;
}

} // namespace

QString SFTPConflictPrompt::message() const
{
    QString text = sentence(*this);
    // The time is shown in the device's local zone and the locale's short format, after a blank
    // line, so it reads as its own paragraph.
    if (existingModificationDate)
        text += u"\n\nRemote modified: "_s
            + QLocale().toString(existingModificationDate->toLocalTime(), QLocale::ShortFormat);
    return text;
}
