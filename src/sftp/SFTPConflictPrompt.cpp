#include "sftp/SFTPConflictPrompt.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

QString sentence(const SFTPConflictPrompt &prompt)
{
    const QString path = QString::fromUtf8(prompt.existingPath);
    if (prompt.kind == SFTPConflictKind::InPlaceOverwrite)
        return u"This folder doesn't allow a safe replace. Overwrite \u201C"_s + prompt.filename
            + u"\u201D in place? If the transfer stops, the file will be incomplete."_s;
    if (prompt.kind == SFTPConflictKind::Upload) {
        if (prompt.existingIsDirectory)
            return u"A folder named \u201C"_s + prompt.filename + u"\u201D already exists at "_s + path
                + u". Save a copy as \u201C"_s + prompt.keepBothName + u"\u201D or cancel."_s;
        return u"A remote file named \u201C"_s + prompt.filename + u"\u201D already exists at "_s + path
            + u". Replace it, upload a copy named \u201C"_s + prompt.keepBothName + u"\u201D, or cancel."_s;
    }
    if (prompt.existingIsDirectory)
        return u"A folder now exists where \u201C"_s + prompt.filename + u"\u201D was opened. Save your edits as \u201C"_s
            + prompt.keepBothName + u"\u201D or cancel."_s;
    return u"\u201C"_s + prompt.filename
        + u"\u201D changed on the server since you opened it. Replace the remote file, save your edits as \u201C"_s
        + prompt.keepBothName + u"\u201D, or cancel."_s;
}

} // namespace

QString SFTPConflictPrompt::message() const
{
    QString text = sentence(*this);
    if (existingModificationDate)
        text += u"\n\nRemote modified: "_s
            + QLocale().toString(existingModificationDate->toLocalTime(), QLocale::ShortFormat);
    return text;
}
