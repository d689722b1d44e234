#include "ssh/SFTPSideChannel.h"

#include "ssh/NetworkError.h"
#include "ssh/SFTPError.h"

#include <cerrno>
#include <chrono>

using namespace Qt::StringLiterals;

namespace {

// The connect time-out bounds every wait for a reply.
constexpr std::chrono::milliseconds replyTimeout{30000};

} // namespace

std::unique_ptr<SFTPSideChannel> SFTPSideChannel::open(ssh_session session)
{
    ssh_channel channel = ssh_channel_new(session);
    if (!channel)
        return nullptr;
    if (ssh_channel_open_session(channel) != SSH_OK || ssh_channel_request_subsystem(channel, "sftp") != SSH_OK) {
        ssh_channel_free(channel);
        return nullptr;
    }
    std::unique_ptr<SFTPSideChannel> side(new SFTPSideChannel(channel));
    try {
        side->send(SFTPPacketCodec::init());
        const auto version = SFTPPacketCodec::parseVersion(side->receive());
        if (!version || version->version != 3)
            return nullptr;
        side->m_version = *version;
    } catch (const std::exception &) {
        return nullptr;
    }
    return side;
}

SFTPSideChannel::SFTPSideChannel(ssh_channel channel)
    : m_channel(channel)
{
}

SFTPSideChannel::~SFTPSideChannel()
{
    ssh_channel_close(m_channel);
    ssh_channel_free(m_channel);
}

bool SFTPSideChannel::offers(const QByteArray &name, const QByteArray &version) const
{
    return m_version.extensions.contains(qMakePair(name, version));
}

void SFTPSideChannel::posixRename(const QByteArray &from, const QByteArray &to)
{
    const quint32 id = m_nextRequestID++;
    send(SFTPPacketCodec::extended(id, "posix-rename@openssh.com", {from, to}));
    const auto status = SFTPPacketCodec::parseStatus(receive());
    if (!status || status->requestID != id)
        lost();
    if (status->code != 0)
        throw SFTPError(int(status->code), ("SFTP server: " + status->message).toStdString());
}

void SFTPSideChannel::send(const QByteArray &packet)
{
    if (ssh_channel_write(m_channel, packet.constData(), uint32_t(packet.size())) != packet.size())
        lost();
}

SFTPPacketCodec::Packet SFTPSideChannel::receive()
{
    const auto deadline = std::chrono::steady_clock::now() + replyTimeout;
    SFTPPacketCodec::Packet packet;
    char buffer[4096];
    for (;;) {
        switch (SFTPPacketCodec::takePacket(m_received, packet)) {
        case SFTPPacketCodec::Framing::Complete:
            return packet;
        case SFTPPacketCodec::Framing::Malformed:
            lost();
        case SFTPPacketCodec::Framing::NeedMore:
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline
                                                                               - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            lost();
        const int count = ssh_channel_read_timeout(m_channel, buffer, sizeof buffer, 0, int(left.count()));
        if (count < 0 || (count == 0 && ssh_channel_is_eof(m_channel)))
            lost();
        m_received.append(buffer, count);
    }
}

void SFTPSideChannel::lost() const
{
    throw NetworkError(NetworkError::Kind::InputOutput, u"The SFTP channel was closed."_s, ENOTCONN);
}
