#include "ssh/SFTPRemoteFile.h"

#include "ssh/SFTPSession.h"

#include <fcntl.h>

namespace {

int openFlags(SFTPRemoteFile::Mode mode)
{
    switch (mode) {
    case SFTPRemoteFile::Mode::Read:
        return O_RDONLY;
    case SFTPRemoteFile::Mode::Replace:
        return O_WRONLY | O_CREAT | O_TRUNC;
    case SFTPRemoteFile::Mode::CreateNew:
        return O_WRONLY | O_CREAT | O_EXCL;
    }
    return O_RDONLY;
}

} // namespace

SFTPRemoteFile::SFTPRemoteFile(std::shared_ptr<SFTPSession> session, const QByteArray &path, Mode mode,
                               mode_t permissions)
    : m_session(std::move(session))
{
    m_session->beginRequest();
    m_file = sftp_open(m_session->handle(), path.constData(), openFlags(mode), permissions);
    if (!m_file)
        m_session->fail();
}

SFTPRemoteFile::~SFTPRemoteFile()
{
    // A failed close is ignored: the transfer's own outcome is what counts.
    sftp_close(m_file);
}

void SFTPRemoteFile::seek(quint64 offset)
{
    // Only moves libssh's offset; the next request carries it.
    sftp_seek64(m_file, offset);
}

QByteArray SFTPRemoteFile::read(quint64 offset, qsizetype maxLength)
{
    QByteArray data(maxLength, Qt::Uninitialized);
    seek(offset);
    m_session->beginRequest();
    const ssize_t count = sftp_read(m_file, data.data(), size_t(maxLength));
    if (count < 0)
        m_session->fail();
    data.truncate(count);
    return data;
}

void SFTPRemoteFile::write(quint64 offset, QByteArrayView data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        seek(offset + quint64(done));
        m_session->beginRequest();
        const ssize_t count = sftp_write(m_file, data.constData() + done, size_t(data.size() - done));
        if (count <= 0)
            m_session->fail();
        done += count;
    }
}
