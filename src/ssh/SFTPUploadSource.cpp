#include "ssh/SFTPUploadSource.h"

#include <QFileInfo>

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
    m_file = std::make_unique<QFile>(m_path);
    // A folder opens for reading but yields nothing; it is no file to send.
    if (QFileInfo(m_path).isDir() || !m_file->open(QIODevice::ReadOnly))
        unreadable();
    return quint64(m_file->size());
}

QByteArray SFTPUploadSource::read(quint64 offset, qsizetype length)
{
    if (m_data)
        return m_data->sliced(qsizetype(offset), length);
    if (!m_file->seek(qint64(offset)))
        unreadable();
    QByteArray piece = m_file->read(length);
    if (piece.size() != length)
        unreadable();
    return piece;
}

void SFTPUploadSource::unreadable() const
{
    throw std::runtime_error(
        (u"Couldn't read \u201C"_s + QFileInfo(m_path).fileName() + u"\u201D."_s).toStdString());
}
