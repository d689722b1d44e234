#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>

// What an upload sends: bytes held in memory, or a local file read piece by
// piece as it is sent (never held whole). Used on the SFTP worker thread.
class SFTPUploadSource
{
public:
    static SFTPUploadSource bytes(QByteArray data);
    static SFTPUploadSource localFile(QString path);

    SFTPUploadSource(SFTPUploadSource &&) noexcept;
    SFTPUploadSource &operator=(SFTPUploadSource &&) noexcept;
    ~SFTPUploadSource();

    // Opens a local file and takes its size at this moment; the size of the
    // bytes otherwise. Throws unreadable() when the file cannot be read.
    quint64 open();
    // Exactly `length` bytes at the offset, which lie within the size.
    // Throws unreadable() when a local file is shorter than it was.
    QByteArray read(quint64 offset, qsizetype length);

private:
    SFTPUploadSource() = default;
    // "Couldn't read “name”."
    [[noreturn]] void unreadable() const;

    std::optional<QByteArray> m_data;
    QString m_path;
    std::unique_ptr<QFile> m_file;
};
