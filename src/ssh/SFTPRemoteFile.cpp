/*
 * Wraps one remote handle on the session's transfer channel. Each sendRead or sendWrite records
 * its id in m_inFlight, and the matching await removes it before waiting, so the drain in close
 * discards only the replies no one took. Close marks the file closed first, so the destructor
 * never closes it a second time even when close throws.
 */
#include "ssh/SFTPRemoteFile.h"

#include "ssh/SFTPPacketCodec.h"
#include "ssh/SFTPSession.h"
#include "ssh/SFTPSideChannel.h"

namespace {

// Maps each mode to SFTP open flags; the trailing return covers a value outside the enum.
quint32 openFlags(SFTPRemoteFile::Mode mode)
{
    using namespace SFTPPacketCodec;
    switch (mode) {
    case SFTPRemoteFile::Mode::Read:
        return openRead;
    case SFTPRemoteFile::Mode::Replace:
        return openWrite | openCreate | openTruncate;
    case SFTPRemoteFile::Mode::CreateNew:
        return openWrite | openCreate | openExclusive;
    case SFTPRemoteFile::Mode::Write:
        return openWrite;
    }
    return openRead;
}

} // namespace

SFTPRemoteFile::SFTPRemoteFile(std::shared_ptr<SFTPSession> session, const QByteArray &path, Mode mode,
                               mode_t permissions)
    : m_session(std::move(session))
    , m_channel(m_session->transferChannel())
    , m_handle(m_channel.openFile(path, openFlags(mode), quint32(permissions)))
{
}

SFTPRemoteFile::~SFTPRemoteFile()
{
    if (m_closed)
        return;
    try {
        close();
    } catch (...) {
        // The transfer's own outcome is what counts.
    }
}

quint32 SFTPRemoteFile::sendRead(quint64 offset, quint32 length)
{
    const quint32 id = m_channel.sendRead(m_handle, offset, length);
    m_inFlight.insert(id);
    return id;
}

quint32 SFTPRemoteFile::sendWrite(quint64 offset, QByteArrayView data)
{
    const quint32 id = m_channel.sendWrite(m_handle, offset, data);
    m_inFlight.insert(id);
    return id;
}

QByteArray SFTPRemoteFile::awaitRead(quint32 id, quint32 askedLength)
{
    m_inFlight.remove(id);
    return m_channel.awaitData(id, askedLength);
}

void SFTPRemoteFile::awaitWrite(quint32 id)
{
    m_inFlight.remove(id);
    m_channel.awaitOK(id);
}

void SFTPRemoteFile::drain()
{
    // std::exchange empties the set before the loop, so a throw from discardReply leaves no ids
    // behind.
    for (const quint32 id : std::exchange(m_inFlight, {}))
        m_channel.discardReply(id);
}

void SFTPRemoteFile::close()
{
    m_closed = true;
    drain();
    m_channel.closeFile(m_handle);
}
