/*
 * Turns a pending conflict prompt into the alert's texts, picking the title and the buttons by the
 * prompt's kind and by what stands at the name.
 */
#include "sftp/SFTPConflictAlert.h"

using namespace Qt::StringLiterals;

SFTPConflictAlert SFTPConflictAlert::forPrompt(const std::optional<SFTPConflictPrompt> &prompt)
{
    if (!prompt)
        return {u"File Conflict"_s, {}, {}};
    if (prompt->kind == SFTPConflictKind::InPlaceOverwrite)
        return {u"Can't Replace Safely"_s, u"Overwrite"_s, {}};
    const bool isUpload = prompt->kind == SFTPConflictKind::Upload;
    SFTPConflictAlert alert;
    if (isUpload)
        alert.title = u"File Already Exists"_s;
    else
        alert.title = prompt->existingIsDirectory ? u"File Name Conflict"_s : u"Remote File Changed"_s;
    // A folder can't be replaced by a file, so its prompt gets no replace title and the alert
    // offers only the copy.
    if (!prompt->existingIsDirectory)
        alert.replaceTitle = isUpload ? u"Replace"_s : u"Replace Remote"_s;
    alert.keepBothTitle = isUpload ? u"Keep Both"_s : u"Save a Copy"_s;
    return alert;
}
