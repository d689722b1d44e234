#pragma once

#include <QDateTime>
#include <QString>

// A photo or video picked from the photo picker, which on this platform is a
// file dialog over the Pictures folder. Whether it is a video and the
// extension its upload is named with come from its content type: the type's
// own list of extensions keeps the picked file's extension when it is one of
// them (a ".mov" stays ".mov", where the QuickTime type would prefer ".qt"),
// otherwise the type's preferred one. A file of no image or video type counts
// as a photo; "jpg" and "mov" stand in when a type names no extension.
struct PhotoLibraryItem
{
    QString path;
    bool isVideo = false;
    QString fileExtension;

    static PhotoLibraryItem fromFile(const QString &path);

    // The upload's name: `photoPrefix` (or "video") with the time stamp and
    // the extension.
    QString fileName(const QString &photoPrefix, const QDateTime &when = QDateTime::currentDateTime()) const;
};
