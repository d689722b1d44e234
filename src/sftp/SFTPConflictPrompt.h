#pragma once

#include "sftp/SFTPConflictKind.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// One pending name-conflict question: something already stands where an
// upload or a text save would write. Every field is set when the prompt is
// built and never changes.
struct SFTPConflictPrompt
{
    QUuid id;
    SFTPConflictKind kind = SFTPConflictKind::Upload;
    // The name being written (an upload's sanitised name, or the edited
    // file's last path component).
    QString filename;
    // Where something already stands, as the server knows it.
    QByteArray existingPath;
    // The name Keep Both would write under.
    QString keepBothName;
    bool existingIsDirectory = false;
    std::optional<QDateTime> existingModificationDate;

    // The alert's body: one sentence by kind and by what stands there, then
    // the remote modification time when the server reported one.
    QString message() const;

    bool operator==(const SFTPConflictPrompt &) const = default;
};
