/*
 * Speaks SFTP over one ssh channel with our own packet codec, either opened anew (open) or lent by
 * libssh's session (borrow). Each request takes an id from nextID, and send writes its packet and
 * records the id in m_inFlight. awaitReply then calls receiveMore until that id's reply is in
 * m_replies. receiveMore reads whatever the channel holds into m_received, and fileReceivedPackets
 * cuts it into whole packets: the first is taken as VERSION, each later one is matched to an id in
 * flight. lost and refuseReply set m_broken before throwing, so every later request or read throws
 * at once.
 */
#include "ssh/SFTPSideChannel.h"

#include "ssh/NetworkError.h"
#include "ssh/SFTPError.h"
#include "ssh/SFTPLinkWatch.h"
#include "ssh/SSHConnectionError.h"

#include <QLocale>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

// The connect time-out bounds every wait for a reply.
constexpr std::chrono::milliseconds replyTimeout{30000};

// Taken once per wait rather than per read, so a wait over many reads is bounded in total.
std::chrono::steady_clock::time_point replyDeadline()
{
    return std::chrono::steady_clock::now() + replyTimeout;
}

} // namespace

// Every failure yields nullptr. Up to the wrapping below, the channel is freed here; after it, by
// the destructor.
std::unique_ptr<SFTPSideChannel> SFTPSideChannel::open(ssh_session session, SFTPLinkWatch &linkWatch)
{
    ssh_channel channel = ssh_channel_new(session);
    if (!channel)
        return nullptr;
    // sshd answers the opening itself, accepted or refused, so that its time
    // is the link's round trip (the SFTP server's own start is not in it).
    const auto sent = SFTPLinkWatch::Clock::now();
    const bool opened = ssh_channel_open_session(channel) == SSH_OK;
    // A refused opening still measures the round trip; only a dropped connection yields no sample.
    if (ssh_is_connected(session))
        linkWatch.roundTripMeasured(SFTPLinkWatch::Clock::now() - sent);
    if (!opened || ssh_channel_request_subsystem(channel, "sftp") != SSH_OK) {
        ssh_channel_free(channel);
        return nullptr;
    }
    // From here the early returns close and free the channel through the destructor.
    std::unique_ptr<SFTPSideChannel> side(new SFTPSideChannel(channel, false, linkWatch));
    try {
        const QByteArray init = SFTPPacketCodec::init();
        if (ssh_channel_write(channel, init.constData(), uint32_t(init.size())) != init.size())
            return nullptr;
        const auto deadline = replyDeadline();
        // The first packet to arrive sets m_version (fileReceivedPackets). A missing or garbled
        // greeting throws, and the catch below turns that into nullptr.
        while (!side->m_version)
            side->receiveMore(deadline);
        if (side->m_version->version != 3)
            return nullptr;
    } catch (const std::exception &) {
        return nullptr;
    }
    return side;
}

std::unique_ptr<SFTPSideChannel> SFTPSideChannel::borrow(sftp_session sftp, SFTPLinkWatch &linkWatch)
{
    std::unique_ptr<SFTPSideChannel> side(new SFTPSideChannel(sftp->channel, true, linkWatch));
    // libssh has already read the VERSION packet, so its values are copied in. With m_version set,
    // fileReceivedPackets treats every packet as a reply. An extension whose name or data is null
    // is skipped.
    SFTPPacketCodec::Version version{quint32(sftp_server_version(sftp)), {}};
    const unsigned int count = sftp_extensions_get_count(sftp);
    for (unsigned int i = 0; i < count; ++i) {
        const char *name = sftp_extensions_get_name(sftp, i);
        const char *data = sftp_extensions_get_data(sftp, i);
        if (name && data)
            version.extensions.append({QByteArray(name), QByteArray(data)});
    }
    side->m_version = std::move(version);
    return side;
}

SFTPSideChannel::SFTPSideChannel(ssh_channel channel, bool isBorrowed, SFTPLinkWatch &linkWatch)
    : m_channel(channel)
    , m_isBorrowed(isBorrowed)
    , m_linkWatch(linkWatch)
{
}

SFTPSideChannel::~SFTPSideChannel()
{
    if (m_isBorrowed)
        return;
    ssh_channel_close(m_channel);
    ssh_channel_free(m_channel);
}

void SFTPSideChannel::settle()
{
    // An own channel carries only our replies, so there is nothing to hand over.
    if (!m_isBorrowed)
        return;
    const auto deadline = replyDeadline();
    while (!m_inFlight.isEmpty())
        receiveMore(deadline);
}

