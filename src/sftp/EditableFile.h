#pragma once

#include "sftp/SFTPOpenedVersion.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

// A remote text file opened for editing in the app.
struct EditableFile
{
    QUuid id;
    // The server's bytes of the file's path.
    QByteArray path;
    QString name;
    // The text with "\n" line breaks, as the editor shows it.
    QString contents;
    // The file's own line ending ("\n" or "\r\n"), written back on save.
    QString lineEnding = QStringLiteral("\n");
    // What the file held when it was opened: the reference of the
    // changed-on-the-server test when saving.
    SFTPOpenedVersion opened;
};
