/*
 * Supplies an upload's bytes, either from an array in memory or from a local file opened once and
 * read at given offsets. open() must come before read(). For a file, open() keeps only a regular
 * file, makes its descriptor blocking again, hands it to a QFile and returns the size at that
 * moment. read() then seeks and reads exactly the length asked for. Every failure throws through
 * unreadable(), which names only the file.
 */
#include "ssh/SFTPUploadSource.h"

#include "common/VisibleText.h"
#include "platform/NonBlockingOpen.h"

#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

SFTPUploadSource SFTPUploadSource::bytes(QByteArray data)
{
    SFTPUploadSource source;
    source.m_data = std::move(data);
    return source;
}

SFTPUploadSource SFTPUploadSource::localFile(QString path)
{
    SFTPUploadSource source;
    source.m_path = std::move(path);
    return source;
}

SFTPUploadSource::SFTPUploadSource(SFTPUploadSource &&) noexcept = default;
SFTPUploadSource &SFTPUploadSource::operator=(SFTPUploadSource &&) noexcept = default;
SFTPUploadSource::~SFTPUploadSource() = default;

quint64 SFTPUploadSource::open()
{
    if (m_data)
        return quint64(m_data->size());
    // Only a regular file is sent: a folder yields nothing, and a FIFO put at
    // the name since it was picked would hold the worker in open() or read().
    struct stat status {};
    const int fd = openWithoutBlocking(m_path, status);
    if (fd < 0)
        unreadable();
    m_file = std::make_unique<QFile>();
    // Clearing O_NONBLOCK makes later reads wait for data rather than return early. Until QFile
    // takes the descriptor, each failure here closes it by hand.
    if (!S_ISREG(status.st_mode) || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0
        || !m_file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        unreadable();
    }
    return quint64(status.st_size);
}

QByteArray SFTPUploadSource::read(quint64 offset, qsizetype length)
{
    if (m_data)
        return m_data->sliced(qsizetype(offset), length);
    if (!m_file->seek(qint64(offset)))
        unreadable();
    QByteArray piece = m_file->read(length);
    // A file shrunk since open(), say to 4500 bytes, gives only 404 bytes when 1000 are asked at
    // offset 4096, so it throws rather than send less.
    if (piece.size() != length)
        unreadable();
    return piece;
}

void SFTPUploadSource::unreadable() const
{
    throw std::runtime_error(
        (u"Couldn't read "_s + VisibleText::quoted(QFileInfo(m_path).fileName()) + u"."_s).toStdString());
}