bool SFTPSideChannel::offers(const QByteArray &name, const QByteArray &version) const
{
    return m_version->extensions.contains(qMakePair(name, version));
}

void SFTPSideChannel::posixRename(const QByteArray &from, const QByteArray &to)
{
    const quint32 id = nextID();
    expectOK(awaitReply(send(SFTPPacketCodec::extended(id, "posix-rename@openssh.com", {from, to}), id)));
}

QByteArray SFTPSideChannel::openFile(const QByteArray &path, quint32 flags, quint32 permissions)
{
    const quint32 id = nextID();
    return handleOf(awaitReply(send(SFTPPacketCodec::open(id, path, flags, permissions), id)));
}

QByteArray SFTPSideChannel::openFolder(const QByteArray &path)
{
    const quint32 id = nextID();
    return handleOf(awaitReply(send(SFTPPacketCodec::opendir(id, path), id)));
}

QByteArray SFTPSideChannel::handleOf(const SFTPPacketCodec::Packet &reply)
{
    throwIfRefused(reply);
    const auto handle = SFTPPacketCodec::parseHandle(reply);
    if (!handle)
        refuseReply(u"a reply to an opening that is no handle"_s);
    return handle->handle;
}

bool SFTPSideChannel::readFolder(const QByteArray &handle,
                                 const std::function<bool(const SFTPPacketCodec::Name &)> &take)
{
    const quint32 id = nextID();
    const auto reply = awaitReply(send(SFTPPacketCodec::readdir(id, handle), id));
    const auto status = SFTPPacketCodec::parseStatus(reply);
    // End of folder arrives as an EOF status and is tested before throwIfRefused, which would
    // throw on it.
    if (status && status->code == SFTPPacketCodec::statusEndOfFile)
        return false;
    throwIfRefused(reply);
    // A reply that is neither a status nor a list of names breaks the channel through lost.
    if (!SFTPPacketCodec::forEachName(reply, take))
        lost();
    return true;
}

void SFTPSideChannel::closeFile(const QByteArray &handle)
{
    const quint32 id = nextID();
    expectOK(awaitReply(send(SFTPPacketCodec::close(id, handle), id)));
}

quint32 SFTPSideChannel::sendRead(const QByteArray &handle, quint64 offset, quint32 length)
{
    const quint32 id = nextID();
    return send(SFTPPacketCodec::read(id, handle, offset, length), id);
}

quint32 SFTPSideChannel::sendWrite(const QByteArray &handle, quint64 offset, QByteArrayView data)
{
    const quint32 id = nextID();
    return send(SFTPPacketCodec::write(id, handle, offset, data), id);
}

quint32 SFTPSideChannel::sendRemove(const QByteArray &path)
{
    const quint32 id = nextID();
    return send(SFTPPacketCodec::remove(id, path), id);
}

QByteArray SFTPSideChannel::awaitData(quint32 id, quint32 askedLength)
{
    const auto reply = awaitReply(id);
    const auto status = SFTPPacketCodec::parseStatus(reply);
    // EOF yields an empty array, which a refusal never does.
    if (status && status->code == SFTPPacketCodec::statusEndOfFile)
        return {};
    throwIfRefused(reply);
    auto data = SFTPPacketCodec::parseData(reply);
    if (!data)
        refuseReply(u"a reply to a read that is no data"_s);
    // For example, 40000 bytes in answer to a read of 32768 breaks the channel.
    if (quint64(data->bytes.size()) > askedLength) {
        const QLocale locale;
        refuseReply(u"%1 bytes in answer to a read of %2"_s.arg(locale.toString(data->bytes.size()),
                                                                 locale.toString(askedLength)));
    }
    return std::move(data->bytes);
}

void SFTPSideChannel::awaitOK(quint32 id)
{
    expectOK(awaitReply(id));
}

void SFTPSideChannel::discardReply(quint32 id)
{
    // The result is dropped, so a refused status does not throw; a lost or broken channel still
    // does.
    awaitReply(id);
}

SFTPPacketCodec::Packet SFTPSideChannel::awaitReply(quint32 id)
{
    const auto deadline = replyDeadline();
    while (!m_replies.contains(id)) {
        // An id that was never sent, or whose reply was already taken, would be waited for
        // forever.
        if (!m_inFlight.contains(id))
            lost();
        receiveMore(deadline);
    }
    // take removes the reply, so each id can be awaited only once.
    return m_replies.take(id);
}

