#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The name rules shared by uploads and text saves when something already
// stands at their target.
namespace SFTPConflictRules {

// The highest number tried for a Keep Both name ("name 2" .. "name 999").
constexpr int lastKeepBothNumber = 999;

// The name with the number before its last extension: "report 2.txt",
// "archive.tar 2.gz"; a name without a base or an extension ("README",
// ".profile", "notes.") gets the number at its end. Bytes, so that a
// server's non-UTF-8 name keeps its exact bytes.
QByteArray keepBothCandidateName(const QByteArray &name, int number);

// Whether the server's modification time moved by more than one second
// from the one recorded when the file was opened; never when either is
// unknown.
bool remoteFileChanged(const std::optional<QDateTime> &current, const std::optional<QDateTime> &opened);

// A picked or captured file's name made fit to upload under: "/" and NUL
// become "_", white space is trimmed, and nothing, "." or ".." become
// "upload".
QString sanitizedUploadName(const QString &name);

// Whether a name the person typed for a folder or a rename can be sent: not
// empty, not "." or "..", and without "/", a line break or a control
// character (NUL among them).
bool isUsableEntryName(const QString &name);
// Why a typed name is refused when it holds a line break or a control
// character; none for any other name, usable or not.
std::optional<QString> controlCharacterRefusal(const QString &name);

} // namespace SFTPConflictRules
