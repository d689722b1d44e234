#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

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
    // What the listing showed when the file was opened: the reference of
    // the changed-on-the-server test when saving.
    std::optional<QDateTime> modificationDate;
};