void SFTPSideChannel::expectOK(const SFTPPacketCodec::Packet &reply)
{
    throwIfRefused(reply);
    if (reply.type != SFTPPacketCodec::typeStatus)
        refuseReply(u"a reply that is no status where one belongs"_s);
}

void SFTPSideChannel::throwIfRefused(const SFTPPacketCodec::Packet &reply)
{
    const auto status = SFTPPacketCodec::parseStatus(reply);
    // Only a status other than OK throws; other packet types pass through to the caller's checks.
    if (status && status->code != SFTPPacketCodec::statusOK)
        throw SFTPError(int(status->code), ("SFTP server: " + status->message).toStdString());
}

quint32 SFTPSideChannel::nextID()
{
    // A broken channel hands out no new ids.
    if (m_broken)
        lost();
    return m_nextRequestID++;
}

quint32 SFTPSideChannel::send(const QByteArray &packet, quint32 id)
{
    // The id counts as in flight only after its whole packet was written.
    if (ssh_channel_write(m_channel, packet.constData(), uint32_t(packet.size())) != packet.size())
        lost();
    m_inFlight.insert(id);
    return id;
}

void SFTPSideChannel::receiveMore(std::chrono::steady_clock::time_point deadline)
{
    if (m_broken)
        lost();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Zero or less left means the server let the connect time-out pass: the loss is marked as
    // silence.
    if (left.count() <= 0) {
        m_wentSilent = true;
        lost();
    }
    // Allocated once: a buffer this large made afresh for every read costs
    // more than the read.
    if (m_readBuffer.isEmpty())
        m_readBuffer.resize(receiveWindow);
    // libssh tops the window up to a read's size whenever that is more than
    // it holds, one message per read; asking for half as much in between
    // lets the window grow in a few large steps instead.
    const qsizetype ask = m_readSinceWindowGrew >= receiveWindow / 2 ? receiveWindow : receiveWindow / 2;
    if (ask == receiveWindow)
        m_readSinceWindowGrew = 0;
    const int count =
        ssh_channel_read_timeout(m_channel, m_readBuffer.data(), uint32_t(ask), 0, int(left.count()));
    // A zero count without EOF is a read that timed out empty. The caller loops, and the deadline
    // check above ends the wait.
    if (count < 0 || (count == 0 && ssh_channel_is_eof(m_channel)))
        lost();
    if (count > 0)
        m_linkWatch.heard();
    m_readSinceWindowGrew += count;
    m_received.append(m_readBuffer.constData(), count);
    fileReceivedPackets();
}

void SFTPSideChannel::fileReceivedPackets()
{
    qsizetype taken = 0;
    SFTPPacketCodec::Packet packet;
    for (;;) {
        qsizetype consumed = 0;
        // Whole packets are parsed from offset `taken` onwards. The bytes they used are dropped in
        // one step once more input is needed, so a partial packet stays at the front for the next
        // read.
        switch (SFTPPacketCodec::nextPacket(QByteArrayView(m_received).sliced(taken), packet, consumed)) {
        case SFTPPacketCodec::Framing::Malformed:
            // refuseReply throws, so this case never falls through.
            refuseReply(u"a packet that could not be read"_s);
        case SFTPPacketCodec::Framing::NeedMore:
            m_received.remove(0, taken);
            return;
        case SFTPPacketCodec::Framing::Complete:
            taken += consumed;
            break;
        }
        if (!m_version) {
            m_version = SFTPPacketCodec::parseVersion(packet);
            if (!m_version)
                refuseReply(u"a greeting that could not be read"_s);
            continue;
        }
        const auto id = SFTPPacketCodec::replyID(packet);
        // A duplicate or unsent id breaks the channel. A matching id leaves the in-flight set
        // here, so a second reply to it is refused.
        if (!id || !m_inFlight.remove(*id))
            refuseReply(u"a reply to no request it was sent"_s);
        m_replies.insert(*id, std::move(packet));
    }
}

bool SFTPSideChannel::wasClosed() const
{
    // Either a closed channel or the server's EOF counts as closed.
    return !ssh_channel_is_open(m_channel) || ssh_channel_is_eof(m_channel);
}

void SFTPSideChannel::lost()
{
    // Set before throwing, so every later nextID and receiveMore throws too.
    m_broken = true;
    throw NetworkError(NetworkError::Kind::InputOutput, u"The SFTP channel was closed."_s, ENOTCONN);
}

void SFTPSideChannel::refuseReply(const QString &what)
{
    // Breaks the channel like lost, but reports a broken SFTP exchange rather than a lost
    // connection.
    m_broken = true;
    throw SSHConnectionError::sftpReplyRefused(what);
}
