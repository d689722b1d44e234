#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class QMimeData;

// One file to upload and the name it is suggested under (before the remote
// naming rule). Bytes made here (clipboard text, an encoded image, a web
// address, a camera capture) are held in memory; a local file is only
// named and is read piece by piece while it is sent, so its size is taken
// when it is picked.
struct TerminalAttachment
{
    QByteArray data;
    // Empty for bytes held in memory.
    QString localPath;
    QString filename;
    quint64 size = 0;

    static TerminalAttachment bytes(QByteArray data, QString filename);
    // A regular file that can be opened for reading (links followed); none
    // for a folder, a FIFO, a device or an unreadable file, so that a pick
    // never blocks on one and such picks are skipped like unreadable ones.
    static std::optional<TerminalAttachment> localFile(const QString &path, QString filename);
    // A file location as its file; any other location (a web address) as the
    // UTF-8 of its text in a time-stamped "clipboard_url" file.
    static std::optional<TerminalAttachment> fromLocation(const QUrl &location,
                                                          const QDateTime &when = QDateTime::currentDateTime());
    // Each location in order; the ones that cannot be read are left out.
    static QList<TerminalAttachment> fromLocations(const QList<QUrl> &locations,
                                                   const QDateTime &when = QDateTime::currentDateTime());
    // What Upload Clipboard sends, by the first kind the clipboard holds:
    // its locations, else its image (PNG, else JPEG), else its text when not
    // empty. Locations or an image that give nothing still decide: the list
    // is then empty.
    static QList<TerminalAttachment> fromClipboard(const QMimeData *clipboard,
                                                   const QDateTime &when = QDateTime::currentDateTime());

    bool isLocalFile() const { return !localPath.isEmpty(); }
};
